#include <string>

#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"
#include "platform/number_text.h"
#include "platform/trace.h"

// Tuning and the read-back of frequency and sample rate.
using namespace common;
using panel::F_ZEL1;

namespace plugin {
namespace {

constexpr std::int64_t kMinLO = 100000;
constexpr std::int64_t kMaxLO = 250000000;
constexpr std::uint32_t kMinReportedRate = 41000;

bool Checked(forms::TCheckBox* box) { return F_ZEL1 && box->Checked(); }
bool Separate() { return F_ZEL1 && F_ZEL1->RB_Csep->Checked(); }

// Channel 2 only when it alone is routed to an output.
int TunedChannel() {
  if (!F_ZEL1) return 0;
  panel::TF_ZEL1& w = *F_ZEL1;
  const bool ch2 = Checked(w.CB_USB2) || Checked(w.CB_LAN2);
  const bool ch1 = Checked(w.CB_USB1) || Checked(w.CB_LAN1);
  return ch2 && !ch1 ? 1 : 0;
}

// A program write that the edit's change handler acts upon.
void WriteFrequency(forms::TEdit* edit, std::int64_t hz) {
  try {
    edit->SetReadOnly(true);
    edit->SetText(plat::IntToStr(hz));
    // Unchanged text runs no handler; the edit must not stay locked to the user.
    edit->SetReadOnly(false);
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

std::int64_t Tune(std::int64_t f) {
  const int ch = TunedChannel();
  ReportedLOIndex = static_cast<std::uint8_t>(ch);
  if (F_ZEL1 && F_ZEL1->CB_Locked->Checked()) {
    const std::int64_t c = ChannelLO[ch];
    if (f < c) return -c;
    if (f > c) return c;
  }
  std::int64_t result = 0;
  std::int64_t value = f;
  if (f < kMinLO) {
    result = -kMinLO;
    value = kMinLO;
  } else if (f > kMaxLO) {
    result = kMaxLO;
    value = kMaxLO;
  }
  // Hosts that answer the notification by setting the frequency they read
  // back would otherwise get another command and notification each time.
  if (ChannelLO[ch] == value && (Separate() || ChannelLO[1 - ch] == value)) return result;
  ChannelLO[ch] = value;
  if (!Separate()) ChannelLO[1 - ch] = value;
  if (F_ZEL1) {
    if (ch == 0) {
      WriteFrequency(F_ZEL1->E_Freq0, ChannelLO[0]);
      if (F_ZEL1 && !Separate()) WriteFrequency(F_ZEL1->E_Freq1, ChannelLO[1]);
    } else {
      WriteFrequency(F_ZEL1->E_Freq1, ChannelLO[1]);
    }
  }
  return result;
}

// A read-back ends the pending notification of its kind.
void CountDown(Shared<std::uint32_t>& pending) {
  if (const std::uint32_t n = pending; n != 0) pending = n - 1;
}

}  // namespace
}  // namespace plugin

std::int64_t KXJ_STDCALL SetHWLO64(std::int64_t freq) {
  return plugin::Guard<std::int64_t>(0, [&] { return plugin::Tune(freq); });
}

std::int32_t KXJ_STDCALL SetHWLO(std::int32_t freq) { return static_cast<std::int32_t>(SetHWLO64(freq)); }

std::int64_t KXJ_STDCALL GetHWLO64() {
  plugin::CountDown(LOChangePending);
  return ReportedLO();
}

std::int32_t KXJ_STDCALL GetHWLO() { return static_cast<std::int32_t>(GetHWLO64()); }

std::int32_t KXJ_STDCALL GetHWSR() {
  plugin::CountDown(SampleRateChangePending);
  const std::uint32_t rate = ReportedSampleRate();
  return static_cast<std::int32_t>(rate <= plugin::kMinReportedRate ? plugin::kMinReportedRate : rate);
}

void KXJ_STDCALL TuneChanged(std::int32_t freq) {
  plugin::Guard([&] {
    if (F_ZEL1) F_ZEL1->SendAntennaTune(3, false, freq);
  });
}
