/*
 * Walks a reply list in order: each entry's code word takes effect first, and a recognised code
 * then acknowledges the command frame whose number the entry carries. An acknowledgement removes
 * the head of that link's queue and marks its sender ready for the next command.
 */
#include <atomic>
#include <mutex>

#include "common/receiver_state.h"
#include "common/update_reply.h"
#include "link/replies.h"
#include "link/sender_state.h"
#include "link/stream_sockets.h"
#include "link/usb_format_hold.h"

namespace rlink {
namespace {

// Removes the head only for the latest transmission, and only once.
void Acknowledge(std::uint32_t sequence, Link link) {
  const bool usb = link == Link::USB;
  common::QueueRef q = common::Take(usb ? common::USBCmdQueue : common::LANCmdQueue);
  if (!q) return;
  auto& counter = usb ? USBCmdCounter : common::LANCmdCounter;
  auto& lastAcked = usb ? USBLastAcked : LANLastAcked;
  // SendQueueHead numbers and frames the head under this same lock, so the counter read below
  // belongs to the head now in the queue.
  std::lock_guard<plat::TCriticalSection> lk(*q.lock);
  const std::uint32_t latest = counter;
  // Each transmission takes a new number, so with the counter at 8 a late reply to number 7 leaves
  // the head in place.
  if (sequence != latest || q.list->Count() == 0) return;
  // A repeated reply to the same number must not delete again, or it would take the following
  // command before that was sent.
  if (latest != lastAcked.load()) {
    if (usb) NoteUSBCommandTaken(q.list->Get(0));
    q.list->Delete(0);
  }
  lastAcked = latest;
  (usb ? USBCmdReady : LANCmdReady) = 1;
}

// Applies one entry's effect; false for codes that acknowledge nothing.
bool Apply(std::uint32_t w) {
  const std::uint8_t code = static_cast<std::uint8_t>(w);
  const std::uint8_t byte1 = static_cast<std::uint8_t>(w >> 8);
  switch (code) {
    case 0x00:
      return true;
    case common::UpdateEnable:
    case common::UpdateClear:
    case common::UpdateData:
      common::SetUpdateReply(static_cast<std::int32_t>(w >> 8));
      return true;
    case common::SetRegister32:
      if (byte1 == common::RegIPAddress && ((w >> 16) & 0xFF) != 0) common::IPSetError = 1;
      return true;
    case common::SetStreamFormat:
      if (byte1 != 0) CloseRunningLANStream();
      return true;
    case common::SetClock:
      common::ReceiverRegisterMirror[5] = (w >> 8) & 0xFFFF;
      std::atomic_thread_fence(std::memory_order_release);  // the word before the mark
      common::ClockWordReported = 1;
      return true;
    case common::SetRegister16: {
      const unsigned k = byte1 & 0x07;
      // The mask yields 0 to 7; 5 to 7 are acknowledged but not stored, as slot 5 belongs to the
      // clock word above.
      if (k <= 4) common::ReceiverRegisterMirror[k] = w >> 16;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void ParseReplies(const ReplyList& list, Link link) {
  if (list.count == 0 || list.count > kMaxParsedReplies) return;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    if (Apply(list.entries[i].code)) Acknowledge(list.entries[i].sequence, link);
  }
}

}  // namespace rlink
