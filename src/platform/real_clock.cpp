#include "platform/real_clock.h"

#include <utility>

#include "platform/machine.h"

namespace wl {

RealClock::RealClock(FeedPace pace, TimeSource now)
    : pace_(pace), now_(std::move(now)), epoch_(now_()) {}

RealClock::Clock::time_point RealClock::NextTick() const {
  auto offset =
      std::chrono::duration<double>(static_cast<double>(ticks_since_epoch_ + 1) / kTicksPerSecond);
  return epoch_ + std::chrono::duration_cast<Clock::duration>(offset);
}

bool RealClock::DeliverDueTicks(Machine& m) {
  bool any = false;
  for (;;) {
    Clock::time_point now = now_();
    Clock::time_point due = NextTick();
    if (now < due) return any;
    if (now - due > kResyncAfter) {
      epoch_ = now;
      ticks_since_epoch_ = 0;
    } else {
      ++ticks_since_epoch_;
    }
    extra_ticks_unused_ = false;
    // The clock has moved on before the tick runs: a pop-up that the tick grants runs inside
    // it and waits through this object again.
    any = true;
    m.Tick();
  }
}

bool RealClock::ExtraTickWanted(const Machine& m) const {
  return pace_ == FeedPace::kFast && !extra_ticks_unused_ && m.WantsExtraTick();
}

bool RealClock::DeliverExtraTick(Machine& m) {
  if (!ExtraTickWanted(m)) return false;
  m.ExtraTick();
  if (m.WantsExtraTick()) extra_ticks_unused_ = true;
  return true;
}

}  // namespace wl
