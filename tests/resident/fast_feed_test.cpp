// A check typed into the host TILLBOX on the real clock, at machine speed and at the timer's
// pace (--real-time-feed): the host must get the same keys in the same portions, a question of
// the host must stop the feed the same way, a key pressed meanwhile must meet the locked
// keyboard, and the BIOS tick count must stay with the wall clock.
//
// The real clock runs on a time of its own here (support/simulated_clock.h), so a run is exact
// and takes no wall time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/tillbox.h"
#include "platform/bios.h"
#include "platform/real_clock.h"
#include "resident/scenario.h"
#include "resident/wageline.h"
#include "support/simulated_clock.h"
#include "ui/screen.h"

namespace wl {
namespace {

using test::CueFrontend;
using test::Scenario;
namespace keys = test::keys;

bool BufferEmpty(const Machine& m) {
  return m.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
}

// The BIOS buffer's keys from head to tail, as scan code and ASCII words.
std::vector<uint16_t> BufferWords(const Machine& m) {
  std::vector<uint16_t> words;
  uint16_t head = m.mem().Peek16(Bda::kSeg, Bda::kKbdHead);
  const uint16_t tail = m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
  while (head != tail) {
    words.push_back(m.mem().Peek16(Bda::kSeg, head));
    head = static_cast<uint16_t>(head + 2);
    if (head >= Bda::kKbdBufferEnd) head = Bda::kKbdBufferStart;
  }
  return words;
}

// A key sequence as the BIOS buffer holds its keys: a byte c is the word c, the bytes 0 and s
// the word s << 8.
std::vector<uint16_t> SequenceWords(const std::string& keys) {
  std::vector<uint16_t> words;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto c = static_cast<uint8_t>(keys[i]);
    if (c == 0 && i + 1 < keys.size()) {
      words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(keys[++i]) << 8));
    } else {
      words.push_back(c);
    }
  }
  return words;
}

// A user at the keyboard of the simulated terminal, who presses keys when the screen shows what
// a cue waits for; and a record of every portion that a tick of the feed puts into the empty
// BIOS buffer, and of how far the BIOS tick count got ahead of the wall clock.
class FeedWatch {
 public:
  FeedWatch(Machine& m, FeedPace pace) : term(m, pace) {
    term.next_key = [this](Machine& mm) { return NextKey(mm); };
    term.before_tick = [this](Machine& mm) {
      feeding_ = mm.FastTicksRequested() && BufferEmpty(mm);
    };
    term.after_tick = [this](Machine& mm) {
      if (feeding_ && !BufferEmpty(mm)) portions.push_back(BufferWords(mm));
      max_lead = std::max(max_lead, term.Lead(mm));
    };
    m.SetFrontend(&term);
  }

  void Press(KeyEvent key, CueFrontend::Condition when = {}) { cues_.push_back({when, key, {}}); }
  void Do(CueFrontend::Action action, CueFrontend::Condition when) {
    cues_.push_back({when, std::nullopt, action});
  }
  bool Done() const { return cues_.empty(); }

  test::SimulatedClockFrontend term;
  std::vector<std::vector<uint16_t>> portions;
  int64_t max_lead = 0;

 private:
  struct Cue {
    CueFrontend::Condition when;
    std::optional<KeyEvent> key;
    CueFrontend::Action action;
  };

  std::optional<KeyEvent> NextKey(Machine& m) {
    while (!cues_.empty()) {
      Cue& next = cues_.front();
      if (next.key && (!BufferEmpty(m) || m.KeyHeld())) return std::nullopt;
      if (next.when && !next.when(m)) return std::nullopt;
      Cue cue = std::move(next);
      cues_.pop_front();
      if (cue.action) cue.action(m);
      if (cue.key) return cue.key;
    }
    return std::nullopt;
  }

  bool feeding_ = false;
  std::deque<Cue> cues_;
};

const std::vector<std::string> kAddress = {"12 Oak St", "Town, ST 12345"};

enum class Ending { kRecorded, kHostQuestion };

struct FastFeedCase {
  const char* name;
  Ending ending;
  bool stray_key;  // Shift-Tab pressed once three portions have been typed
  int bells;       // the beep for a key dropped, the host's tone with its question
};

struct FeedRun {
  std::vector<std::vector<uint16_t>> portions;
  std::string reg;  // TILLBOX.REG, empty when there is none
  uint64_t extra_ticks = 0;
  int bells = 0;
  int menu_calls = 0;
  int64_t max_lead = 0;
  int64_t lead_after_feed = 0;  // when the feed had ended and a pop-up came
  int64_t lead_at_end = 0;
  bool notice_shown = false;
  bool masked_at_pop_up = true;
  bool cues_done = false;
};

