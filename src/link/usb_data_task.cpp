#include "link/usb_data_task.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/sample_block.h"
#include "link/sender_state.h"
#include "link/usb_command_sender.h"
#include "link/usb_device.h"
#include "link/usb_format_hold.h"
#include "link/usb_packet.h"
#include "platform/clock.h"
#include "platform/ft60x.h"
#include "platform/trace.h"

namespace rlink {
namespace {


enum class Next { Loop, Exit };

// Each data task's number. A task that was given up (its stopper's wait ran
// out) and a newer one started leaves the device, the ring and the sender to
// the newer one as soon as it sees that it is no longer the latest.
common::Shared<std::uint32_t> g_latestTask{0};
// Held by a data task around its bridge calls (never around a host callback),
// and by GiveUpUSBTask while it retires the task: once retired, a task makes
// no further bridge call, so the stopper may close the handle.
std::mutex g_deviceUse;

// The body's own state: the eight read slots and where the loop stands.
class USBStream {
 public:
  void Run();

 private:
  // Both fields are written when the read completes, so a slot must stay where it is while its
  // read is posted.
  struct Slot {
    OVERLAPPED ov;
    ULONG count;
  };

  bool Superseded() const { return g_latestTask.load() != number_; }
  bool Stopping() const { return common::USBStopRequest || common::FTHandle.load() == nullptr || Superseded(); }
  // Never more than a ring buffer holds, whatever the format cell says.
  static_assert(std::size_t{kMaxPacketsPerTransfer} * kUSBPacketBytes <= common::kUSBRingBufferBytes);
  static ULONG TransferBytes() {
    return std::min<std::uint32_t>(common::USBPacketsPerTransfer, kMaxPacketsPerTransfer) *
           static_cast<ULONG>(kUSBPacketBytes);
  }
  static PUCHAR Buffer(int k) { return common::USBRing[k]; }

  void StartStreaming(ft60x::FT_HANDLE h, bool reopened);
  void ReleaseRecords(ft60x::FT_HANDLE h);
  Next Step();
  Next Reopen();
  void CountShort();
  void Exit();

