/*
 * Checks the exports through their return values, the window's controls, the shared channel state
 * and the queued USB commands. HostExportsTest starts with the host open, and commands stay in
 * their queue to be read through QueueProbe. Forget goes before a call whose commands are
 * compared, so that the list holds that call's output alone. Tuning returns 0 when the frequency
 * is accepted; otherwise it returns the limit that applied, negated when the request lay below it.
 */
#include <stdexcept>

#include "open_host_fixture.h"
#include "panel/mix_dialog.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;

namespace {

struct HostExportsTest : OpenHostFixture {};
// Built on PluginFixture alone, so the exports are called before an OpenHW.
struct ClosedHostTest : PluginFixture {};

int KXJ_CDECL FifthCallback(int, int, float, void*) { return 0; }

TEST_F(HostExportsTest, SetCallbackFillsFourSlotsAndIgnoresAFifth) {
  const ExtIOCallback callbacks[5] = {host_test::kCallbacks[0], host_test::kCallbacks[1], host_test::kCallbacks[2],
                                      host_test::kCallbacks[3], FifthCallback};
  for (int i = 0; i < 5; ++i) {
    CallbackSources[0] = 99;  // recomputed to 0 (no output ticked) only when a slot was filled
    SetCallback(callbacks[i]);
    EXPECT_EQ(CallbackSources[0], i < 4 ? 0u : 99u) << "call " << i + 1;
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(HostCallbacks[k].load(), callbacks[k]);
}

TEST_F(HostExportsTest, SetHWLO64ClampsToTheReceiversRange) {
  struct Case {
    std::int64_t asked, result, tuned;
    const char* shown;
    bool sent;  // false: the channel had that frequency already
  };
  // The rows build on each other: the third asks for the 250000000 the second was clamped to, so
  // it returns 0 and queues nothing.
  const Case cases[] = {{99999, -100000, 100000, "100.000", true},
                        {250000001, 250000000, 250000000, "250.000.000", true},
                        {250000000, 0, 250000000, "250.000.000", false},
                        {7100000, 0, 7100000, "7.100.000", true},
                        {7100000, 0, 7100000, "7.100.000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    Forget();
    EXPECT_EQ(SetHWLO64(c.asked), c.result);
    EXPECT_EQ(ChannelLO[0], c.tuned);
    EXPECT_EQ(ChannelLO[1], c.tuned) << "coupled: both channels";
    EXPECT_EQ(w->E_Freq0->Text(), c.shown);
    // Selector 2 tunes both channels with one command; the test for channel 2 alone expects
    // selector 1.
    const auto sent = c.sent ? std::vector<Bytes>{FreqCommand(2, static_cast<std::uint32_t>(c.tuned))}
                             : std::vector<Bytes>{};
    EXPECT_EQ(QueueProbe::USB(), sent);
  }
  EXPECT_EQ(SetHWLO(99999), -100000) << "the 32-bit form";
}

TEST_F(HostExportsTest, TheLockRefusesOtherFrequencies) {
  Register(1);
  SetHWLO64(14000000);
  w->CB_Locked->SetChecked(true);
  Forget();
  // The sign gives the direction: 7000000 lies below the locked 14000000 and returns -14000000,
  // 21000000 lies above it and returns 14000000.
  EXPECT_EQ(SetHWLO64(7000000), -14000000);
  EXPECT_EQ(SetHWLO64(21000000), 14000000);
  EXPECT_EQ(ChannelLO[0], 14000000);
  EXPECT_TRUE(QueueProbe::USB().empty());
  EXPECT_EQ(w->E_Freq0->Text(), "14.000.000");
  EXPECT_EQ(SetHWLO64(14000000), 0);
  EXPECT_TRUE(QueueProbe::USB().empty()) << "the frequency it has";
  EXPECT_TRUE(log.Notes(101).empty());
}

// A host that answers 101 by setting the frequency it read back.
TEST_F(HostExportsTest, SettingTheFrequencyReadBackEndsTheEcho) {
  Register(2);
  w->CB_USB1->SetChecked(true);
  for (forms::TRadioButton* coupling : {w->RB_Cpar, w->RB_Csep}) {
    SCOPED_TRACE(coupling->Caption());
    coupling->SetChecked(true);
    Forget();
    // The callback would set the frequency again up to five times; as the value is unchanged, an
    // echo must add neither a command nor a notification.
    log.echoes = 5;
    // Asks for 7200000, then for 7200001 in separate mode, so the second round is a real change
    // and has a command to send.
    EXPECT_EQ(SetHWLO64(7200000 + (coupling == w->RB_Csep)), 0);
    EXPECT_EQ(QueueProbe::USB().size(), 1u) << "one command";
    EXPECT_EQ(log.Notes(101).size(), 2u) << "one notification per slot";
    log.echoes = 0;
  }
}

TEST_F(HostExportsTest, OnlyChannel2RoutedInSeparateTunesChannel2Alone) {
  w->RB_Csep->SetChecked(true);
  w->CB_USB2->SetChecked(true);
  const std::int64_t ch1 = ChannelLO[0];
  const std::string shown1 = w->E_Freq0->Text();
  Forget();
  EXPECT_EQ(SetHWLO64(7000000), 0);
  EXPECT_EQ(ChannelLO[1], 7000000);
  EXPECT_EQ(ChannelLO[0], ch1);
  EXPECT_EQ(w->E_Freq1->Text(), "7.000.000");
  EXPECT_EQ(w->E_Freq0->Text(), shown1);
  EXPECT_EQ(QueueProbe::USB(), std::vector<Bytes>{FreqCommand(1, 7000000)});
  // The read-back follows the routed channel, not channel 1.
  EXPECT_EQ(GetHWLO64(), 7000000);
}

TEST_F(HostExportsTest, ReadBacksCountThePendingNotificationDown) {
  USBSampleRate = 40000;
  EXPECT_EQ(GetHWSR(), 41000) << "never below 41000";
  USBSampleRate = 7812500;
  SampleRateChangePending = 1;
  EXPECT_EQ(GetHWSR(), 7812500);
  EXPECT_EQ(SampleRateChangePending, 0);
  // A read with nothing pending must not take the counter below 0.
  GetHWSR();
  EXPECT_EQ(SampleRateChangePending, 0) << "stays 0";
  LOChangePending = 1;
  GetHWLO();
  EXPECT_EQ(LOChangePending, 0);
  GetHWLO64();
  EXPECT_EQ(LOChangePending, 0);
}

TEST_F(HostExportsTest, AttenuatorTable) {
  struct Case {
    int idx, result;
    float db;
  };
  // Indexes 0 to 35 are valid, and the two ends fit steps of 1 dB: 7 - 35 = -28. A refused index
  // leaves the caller's 99 untouched.
  for (const Case& c : {Case{0, 0, 7.0f}, Case{35, 0, -28.0f}, Case{36, -1, 99.0f}, Case{-1, -1, 99.0f}}) {
    float db = 99.0f;
    EXPECT_EQ(GetAttenuators(c.idx, &db), c.result) << c.idx;
    EXPECT_EQ(db, c.db) << c.idx;
  }
  EXPECT_EQ(SetAttenuators(36), -1);
  EXPECT_EQ(SetAttenuators(-1), -1);
  EXPECT_EQ(w->TB_Att1->Position(), 0);
  EXPECT_EQ(SetAttenuators(0), 0) << "the current position";
  EXPECT_EQ(SetAttenuators(5), 0);
  EXPECT_EQ(w->TB_Att1->Position(), 5);
  EXPECT_EQ(GetActualAttIdx(), 5) << "the slider's position after its command";
}

TEST_F(ClosedHostTest, AttenuatorIndexBeforeTheFirstOpen) {
  EXPECT_EQ(GetActualAttIdx(), -1);
  // Index 3 is within the table's range; it is refused because nothing has been opened yet.
  EXPECT_EQ(SetAttenuators(3), -1);
}

TEST_F(HostExportsTest, ShowGUIShowsTheMixDialogInDiversityOnly) {
  struct Case {
    forms::TRadioButton* coupling;
    bool mixShown;
  };
  for (const Case& c : {Case{w->RB_Cdiv, true}, Case{w->RB_Cpar, false}, Case{w->RB_Csep, false}}) {
    c.coupling->SetChecked(true);
    // Hides both windows first, so that what is visible afterwards was shown by ShowGUI.
    HideGUI();
    EXPECT_FALSE(w->Visible());
    EXPECT_FALSE(panel::F_Coord->Visible());
    ShowGUI();
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(panel::F_Coord->Visible(), c.mixShown) << c.coupling->Caption();
  }
}

TEST_F(HostExportsTest, FailuresEndAtTheExport) {
  w->TB_Att1->OnChange = [](forms::TComponent*) { throw std::runtime_error("handler failure"); };
  // Index 5 moves the slider, which runs the throwing handler; the export turns the exception into
  // -1 rather than letting it reach the host.
  EXPECT_EQ(SetAttenuators(5), -1);
  w->E_Freq0->OnChange = [](forms::TComponent*) { throw std::runtime_error("handler failure"); };
  EXPECT_EQ(SetHWLO64(99999), -100000) << "the edit's failure is the edit's";
  EXPECT_EQ(ChannelLO[0], 100000);
}

TEST_F(HostExportsTest, AFailingHostCallbackStaysInTheHost) {
  Register(2);
  w->CB_USB1->SetChecked(true);  // both slots: channel 1 over USB
  Forget();
  // Callback logs its note before it throws, so both slots leave a record even though each call
  // fails.
  log.throwOnStatus = 101;
  EXPECT_EQ(SetHWLO64(7100000), 0);
  const auto notes = log.Notes(101);
  ASSERT_EQ(notes.size(), 2u) << "the second slot is told as well";
  EXPECT_EQ(notes[1].slot, 1);
  log.throwOnStatus = 102;
  w->CB_Locked->SetChecked(true);
  EXPECT_EQ(log.Notes(102).size(), 2u);
}

}  // namespace
