#include "link/usb_command_sender.h"

#include <mutex>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/sender_state.h"
#include "link/give_up.h"
#include "platform/ft60x.h"

namespace rlink {
namespace {

bool InFlight(std::int32_t status) { return status == kFtIoPending || status == kFtIoIncomplete; }

// The frame must outlive its overlapped write, so it is static.
FrameBuffer g_usbFrame;

void SendHead(const common::QueueRef& q) {
  std::lock_guard<plat::TCriticalSection> lk(*q.lock);
  if (q.list->Count() == 0) return;
  common::ReceiverCommand head = q.list->Get(0);
  const std::size_t m = SentCommandBytes(head);
  const std::uint8_t t = static_cast<std::uint8_t>(head[m - 1]);
  if (t >= 3) {
    GiveUpHead(*q.list);
    return;
  }
  const std::uint32_t counter = ++USBCmdCounter;
  BuildUSBCommandFrame(counter, head, g_usbFrame);  // carries t
  head[m - 1] = static_cast<char>(t + 1);
  q.list->Delete(0);
  q.list->Insert(0, std::move(head));
  USBCmdReady = 0;
  ULONG written = 0;
  const auto& ft = ft60x::Bridge();
  const auto status = static_cast<std::int32_t>(ft.FT_WritePipe(common::FTHandle.load(), common::kPipeCommandOut,
                                                             g_usbFrame.bytes, static_cast<ULONG>(g_usbFrame.length),
                                                             &written, &USBWriteOverlapped));
  if (status == 0 || status == kFtIoPending) {
    USBWriteStatus = status;
  } else {
    USBCmdReady = 1;
    USBWriteStatus = 0;
  }
}

}  // namespace

void PumpUSBCommands(const ReplyList& batch) {
  if (batch.count != 0) ParseReplies(batch, Link::USB);
  void* handle = common::FTHandle.load();
  if (handle == nullptr) return;

  if (InFlight(USBWriteStatus)) {
    ULONG done = 0;
    const auto r = static_cast<std::int32_t>(ft60x::Bridge().FT_GetOverlappedResult(handle, &USBWriteOverlapped, &done, 0));
    USBWriteStatus = r;
    if (r != 0 && !InFlight(r)) {
      USBCmdReady = 1;
      USBWriteStatus = 0;
    }
  }

  common::QueueRef q = common::Take(common::USBCmdQueue);
  if (!q) return;

  if (USBCmdReady) {
    USBWriteWaits = 0;
  } else if (++USBWriteWaits > 2 * common::USBTimeoutBlocks) {
    USBWriteWaits = 0;
    USBCmdReady = 1;
  }
  if (!USBCmdReady) return;
  if (USBWriteStatus != 0) return;
  if (q.list->Count() == 0) return;  // counted without the lock on purpose
  try {
    SendHead(q);
  } catch (...) {
    // The lock is released by its guard; the call ends here.
  }
}

}  // namespace rlink
