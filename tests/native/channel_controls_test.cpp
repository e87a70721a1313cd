// The channel panels: inputs, preamplifier, antennas, attenuator and
// position sliders with their hold-off, antenna tuning, "through" buttons.
#include "open_host_fixture.h"
#include "panel/antenna_model.h"
#include "panel/front_end.h"
#include "platform/forms/user_input.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;
using panel::TF_ZEL1;

namespace {

// Each test moves the panel's controls as a user would, then reads the commands waiting in the USB
// queue. Time is the backend's own clock, so a hold-off ends only when a test advances it and
// pumps messages.
struct ChannelControlsTest : OpenHostFixture {
  void SetUp() override {
    OpenHostFixture::SetUp();
    // The order matters: ending the hold-off can release held sliders into the queue, and Forget
    // then drops those commands too.
    EndHoldOff();
    Forget();
  }
  // Lets the slider hold-off's 50 ms pass, as the window's thread would.
  void EndHoldOff() {
    // Advancing the clock alone sends nothing; the timer is served when messages are processed. If
    // held values go out here, a new hold-off starts, so reaching idle can take a second call.
    backend.Advance(50);
    forms::Application().ProcessMessages();
  }
  // Reading does not take commands out, so results accumulate until Forget or until the head is
  // sent.
  static std::vector<Bytes> Sent() { return QueueProbe::USB(); }
  // The value goes low byte first: 0x01E3 becomes F5, reg, E3, 01, 00. For sliders the high byte
  // carries the flag from SliderFlagByte.
  static Bytes Reg16(std::uint8_t reg, std::uint16_t v) {
    return {0xF5, reg, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0};
  }
  // Sets the coupling and then the inputs, as a user would, and forgets what that sent.
  void Arrange(forms::TRadioButton* coupling, forms::TRadioButton* input2, bool vhf1 = false, int ant1 = 0,
               int ant2 = 0, bool preamp = false) {
    coupling->SetChecked(true);
    // The inputs come before the antennas because checking RB_C1 resets C_Ant2 to item 0.
    input2->SetChecked(true);
    (vhf1 ? w->RB_VHF1 : w->RB_HF1)->SetChecked(true);
    w->CB_PreAmp->SetChecked(preamp);
    // Setting the item does not run C_Ant1Change or C_Ant2Change. A test that needs the slider
    // range, labels or "through" button set up must call the handler itself.
    w->C_Ant1->SetItemIndex(ant1);
    w->C_Ant2->SetItemIndex(ant2);
    EndHoldOff();
    Forget();
  }
};

TEST_F(ChannelControlsTest, FrontEndBitsFollowTheControls) {
  struct Case {
    const char* what;
    forms::TRadioButton* TF_ZEL1::*coupling;
    forms::TRadioButton* TF_ZEL1::*input2;
    bool vhf1;
    int ant1, ant2;
    bool preamp;
    std::uint8_t bits;
  };
  // The rows show the bits adding up: serial coupling 0x01, VHF 0x02, HF2 0x04, preamp 0x80.
  // Channel 1's antenna uses 0x18 (supply 0x08, a real antenna 0x18) and channel 2's uses 0x60
  // (supply 0x20, a real antenna 0x60). Row two is 0x80 + 0x08 + 0x02 + 0x01 = 0x8B.
  const Case cases[] = {
      {"form values", &TF_ZEL1::RB_Cpar, &TF_ZEL1::RB_C1, false, 0, 0, false, 0x00},
      {"serial low, VHF, supply, preamp", &TF_ZEL1::RB_CserL, &TF_ZEL1::RB_C1, true, 1, 0, true, 0x8B},
      {"serial up, MOX7", &TF_ZEL1::RB_CserU, &TF_ZEL1::RB_C1, false, 2, 0, false, 0x19},
      {"diversity, PEV5 and supply", &TF_ZEL1::RB_Cdiv, &TF_ZEL1::RB_HF2, false, 3, 1, false, 0x3C},
      {"separate, SUD1 on channel 2", &TF_ZEL1::RB_Csep, &TF_ZEL1::RB_HF2, false, 0, 4, false, 0x64},
      {"parallel with HF2, VHF, MOX7 on 2", &TF_ZEL1::RB_Cpar, &TF_ZEL1::RB_HF2, true, 0, 2, false, 0x66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arrange(w->*c.coupling, w->*c.input2, c.vhf1, c.ant1, c.ant2, c.preamp);
    EXPECT_EQ(panel::FrontEndBits(*w), c.bits);
    w->SendFrontEndConfig();
    EXPECT_EQ(Sent(), std::vector<Bytes>{Reg16(RegFrontEnd, c.bits)});
  }
}

// The flag is 1 in two cases: the channels are coupled (parallel or serial) with channel 2 on
// RB_C1, or a position slider's own channel has PEV5, SUD1 or SUD2. Diversity does not count as
// coupled, and MOX7 sets no flag.
TEST_F(ChannelControlsTest, FlagByteOfEachSlider) {
  struct Case {
    const char* what;
    forms::TScrollBar* TF_ZEL1::*slider;
    forms::TRadioButton* TF_ZEL1::*coupling;
    forms::TRadioButton* TF_ZEL1::*input2;
    int ant1, ant2;
    std::uint8_t flag;
  };
  const Case cases[] = {
      {"coupled, channel 2 on channel 1", &TF_ZEL1::TB_Att1, &TF_ZEL1::RB_Cpar, &TF_ZEL1::RB_C1, 0, 0, 1},
      {"coupled, position slider too", &TF_ZEL1::TB_Pos2, &TF_ZEL1::RB_CserU, &TF_ZEL1::RB_C1, 0, 0, 1},
      {"coupled, channel 2 on HF2", &TF_ZEL1::TB_Att1, &TF_ZEL1::RB_Cpar, &TF_ZEL1::RB_HF2, 0, 0, 0},
      {"diversity is not coupled", &TF_ZEL1::TB_Att2, &TF_ZEL1::RB_Cdiv, &TF_ZEL1::RB_C1, 0, 0, 0},
      {"PEV5 position", &TF_ZEL1::TB_Pos1, &TF_ZEL1::RB_Csep, &TF_ZEL1::RB_HF2, 3, 0, 1},
      {"SUD2 position", &TF_ZEL1::TB_Pos1, &TF_ZEL1::RB_Csep, &TF_ZEL1::RB_HF2, 5, 0, 1},
      {"MOX7 position", &TF_ZEL1::TB_Pos1, &TF_ZEL1::RB_Csep, &TF_ZEL1::RB_HF2, 2, 0, 0},
      {"SUD1 on channel 2", &TF_ZEL1::TB_Pos2, &TF_ZEL1::RB_Cdiv, &TF_ZEL1::RB_HF2, 0, 4, 1},
      {"the other channel's antenna", &TF_ZEL1::TB_Pos2, &TF_ZEL1::RB_Cdiv, &TF_ZEL1::RB_HF2, 4, 0, 0},
      {"an attenuator beside a tuned antenna", &TF_ZEL1::TB_Att1, &TF_ZEL1::RB_Csep, &TF_ZEL1::RB_HF2, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arrange(w->*c.coupling, w->*c.input2, false, c.ant1, c.ant2);
    EXPECT_EQ(panel::SliderFlagByte(*w, *(w->*c.slider)), c.flag);
  }
}

TEST_F(ChannelControlsTest, AntennaSetsUpItsSliderLabelsAndThroughButton) {
  struct Case {
    int item;
    bool slider;
    int maximum;
    const char *unitCaption, *unit;
    bool through;
  };
  // The rows run in this order on one window, so each also checks that the previous setup is
  // undone: item 4 must bring the maximum back from 99 to 232, and item 9 must disable the
  // "through" button that item 5 enabled.
  const Case cases[] = {
      {0, false, 232, "", "", false},   {1, false, 232, "", "", false},     {2, true, 232, "DIR", "°", false},
      {3, true, 99, " Q ", "%", false}, {4, true, 232, "DIR", "°", true},    {5, false, 232, "", "", true},
      {9, false, 232, "", "", false},
  };
  struct Channel {
    forms::TComboBox* antenna;
    forms::TScrollBar* slider;
    forms::TLabel *position, *unitCaption, *unit;
    forms::TSpeedButton* through;
  };
  // RB_HF2 keeps C_Ant2 from being switched off, and RB_CserU is the coupling that item 5 would
  // force anyway.
  Arrange(w->RB_CserU, w->RB_HF2);
  for (const Channel& ch : {Channel{w->C_Ant1, w->TB_Pos1, w->L_Pos1, w->L_TB1, w->L_P1, w->B_Through1},
                            Channel{w->C_Ant2, w->TB_Pos2, w->L_Pos2, w->L_TB2, w->L_P2, w->B_Through2}}) {
    for (const Case& c : cases) {
      if (ch.antenna == w->C_Ant2 && c.item == 5) continue;  // channel 1 only
      SCOPED_TRACE(ch.antenna->Name() + " item " + std::to_string(c.item));
      ch.antenna->SetItemIndex(c.item);
      if (ch.antenna == w->C_Ant1) {
        w->C_Ant1Change(ch.antenna);
      } else {
        w->C_Ant2Change(ch.antenna);
      }
      EXPECT_EQ(ch.slider->Enabled(), c.slider);
      EXPECT_EQ(ch.slider->Visible(), c.slider);
      EXPECT_EQ(ch.position->Visible(), c.slider);
      EXPECT_EQ(ch.slider->Max(), c.maximum);
      EXPECT_EQ(ch.unitCaption->Caption(), c.unitCaption);
      EXPECT_EQ(ch.unit->Caption(), c.unit);
      EXPECT_EQ(ch.through->Enabled(), c.through);
    }
  }
}

TEST_F(ChannelControlsTest, PEV5LowersAHighPositionWhichSendsIt) {
  Arrange(w->RB_Csep, w->RB_HF2, false, 2);
  w->TB_Pos1->SetPosition(150);
  // Without this the hold-off begun by 150 would still run, and the lowered position would be held
  // back instead of arriving before the front-end command.
  EndHoldOff();
  Forget();
  // PEV5 cuts the slider's maximum to 99, so 150 drops to 99; that move runs the slider's own
  // change handler, which is why the position command comes first.
  w->C_Ant1->SetItemIndex(panel::AntPEV5);
  w->C_Ant1Change(w->C_Ant1);
  EXPECT_EQ(w->TB_Pos1->Position(), 99);
  // 99 | 0x80 with the PEV5 flag, then the front end.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegPos1, 0x01E3), Reg16(RegFrontEnd, 0x1C)}));
}

TEST_F(ChannelControlsTest, SUD2ForcesSeriellUp) {
  Arrange(w->RB_Cpar, w->RB_C1);
  w->C_Ant1->SetItemIndex(panel::AntSUD2);
  w->C_Ant1Change(w->C_Ant1);
  EXPECT_TRUE(w->RB_CserU->Checked());
  const Bytes coupling{0xB4, 0x03, 0x00, 0x0A, 0x00};
  // Other commands may be queued as well, so only the coupling command is counted.
  const auto sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), coupling), 2) << "the click handler runs twice";