FeedRun RunCheck(const FastFeedCase& c, FeedPace pace) {
  FeedRun run;
  Scenario sc;
  if (c.ending == Ending::kHostQuestion) {
    std::string names;
    for (const std::string& n : StandardPayrollNames())
      if (n != "[Payroll-FICA]") names += n + "\r\n";
    sc.t.WriteFile("TILLBOX.CAT", names);
  }
  FeedWatch watch(sc.m(), pace);
  EXPECT_EQ(sc.Install(), 0);
  sc.menu.body = [&](Wageline& w) {
    if (sc.menu.calls == 1) {
      StartKeyFeed(w.Screen, w.Feed, test::ExampleCheckKeys("", w.CheckFormExtraTab, kAddress));
      return MainMenuExit::kCheckWritten;
    }
    run.lead_after_feed = watch.term.Lead(w.m);
    run.masked_at_pop_up = w.m.KeyboardIrqMasked();
    return MainMenuExit::kEsc;
  };
  const auto host_menu = test::Shows(10, 36, "Main Menu");
  const auto hint = test::Shows(sc.LastRow(), 37, "  F7-Payroll   ");
  watch.Press(keys::Enter(), host_menu);
  watch.Press(keys::F(7), hint);
  if (c.stray_key) {
    watch.Press(keys::ShiftTab(),
                [&](Machine& m) { return m.FastTicksRequested() && watch.portions.size() >= 3; });
  }
  if (c.ending == Ending::kRecorded) {
    watch.Press(keys::Esc(), [&](Machine&) { return sc.menu.calls == 2 && !sc.menu.open; });
  } else {
    // The notice, then the host's question again: declined, the check deleted.
    watch.Do(
        [&](Machine& m) {
          run.notice_shown = true;
          run.lead_after_feed = watch.term.Lead(m);
          run.masked_at_pop_up = m.KeyboardIrqMasked();
        },
        test::RowHas(7, "Check Processing Stopped!"));
    watch.Press(keys::Enter());
    watch.Press(test::Ascii('n'),
                test::Both(test::RowHas(16, "Add it to the list (Y/N)?"), test::CursorAt(16, 36)));
    watch.Press(keys::Esc(), test::RowHas(11, "Split Transaction"));
    watch.Press(keys::Ctrl('d'),
                [](Machine& m) { return !test::RowHas(11, "Split Transaction")(m); });
    watch.Press(keys::Esc(), test::Shows(7, 17, "       "));
  }
  watch.Press(keys::Esc(), host_menu);
  EXPECT_EQ(sc.RunHost(), 0);

  run.portions = watch.portions;
  run.reg = sc.t.FileExists("TILLBOX.REG") ? sc.t.ReadFile("TILLBOX.REG") : "";
  run.extra_ticks = sc.m().ExtraTicksElapsed();
  run.bells = watch.term.bells;
  run.menu_calls = sc.menu.calls;
  run.max_lead = watch.max_lead;
  run.lead_at_end = watch.term.Lead(sc.m());
  run.cues_done = watch.Done();
  return run;
}

class FeedPaces : public ::testing::TestWithParam<FastFeedCase> {};

TEST_P(FeedPaces, TheHostGetsTheSameKeysInTheSamePortionsAndTheTimeOfDayStaysTrue) {
  const FastFeedCase& c = GetParam();
  const FeedRun fast = RunCheck(c, FeedPace::kFast);
  const FeedRun paced = RunCheck(c, FeedPace::kRealTime);
  for (const FeedRun* r : {&fast, &paced}) {
    SCOPED_TRACE(r == &fast ? "fast" : "real-time");
    ASSERT_TRUE(r->cues_done) << "the run stopped before its last key";
    EXPECT_FALSE(r->masked_at_pop_up) << "the keyboard is unlocked when the pop-up comes";
    EXPECT_EQ(r->bells, c.bells);
    // Never a second ahead of the wall clock, and with it again after the feed.
    EXPECT_LE(r->max_lead, 18);
    EXPECT_LE(std::abs(r->lead_after_feed), 1);
    EXPECT_LE(std::abs(r->lead_at_end), 1);
    std::vector<uint16_t> typed;
    for (const auto& p : r->portions) {
      EXPECT_LE(p.size(), 13u);
      typed.insert(typed.end(), p.begin(), p.end());
    }
    const std::vector<uint16_t> all = SequenceWords(test::ExampleCheckKeys("", "", kAddress));
    if (c.ending == Ending::kRecorded) {
      EXPECT_EQ(typed, all) << "the whole check was typed";
      EXPECT_EQ(r->menu_calls, 2) << "the next blank check opens the pop-up again";
      EXPECT_TRUE(r->reg.starts_with("C\t12/22/26\tAnn Lee\t329.40\tWeekly pay")) << r->reg;
    } else {
      ASSERT_LT(typed.size(), all.size()) << "the rest of the check was dropped";
      EXPECT_TRUE(std::equal(typed.begin(), typed.end(), all.begin()));
      EXPECT_TRUE(r->notice_shown);
      EXPECT_EQ(r->menu_calls, 1) << "the stopped-check pop-up shows no main menu";
      EXPECT_EQ(r->reg, "");
    }
  }
  EXPECT_EQ(fast.portions, paced.portions);
  EXPECT_EQ(fast.reg, paced.reg);
  EXPECT_GT(fast.extra_ticks, fast.portions.size() / 2) << "the fast feed did not run fast";
  EXPECT_EQ(paced.extra_ticks, 0u) << "--real-time-feed keeps the timer's pace";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, FeedPaces,
    ::testing::Values(FastFeedCase{"Recorded", Ending::kRecorded, false, 0},
                      FastFeedCase{"KeyPressedDuringTheFeed", Ending::kRecorded, true, 1},
                      FastFeedCase{"StoppedByAHostQuestion", Ending::kHostQuestion, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wl
