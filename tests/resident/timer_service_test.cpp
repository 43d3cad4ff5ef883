// The timer-tick service on its own: the key feeder's portions and the probe of the host's
// screens, on a copy of the program's state over a test machine.
#include <gtest/gtest.h>

#include <memory>

#include "platform/bios.h"
#include "platform/resident_services.h"
#include "resident/wageline.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl {
namespace {

struct Feeder : ::testing::Test {
  test::TestMachine t;
  std::unique_ptr<Wageline> w;

  void SetUp() override {
    auto block = t.m->dos().Allocate(kWagelineDataBytes / 16 + 1);
    ASSERT_TRUE(block);
    w = std::make_unique<Wageline>(*t.m, block.value, WagelineOptions{});
    w->Services = MakeResidentServices(*t.m, block.value, kResidentSignature);
    DetectVideo(w->Screen);
  }

  // The hand-over of the check transaction.
  void HandOver(std::string keys) {
    w->Feed.PendingKeys = std::move(keys);
    w->Feed.FeedLen = static_cast<int>(w->Feed.PendingKeys.size()) + 1;
    MaskKeyboardIrq(w->Screen);
    w->Feed.FeedPos = 1;
    w->Feed.FeedIdle = false;
  }

  // One tick of the feeder; returns what it typed as key bytes and takes it out of the buffer
  // as the host would.
  std::string Tick(int row = 7, int col = 30) {
    KeyFeeder(*w, row, col);
    return Take();
  }

  std::string Take() {
    Memory& mem = t.m->mem();
    std::string keys;
    uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
    uint16_t tail = mem.Peek16(Bda::kSeg, Bda::kKbdTail);
    for (uint16_t p = head; p != tail;) {
      uint16_t word = mem.Peek16(Bda::kSeg, p);
      if ((word & 0xFF) == 0) keys.push_back('\0');
      keys.push_back(static_cast<char>((word & 0xFF) != 0 ? word & 0xFF : word >> 8));
      p = static_cast<uint16_t>(p + 2);
      if (p >= Bda::kKbdBufferEnd) p = Bda::kKbdBufferStart;
    }
    mem.Poke16(Bda::kSeg, Bda::kKbdHead, tail);
    return keys;
  }

