// The data-directory lock: one executable at a time on a directory; a second one is refused at
// once with one line naming the directory and the holder, and changes nothing.
#include "data_dir_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/launch_rig.h"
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
  const test::Launched l =
      test::LaunchApp("wlback", {"--dir", dir.path().string(), "--script", script.string()},
                      [](Machine& m) { return m.dos().Exec("WLBACK", "") == 0 ? 0 : 1; });
  err = l.err;
  return l.status;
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

// Something other than a lock file where the lock file should be: a link to a file the user can
// write (which the lock would empty or overwrite), a link to nothing outside (which it would
// make), a FIFO (which would block the open). The executable is refused with one line, and the
// planted entry and what it leads to stay as they were.
TEST(DataDirLock, ALinkOrASpecialFileInTheLockFilesPlaceIsRefused) {
  const struct {
    const char* what;
    const char* shown;
  } cases[] = {{"link to a file", "a symbolic link"},
               {"link to nothing", "a symbolic link"},
               {"FIFO", "not a regular file"}};
  for (const auto& c : cases) {
    test::TempDir dir, outside;
    const fs::path lock = dir / kDataDirLockFile;
    const fs::path victim = outside / "victim";
    const std::string what = c.what;
    if (what == "link to a file") {
      std::ofstream(victim) << "precious";
      fs::create_symlink(victim, lock);
    } else if (what == "link to nothing") {
      fs::create_symlink(victim, lock);
    } else {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    }
    std::string refusal;
    EXPECT_FALSE(DataDirLock::Take(dir.path(), "wageline", refusal).has_value()) << what;
    EXPECT_EQ(refusal, (dir.path().lexically_normal() / kDataDirLockFile).string() + " is " +
                           c.shown + ", not the lock file; nothing was changed (remove it)");
    if (what == "link to a file") {
      std::ifstream in(victim);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text, "precious");
    } else {
      EXPECT_FALSE(fs::exists(victim)) << what;
    }
  }
}

// The lock file is written over, never cut: whatever it held is overwritten by the holder's
// line, and the holder is still read from it.
TEST(DataDirLock, TheLockFileIsNeverTruncated) {
  test::TempDir dir;
  std::ofstream(dir / kDataDirLockFile) << std::string(300, 'x');
  std::string refusal;
  std::optional<DataDirLock> first = DataDirLock::Take(dir.path(), "wageline", refusal);
  ASSERT_TRUE(first.has_value()) << refusal;
  EXPECT_EQ(fs::file_size(dir / kDataDirLockFile), 300u);
  EXPECT_FALSE(DataDirLock::Take(dir.path(), "wlreport", refusal).has_value());
  EXPECT_NE(refusal.find("in use by wageline (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << refusal;
}

// A reader waits for a change of two files that is being made, and gets the files after it.
TEST(DataDirLock, AReaderWaitsForAChangeInProgress) {
  test::TempDir dir;
  std::string refusal;
  std::optional<DataDirLock> writer = DataDirLock::Take(dir.path(), "wageline", refusal);
  ASSERT_TRUE(writer.has_value());
  writer->Update(true);
  std::atomic<bool> changed{false};
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    changed = true;
    writer->Update(false);
  });
  std::string warning;
  {
    DataDirReadLock reader = DataDirReadLock::Take(dir.path(), warning);
    EXPECT_TRUE(reader.held());
    EXPECT_TRUE(changed) << "the reader did not wait for the change";
    // While a reader reads, the next change waits for it.
    std::atomic<bool> second{false};
    std::thread next([&] {
      writer->Update(true);
      second = true;
      writer->Update(false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second);
    change.join();
    {
      DataDirReadLock gone = std::move(reader);
    }
    next.join();
    EXPECT_TRUE(second);
  }
  EXPECT_EQ(warning, "");
}

// A change of the deposits ledger waits for another one and is refused when that does not end in
// time; the lock of a whole run (wageline's) is no hindrance to it.
TEST(DataDirLock, AChangeOfTheLedgerWaitsForAnotherButNotForTheRun) {
  test::TempDir dir;
  std::string refusal;
  std::optional<DataDirLock> run = DataDirLock::Take(dir.path(), "wageline", refusal);
  ASSERT_TRUE(run.has_value());
  std::optional<DataDirLedgerLock> first =
      DataDirLedgerLock::Take(dir.path(), std::chrono::milliseconds(0), refusal);
  ASSERT_TRUE(first.has_value()) << refusal;
  EXPECT_FALSE(DataDirLedgerLock::Take(dir.path(), std::chrono::milliseconds(50), refusal));
  EXPECT_NE(refusal.find("is being changed by another wlreport; nothing was changed"),
            std::string::npos)
      << refusal;
  // Let go while the second waits: it gets the lock.
  std::thread end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  refusal.clear();
  EXPECT_TRUE(DataDirLedgerLock::Take(dir.path(), std::chrono::seconds(5), refusal)) << refusal;
  end.join();
}

}  // namespace
}  // namespace wl