  Forget();
  w->C_Ant1Change(w->C_Ant1);  // already "Seriell Up"
  // With the coupling already right, only the front end goes out: 0x18 for the antenna plus 0x01
  // for serial coupling.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Reg16(RegFrontEnd, 0x19)});
}

TEST_F(ChannelControlsTest, ChannelTwoOnChannelOneTurnsItsAntennaOff) {
  Arrange(w->RB_Cdiv, w->RB_HF2, false, 0, 2);
  // Makes the position slider visible first, so that the later check can show it survives the
  // switch to RB_C1.
  w->C_Ant2Change(w->C_Ant2);
  ASSERT_TRUE(w->TB_Pos2->Visible());
  Forget();
  w->RB_C1->SetChecked(true);
  EXPECT_EQ(w->C_Ant2->ItemIndex(), 0);
  EXPECT_FALSE(w->C_Ant2->Enabled());
  EXPECT_EQ(panel::FrontEndBits(*w) & 0x60, 0);
  EXPECT_TRUE(w->TB_Pos2->Visible()) << "the slider keeps its state";
  EXPECT_EQ(w->L_TB2->Caption(), "DIR");
  // Diversity and RB_C1 add no bits, and the antenna bits are now clear, so the value is 0.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Reg16(RegFrontEnd, 0x00)});
}

