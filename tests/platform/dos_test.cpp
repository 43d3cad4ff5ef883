#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::TestMachine;

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(DosFiles, NamesMatchWithoutRegardToCaseAndAreCreatedUpperCase) {
  TestMachine t;
  Dos& dos = t.m->dos();
  auto h = dos.Create("wageline.txt");
  ASSERT_TRUE(h);
  ASSERT_TRUE(dos.Write(h.value, Bytes("hello")));
  dos.Close(h.value);
  EXPECT_TRUE(t.FileExists("WAGELINE.TXT"));
  t.WriteFile("lower.dat", "x");
  auto f = dos.Find("LOWER.DAT");
  ASSERT_TRUE(f);
  EXPECT_EQ(f.value.name, "LOWER.DAT");
  EXPECT_EQ(f.value.size, 1u);
  EXPECT_TRUE(dos.Open("C:\\Wageline.Txt", OpenMode::kRead));
}

TEST(DosFiles, ZeroByteWriteTruncatesAtThePosition) {
  TestMachine t;
  Dos& dos = t.m->dos();
  auto h = dos.Create("T.BIN");
  ASSERT_TRUE(h);
  dos.Write(h.value, Bytes("0123456789"));
  dos.Seek(h.value, 4, SeekFrom::kStart);
  auto w = dos.Write(h.value, {});
  EXPECT_TRUE(w);
  EXPECT_EQ(dos.FileSize(h.value).value, 4u);
  dos.Close(h.value);
  EXPECT_EQ(t.ReadFile("T.BIN"), "0123");
}

TEST(DosFiles, NamesCannotLeaveTheirDrive) {
  TestMachine t;
  Dos& dos = t.m->dos();
  const char* bad[] = {"..\\ESCAPE.TXT", "SUB\\FILE.TXT", "../X", "/etc/passwd", "A.B.C",
                       "TOOLONGNAME.TXT", "X.LONG", "..", "", "D:\\FILE.TXT"};
  for (const char* name : bad) {
    EXPECT_FALSE(dos.Create(name)) << name;
    EXPECT_FALSE(dos.Open(name, OpenMode::kRead)) << name;
  }
  EXPECT_EQ(dos.Create("D:FILE.TXT").error, DosError::kInvalidDrive);
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path().parent_path()))
    EXPECT_NE(e.path().filename(), "ESCAPE.TXT");
  EXPECT_TRUE(std::filesystem::is_empty(t.dir.path()));
}

TEST(DosFiles, RenameReplacesTheTargetInOneStep) {
  TestMachine t;
  Dos& dos = t.m->dos();
  t.WriteFile("OLD.TXT", "old");
  t.WriteFile("NEW.TMP", "new");
  EXPECT_EQ(dos.Rename("NEW.TMP", "OLD.TXT"), DosError::kNone);
  EXPECT_EQ(t.ReadFile("OLD.TXT"), "new");
  EXPECT_FALSE(t.FileExists("NEW.TMP"));
  EXPECT_EQ(dos.Delete("OLD.TXT"), DosError::kNone);
  EXPECT_EQ(dos.Delete("OLD.TXT"), DosError::kFileNotFound);
}

TEST(DosFiles, QuotaMakesWritesShort) {
  TestMachine t;
  test::TempDir floppy;
  Dos& dos = t.m->dos();
  dos.Drive('A').dir = floppy.path();
  dos.Drive('A').quota_bytes = 10;
  auto h = dos.Create("A:\\BIG.TXT");
  ASSERT_TRUE(h);
  auto w1 = dos.Write(h.value, Bytes("12345678"));
  EXPECT_EQ(w1.value, 8u);
  auto w2 = dos.Write(h.value, Bytes("abcdef"));
  EXPECT_TRUE(w2.ok());
  EXPECT_EQ(w2.value, 2u) << "only what fits is written";
  dos.Seek(h.value, 0, SeekFrom::kStart);
  EXPECT_EQ(dos.Write(h.value, Bytes("xyz")).value, 3u) << "overwriting needs no room";
}

// A program's own critical-error handler gets the error and its answer decides the call.
TEST(CriticalError, NotReadyDriveReachesTheProgramsHandler) {
  TestMachine t;
  Machine& m = *t.m;
  int calls = 0;
  uint8_t drive = 0xFF, code = 0xFF;
  m.SetVector(0x24, m.AddHandler(0x2000, [&](Machine&, Regs& r) {
    ++calls;
    drive = r.al();
    code = static_cast<uint8_t>(r.di);
    r.set_al(CriticalAction::kFail);
  }));
  auto h = m.dos().Create("A:\\WAGELINE.TXT");  // drive A: is not mapped
  EXPECT_FALSE(h);
  EXPECT_EQ(h.error, DosError::kNotReady);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(drive, 0);
  EXPECT_EQ(code, 2);
  test::TempDir floppy;
  m.dos().Drive('B').dir = floppy.path();
  m.dos().Drive('B').write_protected = true;
  EXPECT_EQ(m.dos().Create("B:\\X.TXT").error, DosError::kWriteProtect);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(m.dos().Open("C:NOFILE.TXT", OpenMode::kRead).error == DosError::kFileNotFound);
  EXPECT_EQ(calls, 2) << "drive C: is ready; no critical error for a missing file";
}

