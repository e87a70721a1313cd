#pragma once
#include <cstdint>

#include "common/receiver_state.h"

namespace panel {

class TF_ZEL1;

// Codes a host callback receives with a sample count of -1.
enum HostNotification : int {
  SampleRateChanged = 100,
  LOChanged = 101,
  LOLocked = 102,
  LOUnlocked = 103,
  AttenuatorChanged = 125,
};

// How long one blocking step of the read-back wait may last: short, so that
// a read-back from another host thread is seen soon.
inline constexpr std::uint32_t kReadBackPollMs = 10;
// The read-back wait's bound (Timer3's interval).
inline constexpr std::uint32_t kReadBackBoundMs = 500;

// Calls the host's callback with a notification. A failure raised inside
// the host's code ends there.
void NotifyHost(common::ExtIOCallback callback, int code);

// Waits while `pending` is set, pumping the window's messages, with Timer3
// as the bound; then sets it to 1 for the notification about to go out.
// False, at once, when a close arrived meanwhile: then nothing more may be
// done with the window.
bool AwaitReadBack(TF_ZEL1& w, common::Shared<std::uint32_t>& pending);

// A notification from inside our own code: false when the host asked for a
// close from inside it (the caller then returns without touching the window).
bool NotifyInside(common::ExtIOCallback callback, int code);

// The notification to every slot whose callback is set, in slot order, up to
// a close from inside one of them.
void NotifyEveryCallback(int code);

}  // namespace panel