TEST_F(ChannelControlsTest, PositionCommands) {
  Arrange(w->RB_Csep, w->RB_HF2, false, panel::AntPEV5);
  w->TB_Pos1->SetPosition(50);
  // 50 is 0x32; with PEV5 it goes out as 0x32 | 0x80 = 0xB2 and the flag byte is 1. MOX7 below
  // sends the plain position with flag 0.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF5, 0x03, 0xB2, 0x01, 0x00})});
  Arrange(w->RB_Csep, w->RB_HF2, false, panel::AntMOX7);
  // The bar still stands at 50 from the first part, so 51 makes the following 50 a real change.
  // That 50 falls within the hold-off and waits for its end.
  w->TB_Pos1->SetPosition(51);
  w->TB_Pos1->SetPosition(50);
  EndHoldOff();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes({0xF5, 0x03, 0x33, 0x00, 0x00}), Bytes({0xF5, 0x03, 0x32, 0x00, 0x00})}));
}

TEST_F(ChannelControlsTest, CoupledAttenuatorTakesChannelTwoAlongAndTellsChannelOneSlots) {
  Register(3);
  w->CB_USB1->SetChecked(true);
  w->CB_LAN1->SetChecked(true);  // slots: 1, 2, 2; slot 3 has no callback
  w->TB_Att1->SetPosition(3);
  EndHoldOff();
  ASSERT_EQ(w->TB_Att2->Position(), 3);
  Forget();
  w->TB_Att1->SetPosition(10);
  // Both registers go out at once despite the hold-off, channel 2's first, each with the coupled
  // flag 1.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF5, 0x02, 0x0A, 0x01, 0x00}, {0xF5, 0x01, 0x0A, 0x01, 0x00}}));
  const auto notes = log.Notes(125);
  // Two slider runs, the moved one and the one that follows, times three registered slots.
  ASSERT_EQ(notes.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [&](const auto& n) { return n.slot == k; }), 2) << k;
  }
  EXPECT_EQ(ActualAttIdx[0], 10.0f);
  EXPECT_EQ(ActualAttIdx[1], 10.0f);
  EXPECT_EQ(GetActualAttIdx(), 10);
}

