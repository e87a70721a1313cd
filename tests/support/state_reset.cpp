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
  USBPacketsPerTransfer = 192;
  LANBlockUnits = 539;
  LANBlockBytes = 0xBF400;
  USBTimeoutBlocks = 1;
  LANTimeoutBlocks = 1;
  USBTwoChannels = 0;
  LANTwoChannels = 0;
  USBExpand16 = 0;
  LANExpand16 = 0;
}

}  // namespace common

namespace rlink {

void ResetSenderStateForTest() {
  Senders = SenderState{};
  USBFormatHold = USBFormatHoldState{};
}

}  // namespace rlink
