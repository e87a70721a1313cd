// The controls for both channels and the receiver as a whole: coupling, mix
// weight, clock and GPS, GPS correction, address, "on top".
#include <cmath>

#include "open_host_fixture.h"
#include "panel/mix_dialog.h"
#include "panel/mix_weight.h"
#include "panel/receiver_address.h"
#include "panel/windows.h"
#include "platform/forms/user_input.h"
#include "platform/number_text.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;
using panel::F_Coord;
using panel::TF_ZEL1;

namespace {

// Each test starts with the window open, the hold-off of the opening run out and the queues
// emptied, so that Sent() holds just what the test itself caused.
struct ReceiverControlsTest : OpenHostFixture {
  void SetUp() override {
    // The order matters: a command still held back by the opening goes out in EndHoldOff, and
    // Forget then drops it. The other way round it would show up in the test's first Sent().
    OpenHostFixture::SetUp();
    EndHoldOff();
    Forget();
  }
  void TearDown() override {
    plat::SetDecimalSeparator(0);
    OpenHostFixture::TearDown();
  }
  // Moves the simulated clock on by 50 and runs the messages that became due, so a held-back
  // command goes out without real waiting.
  void EndHoldOff() {
    backend.Advance(50);
    forms::Application().ProcessMessages();
  }
  static std::vector<Bytes> Sent() { return QueueProbe::USB(); }
  // Builds the expected mix command, low byte first, magnitude before phase. A negative phase is
  // passed as its 16-bit two's complement: -16383 is 0xC001 and goes out as 01 C0.
  static Bytes Mix(std::uint16_t m, std::uint16_t p) {
    return {0xB0, 0x09, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 8), 0};
  }
  static bool Has(const std::vector<Bytes>& sent, const Bytes& b) {
    return std::find(sent.begin(), sent.end(), b) != sent.end();
  }
  // Gives the position of the first match, or -1 when there is none, so that tests can compare the
  // order of two commands.
  static long At(const std::vector<Bytes>& sent, const Bytes& b) {
    const auto it = std::find(sent.begin(), sent.end(), b);
    return it == sent.end() ? -1 : static_cast<long>(it - sent.begin());
  }
  void MixTexts(const std::string& mag, const std::string& phase) {
    F_Coord->E_Mag->SetText(mag);
    F_Coord->E_Phase->SetText(phase);
  }
};

TEST_F(ReceiverControlsTest, CouplingByteOfEachMode) {
  struct Case {
    forms::TRadioButton* TF_ZEL1::*button;
    std::uint8_t byte;
  };
  for (const Case& c : {Case{&TF_ZEL1::RB_Cdiv, 0x03}, Case{&TF_ZEL1::RB_CserU, 0x0A}, Case{&TF_ZEL1::RB_CserL, 0x02},
                        Case{&TF_ZEL1::RB_Cpar, 0x01}}) {
    SCOPED_TRACE((w->*c.button)->Caption());
    Forget();
    (w->*c.button)->SetChecked(true);
    // Looks for the coupling command anywhere in the queue, as a click may send others beside it,
    // such as the front-end command seen in DiversityFromParallel.
    EXPECT_TRUE(Has(Sent(), Bytes({0xB4, 0x03, 0x00, c.byte, 0x00})));
  }
  // "Separate" sends no coupling command: the stream formats carry 0.
  w->CB_LAN->SetChecked(true);
  Forget();
  w->RB_Csep->SetChecked(true);
  // The click alone sends no coupling command, so the method is called directly to show that it
  // would carry 0 for this mode.
  w->SendCouplingMode();
  EXPECT_EQ(Sent().back(), Bytes({0xB4, 0x03, 0x00, 0x00, 0x00}));
}

