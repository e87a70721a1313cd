#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "link/lan_task_lease.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"
#include "plugin/lan_data_tasks.h"

// Start and stop of delivery: the delivery flags, the TCP/UDP task swap and
// the lock on the transport choice while streaming.
using namespace common;
using panel::F_ZEL1;

namespace plugin {
namespace {

constexpr std::int64_t kBlockSamples = common::SamplesPerCallback;

// Clears the handle of a TCP data task that has ended.
void ForgetEndedTCPTask() {
  if (const plat::ITask t = ReTaskHandle.get(); t && t.Wait(1)) ReTaskHandle.Release();
}

// The LAN stream of the chosen transport; false when the LAN streams nothing.
bool StartLANStream(panel::TF_ZEL1& w) {
  if (w.RB_UDP->Checked()) {
    LANStopRequest = 1;
    rlink::StopLANDataTask(ReTaskHandle, TransportTCP, std::chrono::milliseconds(1500));
    LANStopRequest = 0;
    LANDeliverSamples = 1;
    if (!UDPTaskHandle) UDPTaskHandle.set(StartUDPDataTask());
    return true;
  }
  if (w.CB_LAN->Checked()) {
    LANDeliverSamples = 1;
    ForgetEndedTCPTask();
    if (!ReTaskHandle) ReTaskHandle.set(StartTCPDataTask());
    return true;
  }
  return false;
}

std::int64_t Start(std::int64_t freq) {
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  if (OpenCount == 0 || !F_ZEL1) return -1;
  panel::TF_ZEL1& w = *F_ZEL1;
  const bool lan = StartLANStream(w);
  const bool usb = w.CB_USB1->Checked() || w.CB_USB2->Checked();
  if (usb) USBDeliverSamples = 1;
  if (!usb && !lan) return -1;
  SetHWLO64(freq);
  w.RG_LAN->SetEnabled(false);
  w.RG_LAN->SetColor(forms::clSilver);
  return kBlockSamples;
}

void Stop() {
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  if (F_ZEL1) {
    F_ZEL1->RG_LAN->SetEnabled(true);
    F_ZEL1->RG_LAN->SetColor(F_ZEL1->Panel1->Color());
    F_ZEL1->B_Conn->SetEnabled(true);
  }
  if (OpenCount == 0) return;
  if (UDPTaskHandle) {
    LANStopRequest = 1;
    rlink::StopLANDataTask(UDPTaskHandle, TransportUDP, std::chrono::milliseconds(1000));
    rlink::StopLANDataTask(ReTaskHandle, TransportTCP, std::chrono::milliseconds(1000));
    LANStopRequest = 0;
  } else {
    // A running TCP data task goes on reading; it delivers nothing now.
    LANStopRequest = 0;
    ForgetEndedTCPTask();
  }
  if (F_ZEL1 && F_ZEL1->CB_LAN->Checked() && !ReTaskHandle) ReTaskHandle.set(StartTCPDataTask());
}

}  // namespace
}  // namespace plugin

std::int64_t KXJ_STDCALL StartHW64(std::int64_t freq) {
  return plugin::Guard<std::int64_t>(-1, [&] { return plugin::Start(freq); });
}

int KXJ_STDCALL StartHW(std::int32_t freq) { return static_cast<int>(StartHW64(freq)); }

void KXJ_STDCALL StopHW() { plugin::Guard([] { plugin::Stop(); }); }
