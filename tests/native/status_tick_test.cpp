// The status tick: the receiver's status and read-back in the control window.
#include <string>
#include <vector>

#include "common/receiver_command.h"
#include "common/receiver_state.h"
#include "panel/status_tick.h"
#include "panel_lan_fixture.h"
#include "platform/number_text.h"

using namespace forms;
using namespace common;

namespace {

// Drives the control window by calling its timer handler directly, so one Tick() is exactly one
// tick and no test waits for real time. The tests set the shared receiver cells, tick, then read
// the controls.
struct StatusTickTest : panel_test::PanelTest {
  forms_test::FormPtr<panel::TF_ZEL1> w;
  void SetUp() override {
    PanelTest::SetUp();
    // This cell lives outside the window and would carry one test's packet count into the next.
    // Starting from 0 makes the first count in the watchdog test, 0x300, a new one.
    panel::USBSeqAtLastTick = 0;
    w = Window();
  }
  void TearDown() override {
    w.reset();
    // Undoes the comma that StatusWordInTheFields sets; the separator is shared state, and other
    // tests expect texts such as "1.8".
    plat::SetDecimalSeparator(0);
    PanelTest::TearDown();
  }
  void Tick() { w->T_UpdateTimer(w->T_Update); }
};

TEST_F(StatusTickTest, StatusWordInTheFields) {
  // Bits 0 to 7 hold the signed temperature, bits 8 to 21 a signed 14-bit GPS value, bits 22 and
  // 23 the two lamps. In 0x00C01234, 0x34 is 52 and 0x12 is 18, shown as 18 x 0.1 = 1.8, or as 18
  // x 0.5 = 9.0 with CB_GPS ticked; both lamps are red.
  struct Case {
    std::uint32_t status;
    const char* temp;
    TColor tempColor;
    const char* gpsOff;
    const char* gpsOn;
    TColor gpsColor;
    bool lamp1, lamp2;
  };
  // The temperatures sit on both sides of the colour limits: 79 is white, 80 and 84 are yellow, 85
  // is red. 0x00200000 sets just the sign bit of the GPS field, so it reads -8192, the lowest
  // 14-bit value, and turns the field yellow.
  const Case cases[] = {
      {0x00C01234, "52", clWhite, "1,8", "9,0", clWhite, true, true},
      {0x000000FB, "-5", clWhite, "0,0", "0,0", clWhite, false, false},
      {0x00000055, "85", clRed, "0,0", "0,0", clWhite, false, false},
      {0x00000054, "84", clYellow, "0,0", "0,0", clWhite, false, false},
      {0x00000050, "80", clYellow, "0,0", "0,0", clWhite, false, false},
      {0x0000004F, "79", clWhite, "0,0", "0,0", clWhite, false, false},
      {0x00200000, "0", clWhite, "-819,2", "-4096,0", clYellow, false, false},  // no GPS value
      {0x007FFF19, "25", clWhite, "-0,1", "-0,5", clWhite, true, false},
      {0xAB800000, "0", clWhite, "0,0", "0,0", clWhite, false, true},  // the reply tag is no field
  };
  plat::SetDecimalSeparator(',');
  OpenCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status));
    LastStatusWord = c.status;
    for (bool gps : {false, true}) {
      w->CB_GPS->SetChecked(gps);
      Tick();
      EXPECT_EQ(w->E_Temp->Text(), c.temp);
      EXPECT_EQ(w->E_Temp->Color(), c.tempColor);
      EXPECT_EQ(w->E_GPS->Text(), gps ? c.gpsOn : c.gpsOff);
      EXPECT_EQ(w->E_GPS->Color(), c.gpsColor);
      EXPECT_EQ(w->S_CH1->BrushColor(), c.lamp1 ? clRed : clGreen);
      EXPECT_EQ(w->S_CH2->BrushColor(), c.lamp2 ? clRed : clGreen);
    }
  }
}

