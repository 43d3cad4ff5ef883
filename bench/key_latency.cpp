// Key-to-screen latency of the terminal program: starts it in a pseudo-terminal of 80 x 25,
// waits for the DOS prompt, then 100 times types one printable key and measures the time until
// the terminal output shows its echo. Prints the median and the 90th percentile.
//
//   key_latency [PATH]     PATH defaults to build/apps/wageline
//
// Exit status: 0 when the median is under the goal, 1 when it is not, 2 when the measurement
// could not be made.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 100;
constexpr double kGoalMedianMs = 5.0;

// The text a terminal would show from its output bytes: escape sequences are dropped. The state
// carries over from one read to the next.
class TextFilter {
 public:
  std::string Feed(const char* data, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      auto c = static_cast<unsigned char>(data[i]);
      switch (state_) {
        case State::kText:
          if (c == 0x1B) {
            state_ = State::kEscape;
          } else if (c >= 0x20) {
            text.push_back(static_cast<char>(c));
          }
          break;
        case State::kEscape:
          if (c == '[') {
            state_ = State::kCsi;
          } else if (c == ']' || c == 'P' || c == '_' || c == '^') {
            state_ = State::kString;
          } else if (c >= 0x20 && c <= 0x2F) {
            state_ = State::kCharset;  // ESC ( B and the like: one more byte
          } else {
            state_ = State::kText;
          }
          break;
        case State::kCsi:
          if (c >= 0x40 && c <= 0x7E) state_ = State::kText;
          break;
        case State::kCharset:
          state_ = State::kText;
          break;
        case State::kString:  // ends with BEL or ESC backslash
          if (c == 0x07) state_ = State::kText;
          if (c == 0x1B) state_ = State::kEscape;
          break;
      }
    }
    return text;
  }

 private:
  enum class State { kText, kEscape, kCsi, kCharset, kString };
  State state_ = State::kText;
};

class Session {
 public:
  Session(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

  // Reads output until the shown text contains `want` or the time is up.
  bool WaitForText(const std::string& want, std::chrono::milliseconds limit) {
    Clock::time_point end = Clock::now() + limit;
    for (;;) {
      if (seen_.find(want) != std::string::npos) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      if (!ReadSome(static_cast<int>(left.count()))) return false;
    }
  }

  // Reads output until none has come for `quiet`.
  void Drain(std::chrono::milliseconds quiet) {
    while (ReadSome(static_cast<int>(quiet.count()))) {
    }
  }

  bool Write(const std::string& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  void Forget() { seen_.clear(); }

  void End() {
    Write("exit\r");
    for (int i = 0; i < 200; ++i) {
      Drain(std::chrono::milliseconds(10));
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) return true;
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_ += filter_.Feed(buf, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  pid_t pid_;
  TextFilter filter_;
  std::string seen_;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path exe = argc > 1 ? argv[1] : "build/apps/wageline";
  std::error_code ec;
  exe = std::filesystem::absolute(exe, ec);
  if (ec || ::access(exe.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "key_latency: %s is not an executable (build it first)\n", exe.c_str());
    return 2;
  }
  char dir_template[] = "/tmp/wl-latency-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    std::perror("key_latency: mkdtemp");
    return 2;
  }
  std::filesystem::path dir = dir_template;
  // The shipped tax tables next to the build's apps/ folder, so that WAGELINE installs.
  std::filesystem::copy_file(exe.parent_path().parent_path() / "WAGELINE.DAT", dir / "WAGELINE.DAT",
                             ec);

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  pid_t pid = ::forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("key_latency: forkpty");
    return 2;
  }
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  Session s(fd, pid);
  int status = 0;
  // wageline starts the host after installing WAGELINE; Esc on the host's menu leaves it for
  // the DOS prompt, where the keys are measured.
  bool at_prompt = s.WaitForText("Main Menu", std::chrono::seconds(10));
  if (at_prompt) {
    s.Drain(std::chrono::milliseconds(100));
    s.Forget();
    at_prompt = s.Write("\x1b") && s.WaitForText("C:\\>", std::chrono::seconds(10));
  }
  if (!at_prompt) {
    std::fprintf(stderr, "key_latency: no \"C:\\>\" prompt within 10 s\n");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    status = 2;
  } else {
    s.Drain(std::chrono::milliseconds(100));
    std::vector<double> ms;
    for (int i = 0; i < kKeys; ++i) {
      std::string key(1, static_cast<char>('a' + i % 26));
      s.Forget();
      Clock::time_point start = Clock::now();
      if (!s.Write(key) || !s.WaitForText(key, std::chrono::seconds(2))) {
        std::fprintf(stderr, "key_latency: no echo of key %d\n", i + 1);
        status = 2;
        break;
      }
      ms.push_back(Ms(Clock::now() - start));
      // Take the key back out of the line so that the prompt never fills up, unmeasured.
      s.Write("\x7f");
      s.Drain(std::chrono::milliseconds(20));
    }
    s.End();
    if (status == 0) {
      std::sort(ms.begin(), ms.end());
      double median = (ms[kKeys / 2 - 1] + ms[kKeys / 2]) / 2;
      double p90 = ms[(kKeys * 9 + 9) / 10 - 1];
      std::printf("key to screen latency over %d keys: median %.3f ms, 90th percentile %.3f ms\n",
                  kKeys, median, p90);
      bool met = median < kGoalMedianMs;
      std::printf("goal: median under %.0f ms: %s\n", kGoalMedianMs, met ? "met" : "MISSED");
      status = met ? 0 : 1;
    }
  }
  ::close(fd);
  std::filesystem::remove_all(dir, ec);
  return status;
}
