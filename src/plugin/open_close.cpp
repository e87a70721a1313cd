#include <exception>
#include <memory>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/stream_sockets.h"
#include "link/usb_device.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "platform/forms/forms.h"
#include "platform/clock.h"
#include "platform/ft60x.h"
#include "platform/sockets.h"
#include "plugin/extio_exports.h"
#include "plugin/lan_data_tasks.h"
#include "plugin/lifecycle.h"

using namespace common;
using panel::F_ZEL1;

namespace plugin {
namespace {

bool g_winsockStarted = false;

forms::TApplication& App() { return forms::Application(); }

void Pump() {
  App().ProcessMessages();
  App().HandleMessage();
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
    FTHandle = nullptr;
    FTDeviceCount = 0;
  }
}

// Opens the receiver over USB, or failing that connects over the LAN.
void OpenLinks(panel::TF_ZEL1& w) {
  w.CB_USB->SetChecked(false);
  w.CB_USB1->SetChecked(false);
  bool tryUsb = false;
  if (FTDeviceCount != 0 && FTHandle.load() == nullptr) {
    FTHandle = rlink::OpenBridgeByDescription();
    tryUsb = FTHandle.load() != nullptr;
  } else {
    tryUsb = FTDeviceCount != 0 && FTHandle.load() != nullptr;
  }
  if (tryUsb) {
    w.OpenUSBReceiver(50, false);
    if (w.CB_USB->Checked() && FTHandle.load() != nullptr) return;
    if (!w.CB_USB->Checked()) {
      Pump();
      CloseUSBDevice();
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

// The window's settings, pushed to the receiver in the receiver's order.
void PushSettings(panel::TF_ZEL1& w) {
  w.TB_Pos1Change(w.TB_Pos1);
  w.TB_Pos1Change(w.TB_Pos2);
  w.TB_Pos1Change(w.TB_Att1);
  w.TB_Pos1Change(w.TB_Att2);
  w.C_Ant1Change(w.C_Ant1);
  w.C_Ant2Change(w.C_Ant2);
  w.E_Freq0->SetReadOnly(true);
  w.E_Freq1->SetReadOnly(true);
  w.E_Freq0Change(w.E_Freq0);
  if (w.RB_Csep->Checked()) {
    if (!w.CB_Locked->Checked()) w.E_Freq1->SetEnabled(true);
    w.E_Freq0Change(w.E_Freq1);
  }
  if (w.CB_Locked->Checked()) w.CB_LockedClick(w.CB_Locked);
  w.ApplyLANStreamFormat();
  w.ApplyUSBStreamFormat();
  w.RB_CparClick(w.RB_Cpar);
  w.TB_Att2->SetEnabled(!w.RB_C1->Checked());
  w.B_CLKSetClick(w.B_CLKSet);
}

bool FirstOpen() {
  USBStopRequest = 0;
  LANStopRequest = 0;
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  TaskPool.set(std::make_shared<plat::TThreadPool>());
  USBCmdQueue.Create();
  LANCmdQueue.Create();
  if (!F_ZEL1) CreateWindowAndDeviceList();
  if (!F_ZEL1) return false;
  try {
    panel::TF_ZEL1& w = *F_ZEL1;
    w.Show();
    Pump();
    w.BringToFront();
    Pump();
    OpenLinks(w);
    PushSettings(w);
    OpenCount = 1;
    w.CB_SontopClick(w.CB_Sontop);
    w.SendMixCommand();
    w.RB_VHF1Click(w.RB_HF2);
  } catch (...) {
    if (FTHandle.load() != nullptr) {
      // A data task that was started reads the device: stop it first.
      USBStopRequest = 1;
      if (plat::ITask t = USBTaskHandle.get(); t && t.Wait(2000)) USBTaskHandle.Release();
      CloseUSBDevice();
      OpenCount = 0;
    }
  }
  return OpenCount != 0;
}

// At process end the tasks are already gone, without their own stop frames.
std::uint32_t LANTaskBudget(const CloseMode& mode) { return mode.skipWaits ? 0 : 1000; }

void StopUSBTask(const CloseMode& mode) {
  plat::ITask t = USBTaskHandle.get();
  if (!t) return;
  if (mode.skipWaits) {
    USBTaskHandle.Release();
    return;
  }
  if (t.Wait(2000)) {
    USBTaskHandle.Release();
    return;
  }
  if (!mode.fromLoader) App().MessageBox("USB-Task didn't stop!", "Close USB", forms::kMbOk);
  if (void* h = FTHandle.load()) ft60x::Bridge().FT_CycleDevicePort(h);
  if (!mode.fromLoader) Pump();
  if (t.Wait(2000)) {
    USBTaskHandle.Release();
  } else if (!mode.fromLoader) {
    App().MessageBox("Can't close USB-Task!", "Close USB", forms::kMbOk);
  }
}

}  // namespace

void LastClose(const CloseMode& mode) {
  // The close's message boxes pump messages: no watchdog reopen or status
  // tick reconnect may start while the links are being taken down.
  if (F_ZEL1) {
    F_ZEL1->Timer2->SetEnabled(false);
    F_ZEL1->T_Update->SetEnabled(false);
  }
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  USBStopRequest = 1;
  LANStopRequest = 1;
  StopLanDataTask(UDPTaskHandle, TransportUDP, LANTaskBudget(mode));
  rlink::CloseUDPSocket();
  StopLanDataTask(ReTaskHandle, TransportTCP, LANTaskBudget(mode));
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
      if (!mode.fromLoader) App().MessageBox("Error on close USB!", "Close USB", forms::kMbOk);
    }
  }
  TaskPool.reset();
  OpenCount = 0;
}

int LibraryEntry(void*, std::uint32_t reason, bool terminating) {
  if (reason != 0) return 1;
  // Unloaded while open: the tasks must end before the code they run goes,
  // whatever the open count. At process end they are gone already.
  if (terminating ? OpenCount == 1 : OpenCount != 0) {
    try {
      LastClose(CloseMode{terminating, true});
    } catch (...) {
    }
  }
  // The pool's threads run this module's code; let them leave it before it is unmapped.
  if (!terminating && plat::WaitForPoolThreadsToEnd(1000)) plat::Sleep(20);
  return 0;
}

}  // namespace plugin

bool KXJ_STDCALL OpenHW() {
  try {
    return OpenCount != 0 ? plugin::FurtherOpen() : plugin::FirstOpen();
  } catch (...) {
    return false;
  }
}

void KXJ_STDCALL CloseHW() {
  try {
    if (OpenCount >= 2) {
      OpenCount = OpenCount - 1;
      return;
    }
    plugin::LastClose(plugin::CloseMode{});
  } catch (...) {
  }
}
