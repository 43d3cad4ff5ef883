// The real clock: timer ticks at 18.2065 a second of wall time, and, while a program asks for
// fast ticks (Machine::RequestFastTicks), extra ticks between them. A frontend that sleeps
// between events (the terminal) asks it which ticks are due and when the next one is; the time
// source can be replaced, so that tests can run it on a time of their own.
//
// Extra ticks are not time: the BIOS tick count and the pop-up requests count the clock's ticks
// alone (Machine::ExtraTick), so the time of day stays true however many extra ticks a feed
// takes, and nothing has to be taken back afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace wl {

class Machine;

// How fast keys typed by a program through the BIOS buffer go in.
enum class FeedPace {
  kFast,      // as fast as the foreground takes them: extra ticks while fast ticks are asked for
  kRealTime,  // one portion per tick of the clock, whatever is asked
};

class RealClock {
 public:
  using Clock = std::chrono::steady_clock;
  using TimeSource = std::function<Clock::time_point()>;
  static constexpr double kTicksPerSecond = 18.2065;
  // Further behind than this (a suspended process, a stopped debugger) the clock starts afresh
  // instead of firing every missed tick at once.
  static constexpr std::chrono::seconds kResyncAfter{1};

  // The first tick is due one period after the clock is made.
  explicit RealClock(FeedPace pace = FeedPace::kFast, TimeSource now = &Clock::now);

  Clock::time_point Now() const { return now_(); }
  FeedPace pace() const { return pace_; }
  // When the next tick of the clock is due.
  Clock::time_point NextTick() const;
  // Delivers every tick that is due now (Machine::Tick); true when any was.
  bool DeliverDueTicks(Machine& m);

  // An extra tick may be delivered now: the pace is fast and the machine wants one
  // (Machine::WantsExtraTick).
  bool ExtraTickWanted(const Machine& m) const;
  // Delivers one extra tick (Machine::ExtraTick) when ExtraTickWanted; true when it did. An
  // extra tick after which the machine still wants one (its program put no key into the buffer
  // and still asks) is the last before the next tick of the clock, so a request that nothing
  // answers never costs more than the clock's own pace.
  bool DeliverExtraTick(Machine& m);

 private:
  FeedPace pace_;
  TimeSource now_;
  Clock::time_point epoch_;  // tick n is due at epoch_ + n periods
  uint64_t ticks_since_epoch_ = 0;
  bool extra_ticks_unused_ = false;  // the last extra tick changed nothing
};

}  // namespace wl
