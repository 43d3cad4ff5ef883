#include <gtest/gtest.h>

#include "platform/bios.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl {
namespace {

using test::TestMachine;

TEST(DetectVideo, AdapterDecidesSegmentEgaAndRows) {
  struct Case {
    Adapter adapter;
    int rows;
    uint16_t segment;
    bool ega;
    int screen_rows;
    bool retrace;
  } cases[] = {
      {Adapter::kMono, 25, 0xB000, false, 25, false},
      {Adapter::kCga, 25, 0xB800, false, 25, true},
      {Adapter::kVga, 25, 0xB800, true, 25, false},
      {Adapter::kVga, 43, 0xB800, true, 43, false},
      {Adapter::kVga, 50, 0xB800, true, 50, false},
  };
  for (const Case& c : cases) {
    TestMachine t(c.adapter, c.rows);
    TextScreen s(*t.m);
    DetectVideo(s);
    EXPECT_EQ(s.VideoSegment, c.segment);
    EXPECT_EQ(s.IsEGA, c.ega);
    EXPECT_EQ(s.ScreenRows, c.screen_rows);
    EXPECT_EQ(s.RetraceWait, c.retrace);
  }
}

TEST(DetectVideo, RowsFollowTheHostOnlyOnEga) {
  TestMachine t;
  TextScreen s(*t.m);
  DetectVideo(s);
  t.m->mem().Poke8(Bda::kSeg, Bda::kRowsMinusOne, 42);
  RefreshScreenRows(s);
  EXPECT_EQ(s.ScreenRows, 43);
  TestMachine mono(Adapter::kMono);
  TextScreen ms(*mono.m);
  DetectVideo(ms);
  mono.m->mem().Poke8(Bda::kSeg, Bda::kRowsMinusOne, 42);
  RefreshScreenRows(ms);
  EXPECT_EQ(ms.ScreenRows, 25);
}

TEST(PutText, RunsOnIntoTheNextRowAndWritesMonochromeMemory) {
  TestMachine t(Adapter::kMono);
  TextScreen s(*t.m);
  DetectVideo(s);
  PutText(s, std::string(80, 'x') + "y", 1, 1, 0x70);
  EXPECT_EQ(t.ScreenText(1, 80, 1), "x");
  EXPECT_EQ(t.ScreenText(2, 1, 2), "y ");
  EXPECT_EQ(t.Attr(2, 1), 0x70);
  EXPECT_EQ(t.Attr(2, 2), 0x07);
  EXPECT_EQ(t.m->mem().Peek8(0xB000, 160), 'y');
  PutText(s, "", 3, 1, 0x70);
  EXPECT_EQ(t.Attr(3, 1), 0x07) << "an empty text writes nothing";
}

TEST(PutText, WaitsForRetraceOnCgaAndStillWrites) {
  TestMachine t(Adapter::kCga);
  TextScreen s(*t.m);
  DetectVideo(s);
  ASSERT_TRUE(s.RetraceWait);
  PutText(s, "snow", 5, 10, 0x1E);
  EXPECT_EQ(t.ScreenText(5, 10, 4), "snow");
  EXPECT_EQ(CellChar(s, 5, 11), 'n');
  EXPECT_EQ(CellAttr(s, 5, 11), 0x1E);
  EXPECT_TRUE(t.m->InterruptsEnabled());
}

TEST(ReadKeyCode, ValuesOfOrdinaryAndExtendedKeys) {
  TestMachine t;
  TextScreen s(*t.m);
  t.keys.Push(test::keys::F(7));
  t.keys.Push(test::keys::Up());
  t.keys.Push(test::Ascii('a'));
  t.keys.Push(test::keys::Ctrl('E'));
  t.keys.Push(test::keys::CtrlEnter());
  EXPECT_EQ(WaitKeyCode(s), -65);
  EXPECT_EQ(WaitKeyCode(s), -72);
  EXPECT_EQ(WaitKeyCode(s), 97);
  EXPECT_EQ(WaitKeyCode(s), 5);
  EXPECT_EQ(WaitKeyCode(s), 10);
  EXPECT_EQ(ReadKeyCode(s), 0);
}

TEST(StuffKeys, ReplacesTheBufferWithWholeKeys) {
  TestMachine t;
  TextScreen s(*t.m);
  Memory& mem = t.m->mem();
  StuffKeys(s, std::string("\0A", 2));
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdHead), 30);
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdTail), 32);
  EXPECT_EQ(ReadKeyCode(s), -65);
  StuffKeys(s, "ab\tc");
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdTail), 38);
  EXPECT_EQ(mem.Peek16(Bda::kSeg, 30 + 4), 9);
  StuffKeys(s, "");
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdTail), 38) << "an empty text changes nothing";
  EXPECT_FALSE(KeyboardBufferEmpty(s));
  ResetKeyboardBuffer(s);
  EXPECT_TRUE(KeyboardBufferEmpty(s));
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdHead), 30);
  StuffKeys(s, std::string(20, 'z'));
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdTail), 60) << "never more than 15 keys";
}

class ScreenFileRows : public ::testing::TestWithParam<int> {};

