#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/forms/own_code.h"
#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/stream_sockets.h"
#include "link/usb_data_task.h"
#include "link/usb_device.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "platform/forms/forms.h"
#include "platform/clock.h"
#include "platform/ft60x.h"
#include "platform/module_pin.h"
#include "platform/sockets.h"
#include "platform/tasks.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"
#include "link/lan_task_lease.h"
#include "plugin/lan_data_tasks.h"
#include "plugin/lifecycle.h"
#include "platform/trace.h"

using namespace common;
using panel::F_ZEL1;

namespace plugin {

void (*FirstOpenStepHook)(FirstOpenStep) = nullptr;

namespace {

bool g_winsockStarted = false;

// How long a host thread other than the window's waits in CloseHW for the
// window's thread to carry out the close.
constexpr std::uint32_t kForeignCloseWaitMs = 2000;

forms::TApplication& App() { return forms::Application(); }

void Step(FirstOpenStep s) {
  if (FirstOpenStepHook) FirstOpenStepHook(s);
}

void CloseNormally() { LastClose(CloseMode{}); }

// Safe from any thread and inside any callback: nothing is delivered any
// more and the data tasks leave their loops.
void StopDelivery() {
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  USBStopRequest = 1;
  LANStopRequest = 1;
}

void CloseUSBDevice() {
  if (void* h = FTHandle.load()) ft60x::Bridge().FT_Close(h);
  FTHandle = nullptr;
}

bool FurtherOpen() {
  const std::int32_t n = OpenCount;
  if (n >= 4 || !F_ZEL1) return false;
  if (n >= 2 && !F_ZEL1->RB_Csep->Checked()) return false;
  OpenCount = n + 1;
  F_ZEL1->UpdateCallbackSources();
  return true;
}

// Creates the window, starts Winsock and lists the USB devices; a failure
// here leaves no USB device and the open goes on.
void CreateWindowAndDeviceList() {
  try {
    if (!g_winsockStarted && net::WSAStartup() == 0) g_winsockStarted = true;
    F_ZEL1 = forms::Create<panel::TF_ZEL1>(&App());
    rlink::ListBridgeDevices();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    FTHandle = nullptr;
    FTDeviceCount = 0;
  }
}

// Opens the receiver over USB, or failing that connects over the LAN.
void OpenLinks(panel::TF_ZEL1& w) {
  w.CB_USB->SetChecked(false);
  w.CB_USB1->SetChecked(false);
  bool tryUSB = false;
  if (FTDeviceCount != 0 && FTHandle.load() == nullptr) {
    FTHandle = rlink::OpenBridgeByDescription();
    tryUSB = FTHandle.load() != nullptr;
  } else {
    tryUSB = FTDeviceCount != 0 && FTHandle.load() != nullptr;
  }
  if (tryUSB) {
    w.OpenUSBReceiver(50, false);
    if (plat::ClosePending()) return;
    if (w.CB_USB->Checked() && FTHandle.load() != nullptr) return;
    if (!w.CB_USB->Checked()) {
      const bool goOn = plat::PumpInside();
      CloseUSBDevice();
      if (!goOn) return;
    }
  } else {
    CloseUSBDevice();
  }
  w.B_ConnClick(nullptr);
  // After the identify the TCP data task opens the link's own connection;
  // the settings pushed next need it to be there, not dropped meanwhile.
  for (int waited = 0; w.CB_LAN->Checked() && ReTaskHandle && LANSocket.load() == net::kInvalidSocket && waited < 1000;
       ++waited) {
    plat::Sleep(1);
  }
}

bool RunFirstOpen() {
  USBStopRequest = 0;
  LANStopRequest = 0;
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  Step(FirstOpenStep::Pool);
  TaskPool.set(std::make_shared<plat::TThreadPool>());
  Step(FirstOpenStep::Queues);
  USBCmdQueue.Create();
  LANCmdQueue.Create();
  Step(FirstOpenStep::Window);
  if (!F_ZEL1) CreateWindowAndDeviceList();
  if (!F_ZEL1) return false;
  plat::SetWindowThread();
  panel::TF_ZEL1& w = *F_ZEL1;
  Step(FirstOpenStep::Show);
  w.Show();
  if (!plat::PumpInside()) return false;
  w.BringToFront();
  if (!plat::PumpInside()) return false;
  Step(FirstOpenStep::Links);
  OpenLinks(w);
  if (plat::ClosePending()) return false;
  Step(FirstOpenStep::Settings);
  w.PushSettings(panel::TF_ZEL1::SettingsPush::FirstOpen);
  if (plat::ClosePending()) return false;
  // The finishing handlers act only for an open plug-in: "on top", the mix
  // pair and the front end reach the receiver only once it counts as open.
  OpenCount = 1;
  Step(FirstOpenStep::Finish);
  w.CB_SontopClick(w.CB_Sontop);
  w.SendMixCommand();
  w.RB_VHF1Click(w.RB_HF2);
  return !plat::ClosePending();
}

// Runs inside the export's scope: a failed open is undone by the last close
// as soon as the export has unwound, whichever link it had reached.
bool FirstOpen() {
  bool ok = false;
  try {
    ok = RunFirstOpen();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
  if (!ok) {
    // Not open, also while the close that undoes it waits for our code to unwind.
    OpenCount = 0;
    StopDelivery();
    plat::RequestClose(&CloseNormally);
  }
  return ok;
}

// At process end the tasks are already gone, without their own stop frames.
std::chrono::milliseconds LANTaskBudget(const CloseMode& mode) {
  return std::chrono::milliseconds(mode.skipWaits ? 0 : 1000);
}

void StopUSBTask(const CloseMode& mode) {
  plat::ITask t = USBTaskHandle.get();
  if (!t) return;
  // At process end it is gone; on its own thread it ends once this returns.
  if (mode.skipWaits || t.IsCurrent()) {
    rlink::GiveUpUSBTask(USBTaskHandle);
    return;
  }
  if (t.Wait(2000)) {
    USBTaskHandle.Release();
    return;
  }
  if (!mode.fromLoader) App().MessageBox("USB-Task didn't stop!", "Close USB", forms::kMbOk);
  if (void* h = FTHandle.load()) ft60x::Bridge().FT_CycleDevicePort(h);
  if (!mode.fromLoader) plat::PumpInside();
  if (t.Wait(2000)) {
    USBTaskHandle.Release();
    return;
  }
  if (!mode.fromLoader) App().MessageBox("Can't close USB-Task!", "Close USB", forms::kMbOk);
  rlink::GiveUpUSBTask(USBTaskHandle);  // the device is closed below: it must not touch it again
}

}  // namespace

// One last close at a time: the entry routine's may meet one that the
// window's thread runs.
std::mutex g_closing;

// From the loader the other close gets a little time to end.
bool TakeClose(std::unique_lock<std::mutex>& one, bool fromLoader) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(fromLoader ? 3000 : 0);
  while (!one.try_lock()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void LastClose(const CloseMode& mode) {
  std::unique_lock<std::mutex> one(g_closing, std::defer_lock);
  if (!TakeClose(one, mode.fromLoader)) {
    // Ours is still running the other one: its code must stay.
    if (mode.fromLoader) plat::KeepModuleMapped();
    return;
  }
  // The close's message boxes pump messages: no watchdog reopen or status
  // tick reconnect may start while the links are being taken down.
  if (F_ZEL1) {
    F_ZEL1->Timer2->SetEnabled(false);
    F_ZEL1->T_Update->SetEnabled(false);
  }
  StopDelivery();
  rlink::StopLANDataTask(UDPTaskHandle, TransportUDP, LANTaskBudget(mode));
  rlink::CloseUDPSocket();
  rlink::StopLANDataTask(ReTaskHandle, TransportTCP, LANTaskBudget(mode));
  rlink::CloseLANSocket();
  StopUSBTask(mode);
  if (F_ZEL1) {
    panel::TF_ZEL1* w = F_ZEL1;
    w->Close();
    F_ZEL1 = nullptr;
    w->Free();  // saves the settings file and frees both dialogs
  }
  LANCmdQueue.Free();
  USBCmdQueue.Free();
  if (g_winsockStarted && !mode.fromLoader) {  // not under the loader's lock
    net::WSACleanup();
    g_winsockStarted = false;
  }
  if (void* h = FTHandle.load()) {
    try {
      if (ft60x::Bridge().FT_Close(h) != ft60x::FT_OK && !mode.fromLoader) {
        App().MessageBox("Error on release USB!", "Close USB", forms::kMbOk);
      }
      FTHandle = nullptr;
    } catch (...) {
      KXJ_TRACE_CAUGHT();
      if (!mode.fromLoader) App().MessageBox("Error on close USB!", "Close USB", forms::kMbOk);
    }
  }
  TaskPool.reset();
  OpenCount = 0;
  if (!F_ZEL1) plat::ForgetWindowThread();
}

int LibraryEntry(void*, std::uint32_t reason, bool terminating) {
  if (reason != 0) return 1;
  // Unloaded while open: the tasks must end before the code they run goes,
  // whatever the open count. At process end they are gone already.
  const bool held = plat::ClosePending();
  if (held || (terminating ? OpenCount == 1 : OpenCount != 0)) {
    try {
      LastClose(CloseMode{terminating, true});
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
  }
  plat::ResetOwnCode();
  if (terminating) return 0;
  // The pool's threads run this module's code; let them leave it before it
  // is unmapped. One that does not (held in a host callback, or the very
  // thread unloading us from inside one) would return into it: it stays.
  if (plat::WaitForPoolThreadsToEnd(1000)) {
    plat::Sleep(20);
  } else {
    plat::KeepModuleMapped();
  }
  return 0;
}

}  // namespace plugin

bool KXJ_STDCALL OpenHW() {
  // A close still held from an earlier callback goes first.
  plat::RunPendingClose();
  if (plat::ClosePending()) return false;
  return plugin::Guard(false, [] { return OpenCount != 0 ? plugin::FurtherOpen() : plugin::FirstOpen(); });
}

void KXJ_STDCALL CloseHW() {
  try {
    if (OpenCount >= 2) {
      OpenCount = OpenCount - 1;
      return;
    }
    plugin::StopDelivery();
    if (plat::RequestClose(&plugin::CloseNormally)) return;
    // Held for the window's thread. A host thread waits for it; a task of
    // ours must not (that thread may be waiting for this task).
    if (!plat::OnWindowThread() && !plat::OnPoolThread()) plat::AwaitPendingClose(plugin::kForeignCloseWaitMs);
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}
