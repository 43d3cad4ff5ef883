// The two moves of the key feed: a hand-over starts from a clean state whatever the previous
// feed left, and every end of a feed unlocks the keyboard and throws away the keys that were
// pressed while it was locked.
#include "payrun/key_feed.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl {
namespace {

struct FeedRig {
  test::TestMachine t;
  TextScreen s{*t.m};
  KeyFeed feed;
  Machine& m() { return *t.m; }
  bool BufferEmpty() { return KeyboardBufferEmpty(s); }
};

struct StartCase {
  const char* name;
  bool done_before;  // the previous feed completed and the host never showed a blank check
  int typed_ahead;   // keys in the BIOS buffer, typed in the pop-up before the hand-over
  int bells;
};

class StartingAFeed : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartingAFeed, BeginsCleanLocksTheKeyboardAndDropsKeysTypedAhead) {
  const StartCase& c = GetParam();
  FeedRig r;
  r.feed.FeedDone = c.done_before;
  r.feed.PendingKeys = "left over";
  for (int i = 0; i < c.typed_ahead; ++i) r.m().PressKey(test::Ascii('x'));
  StartKeyFeed(r.s, r.feed, "Ann Lee\t");
  EXPECT_FALSE(r.feed.FeedDone);
  EXPECT_TRUE(r.BufferEmpty()) << "keys typed for the pop-up never reach the host";
  EXPECT_EQ(r.t.keys.bells, c.bells);
  EXPECT_EQ(r.feed.PendingKeys, "Ann Lee\t");
  EXPECT_EQ(r.feed.FeedPos, 1);
  EXPECT_EQ(r.feed.FeedLen, 9);
  EXPECT_TRUE(FeedHoldsKeyboard(r.feed));
  EXPECT_TRUE(r.m().KeyboardIrqMasked());
  EXPECT_TRUE(r.m().FastTicksRequested());
}

INSTANTIATE_TEST_SUITE_P(States, StartingAFeed,
                         ::testing::Values(StartCase{"Clean", false, 0, 0},
                                           StartCase{"AfterACompletedFeed", true, 0, 0},
                                           StartCase{"WithKeysTypedAhead", false, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  FeedEnd how;
  int keys_while_locked;  // the controller holds the first; the others are lost
};

class EndingAFeed : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndingAFeed, UnlocksTheKeyboardAndDropsWhatWasPressedMeanwhile) {
  const EndCase& c = GetParam();
  FeedRig r;
  StartKeyFeed(r.s, r.feed, "Ann Lee\t");
  for (int i = 0; i < c.keys_while_locked; ++i) r.m().PressKey(test::keys::ShiftTab());
  EndKeyFeed(r.s, r.feed, c.how);
  EXPECT_FALSE(FeedHoldsKeyboard(r.feed));
  EXPECT_FALSE(r.m().FastTicksRequested()) << "extra ticks would go on after the feed";
  EXPECT_TRUE(r.feed.PendingKeys.empty());
  EXPECT_EQ(r.feed.FeedDone, c.how == FeedEnd::kCompleted);
  EXPECT_FALSE(r.m().KeyboardIrqMasked());
  EXPECT_FALSE(r.m().KeyHeld());
  EXPECT_EQ(r.t.keys.bells, c.keys_while_locked > 0 ? 1 : 0);
  r.m().WaitForEvent(true);
  EXPECT_TRUE(r.BufferEmpty()) << "a key pressed while the keyboard was locked came through";
  r.m().PressKey(test::Ascii('a'));
  EXPECT_FALSE(r.BufferEmpty()) << "the keyboard works again";
}

INSTANTIATE_TEST_SUITE_P(Ends, EndingAFeed,
                         ::testing::Values(EndCase{"Completed", FeedEnd::kCompleted, 0},
                                           EndCase{"CompletedAfterAKey", FeedEnd::kCompleted, 1},
                                           EndCase{"StoppedAfterThreeKeys", FeedEnd::kStopped, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wl
