#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_machine.h"

namespace wl {
namespace {

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(WholeFileTempName, KeepsTheDriveAndMarksTheExtension) {
  struct Case {
    const char* name;
    const char* temp;
  } cases[] = {
      {"WAGELINE.SET", "WAGELINE.$SE"},
      {"A:\\WAGELINE.SET", "A:\\WAGELINE.$SE"},
      {"TILLBOX.CAT", "TILLBOX.$CA"},
      {"WAGELINE.$$1", "WAGELINE.$$$"},
      {"X.C", "X.$C"},
      {"NOEXT", "NOEXT.$"},
      {"X.$$$", "X.$$W"},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeFileTempName(c.name), c.temp) << c.name;
}

// Whatever room the disk has, the file is either the new one or what it was before, never a part
// of either; the temporary file never stays.
TEST(WriteWholeFile, LeavesTheOldFileOrTheNewOneOnAFullDisk) {
  const std::string fresh(3000, 'n');
  for (bool old_file : {false, true}) {
    for (uint64_t room : {uint64_t{0}, uint64_t{1}, uint64_t{2999}, uint64_t{3000}}) {
      SCOPED_TRACE(std::string(old_file ? "over an old file" : "no old file") + ", room " +
                   std::to_string(room));
      test::TestMachine t;
      Dos& dos = t.m->dos();
      if (old_file) t.WriteFile("DATA.SET", "old contents");
      dos.Drive('C').quota_bytes = (old_file ? 12 : 0) + room;
      const bool ok = WriteWholeFile(dos, "DATA.SET", Bytes(fresh));
      EXPECT_EQ(ok, room >= fresh.size());
      if (ok) {
        EXPECT_EQ(t.ReadFile("DATA.SET"), fresh);
      } else if (old_file) {
        EXPECT_EQ(t.ReadFile("DATA.SET"), "old contents");
      } else {
        EXPECT_FALSE(t.FileExists("DATA.SET"));
      }
      EXPECT_FALSE(t.FileExists("DATA.$SE"));
    }
  }
}

TEST(WriteWholeFile, AFailingDriveChangesNothing) {
  for (int mode = 0; mode < 2; ++mode) {
    test::TestMachine t;
    Machine& m = *t.m;
    m.SetVector(0x24,
                m.AddHandler(0x2000, [](Machine&, Regs& r) { r.set_al(CriticalAction::kFail); }));
    t.WriteFile("DATA.SET", "old");
    (mode == 0 ? m.dos().Drive('C').not_ready : m.dos().Drive('C').write_protected) = true;
    EXPECT_FALSE(WriteWholeFile(m.dos(), "DATA.SET", Bytes("new")));
    m.dos().Drive('C').not_ready = m.dos().Drive('C').write_protected = false;
    EXPECT_EQ(t.ReadFile("DATA.SET"), "old");
    EXPECT_FALSE(t.FileExists("DATA.$SE"));
  }
}

TEST(WriteWholeFile, WritesMoreThanOneDosCallHoldsAndAnEmptyFile) {
  test::TestMachine t;
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteWholeFile(t.m->dos(), "BIG.BIN", Bytes(big)));
  EXPECT_TRUE(t.ReadFile("BIG.BIN") == big);
  ASSERT_TRUE(WriteWholeFile(t.m->dos(), "BIG.BIN", {}));
  EXPECT_EQ(t.ReadFile("BIG.BIN"), "");
}

}  // namespace
}  // namespace wl