TEST(CriticalError, WithoutAHandlerDosAsksAbortRetryFail) {
  TestMachine t;
  Machine& m = *t.m;
  test::TempDir floppy;
  m.dos().Drive('A').dir = floppy.path();
  m.dos().Drive('A').not_ready = true;
  // "r" retries (still not ready), then "f" fails the call.
  t.keys.PushText("rf");
  auto h = m.dos().Open("A:\\WAGELINE.TXT", OpenMode::kRead);
  EXPECT_EQ(h.error, DosError::kNotReady);
  EXPECT_EQ(t.ScreenText(2, 1, 25), "Not ready error reading d");
  EXPECT_EQ(t.ScreenText(3, 1, 20), "Abort, Retry, Fail?r");
  EXPECT_EQ(t.ScreenText(5, 1, 31), "Not ready error reading drive A") << "asked again";
  EXPECT_EQ(t.ScreenText(6, 1, 20), "Abort, Retry, Fail?f");
}

TEST(CriticalError, AbortEndsTheProgram) {
  TestMachine t;
  Machine& m = *t.m;
  bool after = false;
  m.dos().RegisterProgram("PROBE", {[&](ProgramContext& ctx) {
                                      ctx.machine.dos().Open("A:\\X.TXT", OpenMode::kRead);
                                      after = true;
                                      return 0;
                                    },
                                    4096});
  t.keys.PushText("a");
  EXPECT_EQ(m.dos().Exec("probe", ""), 0x23);
  EXPECT_FALSE(after);
}

TEST(DosMemory, AllocateFreeAndLargestBlock) {
  TestMachine t;
  Dos& dos = t.m->dos();
  uint16_t all = dos.LargestFreeParagraphs();
  auto a = dos.Allocate(100);
  auto b = dos.Allocate(200);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(dos.LargestFreeParagraphs(), all - 302);
  EXPECT_EQ(dos.Free(a.value), DosError::kNone);
  EXPECT_EQ(dos.Free(a.value), DosError::kInvalidBlock);
  EXPECT_EQ(dos.Free(b.value), DosError::kNone);
  EXPECT_EQ(dos.LargestFreeParagraphs(), all) << "free neighbours are joined";
  auto too_big = dos.Allocate(0xFFFF);
  EXPECT_EQ(too_big.error, DosError::kInsufficientMemory);
  EXPECT_EQ(too_big.value, all);
  dos.SetFreeMemoryLimit(200000);
  EXPECT_EQ(dos.LargestFreeParagraphs() * 16, 200000);
  EXPECT_FALSE(dos.Allocate(12501));
  EXPECT_TRUE(dos.Allocate(12500));
}

TEST(DosPrograms, ExecPassesTheTailAndFreesMemoryUnlessResident) {
  TestMachine t;
  Dos& dos = t.m->dos();
  uint16_t all = dos.LargestFreeParagraphs();
  std::string tail_seen;
  uint16_t psp_seen = 0;
  dos.RegisterProgram("ECHO", {[&](ProgramContext& ctx) {
                                 tail_seen = ctx.tail;
                                 psp_seen = ctx.psp;
                                 ctx.machine.dos().Allocate(10);
                                 return 7;
                               },
                               4096});
  dos.RegisterProgram("STAY", {[&](ProgramContext& ctx) -> int {
                                 ctx.machine.dos().KeepResident(0, std::make_shared<int>(1));
                               },
                               4096});
  EXPECT_EQ(dos.Exec("echo.com", " /u x"), 7);
  EXPECT_EQ(tail_seen, " /u x");
  EXPECT_EQ(t.m->mem().Peek8(psp_seen, 0x80), 5);
  EXPECT_EQ(dos.LargestFreeParagraphs(), all);
  EXPECT_EQ(dos.Exec("STAY", ""), 0);
  EXPECT_LT(dos.LargestFreeParagraphs(), all);
  EXPECT_EQ(dos.Exec("NOPE", ""), -1);
}

TEST(DosPrograms, InDosIsSetWhileAFunctionRuns) {
  TestMachine t;
  Dos& dos = t.m->dos();
  EXPECT_EQ(dos.InDos(), 0);
  uint8_t seen = 0, function = 0;
  t.m->SetVector(0x28, t.m->AddHandler(0x2000, [&](Machine& m, Regs&) {
    seen = m.dos().InDos();
    function = m.dos().CurrentFunction();
  }));
  t.keys.PushText("ok\r");
  EXPECT_EQ(dos.ReadLine(10), "ok");
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(function, 0x0A) << "the line input signals idle from inside function 0Ah";
  EXPECT_EQ(dos.InDos(), 0);
}

TEST(DosPrompt, RunsProgramsListsFilesAndExits) {
  TestMachine t;
  t.WriteFile("WAGELINE.TXT", std::string(689, ' '));
  int runs = 0;
  t.m->dos().RegisterProgram("HELLO", {[&](ProgramContext&) {
                                         ++runs;
                                         return 0;
                                       },
                                       4096});
  t.keys.PushText("hello\rfoo\rdir\rexit\r");
  EXPECT_EQ(RunDosPrompt(*t.m), 0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(t.ScreenText(1, 1, 9), "C:\\>hello");
  EXPECT_EQ(t.ScreenText(3, 1, 13), "C:\\>foo      ");
  EXPECT_EQ(t.ScreenText(4, 1, 24), "Bad command or file name");
  EXPECT_EQ(t.ScreenText(6, 1, 7), "C:\\>dir");
  EXPECT_EQ(t.ScreenText(7, 1, 31), " Volume in drive C has no label");
  EXPECT_EQ(t.ScreenText(10, 1, 22), "WAGELINE TXT       689");
}

}  // namespace
}  // namespace wl
