// The first open pushes the window's settings to the simulated receiver, over
// USB and over the LAN, and the host's SetAttenuators reaches its registers.
#include <algorithm>
#include <functional>
#include <string>

#include "host_test_support.h"
#include "lan_fixture.h"
#include "panel/antenna_model.h"
#include "panel/mix_dialog.h"
#include "plugin_fixture.h"
#include "sim/lan_receiver.h"
#include "tests/support/state_reset.h"

using namespace common;

namespace {

std::string Dotted(std::uint32_t addr) {
  return std::to_string(addr & 0xFF) + "." + std::to_string((addr >> 8) & 0xFF) + "." +
         std::to_string((addr >> 16) & 0xFF) + "." + std::to_string(addr >> 24);
}

enum class Link { USB, LAN };

// Runs each test once over USB and once over the LAN against the same simulated engine, so the
// expectations about commands and registers are shared by both links.
struct SettingsPushTest : PluginFixture, ::testing::WithParamInterface<Link> {
  host_test::HostLog log;
  // Null in the USB runs; SaveSettings uses that to decide whether to write an IP address.
  std::unique_ptr<sim::LANReceiver> lan;
  // Set only once WSAStartup has succeeded, so that TearDown balances it even when SetUp stops
  // halfway.
  bool winsock = false;

  void SetUp() override {
    PluginFixture::SetUp();
    host_test::g_log = &log;
    if (GetParam() == Link::USB) {
      AttachReceiver();
      return;
    }
    Unplug();
    ASSERT_EQ(net::WSAStartup(), 0);
    winsock = true;
    const std::uint32_t ordinal = TestOrdinal();
    // With the default address leading nowhere, the receiver can only be reached through the
    // address that SaveSettings puts into E_IP.
    rlink::SetDefaultReceiverAddress(sim::TestLoopbackAddress(ordinal));  // nobody there
    lan = std::make_unique<sim::LANReceiver>(engine, sim::ReceiverTestAddress(ordinal));
    ASSERT_TRUE(lan->Start()) << "cannot bind the simulated receiver";
  }
  void TearDown() override {
    PluginFixture::TearDown();
    // The simulated receiver goes before WSACleanup, as its sockets need Winsock. The log is
    // detached because it ends with this fixture.
    lan.reset();
    if (winsock) net::WSACleanup();
    host_test::g_log = nullptr;
  }