// The comma in "-9999,9" shows that the text was not written by the tick, which would use a point
// here. Once open, the focus holds the write back, so a half-typed "12." survives until the field
// is left.
TEST_F(StatusTickTest, GPSValueOnlyWhileOpenAndNotBeingTyped) {
  LastStatusWord = 0x00001200;  // 18
  Tick();
  EXPECT_EQ(w->E_GPS->Text(), "-9999,9") << "not while the library is closed";
  OpenCount = 1;
  w->Show();
  FocusControl(*w->E_GPS);
  ASSERT_TRUE(w->E_GPS->Focused());
  EditByUser(*w->E_GPS, "12.");
  Tick();
  EXPECT_EQ(w->E_GPS->Text(), "12.");
  Leave(*w->E_GPS);
  Tick();
  EXPECT_EQ(w->E_GPS->Text(), "1.8");
}

TEST_F(StatusTickTest, WatchdogArmedOnlyByNewUSBPackets) {
  w->CB_USB->SetChecked(true);
  struct Step {
    std::uint32_t seq;
    bool armed;
  };
  // The repeated 0x300 means that no packet came since the last tick, and that tick must switch
  // off the timer which the step before had armed.
  for (const Step& s : {Step{0x300, true}, Step{0x300, false}, Step{0x400, true}, Step{0x500, true}}) {
    USBNextSeq = s.seq;
    // A wrong interval beforehand proves that the 4000 was written by this tick and not left over
    // from the step before.
    w->Timer2->SetInterval(1);
    Tick();
    EXPECT_EQ(w->Timer2->Enabled(), s.armed) << s.seq;
    if (s.armed) {
      EXPECT_EQ(w->Timer2->Interval(), 4000u);
    }
  }
  // Not the USB link: no watchdog, but the count is remembered.
  w->CB_USB->SetChecked(false);
  USBNextSeq = 0x600;
  Tick();
  EXPECT_FALSE(w->Timer2->Enabled());
  EXPECT_EQ(panel::USBSeqAtLastTick, 0x600u);
}

TEST_F(StatusTickTest, CountersOnlyInTheAdvancedView) {
  // The USB count is shown without its low byte: 0x12345 becomes 0x123, which is 291. The LAN
  // count is shown whole, and 4000000000 is too large for a signed 32-bit number, so a signed
  // conversion would show.
  USBNextSeq = 0x12345;
  USBLostCount = 3;
  LANNextSeq = 4000000000u;
  LANLostCount = 7;
  Tick();
  for (TLabel* count : {w->L_Packets, w->L_Lost, w->L_LAN_Packets, w->L_LAN_Lost}) {
    EXPECT_EQ(count->Caption(), "0") << count->Name();
  }
  w->B_AdvClick(w->B_Adv);
  EXPECT_EQ(w->L_Packets->Caption(), "0") << "until the next tick";
  Tick();
  EXPECT_EQ(w->L_Packets->Caption(), "291");
  EXPECT_EQ(w->L_Lost->Caption(), "3");
  EXPECT_EQ(w->L_LAN_Packets->Caption(), "4000000000");
  EXPECT_EQ(w->L_LAN_Lost->Caption(), "7");
  w->B_AdvClick(w->B_Adv);
  USBLostCount = 4;
  Tick();
  EXPECT_EQ(w->L_Lost->Caption(), "3") << "the simple view keeps the last values";
}

