/*
 * Passes notifications to the host's callbacks and holds a new one back until the previous change
 * has been read or Timer3 has run out.
 */
#include "panel/host_notifications.h"

#include "panel/control_window.h"
#include "platform/forms/forms.h"

namespace panel {

void NotifyHost(common::ExtIOCallback callback, int code) {
  if (!callback) return;
  try {
    callback(-1, code, 0.0f, nullptr);
  } catch (...) {
  }
}

void AwaitReadBack(TF_ZEL1& w, common::Shared<std::uint32_t>& pending) {
  forms::TApplication& app = forms::Application();
  while (pending != 0) {
    // Re-armed each round: a nested waiter may have used up the time-out.
    w.Timer3->SetEnabled(true);
    app.ProcessMessages();
    if (pending == 0) break;
    app.HandleMessage(kReadBackPollMs);
  }
  pending = 1;
}

void NotifyEveryCallback(int code) {
  for (auto& cb : common::HostCallbacks) NotifyHost(cb, code);
}

void TF_ZEL1::Timer3Timer(forms::TComponent*) {
  // Clearing the flags releases the loop in AwaitReadBack when the host never reads the value.
  common::SampleRateChangePending = 0;
  common::LOChangePending = 0;
  Timer3->SetEnabled(false);
}

}  // namespace panel
