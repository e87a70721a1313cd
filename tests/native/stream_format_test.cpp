/*
 * Checks how the control window turns its boxes, rate lists, clock and width label into a stream
 * format for the USB or LAN link. A run of ApplyUSBStreamFormat or ApplyLANStreamFormat picks the
 * sample width, may move the lists, writes the shared format cells, shows the rate and queues one
 * command on its own link. UpdateCallbackSources then decides which output feeds each host slot,
 * and a rate change is notified to the slots of its link. The tests set the controls first, start
 * the run or act as the user, then read cells, queues and the callback log. Handlers behind the
 * controls need OpenCount above 0, while direct calls work with the library closed.
 */
#include <memory>
#include <string>

#include "common/receiver_state.h"
#include "host_test_support.h"
#include "link/usb_format_hold.h"
#include "panel/control_window.h"
#include "panel_test_support.h"
#include "platform/number_text.h"
#include "tests/support/state_reset.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;

namespace {

// The control window on its own (the library not open), both links' queues
// readable, and a USB data task present unless a test removes it.
struct StreamFormatTest : panel_test::PanelTest {
  forms_test::FormPtr<panel::TF_ZEL1> w;
  std::unique_ptr<QueueProbe> probe;
  plat::TThreadPool pool;
  host_test::EndFlag endTasks = host_test::NewEndFlag();
  host_test::HostLog log;

  void SetUp() override {
    PanelTest::SetUp();
    w = Window();
    probe = std::make_unique<QueueProbe>();
    USBTaskHandle.set(host_test::RunUntilEnd(pool, endTasks));
    log.clock = &backend;
    host_test::g_log = &log;
  }
  void TearDown() override {
    *endTasks = true;
    // The separator, the log pointer and the receiver cells are shared by the tests. g_log points
    // to a member of this fixture and must be cleared before the fixture goes away.
    plat::SetDecimalSeparator(0);
    probe.reset();
    w.reset();
    host_test::g_log = nullptr;
    ResetReceiverStateForTest();
    PanelTest::TearDown();
  }