// The bars' change handler is wrapped: it sees the PageSize each write had.
struct ReadBackTest : StatusTickTest {
  std::vector<std::string> events;
  void SetUp() override {
    StatusTickTest::SetUp();
    for (TScrollBar* bar : {w->TB_Att1, w->TB_Att2, w->TB_Pos1, w->TB_Pos2}) {
      // Keeps a copy of the window's own handler and records the event before calling it. A bar
      // moved from inside that handler is therefore listed after the bar that moved it.
      auto handler = bar->OnChange;
      bar->OnChange = [this, bar, handler](TComponent* s) {
        events.push_back(bar->Name() + " " + std::to_string(bar->Position()) + " page " +
                         std::to_string(bar->PageSize()));
        handler(s);
      };
    }
    // With B_Set disabled, the first tick would complete the seeded clock change and run both
    // stream formats, whose commands would spoil the checks for an empty queue.
    w->B_Set->SetEnabled(true);  // no clock change waiting
    // A USB link as the post rule sees it: any command would wait in its queue.
    USBCmdQueue.Create();
    // Any non-null pointer will do as the handle. TearDown clears it before it frees the queue and
    // closes the window, so neither step meets it as an open link.
    FTHandle = &events;
  }
  void TearDown() override {
    FTHandle = nullptr;
    USBCmdQueue.Free();
    StatusTickTest::TearDown();
  }
  // Copies and empties the list under the queue's lock, so each call returns what was queued since
  // the call before.
  static std::vector<std::string> TakeCommands() {
    std::vector<std::string> out;
    const QueueRef q = Take(USBCmdQueue);
    std::lock_guard<plat::TCriticalSection> lk(*q.lock);
    for (int i = 0; i < q.list->Count(); ++i) out.push_back(q.list->Get(i));
    q.list->Clear();
    return out;
  }
  // PageSize is 1 just while the tick writes a bar, which tells the change handler to send
  // nothing. It must be back at 0 afterwards, or the user's next move would be swallowed too.
  void ExpectNoCommandAndPageSizeZero() {
    EXPECT_EQ(Take(USBCmdQueue).Count(), 0);
    for (TScrollBar* bar : {w->TB_Att1, w->TB_Att2, w->TB_Pos1, w->TB_Pos2}) {
      EXPECT_EQ(bar->PageSize(), 0) << bar->Name();
    }
  }
};

TEST_F(ReadBackTest, CoupledAttenuatorMovesBothBarsWithoutACommand) {
  w->TB_Att1->SetPosition(3);  // a change of ours: channel 2 follows, both send
  EXPECT_EQ(w->TB_Att2->Position(), 3);
  EXPECT_EQ(TakeCommands().size(), 2u);
  w->TB_Att2->SetEnabled(true);
  events.clear();
  // The low byte, 5, is the attenuator value, and the flag in the second byte couples channel 2,
  // so the whole word is copied to mirror word 2. The labels show the value less 7: 5 gives "-2".
  ReceiverRegisterMirror[1] = 0x0105;
  Tick();
  EXPECT_EQ(w->TB_Att1->Position(), 5);
  EXPECT_EQ(w->L_Att1->Caption(), "-2");
  EXPECT_EQ(ReceiverRegisterMirror[2], 0x0105u);
  EXPECT_EQ(w->L_Att2->Caption(), "-2");
  EXPECT_EQ(w->TB_Att2->Position(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"TB_Att1 5 page 1", "TB_Att2 5 page 1"}));
  ExpectNoCommandAndPageSizeZero();

  // A steady receiver moves nothing.
  events.clear();
  Tick();
  EXPECT_TRUE(events.empty());
}

TEST_F(ReadBackTest, SecondAttenuatorOnlyWhileItsBarIsEnabledAndNoCopyWithoutTheFlag) {
  ReceiverRegisterMirror[1] = 0x0009;
  ReceiverRegisterMirror[2] = 0x0004;
  // Channel 2's label follows its word even while the bar is disabled (4 - 7 = -3); the bar itself
  // catches up at the first tick after it is enabled.
  Tick();
  EXPECT_EQ(w->TB_Att1->Position(), 9);
  EXPECT_EQ(ReceiverRegisterMirror[2], 0x0004u) << "no flag byte: channel 2 is its own";
  EXPECT_EQ(w->TB_Att2->Position(), 0) << "disabled";
  EXPECT_EQ(w->L_Att2->Caption(), "-3");
  w->TB_Att2->SetEnabled(true);
  Tick();
  EXPECT_EQ(w->TB_Att2->Position(), 4);
  ExpectNoCommandAndPageSizeZero();
}