TEST_F(ReceiverControlsTest, DiversityFromParallel) {
  w->SendMixCommand();  // the receiver holds the neutral weight
  // Sending the neutral pair first records it as the last one sent. The dialog's 1 and 0 give the
  // same words, 8191 and 0, so entering Diversity must not send a mix command again.
  ASSERT_EQ(Sent(), std::vector<Bytes>{Mix(8191, 0)});
  Forget();
  w->RB_Cdiv->SetChecked(true);  // the dialog at 1 and 0
  const auto sent = Sent();
  EXPECT_TRUE(w->RB_HF2->Checked());
  EXPECT_TRUE(F_Coord->Visible());
  EXPECT_TRUE(w->B_Div->Down());
  EXPECT_TRUE(w->TB_Att2->Enabled());
  const Bytes frontEnd{0xF5, 0x05, 0x04, 0x00, 0x00};
  // At finds the first of the two front-end commands. The test thus pins the order front end,
  // coupling, front end, with the last one checked through sent.back().
  const long first = At(sent, frontEnd);
  const long coupling = At(sent, Bytes({0xB4, 0x03, 0x00, 0x03, 0x00}));
  ASSERT_GE(first, 0) << "from the input's click";
  EXPECT_GT(coupling, first);
  EXPECT_EQ(sent.back(), frontEnd) << "and again after the coupling";
  EXPECT_FALSE(Has(sent, Mix(8191, 0))) << "the last pair sent was the same";
}

TEST_F(ReceiverControlsTest, SeparateSendsBothStreamFormatsWithCouplingZero) {
  // Both links are switched on first, because the test expects one stream format in each link's
  // queue.
  w->CB_LAN->SetChecked(true);
  w->CB_USB->SetChecked(true);
  Forget();
  w->RB_Csep->SetChecked(true);
  const auto lan = QueueProbe::LAN();
  const auto usb = Sent();
  for (const auto& c : usb) EXPECT_FALSE(c[0] == 0xB4 && c[1] == 0x03);
  ASSERT_EQ(lan.size(), 1u);
  EXPECT_EQ(lan[0][1], PortLAN);
  EXPECT_EQ(lan[0][3], 0x00);
  // The loop above has ruled out 0xB4 0x03, so the first 0xB4 command found here is the USB stream
  // format.
  const auto usbFormat = std::find_if(usb.begin(), usb.end(), [](const Bytes& c) { return c[0] == 0xB4; });
  ASSERT_NE(usbFormat, usb.end());
  EXPECT_EQ((*usbFormat)[3], 0x00);
  EXPECT_TRUE(w->CB_USB2->Enabled());
  EXPECT_TRUE(w->CB_LAN2->Enabled());
  EXPECT_TRUE(w->E_Freq1->Enabled());
}

TEST_F(ReceiverControlsTest, LeavingSeparateTakesChannelTwoOutputsBack) {
  w->CB_USB->SetChecked(true);
  w->RB_Csep->SetChecked(true);
  w->CB_USB2->SetChecked(true);
  w->RB_Cpar->SetChecked(true);
  EXPECT_FALSE(w->CB_USB2->Checked());
  EXPECT_TRUE(w->CB_USB1->Checked());
  // The casts give the list one element type, since the three controls are members of different
  // types.
  for (forms::TControl* c : {static_cast<forms::TControl*>(w->CB_USB2), static_cast<forms::TControl*>(w->CB_LAN2),
                             static_cast<forms::TControl*>(w->E_Freq1)}) {
    EXPECT_FALSE(c->Enabled()) << c->Name();
  }
  EXPECT_TRUE(w->RB_C1->Checked());
  EXPECT_FALSE(w->TB_Att2->Enabled());
}

TEST_F(ReceiverControlsTest, MixWeightWords) {
  struct Case {
    float magnitude, phase;
    std::int32_t m, p;
  };
  // The expected words fit 65535 / 8 per unit of magnitude and 32767 / 180 per degree, both cut
  // toward zero: 2.5 gives 20479.69 and so 20479, -90 gives -16383.5 and so -16383. Magnitudes are
  // held within 0.063 to 6.31 and phases within -180 to 180, which also covers zero, negative and
  // infinite input. NaN has no nearest limit and becomes the neutral 1 and 0.
  const Case cases[] = {
      {1.0f, 0.0f, 8191, 0},          {2.5f, -90.0f, 20479, -16383},  {0.063f, 180.0f, 516, 32767},
      {6.31f, -180.0f, 51690, -32767}, {1e30f, 500.0f, 51690, 32767}, {-1.0f, -1e9f, 516, -32767},
      {0.0f, 0.0f, 516, 0},            {INFINITY, -INFINITY, 51690, -32767}, {NAN, NAN, 8191, 0},
  };
  for (const Case& c : cases) {
    const panel::MixWords words = panel::MixWeightWords(c.magnitude, c.phase);
    EXPECT_EQ(words.magnitude, c.m) << c.magnitude;
    EXPECT_EQ(words.phase, c.p) << c.phase;
  }
}

