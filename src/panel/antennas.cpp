#include <cstdlib>

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "panel/antenna_model.h"
#include "panel/control_window.h"
#include "platform/trace.h"

// The antenna selectors, the tuning of active antennas and the "through" buttons.
namespace panel {
namespace {

// How a channel's position slider, unit labels and through button look per antenna model.
struct AntennaView {
  bool slider;  // slider enabled and visible, position label visible
  int maximum;
  const char* unitCaption;
  const char* unit;
  bool through;
};

constexpr AntennaView kAntennaViews[] = {
    {false, 232, "", "", false},      // "Off"
    {false, 232, "", "", false},      // "+12 V"
    {true, 232, "DIR", "°", false},   // "MOX7"
    {true, 99, " Q ", "%", false},    // "PEV5"
    {true, 232, "DIR", "°", true},    // "SUD1"
    {false, 232, "", "", true},       // "SUD2"
};

struct ChannelAntenna {
  forms::TScrollBar* slider;
  forms::TLabel* position;
  forms::TLabel* unitCaption;
  forms::TLabel* unit;
  forms::TSpeedButton* through;
};

void ShowAntenna(const ChannelAntenna& c, int item) {
  const AntennaView& v = kAntennaViews[item >= AntOff && item <= AntSUD2 ? item : AntOff];
  c.slider->SetEnabled(v.slider);
  c.slider->SetVisible(v.slider);
  c.position->SetVisible(v.slider);
  c.slider->SetMax(v.maximum);  // a position above 99 moves to 99, which sends it
  c.unitCaption->SetCaption(v.unitCaption);
  c.unit->SetCaption(v.unit);
  c.through->SetEnabled(v.through);
}

// Sampling clock for a "SUD2" tune value: the receiver's VHF bands.
int Sud2Clock(std::int32_t tune) {
  if (tune <= 10800) return 120;
  if (tune <= 16900) return 200;
  return 160;
}

// The tune value of a frequency: kHz, above 60 MHz 10-kHz units, at most 32767.
std::int32_t TuneValue(std::int64_t hz) {
  if (hz < 0) hz = 0;  // no tune word means a negative frequency
  std::int64_t v = hz / 1000;
  if (hz > 60000000) v /= 10;
  return static_cast<std::int32_t>(v >= 32768 ? 32767 : v);
}

// Last digit 1 to 5 down, 6 to 9 up.
std::int32_t SudRounded(std::int32_t v) {
  const std::int32_t r = v % 10;
  return v - r + (r >= 6 ? 10 : 0);
}

}  // namespace

void TF_ZEL1::C_Ant1Change(forms::TComponent*) {
  const int item = C_Ant1->ItemIndex();
  ShowAntenna({TB_Pos1, L_Pos1, L_TB1, L_P1, B_Through1}, item);
  if (item == AntSUD2 && !RB_CserU->Checked()) {
    // This antenna works only with "Seriell Up"; checking the button runs its click too.
    RB_CserU->SetChecked(true);
    RB_CparClick(RB_CserU);
  }
  if (common::OpenCount != 0) SendFrontEndConfig();
}

void TF_ZEL1::C_Ant2Change(forms::TComponent*) {
  const int item = C_Ant2->ItemIndex();
  ShowAntenna({TB_Pos2, L_Pos2, L_TB2, L_P2, B_Through2}, item == AntSUD2 ? AntOff : item);
  SendFrontEndConfig();
}

void TF_ZEL1::SendAntennaTune(int channelMask, bool force, std::int64_t freq) {
  const std::int32_t v = TuneValue(freq);
  for (int ch = 0; ch < 2; ++ch) {
    if (!(channelMask & (1 << ch))) continue;
    const int item = (ch == 0 ? C_Ant1 : C_Ant2)->ItemIndex();
    if (!IsTunedAntenna(item) || (ch == 1 && item == AntSUD2)) continue;
    bool sent = false;
    try {
      const bool sud = IsSudAntenna(item);
      if (!force && sud && std::abs(common::AntennaTune[ch] - v) < 6) continue;
      common::AntennaTune[ch] = sud ? SudRounded(v) : v;
      if (sud && (ch == 0 ? B_Through1 : B_Through2)->Down()) continue;
      const std::int32_t t = common::AntennaTune[ch];
      const std::int32_t word = item == AntSUD2 ? t / 10 : t;
      common::PostCommand(common::MakeSetRegister16(static_cast<std::uint8_t>(common::RegTune1 + ch),
                                                    static_cast<std::uint16_t>(word)));
      sent = true;
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
    if (!sent || item != AntSUD2) continue;
    try {
      const int clock = Sud2Clock(common::AntennaTune[0]);
      if (SB_CLK->Value() != clock) {
        SB_CLK->SetValue(clock);
        B_CLKSetClick(B_CLKSet);
      }
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
  }
}

void TF_ZEL1::B_Through1Click(forms::TComponent* sender) {
  const int ch = sender == B_Through2 ? 1 : 0;
  forms::TSpeedButton* button = ch == 1 ? B_Through2 : B_Through1;
  const std::int64_t hz = std::int64_t{common::AntennaTune[ch]} * 1000;
  if (button->Down()) {
    button->SetFlat(false);
    try {
      common::PostCommand(
          common::MakeSetRegister16(static_cast<std::uint8_t>(button->Tag()), common::kTuneThroughCode));
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
  } else {
    button->SetFlat(true);
    SendAntennaTune(1 << ch, true, hz);
  }
}

}  // namespace panel