TEST_F(ReadBackTest, PositionsByAntenna) {
  struct Case {
    int item;
    std::uint32_t word;
    const char* label;
    int position;
  };
  // The antenna item decides how many bits count. For item 3, 0x85 keeps seven bits and gives 5;
  // for item 2 it keeps all eight and gives 133. In 0x1E8 the ninth bit is dropped, leaving 232.
  // The label is converted separately from the bar's position.
  for (const Case& c : {Case{3, 0x85, "5", 5}, Case{2, 0x85, "103", 133}, Case{4, 0x1E8, "180", 232},
                        Case{0, 0x40, "49", 64}}) {
    SCOPED_TRACE(c.word);
    for (int ch : {1, 2}) {
      TComboBox* ant = ch == 1 ? w->C_Ant1 : w->C_Ant2;
      TScrollBar* bar = ch == 1 ? w->TB_Pos1 : w->TB_Pos2;
      TLabel* label = ch == 1 ? w->L_Pos1 : w->L_Pos2;
      ant->SetItemIndex(c.item);
      ReceiverRegisterMirror[ch + 2] = c.word;
      Tick();
      EXPECT_EQ(label->Caption(), c.label);
      EXPECT_EQ(bar->Position(), c.position) << "also while disabled and hidden";
    }
  }
  ExpectNoCommandAndPageSizeZero();
}

// A read-back the bar cannot hold: the bar goes to its end once and is left
// as the user's bar again, without a PageSize that would swallow a move.
TEST_F(ReadBackTest, ReadBackBeyondTheBarLeavesItUsable) {
  w->C_Ant1->SetItemIndex(3);
  w->TB_Pos1->SetMax(99);
  ReceiverRegisterMirror[1] = 0xFF;  // attenuator 255
  ReceiverRegisterMirror[3] = 0x7F;  // "PEV5" 127
  // Three ticks but one event for each bar: a bar already at its end must not be written again,
  // although its position never equals the 255 or 127 read back. The labels still show the full
  // values, 255 - 7 = 248 and 127.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(w->TB_Att1->Position(), 35);
  EXPECT_EQ(w->TB_Pos1->Position(), 99);
  EXPECT_EQ(w->L_Pos1->Caption(), "127");
  EXPECT_EQ(w->L_Att1->Caption(), "248");
  EXPECT_EQ(events, (std::vector<std::string>{"TB_Att1 35 page 1", "TB_Pos1 99 page 1"}));
  ExpectNoCommandAndPageSizeZero();
  events.clear();
  w->Show();
  DragTo(*w->TB_Att1, 20);
  // Channel 2 on channel 1's input follows, and sends first.
  EXPECT_EQ(events, (std::vector<std::string>{"TB_Att1 20 page 0", "TB_Att2 20 page 0"}))
      << "the user's move is the user's";
  // Channel 2's command comes first because bar 1's handler moves bar 2 before it sends its own,
  // and bar 2's handler runs to its end inside that move.
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{MakeCommand({0xF5, 2, 20, 1}), MakeCommand({0xF5, 1, 20, 1})}));
}

TEST_F(StatusTickTest, ClockChangeCompletesWhenTheReceiverReportsIt) {
  EXPECT_EQ(w->E_USB->Text(), "30.000");
  ASSERT_FALSE(w->B_Set->Enabled());
  w->SB_CLK->SetValue(140);
  w->SB_CLK->SetColor(clYellow);
  Tick();
  EXPECT_FALSE(w->B_Set->Enabled()) << "the receiver still reports 125";
  EXPECT_EQ(w->E_USB->Text(), "30.000");
  // The low byte 0x8C is 140 and now equals the value in SB_CLK, which completes the change. The
  // rate shown is the clock divided by the listed 16: 140 / 16 = 8.75.
  ReceiverRegisterMirror[5] = 0x808C;  // 140, GPS off
  Tick();
  EXPECT_TRUE(w->B_Set->Enabled());
  EXPECT_EQ(w->SB_CLK->Color(), clWhite);
  EXPECT_EQ(w->E_USB->Text(), "8.75") << "both formats again, from the new clock";
  EXPECT_EQ(w->E_LAN->Text(), "8.75");
}

