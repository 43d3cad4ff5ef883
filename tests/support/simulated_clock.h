// The real clock (platform/real_clock.h) on a time of its own, for tests: the time moves on by
// a little at every wait of the machine (the work between two waits) and, where the terminal
// would sleep, to the next tick of the clock. So a test runs the real clock's decisions exactly
// and in no wall time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/real_clock.h"

namespace wl::test {

class SimulatedClockFrontend : public Frontend {
 public:
  using Clock = RealClock::Clock;

  SimulatedClockFrontend(Machine& m, FeedPace pace,
                         Clock::duration wait_cost = std::chrono::microseconds(30));

  // Asked for a key whenever the foreground waits and no tick is due, before an extra tick or
  // a sleep: a key it returns is pressed, and ends that wait.
  std::function<std::optional<KeyEvent>(Machine&)> next_key;
  // Called around every tick the clock delivers, a tick of the clock or an extra one.
  std::function<void(Machine&)> before_tick;
  std::function<void(Machine&)> after_tick;

  // The same steps as the terminal's wait: due ticks, a key, an extra tick, else a sleep to the
  // next tick. After `idle_limit` sleeps without a key, throws MachineHalt.
  void Wait(Machine& m, bool may_block) override;
  void Bell() override { ++bells; }

  Clock::time_point now() const { return now_; }
  // Ticks that wall time has brought since the frontend was made.
  int64_t WallTicks() const;
  // The BIOS tick count's advance since then, less WallTicks: how far it is ahead of the clock.
  int64_t Lead(const Machine& m) const;
  // How much of the time the frontend spent asleep (to the next tick).
  uint64_t sleeps() const { return sleeps_; }

  int bells = 0;
  int idle_limit = 4000;

 private:
  bool Deliver(Machine& m, bool extra);

  Clock::duration wait_cost_;
  Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
  const Clock::time_point start_ = now_;
  RealClock clock_;
  const uint32_t bios_start_;
  uint64_t sleeps_ = 0;
  int idle_sleeps_ = 0;
};

}  // namespace wl::test
