/*
 * Stores the timer settings, reports real changes through Changed, and raises OnTimer for ticks
 * that arrive while active.
 */
#include "platform/forms/timer.h"

namespace forms {

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed(Prop::Timer);
}

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Changed(Prop::Timer);
}

void TTimer::Tick() {
  if (Active()) Raise(OnTimer, this);
}

}  // namespace forms
