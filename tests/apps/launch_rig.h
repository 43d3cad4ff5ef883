// Runs an executable's launcher in the test's own process, as its main() does, with the output
// it prints captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher.h"
#include "platform/dos.h"

namespace wl::test {

struct Launched {
  int status = -1;
  std::string out;  // standard output: the dumps of a script
  std::string err;  // standard error
};

// WAGELINE installed, then the host, as the wageline executable runs them.
inline int RunWagelineAndHost(Machine& m) { return RunDosPrompt(m, {"WAGELINE", "TILLBOX"}); }

// Launches `name` with `args` (the options after the executable's name); `run` is what the
// executable does with the machine.
inline Launched LaunchApp(std::string name, std::vector<std::string> args,
                          const std::function<int(Machine&)>& run = RunWagelineAndHost) {
  args.insert(args.begin(), name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Launched l;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  l.status = Launch({name, "test"}, static_cast<int>(argv.size()), argv.data(), run);
  l.err = testing::internal::GetCapturedStderr();
  l.out = testing::internal::GetCapturedStdout();
  return l;
}

// One run of the wageline executable over the data directory `dir` on `day` (YYYY-MM-DD), typing
// the keys of `script` (written to RUN.SCR in that directory).
inline Launched RunWagelineScript(const std::filesystem::path& dir, const std::string& day,
                                  const std::string& script) {
  const std::filesystem::path file = dir / "RUN.SCR";
  std::ofstream(file) << script;
  return LaunchApp("wageline", {"--dir", dir.string(), "--date", day, "--script", file.string()});
}

}  // namespace wl::test