// In diversity with channel 2 on channel 1, TB_Att2 cannot keep a position of its own: moved to 9,
// it returns to the 4 of TB_Att1.
TEST_F(ChannelControlsTest, ChannelTwoAttenuatorOnChannelOneInDiversityGoesBack) {
  Arrange(w->RB_Cdiv, w->RB_HF2);
  w->TB_Att1->SetPosition(4);
  w->RB_C1->SetChecked(true);
  EndHoldOff();
  Forget();
  w->TB_Att2->SetPosition(9);
  EXPECT_EQ(w->TB_Att2->Position(), 4);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegAtt2, 4), Reg16(RegAtt2, 9)}));
}

TEST_F(ChannelControlsTest, ReadBackSendsNothingStoresNothingTellsNobody) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  Forget();
  // A page size of 1 marks the next position change as read back from the receiver. The change
  // handler uses the mark up by setting it to 0, so it covers a single change and must be set
  // again for another.
  w->TB_Att1->SetPageSize(1);
  w->TB_Att1->SetPosition(7);
  EXPECT_EQ(w->TB_Att1->PageSize(), 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ActualAttIdx[0], 0.0f);
  EXPECT_TRUE(log.Notes(125).empty());
  EXPECT_FALSE(w->Timer1->Enabled());
}

TEST_F(ChannelControlsTest, WithoutALinkTheSliderStillCountsAndTells) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  probe.reset();  // no link
  Forget();
  w->TB_Att1->SetPosition(6);
  EXPECT_EQ(ActualAttIdx[0], 6.0f);
  EXPECT_EQ(ActualAttIdx[1], 6.0f) << "channel 2 follows";
  EXPECT_EQ(log.Notes(125).size(), 2u) << "once per slider run";
  // The hold-off starts even though nothing could be sent.
  EXPECT_TRUE(w->Timer1->Enabled());
  EXPECT_TRUE(w->heldSliders.empty()) << "nothing to send it to later";
}

