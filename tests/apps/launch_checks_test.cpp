// What the executables check before the emulated PC starts: the date it is to run on, and the
// directories its drives stand for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/launch_rig.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

// Runs wageline on `dir` with `date`; the script presses Esc twice (out of the host) and EXIT.
test::Launched RunOn(const test::TempDir& dir, const std::string& date,
                     std::vector<std::string> extra = {}) {
  const fs::path script = dir / "RUN.SCR";
  std::ofstream(script) << "key Esc\nkey Esc\nkey Esc\ntype EXIT\nkey Enter\n";
  std::vector<std::string> args = {"--dir", dir.path().string(), "--date",
                                   date,    "--script",          script.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return test::LaunchApp("wageline", args);
}

struct DateCase {
  const char* date;
  const char* refusal;  // empty: the date is taken
};

// Only a day that exists, of a year that the files' MM/DD/YY dates can hold, is taken: anything
// else would be journaled as a date that no report reads back, or as a day a century away.
TEST(LaunchDate, OnlyDaysThatExistInTheYearsTheFilesHold) {
  const DateCase cases[] = {
      {"2026-12-22", ""},
      {"2024-02-29", ""},
      {"1980-01-01", ""},
      {"2079-12-31", ""},
      {"2026-02-29", "--date 2026-02-29: there is no such day"},
      {"2026-02-30", "--date 2026-02-30: there is no such day"},
      {"2026-04-31", "--date 2026-04-31: there is no such day"},
      {"2026-13-01", "--date 2026-13-01: there is no such day"},
      {"2026-00-10", "--date 2026-00-10: there is no such day"},
      {"2100-02-29", "--date 2100-02-29: there is no such day"},
      {"2080-01-01", "--date 2080-01-01: the data files hold dates of the years 1980 to 2079 only"},
      {"2099-12-31", "--date 2099-12-31: the data files hold dates of the years 1980 to 2079 only"},
      {"1979-12-31", "--date 1979-12-31: the data files hold dates of the years 1980 to 2079 only"},
      {"2026-1-01", "--date must be YYYY-MM-DD"},
      {"+026-01-01", "--date must be YYYY-MM-DD"},
  };
  for (const DateCase& c : cases) {
    test::TempDir dir;
    std::ofstream(dir / "WAGELINE.TXT") << "";
    const test::Launched l = RunOn(dir, c.date);
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(l.status, 0) << c.date << ": " << l.err;
    } else {
      EXPECT_EQ(l.status, 2) << c.date;
      EXPECT_EQ(l.err, std::string("wageline: ") + c.refusal + "\n") << c.date;
    }
  }
}

// A link or a special file where a program's file would be (drive C: or a floppy drive) stops
// the executable before anything runs, with one line naming it; nothing is changed through it.
TEST(LaunchDirectories, ALinkOrASpecialFileOfADriveIsRefused) {
  // Every file a program writes on drive C: or on a floppy, and the temporary file of each.
  const char* names[] = {"WAGELINE.TXT", "WAGELINE.$$T", "WAGELINE.$TX", "WAGELINE.SET",
                         "WAGELINE.$SE", "wageline.jnl", "WAGELINE.$JN", "WAGELINE.EMX",
                         "WAGELINE.$EM", "WAGELINE.STX", "WAGELINE.$ST", "WAGELINE.CHK",
                         "WAGELINE.$CH", "WAGELINE.$$1", "WAGELINE.$$$", "WAGELINE.DAT",
                         "WLCLEAR.$$$",  "TILLBOX.CAT",  "TILLBOX.$CA",  "TILLBOX.CFG",
                         "TILLBOX.$CF",  "TILLBOX.REG"};
  for (const char* name : names) {
    for (bool floppy : {false, true}) {
      test::TempDir dir, drive_a, outside;
      std::ofstream(dir / "WAGELINE.TXT") << "";  // a data directory in use
      const fs::path planted = (floppy ? drive_a.path() : dir.path()) / name;
      fs::remove(planted);
      fs::create_symlink(outside / "victim", planted);
      const test::Launched l = RunOn(dir, "2026-12-22", {"--drive-a", drive_a.path().string()});
      EXPECT_EQ(l.status, 1) << name;
      EXPECT_EQ(l.err, "wageline: " + planted.string() +
                           " is a symbolic link, not a file; the programs follow no links and "
                           "replace no special files, so nothing was changed (put the file "
                           "itself there, or remove it)\n")
          << name;
      EXPECT_EQ(l.out, "") << "the emulated PC did not start";
      EXPECT_FALSE(fs::exists(outside / "victim")) << name;
    }
  }
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "WAGELINE.SET").c_str(), 0600), 0);
  const test::Launched fifo = RunOn(dir, "2026-12-22");
  EXPECT_EQ(fifo.status, 1);
  EXPECT_NE(fifo.err.find("WAGELINE.SET is a FIFO, not a file;"), std::string::npos) << fifo.err;
}

// A new, empty directory given with --dir starts with the shipped tax tables, says so, and is
// made open to its owner only; WAGELINE then starts in it as in a directory of its own.
TEST(LaunchDirectories, AnEmptyDirIsSeededWithTheShippedTables) {
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const fs::path script = dir.path().parent_path() / (dir.path().filename().string() + ".scr");
  std::ofstream(script) << "wait 5\ndump\n";
  const test::Launched l = test::LaunchApp("wageline", {"--dir", dir.path().string(), "--date",
                                                        "2026-12-22", "--script", script.string()});
  fs::remove(script);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "WAGELINE.DAT"));
  EXPECT_NE(l.err.find("could be read by other users; it is now open to you alone (0700)"),
            std::string::npos)
      << l.err;
  EXPECT_NE(l.err.find("copied the shipped tax tables "), std::string::npos) << l.err;
  EXPECT_EQ(l.out.find("Tax Tables Missing"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("Tillbox"), std::string::npos) << l.out;
}

}  // namespace
}  // namespace wl