TEST_P(ScreenFileRows, SaveAndLoadRoundTripEveryRow) {
  const int rows = GetParam();
  TestMachine t(Adapter::kVga, rows);
  TextScreen s(*t.m);
  DetectVideo(s);
  PutText(s, "host screen", 1, 1, 0x1F);
  PutText(s, "row 25", 25, 75, 0x4E);
  PutText(s, "last row", rows, 1, 0x30);
  ASSERT_TRUE(SaveScreenToFile(s, "WAGELINE.$$1"));
  EXPECT_EQ(t.ReadFile("WAGELINE.$$1").size(), static_cast<std::size_t>(rows) * 160u);
  PutText(s, std::string(80 * static_cast<std::size_t>(rows), '#'), 1, 1, 0x07);
  ASSERT_TRUE(LoadScreenFromFile(s, "WAGELINE.$$1"));
  EXPECT_EQ(t.ScreenText(1, 1, 11), "host screen");
  EXPECT_EQ(t.Attr(1, 1), 0x1F);
  EXPECT_EQ(t.ScreenText(25, 75, 6), "row 25");
  EXPECT_EQ(t.ScreenText(rows, 1, 8), "last row");
  EXPECT_EQ(t.Attr(rows, 1), 0x30);
  t.WriteFile("SHORT.$$1", std::string(static_cast<std::size_t>(rows) * 160 - 1, ' '));
  EXPECT_FALSE(LoadScreenFromFile(s, "SHORT.$$1"));
  EXPECT_EQ(t.ScreenText(1, 1, 4), "host") << "a short file leaves the screen unchanged";
  EXPECT_FALSE(LoadScreenFromFile(s, "MISSING.$$1"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenFileRows, ::testing::Values(25, 43, 50),
                         [](const auto& info) { return "Rows" + std::to_string(info.param); });

// The screen file is written whole: on a full disk the save fails and leaves the file that was
// there (or none), never a part of the screen that a later load could paint.
TEST(ScreenFile, ASaveOnAFullDiskLeavesTheOldFileWhole) {
  for (bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "over an old file" : "no old file");
    TestMachine t;
    TextScreen s(*t.m);
    DetectVideo(s);
    const std::string old(4000, 'o');
    if (old_file) t.WriteFile("WAGELINE.$$1", old);
    PutText(s, "new screen", 1, 1, 0x1F);
    t.m->dos().Drive('C').quota_bytes = (old_file ? old.size() : 0) + 3999;
    EXPECT_FALSE(SaveScreenToFile(s, "WAGELINE.$$1"));
    if (old_file) {
      EXPECT_EQ(t.ReadFile("WAGELINE.$$1"), old);
    } else {
      EXPECT_FALSE(t.FileExists("WAGELINE.$$1"));
    }
    EXPECT_FALSE(t.FileExists("WAGELINE.$$$"));
  }
}

TEST(Cursor, PositionShapeHideAndShow) {
  TestMachine t;
  TextScreen s(*t.m);
  MoveCursor(s, 7, 17);
  SetCursorShape(s, 6, 7);
  EXPECT_EQ(CursorRow(s), 7);
  EXPECT_EQ(CursorCol(s), 17);
  uint32_t saved = ReadCursor(s);
  EXPECT_EQ(saved, (uint32_t{0x0610} << 16) | 0x0607);
  HideCursor(s);
  EXPECT_EQ(t.m->mem().Peek16(Bda::kSeg, Bda::kCursorShape), 0x2607);
  t.m->mem().Poke16(Bda::kSeg, Bda::kCursorShape, 0xE607);
  ShowCursor(s);
  EXPECT_EQ(t.m->mem().Peek16(Bda::kSeg, Bda::kCursorShape), 0x0607) << "bits 5 to 7 cleared";
  MoveCursor(s, 1, 1);
  SetCursorShape(s, 0x20, 0);
  RestoreCursor(s, saved);
  EXPECT_EQ(ReadCursor(s), saved);
}

TEST(KeyboardIrq, MaskKeepsOtherBits) {
  TestMachine t;
  TextScreen s(*t.m);
  t.m->Out(0x21, 0xB8);
  MaskKeyboardIrq(s);
  EXPECT_EQ(t.m->In(0x21), 0xBA);
  UnmaskKeyboardIrq(s);
  EXPECT_EQ(t.m->In(0x21), 0xB8);
}

TEST(TimerVector, ReadAndWriteTheTwoWordsOfVector8) {
  TestMachine t;
  TextScreen s(*t.m);
  FarPtr bios = ReadTimerVector(s);
  WriteTimerVector(s, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(t.m->mem().Peek16(0, 0x20), 0x1234);
  EXPECT_EQ(t.m->mem().Peek16(0, 0x22), 0x5678);
  WriteTimerVector(s, bios);
  EXPECT_EQ(ReadTimerVector(s), bios);
}

TEST(Tone, SoundsForOneTick) {
  TestMachine t;
  TextScreen s(*t.m);
  uint64_t before = t.m->TicksElapsed();
  Tone(s);
  EXPECT_EQ(t.m->TicksElapsed(), before + 1);
  EXPECT_EQ(t.keys.bells, 1);
  EXPECT_FALSE(t.m->SpeakerOn());
  EXPECT_EQ(t.m->SpeakerDivisor(), 1193180 / 200);
  Beep(s);
  EXPECT_EQ(t.keys.bells, 2);
}

}  // namespace
}  // namespace wl