TEST_F(ReceiverControlsTest, MixCommandInDiversity) {
  plat::SetDecimalSeparator(',');
  w->RB_Cdiv->SetChecked(true);
  Forget();
  MixTexts("2,500", "-90,00");
  w->SendMixCommand();
  w->SendMixCommand();
  // The second call finds the pair unchanged and sends nothing. FF 4F is 0x4FFF, or 20479, and 01
  // C0 is 0xC001, or -16383.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xB0, 0x09, 0xFF, 0x4F, 0x01, 0xC0, 0x00})}) << "one per change";
  EXPECT_EQ(LastMixMagnitude, 20479);
  EXPECT_EQ(LastMixPhase, -16383);
}

TEST_F(ReceiverControlsTest, MixTextsThatDoNotParseBecomeOneAndZero) {
  struct Case {
    const char *mag, *phase;
    const char *magShown, *phaseShown;
    Bytes sent;
  };
  // Each text is judged by itself: "abc" is replaced by 1,000 while the phase beside it stays.
  // "nan" counts as no number. Values out of range, infinity included, keep their text and only
  // the words sent are limited, so "-3" is still shown but 516 goes out.
  const Case cases[] = {
      {"abc", "-90,00", "1,000", "-90,00", Mix(8191, 0xC001)},
      {"nan", "x", "1,000", "0,00", Mix(8191, 0)},
      {"1e30", "1000", "1e30", "1000", Mix(51690, 32767)},
      {"-3", "-inf", "-3", "-inf", Mix(516, 0x8001)},
  };
  plat::SetDecimalSeparator(',');
  w->RB_Cdiv->SetChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mag) + " " + c.phase);
    // The smallest magnitude word is 516, so a recorded 0 matches no pair and each case is sure to
    // send its command.
    LastMixMagnitude = 0;
    Forget();
    MixTexts(c.mag, c.phase);
    w->SendMixCommand();
    EXPECT_EQ(F_Coord->E_Mag->Text(), c.magShown);
    EXPECT_EQ(F_Coord->E_Phase->Text(), c.phaseShown);
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back(), c.sent);
  }
}

// A pair no queue took is not counted as sent: after a reconnect, or once a
// busy queue has room, the receiver gets the weight the dialog shows.
TEST_F(ReceiverControlsTest, MixPairIsRecordedOnlyWhenAQueueTookIt) {
  // The receiver has confirmed the open's clock, so that no status tick
  // during the waits below applies both stream formats again.
  w->T_UpdateTimer(w->T_Update);
  ASSERT_TRUE(w->B_Set->Enabled());
  plat::SetDecimalSeparator(',');
  w->RB_Cdiv->SetChecked(true);
  // Without the probe no queue takes the pair, so it must stay unrecorded. The same call with a
  // new probe then still sends it; had the first call recorded it, the second would see no change
  // and stay silent.
  probe.reset();
  MixTexts("2,000", "10,00");
  w->SendMixCommand();
  probe = std::make_unique<QueueProbe>();
  Forget();
  w->SendMixCommand();  // as the USB "Clear" does
  EXPECT_EQ(Sent(), std::vector<Bytes>{Mix(16383, 1820)});

  // The mix command already waiting and five clock commands make six, which counts as busy in
  // Diversity.
  for (int i = 0; i < 5; ++i) PostCommand(MakeSetClock(100));  // six wait now
  MixTexts("3,000", "20,00");
  w->SendMixCommand();
  EXPECT_EQ(Sent().size(), 6u) << "none into a busy queue in Diversity";
  MixTexts("3,500", "25,00");  // the drag goes on
  w->SendMixCommand();
  EXPECT_EQ(Sent().size(), 6u);
  EndHoldOff();
  EXPECT_EQ(Sent().size(), 6u) << "still busy";
  // Taking one command out leaves five. The next hold-off then posts the pending pair, which makes
  // six again, and a repeat would make seven. Only 3,500 and 25,00 go out; the pair 3,000 and
  // 20,00 was overtaken while the queue was busy.
  QueueProbe::SendHead(USBCmdQueue);  // the receiver took one
  EndHoldOff();
  EXPECT_EQ(Sent().back(), Mix(28671, 4550)) << "the last pair of the drag";
  EndHoldOff();
  EXPECT_EQ(Sent().size(), 6u) << "once";
}

