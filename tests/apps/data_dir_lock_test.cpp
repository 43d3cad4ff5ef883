// The data-directory lock: one executable at a time on a directory; a second one is refused at
// once with one line naming the directory and the holder, and changes nothing.
#include "data_dir_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "launcher.h"
#include "platform/dos.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

// Runs the wlback executable's launcher on `dir` with a script that would start a backup.
int RunWlback(const test::TempDir& dir, const fs::path& script_dir, std::string& err) {
  fs::path script = script_dir / "RUN.SCR";
  std::ofstream(script) << "type 2\nwait 5\n";
  std::vector<std::string> args = {"wlback", "--dir", dir.path().string(), "--script",
                                   script.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = Launch({"wlback", "test"}, static_cast<int>(argv.size()), argv.data(),
                      [](Machine& m) { return m.dos().Exec("WLBACK", "") == 0 ? 0 : 1; });
  testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  return status;
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out.insert(e.path().filename().string() + ":" + std::to_string(fs::file_size(e.path())));
  return out;
}

TEST(DataDirLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  test::TempDir dir;
  std::string refusal;
  {
    std::optional<DataDirLock> first = DataDirLock::Take(dir.path(), "wageline", refusal);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(refusal.empty());
    std::optional<DataDirLock> second = DataDirLock::Take(dir.path(), "wlclear", refusal);
    EXPECT_FALSE(second.has_value());
    EXPECT_EQ(refusal, "the data directory " + dir.path().lexically_normal().string() +
                           " is in use by wageline (process " + std::to_string(::getpid()) +
                           "); nothing was changed");
  }
  refusal.clear();
  EXPECT_TRUE(DataDirLock::Take(dir.path(), "wlclear", refusal).has_value()) << refusal;
}

// Another process holds the directory: wlback ends at once with one line on standard error,
// and the directory is as it was. Once that process is gone (even killed), wlback runs.
TEST(DataDirLock, AnotherProcessOnTheDirectoryStopsTheExecutable) {
  test::TempDir dir, scripts;
  std::ofstream(dir / "WAGELINE.TXT") << std::string(689 * 3, 'e');
  std::ofstream(dir / "WAGELINE.SET") << std::string(250, 's');
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string unused;
    std::optional<DataDirLock> lock = DataDirLock::Take(dir.path(), "wageline", unused);
    char c = lock ? 'y' : 'n';
    [[maybe_unused]] ssize_t w = ::write(ready[1], &c, 1);
    [[maybe_unused]] ssize_t r = ::read(hold[0], &c, 1);  // until the parent ends us
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const std::set<std::string> before = Listing(dir.path());

  std::string err;
  EXPECT_EQ(RunWlback(dir, scripts.path(), err), 1);
  EXPECT_EQ(err, "wlback: the data directory " + dir.path().lexically_normal().string() +
                     " is in use by wageline (process " + std::to_string(child) +
                     "); nothing was changed\n");
  EXPECT_EQ(Listing(dir.path()), before);

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(RunWlback(dir, scripts.path(), err), 0) << err;
  EXPECT_TRUE(err.empty()) << err;
  for (int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
}

}  // namespace
}  // namespace wl
