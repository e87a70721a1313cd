#include "platform/forms/headless_backend.h"

#include <chrono>
#include <thread>

#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace forms {

HeadlessBackend::HeadlessBackend() : ownClock_(std::make_unique<plat::VirtualClock>()), clock_(ownClock_.get()) {}

HeadlessBackend::HeadlessBackend(plat::VirtualClock& clock) : clock_(&clock) {}

void HeadlessBackend::Created(TComponent& c) {
  if (auto* t = dynamic_cast<TTimer*>(&c)) Arm(*t);
}

void HeadlessBackend::Changed(TComponent& c, Prop p) {
  if (p != Prop::Timer) return;
  if (auto* t = dynamic_cast<TTimer*>(&c)) Arm(*t);
}

void HeadlessBackend::Destroying(TComponent& c) {
  timers_.erase(&c);
  if (front_ == &c) front_ = nullptr;
}

// Any earlier schedule goes first, so a changed timer starts a new phase from now and a stopped
// one leaves no entry.
void HeadlessBackend::Arm(TTimer& t) {
  timers_.erase(&t);
  if (!t.Active()) return;
  const std::uint64_t now = clock_->NowMs();
  timers_[&t] = Schedule{&t, now, now + t.Interval(), nextId_++};
}

std::optional<std::uint64_t> HeadlessBackend::NextDueMs() const {
  const Schedule* s = FirstDue(UINT64_MAX);
  if (!s) return std::nullopt;
  return s->due;
}

const HeadlessBackend::Schedule* HeadlessBackend::FirstDue(std::uint64_t limit,
                                                           const std::set<std::uint64_t>& skip) const {
  const Schedule* first = nullptr;
  for (const auto& [key, s] : timers_) {
    if (s.due > limit || skip.count(s.id)) continue;
    // Equal due points go to the lower id, the timer armed first, so the order does not depend on
    // the addresses that key the map.
    if (!first || s.due < first->due || (s.due == first->due && s.id < first->id)) first = &s;
  }
  return first;
}

void HeadlessBackend::Tick(const Schedule& s) {
  TTimer* t = s.timer;
  // The next due point keeps the phase; the missed ones are not made up.
  Schedule& next = timers_.at(t);
  // With start 0, interval 100 and the clock at 350, periods is 3 and the next due point is 400.
  const std::uint64_t interval = t->Interval();
  const std::uint64_t periods = (clock_->NowMs() - next.start) / interval;
  next.due = next.start + (periods + 1) * interval;
  // The handler runs last because it may stop, re-arm or destroy the timer, which erases the
  // schedule that s and next refer to.
  Application().Dispatch([t] { t->Tick(); });
}

void HeadlessBackend::ProcessMessages() {
  CheckModalLimit();
  TApplication& app = Application();
  // Bounded by the count at entry, so work that posts more work cannot keep this call going.
  app.RunPostedWork(app.PostedCount());
  // Each timer due now ticks once, even when a handler pumps messages itself.
  std::set<std::uint64_t> ticked;
  while (const Schedule* s = FirstDue(clock_->NowMs(), ticked)) {
    ticked.insert(s->id);
    Tick(*s);
  }
}

bool HeadlessBackend::HandleMessage(std::uint32_t boundMs) {
  CheckModalLimit();
  if (Application().RunPostedWork(1) > 0) return true;
  const std::uint64_t now = clock_->NowMs();
  if (const Schedule* s = FirstDue(now + boundMs)) {
    if (s->due > now) clock_->Advance(s->due - now);
    Tick(*s);
    return true;
  }
  if (realIdleWaits_) std::this_thread::sleep_for(std::chrono::milliseconds(boundMs));
  clock_->Advance(boundMs);
  return false;
}

void HeadlessBackend::BeginModal(TForm& f) { modal_.push_back({&f, clock_->NowMs()}); }

void HeadlessBackend::EndModal(TForm&) {
  if (!modal_.empty()) modal_.pop_back();
}

void HeadlessBackend::CheckModalLimit() {
  if (modal_.empty()) return;
  const ModalLoop& m = modal_.back();
  // A form that already has a result is left to end its loop by itself and is not counted.
  if (clock_->NowMs() - m.start < modalLimitMs_ || m.form->ModalResult() != mrNone) return;
  m.form->SetModalResult(mrCancel);
  ++abandoned_;
}

TSize HeadlessBackend::NonClientSize(const TForm& f) const {
  // A fixed frame and title bar for every bordered form.
  const int border = 2 * f.BorderWidth();
  if (f.BorderStyle() == TFormBorderStyle::bsNone) return {border, border};
  return {15 + border, 38 + border};
}

int HeadlessBackend::ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
  boxes_.push_back({text, caption, flags});
  return kIdOk;
}

}  // namespace forms
