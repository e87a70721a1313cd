// The "Connect" button: the LAN connect on the control window's controls.
#include "common/receiver_state.h"
#include "link/lan_connect.h"
#include "panel/control_window.h"

namespace panel {
namespace {

// Lets rlink::ConnectLAN read and set the window's controls through the LANConnectView interface;
// it holds only a reference, so the window must outlive it.
class WindowView final : public rlink::LANConnectView {
 public:
  explicit WindowView(TF_ZEL1& w) : w_(w) {}

  std::string AddressText() override { return w_.E_IP->Text(); }
  std::string SerialText() override { return w_.E_LANSN->Text(); }
  void ClearLinkControls() override {
    w_.CB_LAN->SetChecked(false);
    w_.CB_LAN1->SetChecked(false);
    w_.CB_LAN2->SetChecked(false);
    w_.RG_LAN->SetEnabled(false);
    w_.RB_TCP->SetEnabled(false);
    w_.RB_TCP->SetChecked(false);
    w_.RB_UDP->SetEnabled(false);
    w_.RB_UDP->SetChecked(false);
  }
  void ShowAddressError() override { w_.E_IP->SetText("Error!"); }
  void OfferUDP() override {
    w_.RB_UDP->SetEnabled(true);
    // UDP becomes the choice only when TCP is not already ticked.
    if (!w_.RB_TCP->Checked()) w_.RB_UDP->SetChecked(true);
  }
  void DisableTCP() override { w_.RB_TCP->SetEnabled(false); }
  void ShowLinkUp(const std::string& firmwareLabel) override {
    w_.L_Firm->SetCaption(firmwareLabel);
    w_.RB_TCP->SetEnabled(true);
    w_.RB_TCP->SetChecked(true);
    w_.CB_LAN->SetEnabled(true);
    w_.CB_LAN->SetChecked(true);
    w_.CB_LAN1->SetEnabled(true);
    // Channel 1 goes out over LAN by default only if USB does not already carry it; with CB_USB1
    // ticked, both CB_LAN1 and the choice of reported sample rate stay as they are.
    if (!w_.CB_USB1->Checked()) {
      w_.CB_LAN1->SetChecked(true);
      common::ReportedSampleRateIsLAN = 1;
    }
    if (w_.RB_Csep->Checked()) w_.CB_LAN2->SetEnabled(true);
    w_.B_Update->SetEnabled(true);
    // T_UpdateTimer enables this button again once LANSocket is invalid and LANDeliverSamples is
    // off.
    w_.B_Conn->SetEnabled(false);
    w_.B_Set->SetEnabled(true);
  }

 private:
  TF_ZEL1& w_;
};

}  // namespace

void TF_ZEL1::B_ConnClick(forms::TComponent*) {
  WindowView view(*this);
  rlink::ConnectLAN(view);
}

}  // namespace panel