// A change within the hold-off is not lost: its latest position goes out
// once the hold-off ends; the host learns of every change at once.
TEST_F(ChannelControlsTest, HeldBackSliderGoesOutWhenTheHoldOffEnds) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  // Separate channels keep TB_Att2 from following, so each move gives exactly one notification.
  Arrange(w->RB_Csep, w->RB_HF2);
  w->TB_Att1->SetPosition(5);
  backend.Advance(20);
  forms::Application().ProcessMessages();
  w->TB_Att1->SetPosition(6);
  w->TB_Att1->SetPosition(8);  // the latest wins
  EXPECT_EQ(Sent(), std::vector<Bytes>{Reg16(RegAtt1, 5)});
  EXPECT_EQ(ActualAttIdx[0], 8.0f);
  // Notifications ignore the hold-off: 5, 6 and 8 are each reported, although 6 is never sent.
  EXPECT_EQ(log.Notes(125).size(), 3u);
  backend.Advance(30);  // 50 ms after the first
  forms::Application().ProcessMessages();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegAtt1, 5), Reg16(RegAtt1, 8)}));
  backend.Advance(10);
  // Sending 8 at 50 ms began a new hold-off lasting until 100 ms, so 9 waits.
  w->TB_Att1->SetPosition(9);  // 60 ms: the hold-off after the second command
  EXPECT_EQ(Sent().size(), 2u);
  EndHoldOff();
  EXPECT_EQ(Sent().back(), Reg16(RegAtt1, 9));
  // Sending 9 started one more hold-off; with nothing held, its end stops the timer.
  EndHoldOff();
  EXPECT_FALSE(w->Timer1->Enabled());
  EXPECT_EQ(Sent().size(), 3u) << "each held value once";
}

// "Clear" re-sends the four sliders while open: all four registers arrive.
TEST_F(ChannelControlsTest, FourSliderCallsWhileOpenAllArrive) {
  Arrange(w->RB_Csep, w->RB_HF2, false, panel::AntMOX7, panel::AntMOX7);
  for (auto [bar, pos] : {std::pair{w->TB_Pos1, 20}, std::pair{w->TB_Pos2, 30}, std::pair{w->TB_Att1, 4},
                          std::pair{w->TB_Att2, 5}}) {
    bar->SetPosition(pos);
  }
  EndHoldOff();
  // The first call sends the three held sliders and so starts another hold-off; this one lets that
  // run out, so the calls below start idle.
  EndHoldOff();
  Forget();
  // One handler serves all four sliders and tells them apart by the sender. The first call sends
  // at once; the other three are held separately and go out together.
  for (forms::TScrollBar* bar : {w->TB_Pos1, w->TB_Pos2, w->TB_Att1, w->TB_Att2}) w->TB_Pos1Change(bar);
  EXPECT_EQ(Sent().size(), 1u);
  EndHoldOff();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegPos1, 20), Reg16(RegPos2, 30), Reg16(RegAtt1, 4),
                                        Reg16(RegAtt2, 5)}));
}

TEST_F(ChannelControlsTest, FullQueueHoldsTheSliderUntilThereIsRoom) {
  Arrange(w->RB_Csep, w->RB_HF2);
  // Five commands fill the queue.
  for (int i = 0; i < 5; ++i) PostCommand(MakeSetClock(100));
  w->TB_Att1->SetPosition(12);
  EXPECT_EQ(Sent().size(), 5u) << "none into a full queue";
  EndHoldOff();
  EXPECT_EQ(Sent().size(), 5u) << "still full";
  QueueProbe::SendHead(USBCmdQueue);  // the receiver took one
  EndHoldOff();
  EXPECT_EQ(Sent().back(), Reg16(RegAtt1, 12));
  // Four clock commands are left, plus the slider's.
  EXPECT_EQ(Sent().size(), 5u);
}

TEST_F(ChannelControlsTest, TuningSUD1RoundsAndFiltersSmallSteps) {
  Arrange(w->RB_Csep, w->RB_HF2, false, panel::AntSUD1);
  TuneChanged(7104000);
  EXPECT_EQ(AntennaTune[0], 7100);
  // 7106 kHz differs from the stored 7100 by 6, which is just enough to pass the filter, and
  // rounds to 7110.
  TuneChanged(7106000);
  EXPECT_EQ(AntennaTune[0], 7110);
  TuneChanged(7108000);  // |7110 - 7108| < 6
  EXPECT_EQ(AntennaTune[0], 7110);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegTune1, 7100), Reg16(RegTune1, 7110)}));
}

