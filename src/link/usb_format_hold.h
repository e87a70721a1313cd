#pragma once
#include "common/receiver_command.h"

// A change of the USB stream format reaches the data task (transfer size,
// width, channels) before it reaches the receiver, which switches somewhere
// in the middle of a transfer. Transfers are delivered again only once the
// receiver has acknowledged the new format, from the transfer after the one
// that carried the acknowledgement.
namespace rlink {

// Around the control panel's change of the format cells and the posting of
// the format command; nested calls are counted.
void BeginUSBFormatChange();
void EndUSBFormatChange();

// The data task, after it has converted a transfer: false while a change is
// under way or a queued USB format command would change the format the
// receiver last acknowledged.
bool USBFormatSettled();

// The reply parser, for a USB queue head the receiver acknowledged (under the
// queue's lock).
void NoteUSBCommandTaken(const common::ReceiverCommand& head);

void ResetUSBFormatHoldForTest();

}  // namespace rlink