TEST_F(ReceiverControlsTest, ClockSetWaitsForTheReceiver) {
  w->B_CLKSetClick(w->B_CLKSet);
  EXPECT_TRUE(Sent().empty()) << "nothing unsent";
  w->SB_CLK->SetValue(140);
  EXPECT_EQ(w->SB_CLK->Color(), forms::clYellow);
  forms::Click(*w->B_CLKSet);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF2, 140, 0x80, 0x00})});
  EXPECT_FALSE(w->B_Set->Enabled());
  EXPECT_EQ(w->SB_CLK->Color(), forms::clYellow) << "until the receiver reports it";
}

TEST_F(ReceiverControlsTest, ClockOutsideItsRangeIsClamped) {
  // The text is set directly, past any limit on the value, so the click has to bring it into
  // range: 250 becomes 200 and 12 becomes 70, both in the control and in the command.
  for (auto [typed, sent] : {std::pair{"250", 200}, std::pair{"12", 70}}) {
    Forget();
    w->SB_CLK->SetText(typed);
    w->B_CLKSetClick(w->B_CLKSet);
    EXPECT_EQ(w->SB_CLK->Value(), sent);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF2, static_cast<std::uint8_t>(sent), 0x80, 0x00})});
  }
}

TEST_F(ReceiverControlsTest, GPSDisciplineSendsTheClockAtOnce) {
  w->CB_GPS->SetChecked(true);
  EXPECT_FALSE(w->E_GPS->Enabled());
  // The third byte carries the GPS choice: 0x00 with GPS discipline and 0x80 without. The clock
  // byte stays at 125, and no click on the set button is needed.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF2, 125, 0x00, 0x00})});
  EXPECT_EQ(w->SB_CLK->Color(), forms::clWhite);
  w->CB_GPS->SetChecked(false);
  EXPECT_TRUE(w->E_GPS->Enabled());
  EXPECT_EQ(Sent().back(), Bytes({0xF2, 125, 0x80, 0x00}));
}

TEST_F(ReceiverControlsTest, GPSCorrection) {
  struct Case {
    const char* typed;
    std::optional<std::uint16_t> sent;
    const char* shown;
  };
  // The correction goes out in tenths of a hertz as a signed 16-bit word: -0,5 is -5, or 0xFFFB.
  // It is rounded, so 0,05 becomes 1 and is shown as 0,1. The range is lopsided: -3276,8 is -32768
  // and fits, while 3276,8 would be 32768 and is refused. Refused text gives way to the value from
  // the last status word.
  const Case cases[] = {
      {"12,3", 123, "12,3"},          {"-0,5", 0xFFFB, "-0,5"},       {"0,7", 7, "0,7"},
      {"0,05", 1, "0,1"},             {"3276,7", 32767, "3276,7"},    {"-3276,8", 0x8000, "-3276,8"},
      {"3276,8", std::nullopt, "1,8"}, {"5000", std::nullopt, "1,8"}, {"12a", std::nullopt, "1,8"},
      {"12.3", std::nullopt, "1,8"},  {"nan", std::nullopt, "1,8"},
  };
  plat::SetDecimalSeparator(',');
  LastStatusWord = 0x00001234;  // GPS field 18: 1,8 Hz without GPS discipline
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Forget();
    // Back to white, so that yellow below can only come from this case's own command.
    w->E_GPS->SetColor(forms::clWhite);
    w->E_GPS->SetText(c.typed);
    w->E_GPSExit(w->E_GPS);
    EXPECT_EQ(w->E_GPS->Text(), c.shown);
    if (c.sent) {
      EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF5, 0x00, static_cast<std::uint8_t>(*c.sent),
                                                  static_cast<std::uint8_t>(*c.sent >> 8), 0x00})});
      EXPECT_EQ(w->E_GPS->Color(), forms::clYellow);
    } else {
      EXPECT_TRUE(Sent().empty());
    }
  }
}

