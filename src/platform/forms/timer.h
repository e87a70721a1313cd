#pragma once
#include <cstdint>

#include "platform/forms/component.h"
#include "platform/forms/events.h"

namespace forms {

// A timer of the window thread: while Enabled with a non-zero Interval it
// ticks every Interval ms, but only while messages are dispatched, and with
// at most one tick pending. Switching it on, or changing the interval, starts
// a fresh count; switching on a timer that is on changes nothing. A new
// timer is on with 1000 ms, as on the platform.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner) : TComponent(owner) {}

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  bool Active() const { return enabled_ && interval_ > 0; }

  TNotifyEvent OnTimer;

  // Backend entry: one due tick. A tick that arrives after the timer was
  // switched off runs nothing.
  void Tick();

 private:
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
};

}  // namespace forms
