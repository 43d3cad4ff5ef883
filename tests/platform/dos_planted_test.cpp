// A drive's directory with something planted where a program's file would be: a symbolic link
// to a file outside (which a write through it would change), a link to nothing outside (which a
// create through it would make), a FIFO (which would block or swallow the data) and a
// directory. No file operation of the emulated DOS may follow or replace any of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;
using test::TestMachine;

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

enum class Plant { kLinkToFile, kDanglingLink, kFifo, kDirectory };

struct Planted {
  Plant kind;
  const char* what;
};

// Plants `kind` as `name` in drive C:; the outside file it may lead to is `victim`.
void PlantAs(Plant kind, const fs::path& name, const fs::path& victim) {
  switch (kind) {
    case Plant::kLinkToFile:
      std::ofstream(victim, std::ios::binary) << "outside";
      fs::create_symlink(victim, name);
      break;
    case Plant::kDanglingLink:
      fs::create_symlink(victim, name);
      break;
    case Plant::kFifo:
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      break;
    case Plant::kDirectory:
      fs::create_directory(name);
      break;
  }
}

// What a program may try on the planted name; each must fail and leave everything as it was.
struct Operation {
  const char* what;
  std::function<bool(Dos&)> attempt;  // true when DOS let it happen
};

const Operation kOperations[] = {
    {"create", [](Dos& d) { return d.Create("PLANTED.TXT").ok(); }},
    {"open to read", [](Dos& d) { return d.Open("PLANTED.TXT", OpenMode::kRead).ok(); }},
    {"open to write", [](Dos& d) { return d.Open("PLANTED.TXT", OpenMode::kWrite).ok(); }},
    {"open to read and write",
     [](Dos& d) { return d.Open("planted.txt", OpenMode::kReadWrite).ok(); }},
    {"rename a file over it",
     [](Dos& d) {
       auto h = d.Create("NEW.TMP");
       if (h) {
         d.Write(h.value, Bytes("new"));
         d.Close(h.value);
       }
       return d.Rename("NEW.TMP", "PLANTED.TXT") == DosError::kNone;
     }},
    {"rename it", [](Dos& d) { return d.Rename("PLANTED.TXT", "OTHER.TXT") == DosError::kNone; }},
    {"find it", [](Dos& d) { return d.Find("PLANTED.TXT").ok(); }},
};

std::string PlantName(const ::testing::TestParamInfo<Planted>& info) {
  constexpr const char* kNames[] = {"LinkToFile", "DanglingLink", "Fifo", "Directory"};
  return kNames[static_cast<int>(info.param.kind)];
}

class PlantedEntries : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedEntries, NoFileOperationFollowsOrReplacesIt) {
  for (const Operation& op : kOperations) {
    TestMachine t;
    test::TempDir outside;
    const fs::path name = t.File("PLANTED.TXT");
    const fs::path victim = outside / "victim";
    PlantAs(GetParam().kind, name, victim);
    EXPECT_FALSE(op.attempt(t.m->dos())) << op.what << " on " << GetParam().what;
    std::error_code ec;
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(name, ec)))
        << op.what << " replaced " << GetParam().what;
    if (GetParam().kind == Plant::kLinkToFile) {
      EXPECT_EQ(test::ReadHostBytes(victim), "outside") << op.what;
    } else {
      EXPECT_FALSE(fs::exists(victim)) << op.what << " made a file outside through the link";
    }
  }
}

TEST_P(PlantedEntries, AreNoFilesOfTheDriveAndDeletingOneRemovesOnlyTheEntry) {
  TestMachine t;
  test::TempDir outside;
  const fs::path victim = outside / "victim";
  PlantAs(GetParam().kind, t.File("PLANTED.TXT"), victim);
  auto listed = t.m->dos().List('C');
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed.value.empty());
  const DosError removed = t.m->dos().Delete("PLANTED.TXT");
  std::error_code ec;
  if (GetParam().kind == Plant::kDirectory) {
    EXPECT_NE(removed, DosError::kNone);
  } else {
    EXPECT_EQ(removed, DosError::kNone);
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.File("PLANTED.TXT"), ec)));
  }
  if (GetParam().kind == Plant::kLinkToFile) {
    EXPECT_EQ(test::ReadHostBytes(victim), "outside");
  }
}

INSTANTIATE_TEST_SUITE_P(Dos, PlantedEntries,
                         ::testing::Values(Planted{Plant::kLinkToFile, "a link to a file"},
                                           Planted{Plant::kDanglingLink, "a link to nothing"},
                                           Planted{Plant::kFifo, "a FIFO"},
                                           Planted{Plant::kDirectory, "a directory"}),
                         PlantName);

TEST(DosFiles, NewFilesAreReadableByTheirOwnerOnly) {
  TestMachine t;
  const mode_t old = ::umask(0);
  auto h = t.m->dos().Create("WAGELINE.TXT");
  ::umask(old);
  ASSERT_TRUE(h);
  t.m->dos().Close(h.value);
  struct stat st {};
  ASSERT_EQ(::stat(t.File("WAGELINE.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DosFiles, ReportsEveryChangeBeforeItIsMade) {
  TestMachine t;
  Dos& dos = t.m->dos();
  std::vector<std::string> seen;
  dos.SetBeforeWrite([&](std::string_view what, std::string_view name) {
    seen.push_back(std::string(what) + " " + std::string(name) + " " +
                   (t.FileExists("B.TXT") ? "B" : "-"));
  });
  auto h = dos.Create("a.txt");
  ASSERT_TRUE(h);
  dos.Write(h.value, Bytes("x"));
  dos.Close(h.value);
  dos.Rename("A.TXT", "B.TXT");
  dos.Delete("B.TXT");
  EXPECT_EQ(seen, (std::vector<std::string>{"create A.TXT -", "write A.TXT -", "rename B.TXT -",
                                            "delete B.TXT B"}));
}

TEST(DosFiles, TheUpdateLockIsTakenOnceForNestedUpdates) {
  TestMachine t;
  Dos& dos = t.m->dos();
  std::vector<bool> calls;
  dos.SetUpdateLock([&](bool take) { calls.push_back(take); });
  {
    Dos::Update outer(dos);
    Dos::Update inner(dos);
    EXPECT_EQ(calls, std::vector<bool>{true});
  }
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace wl
