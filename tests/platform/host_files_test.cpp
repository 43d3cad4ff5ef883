// A file of the host written whole (a report's output file, a tax file): only a regular file or
// nothing may stand at the target, and whatever else was planted there stays as it was.
#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

TEST(WriteHostFileWhole, WritesANewFileOrReplacesARegularOneWithTheGivenMode) {
  test::TempDir dir;
  const fs::path target = dir / "W2.TXT";
  EXPECT_EQ(WriteHostFileWhole(target, "first", 0600), "");
  EXPECT_EQ(test::ReadHostBytes(target), "first");
  EXPECT_EQ(WriteHostFileWhole(target, "second", 0640), "");
  EXPECT_EQ(test::ReadHostBytes(target), "second");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

struct PlantedTarget {
  const char* name;
  std::string expected_reason;
};

TEST(WriteHostFileWhole, RefusesEveryTargetThatIsNotARegularFile) {
  const PlantedTarget cases[] = {
      {"link to a file", "is a symbolic link, not a regular file; nothing was written"},
      {"link to nothing", "is a symbolic link, not a regular file; nothing was written"},
      {"directory", "is a directory, not a regular file; nothing was written"},
      {"FIFO", "is a FIFO, not a regular file; nothing was written"},
      {"device", "is a device, not a regular file; nothing was written"},
  };
  for (const PlantedTarget& c : cases) {
    test::TempDir dir, outside;
    const fs::path target = dir / "OUT.TXT";
    const fs::path victim = outside / "victim";
    const std::string what = c.name;
    if (what == "link to a file") {
      std::ofstream(victim) << "outside";
      fs::create_symlink(victim, target);
    } else if (what == "link to nothing") {
      fs::create_symlink(victim, target);
    } else if (what == "directory") {
      fs::create_directory(target);
    } else if (what == "FIFO") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else if (::mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
      continue;  // making a device needs privileges this run does not have
    }
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    EXPECT_EQ(WriteHostFileWhole(target, "secret", 0600), c.expected_reason) << what;
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0) << what;
    EXPECT_EQ(after.st_ino, before.st_ino) << what << " was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode) << what;
    if (what == "link to a file") {
      EXPECT_EQ(test::ReadHostBytes(victim), "outside");
    } else {
      EXPECT_FALSE(fs::exists(victim)) << what;
    }
    // Nothing but the planted entry is in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << what;
  }
}

TEST(WriteHostFileWhole, AFailedWriteLeavesTheOldFile) {
  test::TempDir dir;
  const fs::path target = dir / "missing" / "OUT.TXT";
  EXPECT_NE(WriteHostFileWhole(target, "x", 0600), "");
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace wl