  struct LinkView {
    forms::TCheckBox *box1, *box2;
    forms::TComboBox *list1, *list2;
    forms::TLabel* bits;
    forms::TEdit* display;
  };
  // Gathers the controls of one link, so that the same steps can be run for USB and LAN.
  LinkView Link(bool lan) const {
    if (lan) return {w->CB_LAN1, w->CB_LAN2, w->C_LAN1, w->C_LAN2, w->L_BitsL, w->E_LAN};
    return {w->CB_USB1, w->CB_USB2, w->C_USB1, w->C_USB2, w->L_BitsU, w->E_USB};
  }
  void Apply(bool lan) { lan ? w->ApplyLANStreamFormat() : w->ApplyUSBStreamFormat(); }
};

// One format run: the controls before, and everything it must leave behind.
struct Row {
  // The config byte is built from bits: the low three hold the list index, 0x08 means channel 2
  // alone, 0x20 means 16 bits and 0x10 two channels. Item 5 with both boxes ticked gives 0x30 + 5
  // = 0x35.
  const char* what;
  bool lan;
  bool box1, box2;
  int list1, list2;  // item indexes: 0 "2" ... 5 "64"
  int clock;
  bool forced16;
  // Results.
  const char* width;
  int list1After, list2After;
  const char* shown;
  // With two channels this is half of the rate shown: at 125 MHz and decimation 16 each channel
  // has 7.8125 MS/s, and the display shows their sum, 15.625.
  std::uint32_t perChannelHz;
  std::uint32_t timeout;
  std::uint8_t config;
  std::uint32_t size;  // USB packets per transfer, or LAN block units
};

void CheckRow(StreamFormatTest& t, const Row& r) {
  SCOPED_TRACE(r.what);
  const auto l = t.Link(r.lan);
  t.w->SB_CLK->SetValue(r.clock);
  l.list1->SetItemIndex(r.list1);
  l.list2->SetItemIndex(r.list2);
  // Tag 0 forces 16 bits; any other value leaves the width to the format run.
  l.bits->SetTag(r.forced16 ? 0 : 1);
  l.bits->SetCaption(r.forced16 ? "16" : "24");
  l.box1->SetChecked(r.box1);
  l.box2->SetChecked(r.box2);
  // Zeroed so that a run which fails to write them cannot pass on the values of the row before.
  // The queues are emptied for the same reason.
  USBPacketsPerTransfer = 0;
  LANBlockUnits = 0;
  LANBlockBytes = 0;
  QueueProbe::Clear();

  t.Apply(r.lan);

  EXPECT_EQ(l.bits->Caption(), r.width);
  EXPECT_EQ(l.list1->ItemIndex(), r.list1After);
  EXPECT_EQ(l.list2->ItemIndex(), r.list2After);
  EXPECT_EQ(l.display->Text(), r.shown);
  EXPECT_EQ(r.lan ? LANSampleRate.load() : USBSampleRate.load(), r.perChannelHz);
  EXPECT_EQ(r.lan ? LANTimeoutBlocks.load() : USBTimeoutBlocks.load(), r.timeout);
  EXPECT_EQ(r.lan ? LANExpand16.load() : USBExpand16.load(), std::string(r.width) == "16" ? 1 : 0);
  EXPECT_EQ(r.lan ? LANTwoChannels.load() : USBTwoChannels.load(), r.box1 && r.box2 ? 1 : 0);
  const std::uint8_t port = r.lan ? PortLAN : PortUSB;
  const auto own = r.lan ? QueueProbe::LAN() : QueueProbe::USB();
  const auto other = r.lan ? QueueProbe::USB() : QueueProbe::LAN();
  // Comparing the whole queue also catches a second command, not just a wrong one.
  EXPECT_EQ(own, (std::vector<Bytes>{{0xB4, port, r.config, 1, 0}})) << "Parallel coupling byte 1";
  EXPECT_TRUE(other.empty()) << "a link's format never goes to the other link";
  if (r.lan) {
    EXPECT_EQ(LANBlockUnits, r.size);
    const std::uint32_t bytes = r.size == 359 ? 0x7F800 : r.size == 718 ? 0xFF000 : 0xBF400;
    EXPECT_EQ(LANBlockBytes, bytes);
  } else {
    EXPECT_EQ(USBPacketsPerTransfer, r.size);
  }
}

TEST_F(StreamFormatTest, WorkedValuesAt125MHz) {
  // USB carries 125 / 2 = 62.5 MS/s, but in 16 bits. The LAN does not, so the list moves past "4"
  // (31.25) to "8" (15.625). With box 2 alone, list 2 sets the rate and list 1 stays.
  const Row rows[] = {
      {"USB, box 1, 16", false, true, false, 3, 3, 125, false, "24", 3, 3, "7.8125", 7812500, 6, 0x03, 192},
      {"USB, box 1, 2", false, true, false, 0, 3, 125, false, "16", 0, 3, "62.5", 62500000, 48, 0x20, 128},
      {"LAN, box 1, 2", true, true, false, 0, 3, 125, false, "16", 2, 3, "15.625", 15625000, 12, 0x22, 359},
      {"LAN, boxes 1 and 2, 16 / 2", true, true, true, 3, 0, 125, false, "16", 3, 3, "15.625", 7812500, 12, 0x33,
       718},
      {"USB, box 2 only, 16 / 2", false, false, true, 3, 0, 125, false, "16", 3, 0, "62.5", 62500000, 48, 0x28, 128},
  };
  for (const Row& r : rows) CheckRow(*this, r);
}

TEST_F(StreamFormatTest, RateLoopEdges) {
  // At 200 MHz, box 2 with "2" asks for 100 MS/s. List 1 goes from item 4 to 5 and list 2 takes it
  // over, giving 200 / 64 = 3.125, still in 16 bits. At 120 MHz, 120 / 2 = 60 MS/s just keeps 24
  // bits, where 62.5 does not.
  const Row rows[] = {
      // Channel 1's rate and list, no channel flag.
      {"no box ticked", false, false, false, 4, 0, 125, false, "24", 4, 0, "3.90625", 3906250, 4, 0x04, 192},
      // 16 bits whatever the rate; list 2 follows; the host gets half.
      {"both boxes, automatic", false, true, true, 5, 0, 125, false, "16", 5, 5, "3.90625", 1953125, 4, 0x35, 256},
      // List 1 moves up, list 2 takes its item; time-out count at its floor.
      {"box 2 only over the limit", false, false, true, 4, 0, 200, false, "16", 5, 5, "3.125", 3125000, 4, 0x2D, 128},
      {"exactly at the 24-bit limit", false, true, false, 0, 3, 120, false, "24", 0, 3, "60", 60000000, 46, 0x00,
       192},
      {"forced 16 bits on the LAN", true, true, false, 0, 3, 200, true, "16", 2, 3, "25", 25000000, 19, 0x22, 359},
  };
  for (const Row& r : rows) CheckRow(*this, r);
}

TEST_F(StreamFormatTest, RoutingOfTheHostSlots) {
  struct Case {
    bool usb1, lan1, usb2, lan2;
    std::uint32_t sources[4];
  };
  // The sources are 1 for USB box 1, 2 for LAN box 1, 3 for USB box 2 and 4 for LAN box 2. Ticked
  // ones fill the slots in that order and the last one repeats: 2, 3 and 4 give {2, 3, 4, 4}. With
  // none ticked, all slots are 0.
  const Case cases[] = {
      {false, false, false, false, {0, 0, 0, 0}}, {false, true, false, false, {2, 2, 2, 2}},
      {true, false, false, true, {1, 4, 4, 4}},   {false, true, true, true, {2, 3, 4, 4}},
      {true, true, true, true, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    w->CB_USB1->SetChecked(c.usb1);
    w->CB_LAN1->SetChecked(c.lan1);
    w->CB_USB2->SetChecked(c.usb2);
    w->CB_LAN2->SetChecked(c.lan2);
    w->UpdateCallbackSources();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(CallbackSources[k], c.sources[k]) << "slot " << k;
  }
}

TEST_F(StreamFormatTest, TickingTheOtherLinkWhileDeliveringDeliversThereToo) {
  USBDeliverSamples = 1;
  w->CB_USB1->SetChecked(true);
  w->UpdateCallbackSources();
  EXPECT_EQ(LANDeliverSamples, 0) << "no LAN output ticked";
  w->CB_LAN2->SetChecked(true);
  w->UpdateCallbackSources();
  EXPECT_EQ(LANDeliverSamples, 1);
  // The rule works both ways: USB delivery is switched off by hand, and the next update turns it
  // on again because the LAN still delivers.
  USBDeliverSamples = 0;
  w->UpdateCallbackSources();
  EXPECT_EQ(USBDeliverSamples, 1) << "the LAN delivers, so the ticked USB output does too";
}

TEST_F(StreamFormatTest, SampleRateReachesOnlyTheSlotsOfItsLink) {
  for (int k = 0; k < 4; ++k) HostCallbacks[k] = host_test::kCallbacks[k];
  w->CB_USB1->SetChecked(true);
  w->CB_LAN2->SetChecked(true);  // slots: 1, 4, 4, 4
  w->C_LAN2->SetItemIndex(4);   // 3.90625 MS/s
  w->ApplyUSBStreamFormat();
  auto notes = log.Notes(100);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].slot, 0);
  EXPECT_EQ(notes[0].value, 7812500);
  w->ApplyLANStreamFormat();
  notes = log.Notes(100);
  // The log adds up over both runs: note 0 is from the USB run, notes 1 to 3 are from the LAN run
  // for slots 1 to 3, which share source 4.
  ASSERT_EQ(notes.size(), 4u);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(notes[k].slot, k);
    EXPECT_EQ(notes[k].value, 3906250) << "read back as the LAN rate";
  }
  EXPECT_EQ(SampleRateChangePending, 0) << "each read back";
  EXPECT_EQ(backend.NowMs(), 0u) << "read-backs inside the callback: no waiting";
}

