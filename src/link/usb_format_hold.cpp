/*
 * Holds back USB delivery across a stream format change: the panel counts the change in and out,
 * the reply parser records the format byte the receiver acknowledged, and the data task tests the
 * count first and then the queued commands.
 */
#include "link/usb_format_hold.h"

#include <mutex>

#include "common/command_queue.h"
#include "common/receiver_state.h"

namespace rlink {
namespace {

bool IsUSBFormatCommand(const common::ReceiverCommand& c) {
  return c.size() >= 3 && common::CommandByte(c, 0) == common::SetStreamFormat &&
         common::CommandByte(c, 1) == common::PortUSB;
}

}  // namespace

constinit USBFormatHoldState USBFormatHold;

void BeginUSBFormatChange() {
  USBFormatHold.changing.fetch_add(1);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void EndUSBFormatChange() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  std::uint32_t n = USBFormatHold.changing.load();
  // Stopping at zero keeps an unmatched end from wrapping the count, which would hold delivery
  // indefinitely; a failed exchange reloads n.
  while (n != 0 && !USBFormatHold.changing.compare_exchange_weak(n, n - 1)) {
  }
}

bool USBFormatSettled() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (USBFormatHold.changing.load() != 0) return false;
  common::QueueRef q = common::Take(common::USBCmdQueue);
  if (!q || q.list->Count() == 0) return true;
  std::lock_guard<plat::TCriticalSection> lk(*q.lock);
  const std::uint32_t taken = USBFormatHold.taken.load();
  for (int i = 0; i < q.list->Count(); ++i) {
    const common::ReceiverCommand& c = q.list->Get(i);
    // While taken is still 0x100 no command byte equals it, so a queued USB format command counts
    // as unsettled.
    if (IsUSBFormatCommand(c) && common::CommandByte(c, 2) != taken) return false;
  }
  return true;
}

void NoteUSBCommandTaken(const common::ReceiverCommand& head) {
  if (IsUSBFormatCommand(head)) USBFormatHold.taken = common::CommandByte(head, 2);
}

}  // namespace rlink