TEST_F(ReceiverControlsTest, EnterInTheGPSEditSendsIt) {
  // The edit needs the focus first, because Enter is expected to take it away, and the value is
  // sent as well.
  w->E_GPS->SetFocus();
  w->E_GPS->SetText("2.5");
  forms::KeyUp(*w->E_GPS, 13);
  EXPECT_FALSE(w->E_GPS->Focused());
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xF5, 0x00, 25, 0x00, 0x00})});
}

TEST_F(ReceiverControlsTest, AddressParser) {
  struct Case {
    const char* text;
    std::optional<std::array<std::uint8_t, 4>> octets;
  };
  using A = std::array<std::uint8_t, 4>;
  const Case cases[] = {
      {"10.0.0.7", A{10, 0, 0, 7}},
      {"192.168.1.10", A{192, 168, 1, 10}},
      {"192.168.001.010", A{192, 168, 1, 10}},  // decimal, not octal
      {"  10.0.0.7 ", A{10, 0, 0, 7}},
      {"255.255.255.254", A{255, 255, 255, 254}},
      {"0.0.0.1", A{0, 0, 0, 1}},
      {"0.0.0.0", std::nullopt},
      {"255.255.255.255", std::nullopt},
      {"10.1", std::nullopt},
      {"10.0.0", std::nullopt},
      {"10.0.0.7.1", std::nullopt},
      {"0x0a.0.0.1", std::nullopt},
      {"10.0.0.256", std::nullopt},
      {"10..0.7", std::nullopt},
      {"10.0.0.7.", std::nullopt},
      {"-1.0.0.7", std::nullopt},
      {"10.0. 0.7", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"DHCP", std::nullopt},
      {"0010.0000.000.7", A{10, 0, 0, 7}},
      {"0010.0000.0000.7", std::nullopt},  // longer than 15 characters
  };
  for (const Case& c : cases) EXPECT_EQ(panel::ParseReceiverAddress(c.text), c.octets) << c.text;
}

TEST_F(ReceiverControlsTest, AddressSet) {
  w->E_IP->SetText("10.0.0.7");
  w->B_SetClick(w->B_Set);
  // The octets follow the register number in the order they are written.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes({0xB0, 0x0A, 10, 0, 0, 7, 0})});
  // The third text has the letter O in place of a zero, and the last is a run of 40 digits. Each
  // must leave "Error!" in the edit and send nothing.
  for (const std::string& bad :
       {std::string("0.0.0.0"), std::string("255.255.255.255"), std::string("10.0.O.7"), std::string(40, '1')}) {
    Forget();
    w->E_IP->SetText(bad);
    w->B_SetClick(w->B_Set);
    EXPECT_EQ(w->E_IP->Text(), "Error!") << bad;
    EXPECT_TRUE(Sent().empty()) << bad;
  }
}

TEST_F(ReceiverControlsTest, OnTopMakesBothWindowsTopMost) {
  w->CB_Sontop->SetChecked(true);
  EXPECT_EQ(w->FormStyle(), forms::TFormStyle::fsStayOnTop);
  EXPECT_EQ(F_Coord->FormStyle(), forms::TFormStyle::fsStayOnTop);
  w->CB_Sontop->SetChecked(false);
  EXPECT_EQ(w->FormStyle(), forms::TFormStyle::fsNormal);
  EXPECT_EQ(F_Coord->FormStyle(), forms::TFormStyle::fsNormal);
}

}  // namespace