  // A window of an earlier session leaves these settings in the file.
  void SaveSettings(const std::function<void(panel::TF_ZEL1&)>& set) {
    auto* w = forms::Create<panel::TF_ZEL1>(&forms::Application());
    set(*w);
    // Written after the caller's settings, so that they cannot replace the simulator's address.
    if (lan) w->E_IP->SetText(Dotted(lan->Address()));
    w->Free();
    ResetReceiverStateForTest();
  }
  // Waits as a host's thread does, dispatching the window's messages, its timers running.
  bool PumpUntil(const std::function<bool()>& cond) {
    // Every poll moves the timers on and dispatches messages before it looks at the condition, so
    // work that the window does in its handlers can make the condition true.
    return WaitFor([&] {
      backend.Advance(5);
      forms::Application().ProcessMessages();
      return cond();
    });
  }
};

// Channel 1 on VHF with the preamplifier and a PEV5 antenna at 50, both
// attenuators at -3 dB (4), "Parallel", clock 140 without GPS.
void Parallel(panel::TF_ZEL1& w) {
  w.RB_VHF1->SetChecked(true);
  w.CB_PreAmp->SetChecked(true);
  w.C_Ant1->SetItemIndex(panel::AntPEV5);
  w.L_Att1->SetCaption("-3");
  w.L_Pos1->SetCaption("50");
  w.L_Att2->SetCaption("-3");
  w.SB_CLK->SetValue(140);
}

TEST_P(SettingsPushTest, TheReceiverHoldsTheWindowsSettings) {
  SaveSettings(Parallel);
  ASSERT_TRUE(OpenHW());
  // The last four bytes are the weight, low byte first: FF 1F 00 00 is the 0x1FFF expected in
  // RegMixWeight below.
  const host_test::Bytes mix{0xB0, 0x09, 0xFF, 0x1F, 0x00, 0x00};
  ASSERT_TRUE(PumpUntil([&] { return TookAt(mix) >= 0 && TookAt({0xF5, 0x05}) >= 0; }));
  // Waits until the push has settled, so that the order and the registers are not read halfway
  // through.
  ASSERT_TRUE(PumpUntil([&] { return engine.RepliesWaiting() == 0 && engine.Commands().size() >= 12; }));

  // In the order of the push.
  const long order[] = {TookAt({0xF5, 0x03}), TookAt({0xF5, 0x04}), TookAt({0xF5, 0x01}), TookAt({0xF5, 0x02}),
                        TookAt({0xF5, 0x05}), TookAt({0xB0, 0x02}), TookAt({0xB4, 0x03}), TookAt({0xF2}),
                        TookAt(mix)};
  // Checked apart from the sorting: a command that never came has a negative position, which could
  // stand in front and still pass as sorted.
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_GE(order[i], 0) << i;
  EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));

  EXPECT_EQ(engine.Register16(RegPos1), 0x01B2) << "50 | 0x80, PEV5 flag";
  EXPECT_EQ(engine.Register16(RegPos2), 0x0100) << "channel 2 follows channel 1";
  // Index 4 with bit 0x100 set, here on both channels. In the diversity test channel 2's registers
  // hold the bare values 116 and 6.
  EXPECT_EQ(engine.Register16(RegAtt1), 0x0104);
  EXPECT_EQ(engine.Register16(RegAtt2), 0x0104);
  EXPECT_EQ(engine.Register16(RegFrontEnd), 0x9A) << "VHF, antenna with model, preamp";
  EXPECT_EQ(engine.ClockWord(), 0x8000 | 140);
  EXPECT_EQ(engine.Register32(RegMixWeight), 0x1FFFu);
  EXPECT_EQ(engine.Coupling(), 0x01);
  // The read-backs come home.
  EXPECT_TRUE(PumpUntil([&] { return ReceiverRegisterMirror[3] == 0x01B2 && ReceiverRegisterMirror[5] == 0x808C; }));

  ASSERT_EQ(SetAttenuators(10), 0);
  EXPECT_EQ(GetActualAttIdx(), 10);
  // Index 10 is 0x0A and keeps the 0x100 bit. The registers are waited for, since the call may
  // return before the receiver has them.
  EXPECT_TRUE(PumpUntil([&] { return engine.Register16(RegAtt1) == 0x010A && engine.Register16(RegAtt2) == 0x010A; }));
  EXPECT_TRUE(PumpUntil([&] { return ReceiverRegisterMirror[1] == 0x010A; }));
}

// Diversity: channel 2 on its own input with the dialog's weight.
TEST_P(SettingsPushTest, DiversityWithItsWeight) {
  SaveSettings([](panel::TF_ZEL1& w) {
    w.RB_Cdiv->SetChecked(true);
    w.RB_HF2->SetChecked(true);
    w.C_Ant2->SetItemIndex(panel::AntMOX7);
    w.L_Pos2->SetCaption("90");
    w.L_Att2->SetCaption("-1");
    w.CB_GPS->SetChecked(true);
    panel::F_Coord->E_Mag->SetText("2.5");
    panel::F_Coord->E_Phase->SetText("-90");
  });
  ASSERT_TRUE(OpenHW());
  // The mix command ends the push, as the order in the test above shows, so the other registers
  // are written once it has been taken.
  ASSERT_TRUE(PumpUntil([&] { return TookAt({0xB0, 0x09}) >= 0; }));
  EXPECT_EQ(engine.Register16(RegPos2), 116);
  EXPECT_EQ(engine.Register16(RegAtt2), 6);
  EXPECT_EQ(engine.Register16(RegFrontEnd), 0x64);
  EXPECT_EQ(engine.ClockWord(), 125) << "GPS on";
  // The low half 0x4FFF is 20479, which is 2.5/4 of 32767; the high half 0xC001 is -16383, which
  // is -90/180 of 32767, both cut toward zero.
  EXPECT_EQ(engine.Register32(RegMixWeight), 0xC0014FFFu);
  EXPECT_EQ(engine.Coupling(), 0x03);
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsPushTest, ::testing::Values(Link::USB, Link::LAN),
                         [](const auto& info) { return info.param == Link::USB ? "USB" : "LAN"; });

}  // namespace
