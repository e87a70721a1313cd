/*
 * Does one step of the USB command exchange per call: parses replies, checks the overlapped write,
 * then gives SendNextHead the callbacks that build a frame and start its write. USBWriteStatus
 * carries the write's state from one call to the next.
 */
#include "link/usb_command_sender.h"

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/sender_state.h"
#include "link/queue_head.h"
#include "platform/ft60x.h"

namespace rlink {
namespace {

// The bridge's status words as the sender keeps them.
constexpr auto kPending = static_cast<std::int32_t>(ft60x::FT_IO_PENDING);
constexpr auto kIncomplete = static_cast<std::int32_t>(ft60x::FT_IO_INCOMPLETE);

bool InFlight(std::int32_t status) { return status == kPending || status == kIncomplete; }

// The frame must outlive its overlapped write, so it is static.
FrameBuffer g_usbFrame;

void StartWrite() {
  USBCmdReady = 0;
  ULONG written = 0;
  const auto status = static_cast<std::int32_t>(
      ft60x::Bridge().FT_WritePipe(common::FTHandle.load(), common::kPipeCommandOut, g_usbFrame.bytes,
                                   static_cast<ULONG>(g_usbFrame.length), &written, &USBWriteOverlapped));
  if (status == 0 || status == kPending) {
    USBWriteStatus = status;
  } else {
    // A refused write leaves nothing in flight, so the sender is ready again and the next call has
    // no result to fetch.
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
    // The final 0 asks for the result without waiting, so a pending write does not hold up the
    // caller.
    const auto r = static_cast<std::int32_t>(ft60x::Bridge().FT_GetOverlappedResult(handle, &USBWriteOverlapped, &done, 0));
    USBWriteStatus = r;
    // A finished write (r is 0) leaves USBCmdReady at 0; only a failed one sets it here.
    if (r != 0 && !InFlight(r)) {
      USBCmdReady = 1;
      USBWriteStatus = 0;
    }
  }

  SendNextHead(
      common::USBCmdQueue, SenderCells<std::uint32_t>{USBCmdReady, USBWriteWaits, USBWriteStatus, USBCmdCounter},
      common::USBTimeoutBlocks,
      [](std::uint32_t n, const common::ReceiverCommand& c) { BuildUSBCommandFrame(n, c, g_usbFrame); }, StartWrite);
}

}  // namespace rlink
