#include "support/simulated_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/bios.h"
#include "platform/machine.h"

namespace wl::test {

namespace {
uint32_t BiosCount(const Machine& m) { return m.mem().Peek32(Bda::kSeg, Bda::kTickCount); }
}  // namespace

SimulatedClockFrontend::SimulatedClockFrontend(Machine& m, FeedPace pace, Clock::duration wait_cost)
    : wait_cost_(wait_cost), clock_(pace, [this] { return now_; }), bios_start_(BiosCount(m)) {}

bool SimulatedClockFrontend::Deliver(Machine& m, bool extra) {
  if (before_tick) before_tick(m);
  bool delivered = extra ? clock_.DeliverExtraTick(m) : clock_.DeliverDueTicks(m);
  if (delivered && after_tick) after_tick(m);
  return delivered;
}

void SimulatedClockFrontend::Wait(Machine& m, bool may_block) {
  now_ += wait_cost_;
  for (;;) {
    if (Deliver(m, false)) return;
    if (!may_block) return;
    if (next_key) {
      if (std::optional<KeyEvent> key = next_key(m)) {
        idle_sleeps_ = 0;
        m.PressKey(*key);
        return;
      }
    }
    if (clock_.ExtraTickWanted(m) && Deliver(m, true)) return;
    if (++idle_sleeps_ > idle_limit) throw MachineHalt{};
    ++sleeps_;
    now_ = std::max(now_, clock_.NextTick());
  }
}

int64_t SimulatedClockFrontend::WallTicks() const {
  // A tick is due at a whole nanosecond: the clock's own rounding is no tick less.
  double ticks = std::chrono::duration<double>(now_ - start_).count() * RealClock::kTicksPerSecond;
  return static_cast<int64_t>(std::floor(ticks + 1e-6));
}

int64_t SimulatedClockFrontend::Lead(const Machine& m) const {
  return static_cast<int64_t>(BiosCount(m) - bios_start_) - WallTicks();
}

}  // namespace wl::test
