#include <optional>

#include "open_host_fixture.h"

using namespace common;
using host_test::Bytes;
using host_test::QueueProbe;

namespace {

struct FrequencyEntryTest : OpenHostFixture {
  std::vector<Bytes> Sent() const { return QueueProbe::USB(); }
};

TEST_F(FrequencyEntryTest, HostTuningRegroupsSendsStoresAndTellsEverySlotWithASource) {
  Register(3);
  w->CB_USB1->SetChecked(true);
  w->CB_LAN1->SetChecked(true);  // slots: 1, 2, 2, 2; slot 3 has no callback
  Forget();
  ASSERT_EQ(SetHWLO64(7100000), 0);
  EXPECT_EQ(w->E_Freq0->Text(), "7.100.000");
  EXPECT_FALSE(w->E_Freq0->ReadOnly());
  // 7100000 = 0x006C5660, least significant byte first.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB0, 0x02, 0x60, 0x56, 0x6C, 0x00, 0x00}}));
  EXPECT_EQ(ChannelLO[0], 7100000);
  // Code 101 carries a frequency. Slot 3 has a source but no callback, so three notes come, in
  // slot order.
  const auto notes = log.Notes(101);
  ASSERT_EQ(notes.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(notes[k].slot, k);
    EXPECT_EQ(notes[k].value, 7100000);
  }
}

TEST_F(FrequencyEntryTest, TypedText) {
  struct Case {
    const char* typed;
    const char* shown;
    // Empty when the text holds no usable number: then nothing is sent, stored or notified, and
    // the text stays as typed.
    std::optional<std::uint32_t> sent;
  };
  // Dots are dropped before the number is read, and the digits are grouped again from the right:
  // "12.34.56" gives 123456 and shows "123.456". Leading zeros stay in the text but not in the
  // value. The largest accepted value is 2147483647; one more is left ungrouped and unsent.
  const Case cases[] = {
      {"123456789", "123.456.789", 123456789},
      {"1234", "1.234", 1234},
      {"123456", "123.456", 123456},
      {"000123", "000.123", 123},
      {"999", "999", 999},
      {"12.34.56", "123.456", 123456},
      {"2147483647", "2.147.483.647", 2147483647u},  // not clamped
      {"2147483648", "2147483648", std::nullopt},    // beyond 32 bits
      {"", "", std::nullopt},
      {"...", "...", std::nullopt},
  };
  Register(1);
  w->CB_USB1->SetChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Setting "1" is itself an accepted entry that stores and sends, so the marker 5 and Forget
    // have to come after it.
    w->E_Freq0->SetText("1");
    ChannelLO[0] = 5;
    Forget();
    forms::EditByUser(*w->E_Freq0, c.typed);
    EXPECT_EQ(w->E_Freq0->Text(), c.shown);
    if (c.sent) {
      EXPECT_EQ(Sent(), std::vector<Bytes>{FreqCommand(2, *c.sent)}) << "the write-back sends nothing more";
      EXPECT_EQ(ChannelLO[0], *c.sent);
      EXPECT_EQ(log.Notes(101).size(), 1u);
    } else {
      EXPECT_TRUE(Sent().empty());
      EXPECT_EQ(ChannelLO[0], 5);
      EXPECT_TRUE(log.Notes(101).empty());
    }
  }
}

TEST_F(FrequencyEntryTest, ChannelTwoEditOutsideSeparateIsOnlyRegrouped) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  const std::int64_t ch2 = ChannelLO[1];
  Forget();
  w->E_Freq1->SetReadOnly(true);
  // Text set by the program goes through the change handling even though the edit is read-only for
  // the user.
  w->E_Freq1->SetText("1234567");
  EXPECT_EQ(w->E_Freq1->Text(), "1.234.567");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ChannelLO[1], ch2);
  EXPECT_TRUE(log.Notes().empty());
}

TEST_F(FrequencyEntryTest, ChannelTwoEditInSeparate) {
  Register(1);
  w->RB_Csep->SetChecked(true);
  w->CB_USB1->SetChecked(true);
  Forget();
  w->E_Freq1->SetReadOnly(true);
  w->E_Freq1->SetText("7000000");
  // The first argument is 1 for channel 2 here, where the channel 1 edits in TypedText use 2.
  EXPECT_EQ(Sent(), std::vector<Bytes>{FreqCommand(1, 7000000)});
  EXPECT_EQ(ChannelLO[1], 7000000);
  const auto notes = log.Notes(101);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].value, ChannelLO[0]) << "a channel-1 slot is told channel 1's frequency";
}

