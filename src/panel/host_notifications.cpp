/*
 * Sends the host notifications and spaces them by its read-backs. AwaitReadBack holds a
 * notification until its pending flag clears or the time-out passes, then sets the flag again;
 * Timer3Timer is that time-out on the window's thread. A pending close ends waits and rounds of
 * notifications early.
 */
#include "panel/host_notifications.h"

#include "platform/forms/own_code.h"
#include "panel/control_window.h"
#include "platform/clock.h"
#include "platform/forms/forms.h"
#include "platform/trace.h"

namespace panel {

void NotifyHost(common::ExtIOCallback callback, int code) {
  if (!callback) return;
  try {
    callback(-1, code, 0.0f, nullptr);
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

bool AwaitReadBack(TF_ZEL1& w, common::Shared<std::uint32_t>& pending) {
  if (!plat::OnWindowThread()) {
    // Timer3 ticks on the window's thread, which may be waiting for this one.
    const std::uint64_t start = plat::NowMs();
    while (pending != 0 && !plat::ClosePending() && plat::NowMs() - start < kReadBackBoundMs) plat::Sleep(kReadBackPollMs);
    pending = 1;
    return !plat::ClosePending();
  }
  forms::TApplication& app = forms::Application();
  plat::OwnCode inside;
  while (pending != 0) {
    if (plat::ClosePending()) return false;
    // Re-armed each round: a nested waiter may have used up the time-out.
    w.Timer3->SetEnabled(true);
    app.ProcessMessages();
    // ProcessMessages may have run a handler that began a close, so w is not touched after it
    // without asking again.
    if (plat::ClosePending()) return false;
    if (pending == 0) break;
    app.HandleMessage(kReadBackPollMs);
  }
  if (plat::ClosePending()) return false;
  pending = 1;
  return true;
}

bool NotifyInside(common::ExtIOCallback callback, int code) {
  if (plat::ClosePending()) return false;
  {
    plat::OwnCode inside;
    NotifyHost(callback, code);
  }
  return !plat::ClosePending();
}

void NotifyEveryCallback(int code) {
  for (auto& cb : common::HostCallbacks) {
    // An empty slot still yields true, so it does not end the round.
    if (!NotifyInside(cb, code)) return;
  }
}

void TF_ZEL1::Timer3Timer(forms::TComponent*) {
  common::SampleRateChangePending = 0;
  common::LOChangePending = 0;
  Timer3->SetEnabled(false);
}

}  // namespace panel
