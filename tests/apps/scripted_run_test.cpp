#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "launcher.h"
#include "platform/dos.h"
#include "support/test_machine.h"

namespace wl {
namespace {

// Runs the launcher as the wageline executable does, with a script file, and returns what it
// printed on standard output.
std::string RunScripted(const test::TempDir& dir, const std::string& script, int* status) {
  std::filesystem::path script_file = dir / "RUN.SCR";
  std::ofstream(script_file) << script;
  std::string dir_arg = dir.path().string(), script_arg = script_file.string();
  std::vector<std::string> args = {"wageline", "--dir", dir_arg, "--date", "2026-12-22",
                                   "--script", script_arg};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  *status = Launch({"wageline", "test"}, static_cast<int>(argv.size()), argv.data(),
                   [](Machine& m) { return RunDosPrompt(m, {"WAGELINE", "TILLBOX"}); });
  return testing::internal::GetCapturedStdout();
}

TEST(ScriptedRun, DirAtThePromptShowsTheListing) {
  test::TempDir dir;
  std::ofstream(dir / "WAGELINE.TXT") << std::string(689, ' ');
  int status = -1;
  // No tax file here: WAGELINE shows its box (any key closes it), then Esc leaves the host.
  std::string out = RunScripted(dir, "key Esc\nkey Esc\ntype DIR\nkey Enter\ndump\n", &status);
  EXPECT_EQ(status, 0);
  std::size_t first = out.find("C:\\>DIR");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(" Directory of C:\\", first), std::string::npos);
  EXPECT_NE(out.find("WAGELINE TXT       689", first), std::string::npos);
  EXPECT_NE(out.find("RUN      SCR"), std::string::npos) << "the script file is on C: too";
  // Rows are exactly 80 characters: the first dump line has no more and no less.
  EXPECT_EQ(out.find('\n'), 80u);
}

TEST(ScriptedRun, ABadScriptLineStopsBeforeAnythingRuns) {
  test::TempDir dir;
  int status = -1;
  std::string out = RunScripted(dir, "key NoSuchKey\n", &status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace wl
