// Key-to-screen latency of the terminal program: starts it in a pseudo-terminal of 80 x 25,
// waits for the DOS prompt, then 100 times types one printable key and measures the time until
// the terminal output shows its echo. Prints the median and the 90th percentile.
//
//   key_latency [PATH]     PATH defaults to build/apps/wageline
//
// Exit status: 0 when the median is under the goal, 1 when it is not, 2 when the measurement
// could not be made.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_session.h"

namespace {

using wl::test::Clock;
constexpr int kKeys = 100;
constexpr double kGoalMedianMs = 5.0;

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

  wl::test::Session s(dir.string(), {exe.string()});
  if (!s.started()) {
    std::perror("key_latency: forkpty");
    return 2;
  }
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
    s.Kill();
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
  std::filesystem::remove_all(dir, ec);
  return status;
}
