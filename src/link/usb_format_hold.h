#pragma once
#include <atomic>
#include <cstdint>

#include "common/receiver_command.h"
#include "common/shared_cell.h"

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

inline constexpr std::uint32_t kNoFormatTaken = 0x100;  // no acknowledged format yet

struct USBFormatHoldState {
  USBFormatHoldState& operator=(const USBFormatHoldState& other) {
    changing = other.changing.load();
    taken = other.taken;
    return *this;
  }
  // Ordered against the format cells: a task that read a changed cell sees
  // the change under way (both sides fence between the cells and this count).
  std::atomic<std::uint32_t> changing{0};
  // The format byte of the USB format command the receiver last acknowledged.
  common::Shared<std::uint32_t> taken{kNoFormatTaken};
};
extern USBFormatHoldState USBFormatHold;

}  // namespace rlink
