// A terminal program in a pseudo-terminal of 80 x 25, for the benchmarks and tests that run it as a
// user would: what it shows is read from its output bytes (escape sequences dropped), keys are
// written to it as a terminal sends them.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace wl::test {

using Clock = std::chrono::steady_clock;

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
  // Starts `argv` (argv[0] the executable's path) in `dir`, with TERM=xterm-256color and a
  // UTF-8 locale. started() is false when the pseudo-terminal could not be made.
  Session(const std::string& dir, const std::vector<std::string>& argv) {
    // Everything the child needs is made before the fork: tests start sessions from several
    // threads at once, and a child that allocated (setenv, a vector) could wait forever on an
    // allocator lock another thread held at the moment of the fork.
    std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("TERM=") && !v.starts_with("LC_ALL=")) env.emplace_back(v);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ != 0) return;
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ~Session() {
    Kill();
    if (fd_ >= 0) ::close(fd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool started() const { return pid_ > 0; }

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

  // Reads what output there is, waiting at most `timeout_ms` for some; false when none came.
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

  bool Write(const std::string& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  void Forget() { seen_.clear(); }

  // At the DOS prompt: EXIT, or the end by a signal when that does not end it soon.
  void End() {
    Write("exit\r");
    for (int i = 0; i < 200; ++i) {
      Drain(std::chrono::milliseconds(10));
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
    }
    Kill();
  }

  // Kills the program at once, as kill -9 does: it gets no chance to do anything more.
  void KillNow() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // True once the program has ended by itself.
  bool Ended() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

  const std::string& Seen() const { return seen_; }

  // Ends the program wherever it is (it gives the terminal back on SIGTERM).
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  TextFilter filter_;
  std::string seen_;
};

}  // namespace wl::test
