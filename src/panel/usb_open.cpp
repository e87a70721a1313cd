/*
 * Takes the USB bridge through opening, draining, identification and the hand-over to the data
 * task. Until that task starts, packets are read synchronously into the first ring buffer, and the
 * tag byte of the last one is kept in USBStatusToggle. The button handler runs the full
 * identification and pushes the settings again; the timer handler only stops the task, reopens the
 * device and starts a new task. Both raise USBStopRequest before they wait for the old task, and
 * it has to be 0 again before the next one starts.
 */
#include <memory>

#include "common/receiver_state.h"
#include "common/update_dialog_seam.h"
#include "link/command_frames.h"
#include "link/firmware_label.h"
#include "link/usb_device.h"
#include "link/usb_data_task.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "platform/forms/forms.h"
#include "platform/ft60x.h"
#include "platform/forms/own_code.h"

// Opening and identifying the receiver over USB, the "Clear" button and the
// USB watchdog.
using namespace common;

namespace panel {
namespace {

constexpr ULONG kIdentifyStreamBytes = 16384;
constexpr std::size_t kPacket = 4096;
constexpr std::size_t kTagByte = 4087;
constexpr std::size_t kCodeByte = 4088;
constexpr std::size_t kSerialByte = 4089;
// The 32-bit value at 4092 ends with byte 4095, the last of a packet, so only a full read delivers
// it.
constexpr std::size_t kVersionBytes = 4092;

const ft60x::Api& FT() { return ft60x::Bridge(); }
std::uint8_t* IdentifyBuffer() { return USBRing[0]; }

// A synchronous packet read into the identify buffer.
ft60x::FT_STATUS ReadPacket(ULONG& got) {
  got = 0;
  // With no overlapped structure the read blocks until data or the pipe timeout arrives, so the
  // timeouts have to be set before the first call.
  return FT().FT_ReadPipe(FTHandle.load(), kPipeStreamIn, IdentifyBuffer(), kPacket, &got, nullptr);
}

// True only when all 8 bytes went out. The counter advances on each call, so a repeated request
// carries a new number.
bool SendIdentify() {
  std::uint8_t frame[8];
  rlink::BuildUSBIdentifyFrame(++LANCmdCounter, frame);
  ULONG written = 0;
  return FT().FT_WritePipe(FTHandle.load(), kPipeCommandOut, frame, sizeof frame, &written, nullptr) == ft60x::FT_OK &&
         written == sizeof frame;
}

// Whether the last failed open wrote a handle anyway (which was closed).
bool g_failedOpenLeftHandle = false;

bool OpenByDescription() {
  FTHandle = rlink::OpenBridgeByDescription(&g_failedOpenLeftHandle);
  return FTHandle.load() != nullptr;
}

// Does nothing while a task handle is still held, so callers release the old one first; without a
// pool no task starts.
void StartUSBTask() {
  if (USBTaskHandle) return;
  if (auto pool = TaskPool.get()) USBTaskHandle.set(plat::TTask::Run(std::make_shared<rlink::TUSBTask>(), *pool));
}

}  // namespace

// FailedAfterOpen leaves FTHandle set, and closing is up to the caller: B_CLRUClick does it in its
// last step if CB_USB is not ticked. With strictFlush the last drain read must also bring a full
// packet.
USBOpenResult TF_ZEL1::OpenUSBReceiver(int budget, bool strictFlush) {
  // Open and set up, unless the first open already holds the device.
  if (FTHandle.load() == nullptr && !OpenByDescription()) return USBOpenResult::FailedBeforeOpen;
  ft60x::FT_HANDLE h = FTHandle.load();
  FT().FT_SetSuspendTimeout(h, 0);
  rlink::SetPipeTimeouts(h);
  FT().FT_SetStreamPipe(h, 0, 0, kPipeStreamIn, kIdentifyStreamBytes);

  ULONG got = 0;
  // Three reads discard what the pipe still held, whatever their result; the fourth has to
  // succeed, because its tag byte is the reference for the checks below.
  for (int i = 0; i < 3; ++i) ReadPacket(got);
  if (ReadPacket(got) != ft60x::FT_OK || (strictFlush && got != kPacket)) return USBOpenResult::FailedAfterOpen;

  std::uint8_t* buf = IdentifyBuffer();
  USBStatusToggle = buf[kTagByte];
  if (!SendIdentify() || buf[kTagByte] != USBStatusToggle) return USBOpenResult::FailedAfterOpen;

  // Good reads use up the budget one by one, while failures cut it short. With 100 left, a first
  // failure sets b to 2, a second sends the request again and sets 1, and a third sets 0 and ends
  // the open.
  for (int b = budget;;) {
    if (b == 0) return USBOpenResult::FailedAfterOpen;
    if (ReadPacket(got) == ft60x::FT_OK) {
      --b;
      if (got == kPacket) {
        if (buf[kCodeByte] == Identify) break;
        USBStatusToggle = buf[kTagByte];
      }
    } else if (b == 1) {
      b = 0;
    } else if (b == 2) {
      SendIdentify();
      b = 1;
    } else {
      b = 2;
    }
    // Window events are handled between reads. The tag byte must still equal the one remembered
    // from the last full packet, otherwise the open is given up.
    if (!plat::PumpInside() || buf[kTagByte] != USBStatusToggle) return USBOpenResult::FailedAfterOpen;
  }
  USBStatusToggle = buf[kTagByte];
  ReceiverSerialByte = buf[kSerialByte];
  L_Firm->SetCaption(rlink::FirmwareLabel(rlink::GetU32(buf + kVersionBytes), buf[kSerialByte]));
  USBStopRequest = 0;  // set by "Clear" while it stopped the old task
  StartUSBTask();
  CB_USB->SetChecked(true);
  CB_USB1->SetEnabled(true);
  CB_USB1->SetChecked(true);
  if (RB_Csep->Checked()) CB_USB2->SetEnabled(true);
  B_Update->SetEnabled(true);
  B_Set->SetEnabled(true);
  return USBOpenResult::Identified;
}

void TF_ZEL1::B_CLRUClick(forms::TComponent*) {
  // The watchdog is switched off first so that it cannot reopen the device while this handler
  // works on it.
  Timer2->SetEnabled(false);
  USBLostCount = 0;
  if (FTHandle.load() == nullptr) {
    USBStopRequest = 1;
    if (plat::ITask t = USBTaskHandle.get()) {
      if (t.Wait(2000)) {
        USBTaskHandle.Release();
      } else {
        rlink::GiveUpUSBTask(USBTaskHandle);
      }
      // FTHandle was null on entry but is read again, since it can have been set during the wait.
      if (void* h = FTHandle.load()) {
        FT().FT_Close(h);
        FTHandle = nullptr;
      }
    }
    if (FTDeviceCount == 0 && rlink::ListBridgeDevices() == 0) {
      CB_USB->SetChecked(false);
      return;
    }
    const USBOpenResult r = OpenUSBReceiver(100, true);
    if (plat::ClosePending()) return;  // the close takes the device down
    if (r == USBOpenResult::FailedBeforeOpen) {
      if (g_failedOpenLeftHandle) CB_USB->SetChecked(false);
      return;
    }
    if (r == USBOpenResult::Identified) {
      PushSettings(SettingsPush::USBReopen);
      Timer2->SetInterval(4000);
      Timer2->SetEnabled(true);
    }
  }
  // A device left open without an identified receiver is closed again.
  if (void* h = FTHandle.load(); h && !CB_USB->Checked()) {
    FT().FT_AbortPipe(h, kPipeStreamIn);
    FT().FT_ClearStreamPipe(h, 0, 0, kPipeStreamIn);
    FT().FT_Close(h);
    FTHandle = nullptr;
  }
}

// Works as a one-shot: the timer is switched on again only after a successful reopen, so each
// early return leaves it off.
void TF_ZEL1::Timer2Timer(forms::TComponent*) {
  Timer2->SetEnabled(false);
  if (F_Update && common::UpdateDialog.transferRuns(*F_Update)) return;  // a firmware transfer runs
  USBStopRequest = 1;
  if (plat::ITask t = USBTaskHandle.get()) {
    if (!t.Wait(2000)) {
      // Aborting the pipes lets blocked transfers return, after which the task gets one more
      // second. The handle is loaded anew for each call, so a null stored in between skips the
      // remaining ones.
      if (void* h = FTHandle.load()) FT().FT_ClearStreamPipe(h, 0, 0, kPipeStreamIn);
      if (void* h = FTHandle.load()) FT().FT_AbortPipe(h, kPipeCommandOut);
      if (void* h = FTHandle.load()) FT().FT_AbortPipe(h, kPipeStreamIn);
      if (!t.Wait(1000)) rlink::GiveUpUSBTask(USBTaskHandle);
    }
  }
  if (void* h = FTHandle.load()) FT().FT_Close(h);
  FTHandle = nullptr;
  USBTaskHandle.Release();
  if (FTDeviceCount == 0 && rlink::ListBridgeDevices() == 0) return;
  if (!OpenByDescription()) return;
  USBStopRequest = 0;
  rlink::SetPipeTimeouts(FTHandle.load());
  StartUSBTask();  // the handle was emptied above
  CB_USB->SetChecked(true);
  Timer2->SetInterval(4000);
  Timer2->SetEnabled(true);
}

}  // namespace panel
