#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/virtual_clock.h"
#include "platform/forms/backend.h"

// A backend without windows, on a controllable clock: time passes only when
// a test advances it or when HandleMessage waits. Timers tick only while
// messages are dispatched, each at most once per due point, keeping their
// phase: a timer overdue by many intervals ticks once.
namespace forms {

class TTimer;

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  // Shares a clock, e.g. the one installed with plat::InstallClock.
  explicit HeadlessBackend(plat::VirtualClock& clock);

  plat::VirtualClock& Clock() { return *clock_; }
  std::uint64_t NowMs() { return clock_->NowMs(); }
  // Time passes without dispatching anything.
  void Advance(std::uint64_t ms) { clock_->Advance(ms); }
  // When the first running timer is next due.
  std::optional<std::uint64_t> NextDueMs() const;

  struct MessageBoxCall {
    std::string text;
    std::string caption;
    int flags;
  };
  const std::vector<MessageBoxCall>& MessageBoxes() const { return boxes_; }
  const std::vector<std::string>& Exceptions() const { return exceptions_; }
  // The form brought to the front last, while it exists.
  const TForm* FrontForm() const { return front_; }
  // A modal loop running longer than this (in clock time) is ended with
  // mrCancel, so that a test cannot hang; counted in AbandonedModalLoops.
  void SetModalLimitMs(std::uint64_t ms) { modalLimitMs_ = ms; }
  // A wait in HandleMessage that no message ends also takes its time in
  // real time, so that the clock never runs ahead of threads that answer
  // in real time (tests with running link tasks).
  void SetRealIdleWaits(bool on) { realIdleWaits_ = on; }
  int AbandonedModalLoops() const { return abandoned_; }

  void Created(TComponent& c) override;
  void Changed(TComponent& c, Prop p) override;
  void Destroying(TComponent& c) override;
  void BringToFront(TForm& f) override { front_ = &f; }
  void BeginModal(TForm& f) override;
  void EndModal(TForm& f) override;
  TSize NonClientSize(const TForm& f) const override;
  void ProcessMessages() override;
  bool HandleMessage(std::uint32_t boundMs) override;
  int ShowMessageBox(const std::string& text, const std::string& caption, int flags) override;
  void ShowException(const std::string& message) override { exceptions_.push_back(message); }

 private:
  struct Schedule {
    TTimer* timer;
    std::uint64_t start;
    std::uint64_t due;
    std::uint64_t id;  // a fresh one at each arming
  };
  struct ModalLoop {
    TForm* form;
    std::uint64_t start;
  };

  void Arm(TTimer& t);
  // The schedule due first at or before `limit`, leaving out those in `skip`.
  const Schedule* FirstDue(std::uint64_t limit, const std::set<std::uint64_t>& skip = {}) const;
  void Tick(const Schedule& s);
  void CheckModalLimit();

  std::unique_ptr<plat::VirtualClock> ownClock_;
  plat::VirtualClock* clock_;
  std::map<const TComponent*, Schedule> timers_;
  std::uint64_t nextId_ = 0;
  std::vector<MessageBoxCall> boxes_;
  std::vector<std::string> exceptions_;
  const TForm* front_ = nullptr;
  std::vector<ModalLoop> modal_;
  std::uint64_t modalLimitMs_ = 10 * 60 * 1000;
  int abandoned_ = 0;
  bool realIdleWaits_ = false;
};

}  // namespace forms
