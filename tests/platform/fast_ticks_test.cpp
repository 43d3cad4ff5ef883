// Fast ticks: extra timer interrupts for a program that types keys into the foreground, which
// the real clock gives while the program asks for them and the foreground waits for a key on an
// empty buffer. They are interrupts, not time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/real_clock.h"
#include "support/simulated_clock.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::TestMachine;
using Clock = RealClock::Clock;
using namespace std::chrono_literals;

uint32_t BiosCount(const Machine& m) { return m.mem().Peek32(Bda::kSeg, Bda::kTickCount); }

uint16_t ReadKeyWord(Machine& m) {
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);
  return r.ax;
}

// Counts the interrupts 8 and 1Ch that reach hooks placed before the BIOS's handlers.
struct TimerCounts {
  int int08 = 0;
  int int1c = 0;
  std::function<void(Machine&)> on_int08;

  explicit TimerCounts(Machine& m) {
    FarPtr bios08 = m.Vector(0x08), bios1c = m.Vector(0x1C);
    m.SetVector(0x08, m.AddHandler(0x2000, [this, bios08](Machine& mm, Regs& r) {
      mm.CallFar(bios08, r);
      ++int08;
      if (on_int08) on_int08(mm);
    }));
    m.SetVector(0x1C, m.AddHandler(0x2000, [this, bios1c](Machine& mm, Regs& r) {
      mm.CallFar(bios1c, r);
      ++int1c;
    }));
  }
};

TEST(ExtraTicks, AreTimerInterruptsThatTheTimeOfDayDoesNotCount) {
  TestMachine t;
  Machine& m = *t.m;
  TimerCounts counts(m);
  const uint32_t count = BiosCount(m);
  for (int i = 0; i < 5; ++i) m.ExtraTick();
  EXPECT_EQ(counts.int08, 5) << "the program's timer hook runs on each";
  EXPECT_EQ(counts.int1c, 0);
  EXPECT_EQ(BiosCount(m), count);
  EXPECT_EQ(m.TicksElapsed(), 0u);
  EXPECT_EQ(m.ExtraTicksElapsed(), 5u);
  m.Tick();
  EXPECT_EQ(counts.int1c, 1);
  EXPECT_EQ(BiosCount(m), count + 1);
  // A masked timer interrupt gets neither.
  m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x01));
  m.ExtraTick();
  m.Tick();
  EXPECT_EQ(counts.int08, 6);
  EXPECT_EQ(m.ExtraTicksElapsed(), 5u);
}

TEST(ExtraTicks, ATickOfTheClockInsideOneIsTime) {
  // A pop-up granted at an extra tick runs inside it; the ticks it waits through are time.
  TestMachine t;
  Machine& m = *t.m;
  TimerCounts counts(m);
  bool extra_after_inner_tick = false;
  counts.on_int08 = [&](Machine& mm) {
    if (!mm.InExtraTick() || counts.int08 > 1) return;
    mm.Tick();
    extra_after_inner_tick = mm.InExtraTick();
  };
  const uint32_t count = BiosCount(m);
  m.ExtraTick();
  EXPECT_EQ(BiosCount(m), count + 1);
  EXPECT_TRUE(extra_after_inner_tick);
  EXPECT_FALSE(m.InExtraTick());
}

// What the frontend sees of the wait it is asked for.
struct WaitSeen {
  bool for_key;
  bool wants_extra_tick;
  friend bool operator==(const WaitSeen&, const WaitSeen&) = default;
};

class WaitRecorder : public Frontend {
 public:
  void Wait(Machine& m, bool) override {
    seen.push_back({m.WaitsForKey(), m.WantsExtraTick()});
    if (++waits == key_at) {
      m.PressKey(test::Ascii('k'));
    } else {
      m.Tick();
    }
  }
  std::vector<WaitSeen> seen;
  int waits = 0;
  int key_at = 2;
};

struct WaitCase {
  const char* name;
  bool fast_requested;
  bool tone_inside;  // a tick of the key wait runs a wait for a tick (a tone in a pop-up)
  std::vector<WaitSeen> seen;
};

class ForegroundWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ForegroundWaits, WantAnExtraTickOnlyWhileAKeyIsAwaitedOnAnEmptyBuffer) {
  const WaitCase& c = GetParam();
  TestMachine t;
  Machine& m = *t.m;
  WaitRecorder rec;
  rec.key_at = c.tone_inside ? 3 : 2;
  m.SetFrontend(&rec);
  TimerCounts counts(m);
  counts.on_int08 = [&](Machine& mm) {
    if (c.tone_inside && counts.int08 == 1) mm.WaitForTick();
  };
  m.RequestFastTicks(c.fast_requested);
  EXPECT_EQ(ReadKeyWord(m) & 0xFF, 'k');
  EXPECT_EQ(rec.seen, c.seen);
  EXPECT_FALSE(m.WaitsForKey()) << "no wait is in progress";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForegroundWaits,
    ::testing::Values(
        WaitCase{"KeyWait", true, false, {{true, true}, {true, true}}},
        WaitCase{"KeyWaitWithoutTheRequest", false, false, {{true, false}, {true, false}}},
        // The tone's wait inside the key wait's tick is no key wait; the key wait is one again
        // once it returns.
        WaitCase{"ToneInsideAKeyWait", true, true, {{true, true}, {false, false}, {true, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtraTicks, DoNotEndTheWaitForATick) {
  // The tone lasts a tick of the clock, however many extra ticks come meanwhile.
  TestMachine t;
  Machine& m = *t.m;
  struct ExtraFirst : Frontend {
    int waits = 0;
    void Wait(Machine& mm, bool) override { ++waits <= 3 ? mm.ExtraTick() : mm.Tick(); }
  } frontend;
  m.SetFrontend(&frontend);
  m.WaitForTick();
  EXPECT_EQ(m.ExtraTicksElapsed(), 3u);
  EXPECT_EQ(m.TicksElapsed(), 1u);
}

TEST(RealClock, DeliversTheTicksThatAreDueAndStartsAfreshAfterAGap) {
  TestMachine t;
  Machine& m = *t.m;
  Clock::time_point now = Clock::time_point{} + 1h;
  const Clock::time_point start = now;
  RealClock clock(FeedPace::kFast, [&] { return now; });
  const auto period = std::chrono::duration<double>(1.0 / RealClock::kTicksPerSecond);
  auto at = [&](double periods) {
    now = start + std::chrono::duration_cast<Clock::duration>(period * periods);
  };
  at(0.5);
  EXPECT_FALSE(clock.DeliverDueTicks(m));
  at(1.0);
  EXPECT_TRUE(clock.DeliverDueTicks(m));
  EXPECT_EQ(m.TicksElapsed(), 1u);
  at(3.5);
  EXPECT_TRUE(clock.DeliverDueTicks(m));
  EXPECT_EQ(m.TicksElapsed(), 3u);
  EXPECT_EQ(clock.NextTick() - start, std::chrono::duration_cast<Clock::duration>(period * 4));
  // Two seconds later (a suspended process): one tick, and the next one a period on.
  at(3.5 + 2 * RealClock::kTicksPerSecond);
  EXPECT_TRUE(clock.DeliverDueTicks(m));
  EXPECT_EQ(m.TicksElapsed(), 4u);
  EXPECT_EQ(clock.NextTick() - now, std::chrono::duration_cast<Clock::duration>(period));
}

// A program that types a key into the empty buffer on every timer interrupt while `left` keys
// remain, asking for fast ticks until the last one (as the key feeder does), and a foreground
// that reads them.
struct Typist {
  int left;
  explicit Typist(Machine& m, TimerCounts& counts, int keys) : left(keys) {
    m.RequestFastTicks(true);
    counts.on_int08 = [this](Machine& mm) {
      if (left == 0 ||
          mm.mem().Peek16(Bda::kSeg, Bda::kKbdHead) != mm.mem().Peek16(Bda::kSeg, Bda::kKbdTail))
        return;
      if (--left == 0) mm.RequestFastTicks(false);
      Regs r;
      r.set_ah(0x05);
      r.cx = 'x';
      mm.Int(0x16, r);
    };
  }
};

struct PaceCase {
  const char* name;
  FeedPace pace;
  uint64_t extra_ticks;
  uint64_t sleeps;  // of the frontend: ticks of the clock waited for
};

class Paces : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Paces, FastTicksTypeWithoutWaitingForTheClock) {
  const PaceCase& c = GetParam();
  TestMachine t;
  Machine& m = *t.m;
  test::SimulatedClockFrontend frontend(m, c.pace);
  m.SetFrontend(&frontend);
  TimerCounts counts(m);
  Typist typist(m, counts, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadKeyWord(m), 'x');
  EXPECT_EQ(m.ExtraTicksElapsed(), c.extra_ticks);
  EXPECT_EQ(frontend.sleeps(), c.sleeps);
  EXPECT_EQ(frontend.Lead(m), 0) << "the BIOS count follows the wall clock";
}

INSTANTIATE_TEST_SUITE_P(Feeds, Paces,
                         ::testing::Values(PaceCase{"Fast", FeedPace::kFast, 20, 0},
                                           PaceCase{"RealTime", FeedPace::kRealTime, 0, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealClock, AnExtraTickThatTypesNothingIsTheLastBeforeTheNextTick) {
  // A request that no timer service answers (its program hooked nothing, or another program
  // took the vector without chaining) costs no more than the clock's pace.
  TestMachine t;
  Machine& m = *t.m;
  test::SimulatedClockFrontend frontend(m, FeedPace::kFast);
  m.SetFrontend(&frontend);
  frontend.next_key = [](Machine& mm) -> std::optional<KeyEvent> {
    if (mm.TicksElapsed() < 10) return std::nullopt;
    return test::Ascii('k');
  };
  m.RequestFastTicks(true);
  EXPECT_EQ(ReadKeyWord(m) & 0xFF, 'k');
  EXPECT_EQ(m.TicksElapsed(), 10u);
  EXPECT_EQ(m.ExtraTicksElapsed(), 10u) << "one extra tick after each tick of the clock";
}

}  // namespace
}  // namespace wl
