/*
 * Sends the sampling clock and the manual GPS correction to the receiver and formats the GPS value
 * it reports. The edit colours carry state: yellow means a value not yet sent or confirmed, and
 * white lets a repeated clock request return early while the link is open. Changing the clock
 * field only marks it; the Set button or the GPS box posts the command.
 */
#include <cmath>

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "link/replies.h"
#include "panel/control_window.h"
#include "panel/gps_text.h"
#include "platform/number_text.h"
#include "platform/trace.h"

// The sampling clock, its GPS discipline and the manual GPS correction.
namespace panel {
namespace {

constexpr int kClockMin = 70;
constexpr int kClockMax = 200;
constexpr std::uint16_t kClockGPSOff = 0x8000;
constexpr std::uint16_t kKeyEnter = 13;

}  // namespace

std::string GPSValueText(std::uint32_t statusWord, bool gpsDiscipline) {
  // The unit of the reported number depends on the mode: 25 reads as 12.5 with GPS discipline and
  // as 2.5 without.
  const std::int32_t g = rlink::StatusGPS(statusWord);
  return plat::FloatToStrF(gpsDiscipline ? g * 0.5 : g / 10.0, 1);
}

std::optional<std::int16_t> GPSCorrectionWord(float hz) {
  if (!std::isfinite(hz)) return std::nullopt;
  // The word counts tenths of a hertz, so 12.34 becomes 123. The range is tested after rounding
  // and before the cast, which admits -3276.8 to 3276.7.
  const double c = std::round(static_cast<double>(hz) * 10.0);
  if (c < -32768.0 || c > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(c);
}

void TF_ZEL1::SB_CLKChange(forms::TComponent*) { SB_CLK->SetColor(forms::clYellow); }

void TF_ZEL1::B_CLKSetClick(forms::TComponent* sender) {
  if (SB_CLK->Color() == forms::clWhite && common::OpenCount != 0) return;  // nothing unsent
  if (sender == B_CLKSet) {
    B_Set->SetEnabled(false);  // until the receiver reports this clock
  } else {
    SB_CLK->SetColor(forms::clWhite);
  }
  try {
    int clock = SB_CLK->Value();
    if (clock > kClockMax || clock < kClockMin) {
      clock = clock > kClockMax ? kClockMax : kClockMin;
      SB_CLK->SetValue(clock);
    }
    // The top bit switches GPS discipline off: clock 125 is sent as 0x807D without GPS and as
    // 0x007D with it.
    const std::uint16_t word = static_cast<std::uint16_t>(clock) | (CB_GPS->Checked() ? 0 : kClockGPSOff);
    common::PostCommand(common::MakeSetClock(word));
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

void TF_ZEL1::CB_GPSClick(forms::TComponent*) {
  E_GPS->SetEnabled(!CB_GPS->Checked());  // a manual correction only without GPS discipline
  // Yellow must come first, or the call below would return at its white test and the new GPS mode
  // would stay unsent.
  SB_CLK->SetColor(forms::clYellow);
  B_CLKSetClick(CB_GPS);
}

void TF_ZEL1::E_GPSKeyUp(forms::TComponent*, std::uint16_t& key, forms::TShiftState) {
  if (key == kKeyEnter) P_CTRL->SetFocus();  // leaving the edit sends the value
  key = 0;
}

void TF_ZEL1::E_GPSExit(forms::TComponent*) {
  try {
    double g = 0;
    std::optional<std::int16_t> c;
    if (plat::TryStrToFloat(E_GPS->Text(), g)) c = GPSCorrectionWord(static_cast<float>(g));
    if (c) {
      common::PostCommand(common::MakeSetRegister16(common::RegGPSCorrection, static_cast<std::uint16_t>(*c)));
      E_GPS->SetText(plat::FloatToStrF(*c / 10.0, 1));
      E_GPS->SetColor(forms::clYellow);  // until the status display shows the receiver's value
      return;
    }
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
  // Text that is no number, a value out of range and a failed post end here, and the edit shows
  // the last reported value again.
  E_GPS->SetText(GPSValueText(common::LastStatusWord, CB_GPS->Checked()));
}

}  // namespace panel