// Whether the USB data task may deliver, seen from inside the rate
// notification, which comes after the format cells have changed.
std::atomic<int> g_settledInside{-1};
// A count of -1 with status 100 is the sample rate notification; other calls are ignored.
int KXJ_CDECL SettledProbe(int count, int status, float, void*) {
  if (count == -1 && status == 100) g_settledInside = rlink::USBFormatSettled() ? 1 : 0;
  return 0;
}

TEST_F(StreamFormatTest, AUSBFormatChangeHoldsDeliveryFromItsFirstCellUntilItsCommandIsGone) {
  HostCallbacks[0] = SettledProbe;
  w->CB_USB1->SetChecked(true);
  QueueProbe::Clear();
  ASSERT_TRUE(rlink::USBFormatSettled());
  w->C_USB1->SetItemIndex(3);
  w->ApplyUSBStreamFormat();
  EXPECT_EQ(g_settledInside, 0) << "during the change";
  EXPECT_FALSE(rlink::USBFormatSettled()) << "its command still queued";
  // Emptying the queue stands for the command having been sent, which is what ends the hold.
  QueueProbe::Clear();
  EXPECT_TRUE(rlink::USBFormatSettled());
}

TEST_F(StreamFormatTest, NoBoxTickedNotifiesNobody) {
  for (int k = 0; k < 4; ++k) HostCallbacks[k] = host_test::kCallbacks[k];
  w->ApplyUSBStreamFormat();
  w->ApplyLANStreamFormat();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(CallbackSources[k], 0u);
  EXPECT_TRUE(log.Notes().empty());
}

