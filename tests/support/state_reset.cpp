#include "tests/support/state_reset.h"

#include "common/receiver_state.h"
#include "link/sender_state.h"
#include "link/usb_format_hold.h"
#include "platform/forms/own_code.h"

// Each record takes a fresh one, field by field, through the fields' own
// (atomic or locked) stores, so a straggler task sees no torn field.
namespace common {

void ResetReceiverStateForTest() {
  plat::ResetOwnCode();
  State = ReceiverState{};
}

}  // namespace common

namespace rlink {

void ResetSenderStateForTest() {
  Senders = SenderState{};
  USBFormatHold = USBFormatHoldState{};
}

}  // namespace rlink