  int BufferedKeys() {
    Memory& mem = t.m->mem();
    return ((mem.Peek16(Bda::kSeg, Bda::kKbdTail) - mem.Peek16(Bda::kSeg, Bda::kKbdHead) + 32) %
            32) /
           2;
  }
};

std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

const std::string kF10F10("\0\x44\0\x44", 4);

struct PortionCase {
  const char* name;
  std::string keys;
  std::vector<std::string> portions;  // one per tick; the last one ends the feed
};

class Portions : public Feeder, public ::testing::WithParamInterface<PortionCase> {};

TEST_P(Portions, AreTypedOnePerTickIntoAnEmptyBuffer) {
  const PortionCase& c = GetParam();
  HandOver(c.keys);
  const int16_t list_current = w->Menu.ListCurrent;
  std::string typed;
  for (std::size_t i = 0; i < c.portions.size(); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i + 1));
    bool last = i + 1 == c.portions.size();
    std::string portion = Tick();
    EXPECT_EQ(portion, c.portions[i]);
    EXPECT_EQ(w->Feed.FeedIdle, last);
    EXPECT_EQ(w->Feed.FeedDone, last);
    EXPECT_EQ(t.m->KeyboardIrqMasked(), !last) << "the keyboard stays locked until the end";
    typed += portion;
  }
  EXPECT_EQ(typed, c.keys);
  EXPECT_TRUE(w->Feed.PendingKeys.empty());
  EXPECT_EQ(w->Menu.ListCurrent, list_current + 1) << "the next employee is selected";
  EXPECT_EQ(Tick(), "") << "an idle feeder types nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Portions,
    ::testing::Values(
        PortionCase{
            "Thirty", Letters(30), {Letters(13), Letters(26).substr(13), Letters(30).substr(26)}},
        PortionCase{"TwentySix", Letters(26), {Letters(13), Letters(26).substr(13), ""}},
        PortionCase{"TabAtFive", "abcd\tefghijklmnopq", {"abcd\t", "efghijklmnopq", ""}},
        PortionCase{"TabInTheLastPortion", Letters(13) + "ab\tcd", {Letters(13), "ab\tcd"}},
        // The 13th byte is the 0 of F10: the scan code goes with it (13 whole keys).
        PortionCase{"ExtendedKeyAtTheCut",
                    Letters(12) + kF10F10 + "xyz",
                    {Letters(12) + kF10F10.substr(0, 2), kF10F10.substr(2) + "xyz"}},
        PortionCase{"ExtendedKeysAtTheEnd",
                    Letters(11) + kF10F10,
                    {Letters(11) + kF10F10.substr(0, 2), kF10F10.substr(2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Feeder, WaitsWhileTheHostHasNotTakenThePreviousPortion) {
  HandOver(Letters(30));
  EXPECT_EQ(Tick(), Letters(13));
  KeyFeeder(*w, 7, 30);
  Memory& mem = t.m->mem();
  uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
  mem.Poke16(Bda::kSeg, Bda::kKbdHead, static_cast<uint16_t>(head + 2));  // host took one key
  KeyFeeder(*w, 7, 30);
  EXPECT_EQ(w->Feed.FeedPos, 27);
  EXPECT_EQ(BufferedKeys(), 12) << "nothing added to a buffer that is not empty";
  KeyFeeder(*w, 7, 30);
  EXPECT_EQ(w->Feed.FeedPos, 27);
}

TEST_F(Feeder, AHandOverLongerThanItsTextStillEndsTheFeed) {
  HandOver(Letters(20));
  w->Feed.FeedLen = 200;
  EXPECT_EQ(Tick(), Letters(13));
  EXPECT_EQ(Tick(), Letters(20).substr(13));
  EXPECT_TRUE(w->Feed.FeedIdle);
  EXPECT_FALSE(t.m->KeyboardIrqMasked());
}

class StopPosition : public Feeder, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(StopPosition, DropsTheRestUnlocksTheKeyboardAndAsksForThePopUp) {
  HandOver(Letters(40));
  EXPECT_EQ(Tick(), Letters(13));
  w->StopPopFlag = true;  // a request clears it until it is granted
  const int16_t list_current = w->Menu.ListCurrent;
  EXPECT_EQ(Tick(GetParam().first, GetParam().second), "");
  EXPECT_TRUE(w->Feed.FeedIdle);
  EXPECT_FALSE(w->Feed.FeedDone);
  EXPECT_TRUE(w->Feed.PendingKeys.empty());
  EXPECT_FALSE(t.m->KeyboardIrqMasked());
  EXPECT_EQ(w->Menu.ListCurrent, list_current) << "the stopped employee stays selected";
  EXPECT_TRUE(w->Services->RequestPending);
  EXPECT_EQ(w->Services->RequestTicks, 36);
  EXPECT_EQ(w->Services->RequestFlag, &w->StopPopFlag);
  EXPECT_FALSE(w->StopPopFlag);
}

INSTANTIATE_TEST_SUITE_P(Cells, StopPosition,
                         ::testing::Values(std::pair{16, 36}, std::pair{5, 36}, std::pair{9, 20},
                                           std::pair{10, 16}, std::pair{8, 8}),
                         [](const auto& info) {
                           return "Row" + std::to_string(info.param.first) + "Col" +
                                  std::to_string(info.param.second);
                         });

// --- The probe ----------------------------------------------------------------------------------

void PaintMainMenu(TextScreen& s) {
  PutText(s, "T", 9, 37, 0x1E);
  PutText(s, " ", 8, 37, 0x17);
  PutText(s, "M", 10, 36, 0x17);
  PutText(s, "\xC4", 11, 36, 0x1B);
  PutText(s, "c", 15, 35, 0x1F);
  PutText(s, "t", 17, 35, 0x1F);
  PutText(s, " ", 25, 2, 0x30);
}

void PaintCheckScreen(TextScreen& s) {
  PutText(s, "Pay", 6, 6, 0x17);
  PutText(s, "O", 7, 6, 0x17);
  PutText(s, "D", 9, 69, 0x17);
  PutText(s, " ", 25, 2, 0x31);
}

const std::string kBannerText = "\xB0\xB1\xB2 With Wageline - Version 1.0 \xB2\xB1\xB0";

TEST_F(Feeder, OnTheHostMainMenuTakesItsColoursAndPaintsTheBanner) {
  w->Texts.VersionText = "1.0";
  PaintMainMenu(w->Screen);
  HostScreenProbe(*w, 12, 31);
  EXPECT_EQ(w->Screen.TextAttr, 0x1E);
  EXPECT_EQ(w->Screen.FillAttr, 0x17);
  EXPECT_EQ(w->Screen.FrameAttr, 0x1B);
  EXPECT_EQ(w->Screen.HintAttr, 0x1F);
  EXPECT_EQ(t.ScreenText(21, 23, static_cast<int>(kBannerText.size())), kBannerText);
  EXPECT_EQ(t.Attr(21, 23), 0x30);
  EXPECT_EQ(t.ScreenText(25, 37, 15), std::string(15, ' ')) << "no hint on the main menu";
}

TEST_F(Feeder, OnTheCheckScreenPaintsTheHintOnly) {
  PaintCheckScreen(w->Screen);
  HostScreenProbe(*w, 7, 17);
  EXPECT_EQ(t.ScreenText(25, 37, 15), "  F7-Payroll   ");
  EXPECT_EQ(t.Attr(25, 37), 0x31);
  EXPECT_EQ(w->Screen.HostHintAttr, 0x31);
  EXPECT_EQ(t.ScreenText(21, 23, 34), std::string(34, ' ')) << "no banner on the check screen";
  EXPECT_EQ(w->Screen.TextAttr, 15) << "colours come from the main menu only";
  EXPECT_FALSE(w->Services->RequestPending) << "no check was typed";
}

TEST_F(Feeder, PaintsNothingOnOtherScreens) {
  PaintCheckScreen(w->Screen);
  PutText(w->Screen, "x", 9, 69, 0x17);  // one cell differs
  const std::string before = t.m->mem().ReadBytes(Linear(kColourVideoSeg, 0), 4000);
  HostScreenProbe(*w, 7, 17);
  EXPECT_EQ(t.m->mem().ReadBytes(Linear(kColourVideoSeg, 0), 4000), before);
}

struct NextCheckCase {
  int row, col;
  bool requested;
};

class NextCheck : public Feeder, public ::testing::WithParamInterface<NextCheckCase> {};

TEST_P(NextCheck, AfterATypedCheckABlankCheckAsksForThePopUp) {
  PaintCheckScreen(w->Screen);
  w->Feed.FeedDone = true;
  HostScreenProbe(*w, GetParam().row, GetParam().col);
  EXPECT_EQ(w->Services->RequestPending, GetParam().requested);
  EXPECT_EQ(w->Feed.FeedDone, !GetParam().requested);
  if (GetParam().requested) {
    EXPECT_EQ(w->Services->RequestTicks, 36);
  }
}

INSTANTIATE_TEST_SUITE_P(Cursor, NextCheck,
                         ::testing::Values(NextCheckCase{7, 17, true}, NextCheckCase{5, 52, false},
                                           NextCheckCase{7, 18, false}),
                         [](const auto& info) {
                           return "Row" + std::to_string(info.param.row) + "Col" +
                                  std::to_string(info.param.col);
                         });

// The host took every key of the check but stopped before it recorded it (its register could not
// be written), its cursor at a stop position: the pop-up that follows shows only the stopped-check
// notice, and the employee of that check is selected again. On any other screen, or before the
// last portion, nothing is asked.
TEST_P(StopPosition, AfterTheLastPortionStillStopsTheCheck) {
  PaintCheckScreen(w->Screen);
  HandOver(Letters(5));
  const int16_t list_current = w->Menu.ListCurrent;
  EXPECT_EQ(Tick(), Letters(5));
  ASSERT_TRUE(w->Feed.FeedDone);
  ASSERT_EQ(w->Menu.ListCurrent, list_current + 1);
  w->StopPopFlag = true;
  HostScreenProbe(*w, GetParam().first, GetParam().second);
  EXPECT_FALSE(w->Feed.FeedDone);
  EXPECT_EQ(w->Menu.ListCurrent, list_current) << "the stopped employee is selected again";
  EXPECT_TRUE(w->Services->RequestPending);
  EXPECT_EQ(w->Services->RequestTicks, 36);
  EXPECT_EQ(w->Services->RequestFlag, &w->StopPopFlag);
  EXPECT_FALSE(w->StopPopFlag);
  // The blank check that may follow later asks for nothing more.
  w->Services->RequestPending = false;
  HostScreenProbe(*w, 7, 17);
  EXPECT_FALSE(w->Services->RequestPending);
}

// The host's screen may not show its check cells when it stops (a pop-up that could not save it
// on a full disk left its own screen there): the stop is found by the cursor alone, once.
TEST_F(Feeder, AStopAfterTheLastPortionNeedsNoCheckScreenCells) {
  HandOver(Letters(5));
  Tick();
  ASSERT_TRUE(w->Feed.FeedDone);
  HostScreenProbe(*w, 16, 36);  // no check screen cells
  EXPECT_FALSE(w->Feed.FeedDone);
  EXPECT_TRUE(w->Services->RequestPending);
  EXPECT_EQ(w->Services->RequestFlag, &w->StopPopFlag);
  w->Services->RequestPending = false;
  HostScreenProbe(*w, 16, 36);
  EXPECT_FALSE(w->Services->RequestPending) << "once only";
}

}  // namespace
}  // namespace wl