TEST_F(ChannelControlsTest, TuneValuePerAntenna) {
  struct Case {
    const char* what;
    int ant1;
    std::int64_t hz;
    std::vector<Bytes> sent;
    std::int32_t stored;
  };
  // Hertz become whole kilohertz, limited to 0 to 32767. SUD1 rounds to tens after that limit,
  // hence 32770. For SUD2, 145000 kHz is stored as 14500 while the register gets 1450 (0x05AA),
  // and a second command sets the clock.
  const Case cases[] = {
      {"SUD2 at 145 MHz: tenths, clock 200", panel::AntSUD2, 145000000,
       {{0xF5, 0x06, 0xAA, 0x05, 0x00}, {0xF2, 200, 0x80, 0x00}}, 14500},
      {"PEV5 at 2 GHz", panel::AntPEV5, 2000000000, {Reg16(RegTune1, 32767)}, 32767},
      {"SUD1 at 2 GHz rounds up", panel::AntSUD1, 2000000000, {Reg16(RegTune1, 32770)}, 32770},
      {"PEV5 unrounded", panel::AntPEV5, 7104999, {Reg16(RegTune1, 7104)}, 7104},
      {"PEV5 at a negative frequency", panel::AntPEV5, -5000000, {Reg16(RegTune1, 0)}, 0},
      {"MOX7 is not tuned", panel::AntMOX7, 7104000, {}, 0},
      {"+12 V is not tuned", panel::AntSupply, 7104000, {}, 0},
      {"no antenna", panel::AntOff, 7104000, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arrange(w->RB_Csep, w->RB_HF2, false, c.ant1);
    // The stored tune outlives a row, and the rows for untuned antennas expect to find it still 0.
    AntennaTune[0] = 0;
    w->SB_CLK->SetValue(125);
    w->SendAntennaTune(1, false, c.hz);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(AntennaTune[0], c.stored);
  }
  EXPECT_EQ(w->SB_CLK->Value(), 125) << "only SUD2 chooses the clock";
}

TEST_F(ChannelControlsTest, PEV5TakesEveryTuneUnfiltered) {
  Arrange(w->RB_Csep, w->RB_HF2, false, 0, panel::AntPEV5);
  TuneChanged(7100000);
  // A step of 1 kHz, which SUD1's filter would drop, is sent here.
  TuneChanged(7101000);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Reg16(RegTune2, 7100), Reg16(RegTune2, 7101)}));
}

TEST_F(ChannelControlsTest, ThroughButtonHoldsTheAntennaAndReleasingSendsTheLastTune) {
  Arrange(w->RB_Csep, w->RB_HF2, false, 0, panel::AntSUD1);
  // Enables the "through" button for SUD1, which setting the item in Arrange does not do.
  w->C_Ant2Change(w->C_Ant2);
  Forget();
  forms::Click(*w->B_Through2);
  ASSERT_TRUE(w->B_Through2->Down());
  EXPECT_FALSE(w->B_Through2->Flat());
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF5, 0x07, 0x3A, 0x75, 0x00})});
  // While "through" is down the tune is only stored; releasing the button sends that stored value.
  TuneChanged(14200000);
  EXPECT_EQ(AntennaTune[1], 14200);
  EXPECT_EQ(Sent().size(), 1u) << "nothing while through";
  forms::Click(*w->B_Through2);
  EXPECT_FALSE(w->B_Through2->Down());
  EXPECT_TRUE(w->B_Through2->Flat());
  EXPECT_EQ(Sent().back(), Reg16(RegTune2, 14200));
}

TEST_F(ChannelControlsTest, AntDivSelectsDiversityAndBack) {
  forms::Click(*w->B_Div);
  EXPECT_TRUE(w->RB_Cdiv->Checked());
  EXPECT_TRUE(w->RB_HF1->Checked());
  EXPECT_TRUE(w->RB_HF2->Checked());
  // The second click does not restore an earlier choice: it goes to parallel coupling with channel
  // 2 on channel 1.
  forms::Click(*w->B_Div);
  EXPECT_TRUE(w->RB_Cpar->Checked());
  EXPECT_TRUE(w->RB_C1->Checked());
  EXPECT_FALSE(w->B_Div->Down());
}

}  // namespace