  Slot slots_[common::kUSBRingSlots] = {};
  std::uint32_t number_ = 0;
  // True from the set-up of the overlapped records until their release, so one set-up is never
  // released twice.
  bool recordsLive_ = false;
  int slot_ = 0;
  std::uint32_t run_ = 0;
};

void USBStream::StartStreaming(ft60x::FT_HANDLE h, bool reopened) {
  const auto& ft = ft60x::Bridge();
  const ULONG bytes = TransferBytes();
  if (reopened) {
    ft.FT_SetSuspendTimeout(h, 0);
    SetPipeTimeouts(h);
    for (auto& s : slots_) ft.FT_InitializeOverlapped(h, &s.ov);
    ft.FT_SetStreamPipe(h, 0, 0, common::kPipeStreamIn, bytes);
  } else {
    ft.FT_SetStreamPipe(h, 0, 0, common::kPipeStreamIn, bytes);
    for (auto& s : slots_) ft.FT_InitializeOverlapped(h, &s.ov);
  }
  recordsLive_ = true;
  for (int k = 0; k < common::kUSBRingSlots; ++k) {
    slots_[k].count = 0;
    ft.FT_ReadPipe(h, common::kPipeStreamIn, Buffer(k), bytes, &slots_[k].count, &slots_[k].ov);
  }
  ft.FT_InitializeOverlapped(h, &USBWriteOverlapped);
  USBCmdReady = 1;
  USBWriteStatus = 0;
  USBWriteWaits = 0;
}

void USBStream::ReleaseRecords(ft60x::FT_HANDLE h) {
  if (!recordsLive_) return;
  const auto& ft = ft60x::Bridge();
  for (auto& s : slots_) ft.FT_ReleaseOverlapped(h, &s.ov);
  ft.FT_ReleaseOverlapped(h, &USBWriteOverlapped);
  recordsLive_ = false;
}

void USBStream::CountShort() {
  if (static_cast<std::int32_t>(common::USBNextSeq.load()) >= 3) common::USBLostCount += common::USBPacketsPerTransfer;
}

Next USBStream::Step() {
  const auto& ft = ft60x::Bridge();
  std::unique_lock<std::mutex> use(g_deviceUse);
  if (Superseded()) return Next::Exit;
  ft60x::FT_HANDLE h = common::FTHandle.load();
  Slot& s = slots_[slot_];
  const ft60x::FT_STATUS status = ft.FT_GetOverlappedResult(h, &s.ov, &s.count, 1);
  if (status != ft60x::FT_OK) {
    use.unlock();
    if (Superseded()) return Next::Exit;
    ++run_;
    if (run_ > 16u * common::USBTimeoutBlocks) return Reopen();
    plat::Sleep(2);
    if (common::USBStopRequest) return Next::Exit;
    if (common::FTHandle.load() == nullptr) {
      CountShort();
      return Next::Exit;
    }
    return Next::Loop;  // wait on the same slot again
  }
  run_ = 0;
  if (common::USBStopRequest) return Next::Exit;

  const std::uint32_t n = common::USBPacketsPerTransfer;
  if (s.count != n * kUSBPacketBytes || n > kMaxPacketsPerTransfer) {
    CountShort();
  } else {
    // The ring is read under the lock: a successor posts its reads into it.
    const Converted c = HandleUSBTransfer(Buffer(slot_), n, common::USBDeliverSamples);
    use.unlock();
    if (c != Converted::Nothing && common::USBDeliverSamples) {
      if (!USBFormatSettled()) {
        CountShort();  // held back, and lost to the host, as a short transfer is
      } else {
        DeliverToHostSlots(common::SourceCh1USB, common::SourceCh2USB, SampleBufferA,
                           c == Converted::TwoChannels ? SampleBufferB : SampleBufferA);
      }
    }
    use.lock();
    if (Superseded()) return Next::Exit;  // given up while a callback held it
    PumpUSBCommands(StatusBatch.AsList());
  }

  if (!use.owns_lock()) use.lock();
  if (Superseded()) return Next::Exit;
  h = common::FTHandle.load();
  if (!h) return Next::Exit;
  s.count = 0;
  ft.FT_ReadPipeEx(h, common::kPipeStreamIn, Buffer(slot_), TransferBytes(), &s.count, &s.ov);
  slot_ = (slot_ + 1) % common::kUSBRingSlots;
  return Stopping() ? Next::Exit : Next::Loop;
}

Next USBStream::Reopen() {
  const auto& ft = ft60x::Bridge();
  std::unique_lock<std::mutex> use(g_deviceUse);
  if (Superseded()) return Next::Exit;
  run_ = 0;
  if (ft60x::FT_HANDLE h = common::FTHandle.load()) {
    ft.FT_AbortPipe(h, common::kPipeStreamIn);
    ft.FT_ClearStreamPipe(h, 0, 0, common::kPipeStreamIn);
    ReleaseRecords(h);
    ft.FT_Close(h);
    common::FTHandle = nullptr;
  }
  USBWriteStatus = kUSBDeviceClosed;
  USBCmdReady = 0;
  if (common::USBStopRequest || Superseded()) return Next::Exit;  // the handle is null: no stop frame
  use.unlock();
  plat::Sleep(200);
  use.lock();
  while (!common::USBStopRequest && !Superseded() && common::FTHandle.load() == nullptr) {
    if (ft60x::FT_HANDLE opened = OpenBridgeByDescription()) {
      common::FTHandle = opened;
    } else {
      use.unlock();
      plat::Sleep(100);
      use.lock();
    }
  }
  if (common::USBStopRequest || Superseded()) return Next::Exit;
  common::USBNextSeq = 0;
  common::USBLostCount = 0;
  StartStreaming(common::FTHandle.load(), true);
  use.unlock();
  slot_ = 0;
  run_ = 0;
  plat::Sleep(2);
  return Stopping() ? Next::Exit : Next::Loop;
}

void USBStream::Exit() {
  std::lock_guard<std::mutex> use(g_deviceUse);
  if (Superseded()) return;  // the device and the sender belong to the newer task
  USBCmdReady = 0;
  USBWriteStatus = kUSBDeviceClosed;
  ft60x::FT_HANDLE h = common::FTHandle.load();
  if (!h) return;
  const auto& ft = ft60x::Bridge();
  ft.FT_AbortPipe(h, common::kPipeStreamIn);
  ft.FT_ClearStreamPipe(h, 0, 0, common::kPipeStreamIn);
  ReleaseRecords(h);
  std::uint8_t frame[8];
  BuildUSBStopFrame(frame);
  ULONG written = 0;
  if (ft.FT_WritePipe(h, common::kPipeCommandOut, frame, sizeof frame, &written, nullptr) != ft60x::FT_OK) {
    ft.FT_AbortPipe(h, common::kPipeCommandOut);
  }
}

void USBStream::Run() {
  {
    std::lock_guard<std::mutex> use(g_deviceUse);
    number_ = ++g_latestTask;
    common::USBNextSeq = 0;
    common::USBLostCount = 0;
    ft60x::FT_HANDLE h = common::FTHandle.load();
    if (!h) {
      USBCmdReady = 0;
      USBWriteStatus = kUSBDeviceClosed;
      return;
    }
    StartStreaming(h, false);
  }
  if (!Stopping()) {
    for (;;) {
      try {
        if (Step() == Next::Exit) break;
      } catch (...) {
        KXJ_TRACE_CAUGHT();
        if (Stopping()) break;
        plat::Sleep(5);
      }
    }
  }
  Exit();
}

}  // namespace

void GiveUpUSBTask(common::TaskHandleCell& cell) {
  {
    std::lock_guard<std::mutex> use(g_deviceUse);
    ++g_latestTask;  // no task has this number: every running one is superseded
  }
  cell.Release();
}

void TUSBTask::Invoke() {
  // The slot records live with the task, which lives until its body returns.
  auto stream = std::make_unique<USBStream>();
  stream->Run();
}

}  // namespace rlink
