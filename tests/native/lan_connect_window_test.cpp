// The "Connect" button of the control window, against the simulated receiver.
#include <string>

#include "panel_lan_fixture.h"

namespace {

using ConnectButtonTest = panel_test::PanelLANTest;

TEST_F(ConnectButtonTest, AnIdentifiedReceiverBringsTheLinkControlsUp) {
  struct Case {
    bool usb1, separate;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.usb1) + std::to_string(c.separate));
    // Ends the data task that the previous case's connect started.
    rig.StopLANTasks();
    // Cleared so that a 1 afterwards comes from this case's connect.
    common::ReportedSampleRateIsLAN = 0;
    auto w = Window();
    w->CB_USB1->SetChecked(c.usb1);
    if (c.separate) w->RB_Csep->SetChecked(true);
    w->E_IP->SetText(Dotted(rig.address));
    w->B_Conn->SetEnabled(true);
    w->B_ConnClick(w->B_Conn);
    EXPECT_EQ(w->L_Firm->Caption(), "KXJ537 V10A S/N 0007");
    EXPECT_TRUE(w->CB_LAN->Checked());
    EXPECT_TRUE(w->RB_TCP->Enabled() && w->RB_TCP->Checked());
    EXPECT_TRUE(w->RB_UDP->Enabled()) << "the probe was answered";
    EXPECT_FALSE(w->RB_UDP->Checked());
    EXPECT_FALSE(w->RG_LAN->Enabled()) << "until a stop";
    EXPECT_TRUE(w->CB_LAN1->Enabled());
    // Connecting ticks LAN for channel 1 only when USB is not already ticked for it, and the
    // reported sample rate goes with it: usb1 false gives a ticked box and 1, usb1 true an
    // unticked one and 0.
    EXPECT_EQ(w->CB_LAN1->Checked(), !c.usb1);
    EXPECT_EQ(common::ReportedSampleRateIsLAN, c.usb1 ? 0 : 1);
    if (c.separate) {
      EXPECT_TRUE(w->CB_LAN2->Enabled());
    }
    EXPECT_TRUE(w->B_Update->Enabled());
    EXPECT_TRUE(w->B_Set->Enabled());
    EXPECT_FALSE(w->B_Conn->Enabled());
    EXPECT_TRUE(common::ReTaskHandle);
  }
}

TEST_F(ConnectButtonTest, ABadAddressShowsInTheEdit) {
  auto w = Window();
  // In lower case this is not taken as a request for a lookup, so the text is rejected as an
  // address before a probe is sent.
  w->E_IP->SetText("dhcp");
  w->B_ConnClick(w->B_Conn);
  EXPECT_EQ(w->E_IP->Text(), "Error!");
  EXPECT_EQ(common::LANStopRequest, 1);
  EXPECT_FALSE(w->CB_LAN->Checked());
  EXPECT_EQ(rig.rx->Probes(), 0);
}

}  // namespace