TEST_F(StreamFormatTest, WithBothBoxesTickedOneListFollowsTheOther) {
  OpenCount = 1;  // the handlers act only while open
  w->Show();
  for (bool lan : {false, true}) {
    const auto l = Link(lan);
    l.box1->SetChecked(true);
    l.box2->SetChecked(true);
    // Selects as a user would, so the change handler runs; the second selection checks the
    // opposite direction.
    forms::SelectItem(*l.list1, 4);
    EXPECT_EQ(l.list2->ItemIndex(), 4) << (lan ? "LAN" : "USB");
    forms::SelectItem(*l.list2, 5);
    EXPECT_EQ(l.list1->ItemIndex(), 5) << (lan ? "LAN" : "USB");
  }
}

TEST_F(StreamFormatTest, WidthLabelDoubleClickForcesAndReleases16Bits) {
  OpenCount = 1;
  w->Show();
  for (bool lan : {false, true}) {
    const auto l = Link(lan);
    l.box1->SetChecked(true);  // decimation 16: 7.8125 MS/s fits 24 bits
    forms::DoubleClick(*l.bits);
    EXPECT_EQ(l.bits->Tag(), 0);
    EXPECT_EQ(l.bits->Caption(), "16");
    EXPECT_EQ(lan ? LANExpand16.load() : USBExpand16.load(), 1) << "applied at once";
    forms::DoubleClick(*l.bits);
    EXPECT_NE(l.bits->Tag(), 0);
    EXPECT_EQ(l.bits->Caption(), "24") << "the automatic choice";
    EXPECT_EQ(lan ? LANExpand16.load() : USBExpand16.load(), 0);
  }
}

TEST_F(StreamFormatTest, HandlersDoNothingWhileClosed) {
  w->Show();
  w->CB_USB1->SetChecked(true);
  forms::DoubleClick(*w->L_BitsU);
  EXPECT_NE(w->L_BitsU->Tag(), 0);
  EXPECT_TRUE(QueueProbe::USB().empty());
}

TEST_F(StreamFormatTest, TransferSizeStaysWithoutAUSBDataTask) {
  USBTaskHandle.Release();
  w->CB_USB1->SetChecked(true);
  w->C_USB1->SetItemIndex(0);  // 62.5 MS/s: 16 bits, which would be 128 packets
  w->ApplyUSBStreamFormat();
  EXPECT_EQ(USBExpand16, 1);
  // 192 is the size of the initial 24-bit format: the width cell changes, but the transfer size
  // does not.
  EXPECT_EQ(USBPacketsPerTransfer, 192u);
}

TEST_F(StreamFormatTest, RateShownWithTheLocalesSeparator) {
  plat::SetDecimalSeparator(',');
  w->CB_USB1->SetChecked(true);
  w->ApplyUSBStreamFormat();
  EXPECT_EQ(w->E_USB->Text(), "7,8125");
}

TEST_F(StreamFormatTest, AListItemThatIsNoNumberEndsTheRun) {
  w->CB_USB1->SetChecked(true);
  w->C_USB1->SetItems({"2", "x"});
  w->C_USB1->SetItemIndex(1);
  // The rate text and the queue are both unchanged, so the run stops before it shows or sends
  // anything.
  const std::string shown = w->E_USB->Text();
  w->ApplyUSBStreamFormat();
  EXPECT_EQ(w->E_USB->Text(), shown);
  EXPECT_TRUE(QueueProbe::USB().empty());
}

}  // namespace

namespace {

TEST_F(StreamFormatTest, AClockBeingTypedOutsideItsRangeCountsAsTheNearestValidOne) {
  w->CB_USB1->SetChecked(true);
  // The format run must limit the value itself: -5 counts as 70, so the rate is 70 / 16 = 4.375
  // MS/s. Used as typed, it would give a negative rate.
  w->SB_CLK->SetText("-5");  // typed, not yet left: the value is not clamped yet
  w->ApplyUSBStreamFormat();
  EXPECT_EQ(w->E_USB->Text(), "4.375") << "70 MHz / 16";
  EXPECT_EQ(USBSampleRate, 4375000u);
  EXPECT_GE(USBTimeoutBlocks, 4u);
}

}  // namespace