TEST_F(StatusTickTest, SeededClockCompletesAtTheFirstTick) {
  Tick();
  EXPECT_TRUE(w->B_Set->Enabled());
  EXPECT_EQ(w->E_USB->Text(), "7.8125");
  EXPECT_EQ(w->E_LAN->Text(), "7.8125");
}

// The seeded clock word (125, GPS bit clear) is no report: the user's choice
// stands until the receiver says otherwise.
TEST_F(StatusTickTest, GPSDisciplineFollowsOnlyAReportedClockWord) {
  std::vector<bool> clicks;
  w->CB_GPS->OnClick = [&](TComponent*) { clicks.push_back(w->CB_GPS->Checked()); };
  Tick();
  EXPECT_FALSE(w->CB_GPS->Checked());
  EXPECT_TRUE(clicks.empty());
  // Bit 15 clear means that the GPS discipline is on, so 0x007D ticks the box and 0x807D clears
  // it, both at clock 125. The second tick on the same word must not click again.
  ReceiverRegisterMirror[5] = 0x007D;
  ClockWordReported = 1;
  Tick();
  EXPECT_TRUE(w->CB_GPS->Checked());
  ReceiverRegisterMirror[5] = 0x807D;
  Tick();
  Tick();
  EXPECT_FALSE(w->CB_GPS->Checked());
  EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST_F(StatusTickTest, RefusedAddressAndTheConnectButton) {
  IPSetError = 1;
  Tick();
  EXPECT_EQ(w->E_IP->Text(), "Error!");
  EXPECT_EQ(IPSetError, 0);
  w->E_IP->SetText("10.0.0.7");
  Tick();
  EXPECT_EQ(w->E_IP->Text(), "10.0.0.7");

  struct Case {
    net::SocketHandle socket;
    bool delivering, enabled;
  };
  // The button is enabled just when there is neither a connection nor delivery. The 5 is no real
  // socket, so the cell is reset after the loop.
  for (const Case& c : {Case{net::kInvalidSocket, false, true}, Case{net::kInvalidSocket, true, false},
                        Case{static_cast<net::SocketHandle>(5), false, false}}) {
    LANSocket = c.socket;
    LANDeliverSamples = c.delivering;
    Tick();
    EXPECT_EQ(w->B_Conn->Enabled(), c.enabled);
  }
  LANSocket = net::kInvalidSocket;
}

// The tick connects again when a stop request was left while the LAN link is
// selected and no connection is open.
using StatusTickLANTest = panel_test::PanelLANTest;

TEST_F(StatusTickLANTest, ConnectsOnlyForTheSelectedLANLink) {
  // The pass without LAN must come first: the rig's count of identify requests runs on over both
  // passes, so it reads 0 and then 1.
  for (bool lan : {false, true}) {
    SCOPED_TRACE(lan);
    auto w = Window();
    w->E_IP->SetText(Dotted(rig.address));
    w->CB_LAN->SetChecked(lan);
    LANStopRequest = 1;
    w->T_UpdateTimer(w->T_Update);
    EXPECT_EQ(rig.rx->IdentifyRequests(), lan ? 1 : 0);
    EXPECT_EQ(LANStopRequest, lan ? 0 : 1);
    EXPECT_EQ(w->L_Firm->Caption(), lan ? "KXJ537 V10A S/N 0007" : "KXJ537B Vxxx");
    EXPECT_EQ(w->CB_LAN->Checked(), lan);
    rig.StopLANTasks();
  }
}

}  // namespace