// In "Separate", slots with sources 1 and 3: the second notification waits
// for the first read-back, or for Timer3 when the host never reads back.
TEST_F(FrequencyEntryTest, SecondNotificationWaitsForTheReadBack) {
  for (bool readBack : {true, false}) {
    SCOPED_TRACE(readBack ? "host reads back" : "host never reads back");
    Register(2);
    w->RB_Csep->SetChecked(true);
    w->CB_USB1->SetChecked(true);
    w->CB_USB2->SetChecked(true);  // slots: 1, 3, 3, 3
    SampleRateChangePending = 0;
    LOChangePending = 0;
    Forget();
    log.readBack = readBack;
    SetHWLO64(readBack ? 7000000 : 7050000);  // a frequency the channel does not have yet
    const auto notes = log.Notes(101);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].value, ChannelLO[0]);
    EXPECT_EQ(notes[1].value, ChannelLO[1]);
    const std::uint64_t waited = notes[1].atMs - notes[0].atMs;
    if (readBack) {
      EXPECT_EQ(waited, 0u);
    } else {
      EXPECT_GT(waited, 0u);
      EXPECT_LE(waited, 500u);
    }
    for (auto& cb : HostCallbacks) cb = nullptr;
  }
}

TEST_F(FrequencyEntryTest, AHostThatNeverReadsBackDelaysTheNextByAtMost500ms) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  log.readBack = false;
  Forget();
  // Nothing answers between the calls, so the second and third each have to wait out the read-back
  // of the one before.
  for (std::int64_t hz : {7000000, 7100000, 7200000}) SetHWLO64(hz);
  const auto notes = log.Notes(101);
  ASSERT_EQ(notes.size(), 3u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_GT(notes[i].atMs, notes[i - 1].atMs);
    EXPECT_LE(notes[i].atMs - notes[i - 1].atMs, 500u);
    EXPECT_EQ(notes[i].value, 7000000 + 100000 * i);
  }
}

TEST_F(FrequencyEntryTest, TheLockDisablesTheEditsAndTellsEveryCallback) {
  Register(3);  // no output ticked: no slot has a source
  Forget();
  w->CB_Locked->SetChecked(true);
  EXPECT_FALSE(w->E_Freq0->Enabled());
  EXPECT_FALSE(w->E_Freq1->Enabled());
  // Unlike 101, the lock codes 102 and 103 go to registered callbacks whether or not their slot
  // has a source.
  EXPECT_EQ(log.Notes(102).size(), 3u);
  w->CB_Locked->SetChecked(false);
  EXPECT_TRUE(w->E_Freq0->Enabled());
  EXPECT_FALSE(w->E_Freq1->Enabled()) << "outside Separate";
  EXPECT_EQ(log.Notes(103).size(), 3u);
  w->RB_Csep->SetChecked(true);
  w->CB_Locked->SetChecked(true);
  w->CB_Locked->SetChecked(false);
  EXPECT_TRUE(w->E_Freq1->Enabled()) << "in Separate";
}

TEST_F(FrequencyEntryTest, Timer3ClearsBothCountersAndTheNextNotifierDoesNotWait) {
  Register(1);
  w->CB_USB1->SetChecked(true);
  Forget();
  SampleRateChangePending = 1;
  LOChangePending = 1;
  w->Timer3->SetEnabled(true);
  // At most ten waits of 100 ms, so a timer that never switches itself off fails the check below
  // instead of hanging the test.
  for (int i = 0; i < 10 && w->Timer3->Enabled(); ++i) forms::Application().HandleMessage(100);
  EXPECT_FALSE(w->Timer3->Enabled());
  EXPECT_EQ(SampleRateChangePending, 0);
  EXPECT_EQ(LOChangePending, 0);
  const std::uint64_t before = backend.NowMs();
  SetHWLO64(7000000);
  ASSERT_EQ(log.Notes(101).size(), 1u);
  // With the counters clear, the note carries the same millisecond as the call.
  EXPECT_EQ(log.Notes(101)[0].atMs, before);
}

}  // namespace
