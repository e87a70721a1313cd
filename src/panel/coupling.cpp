#include <cmath>

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/coupling_mode.h"
#include "panel/front_end.h"
#include "panel/mix_dialog.h"
#include "panel/mix_weight.h"
#include "panel/windows.h"
#include "platform/number_text.h"
#include "platform/trace.h"

// The coupling of the two channels, the mix weight of channel 2 and "on top".
namespace panel {
namespace {

// In "Diversity" a mix command waits only while fewer than this many do.
constexpr int kMixQueueRoom = 6;

float Clamped(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The edit's number as a 32-bit float; text that does not parse (or NaN)
// is replaced by the fallback, written with the edit's decimals.
float MixValue(forms::TEdit& edit, float fallback, int decimals) {
  double d = 0;
  if (plat::TryStrToFloat(edit.Text(), d) && !std::isnan(d)) return static_cast<float>(d);
  edit.SetText(plat::FloatToStrF(fallback, decimals));
  return fallback;
}

void ShowMixDialog(bool show) {
  if (!F_Coord) return;
  if (show) {
    F_Coord->Show();
    F_Coord->BringToFront();
  } else {
    F_Coord->Close();
  }
}

}  // namespace

MixWords MixWeightWords(float magnitude, float phase) {
  if (std::isnan(magnitude)) magnitude = 1.0f;
  if (std::isnan(phase)) phase = 0.0f;
  magnitude = Clamped(magnitude, static_cast<float>(kMixMagnitudeMin), static_cast<float>(kMixMagnitudeMax));
  phase = Clamped(phase, static_cast<float>(-kMixPhaseLimit), static_cast<float>(kMixPhaseLimit));
  return {static_cast<std::int32_t>(static_cast<double>(magnitude) * 65535.0 * 0.125),
          static_cast<std::int32_t>(static_cast<double>(phase) * 32767.0 / 180.0)};
}

void TF_ZEL1::SendMixCommand() {
  if (common::OpenCount == 0) return;
  try {
    const bool diversity = RB_Cdiv->Checked();
    MixWords words = kNeutralMix;
    if (diversity && F_Coord) {
      const float magnitude = MixValue(*F_Coord->E_Mag, 1.0f, 3);
      const float phase = MixValue(*F_Coord->E_Phase, 0.0f, 2);
      words = MixWeightWords(magnitude, phase);
    }
    if (words.magnitude == common::LastMixMagnitude && words.phase == common::LastMixPhase) return;
    const common::QueueRef q = common::ChooseQueue();
    if (!q) return;  // no link: the receiver gets the pair when one is open again
    const std::uint32_t value = static_cast<std::uint16_t>(words.magnitude) |
                                static_cast<std::uint32_t>(static_cast<std::uint16_t>(words.phase)) << 16;
    if (!common::Append(q, common::MakeSetRegister32(common::RegMixWeight, value), diversity ? kMixQueueRoom : -1)) {
      mixHeld = true;  // Timer1 tries again with the pair the dialog shows then
      Timer1->SetEnabled(true);
      return;
    }
    common::LastMixMagnitude = words.magnitude;
    common::LastMixPhase = words.phase;
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

void TF_ZEL1::SendCouplingMode() {
  try {
    common::PostCommand(common::MakeSetStreamFormat(common::PortMode, 0, CouplingModeByte(*this)));
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

void TF_ZEL1::RB_CparClick(forms::TComponent* sender) {
  if (ChannelsCoupled(*this)) {
    RB_C1->SetChecked(true);
  } else {
    RB_HF2->SetChecked(true);
  }
  if (RB_C1->Checked()) {
    TB_Att2->SetEnabled(false);
  } else if (RB_Cdiv->Checked() || RB_Csep->Checked()) {
    TB_Att2->SetEnabled(true);
  }
  if (RB_Csep->Checked()) {
    if (!CB_Locked->Checked()) E_Freq1->SetEnabled(true);
  } else {
    // Channel 2 has no stream of its own.
    if (CB_USB2->Checked()) {
      CB_USB2->SetChecked(false);
      CB_USB1->SetChecked(true);
    }
    if (CB_LAN2->Checked()) {
      CB_LAN2->SetChecked(false);
      CB_LAN1->SetChecked(true);
    }
    CB_USB2->SetEnabled(false);
    CB_LAN2->SetEnabled(false);
    E_Freq1->SetEnabled(false);
  }
  B_Div->SetDown(RB_Cdiv->Checked());
  ShowMixDialog(RB_Cdiv->Checked());
  SendMixCommand();
  auto* button = dynamic_cast<forms::TRadioButton*>(sender);
  if (button && button->Checked()) {
    SendCouplingMode();
    SendFrontEndConfig();
  }
}

void TF_ZEL1::RB_CsepClick(forms::TComponent*) {
  if (common::OpenCount == 0) return;
  if (CB_USB->Checked()) CB_USB2->SetEnabled(true);
  if (CB_LAN->Checked()) CB_LAN2->SetEnabled(true);
  B_Div->SetDown(false);
  ShowMixDialog(false);
  if (!CB_Locked->Checked()) E_Freq1->SetEnabled(true);
  RB_C1->SetChecked(false);
  RB_HF2->SetChecked(true);
  TB_Att2->SetEnabled(!RB_C1->Checked());
  // The stream-format commands carry the coupling byte 0: no coupling command.
  SendMixCommand();
  ApplyLANStreamFormat();
  ApplyUSBStreamFormat();
  SendFrontEndConfig();
}

void TF_ZEL1::CB_SontopClick(forms::TComponent*) {
  if (common::OpenCount == 0) return;
  const forms::TFormStyle style = CB_Sontop->Checked() ? forms::TFormStyle::fsStayOnTop : forms::TFormStyle::fsNormal;
  SetFormStyle(style);
  if (F_Coord) F_Coord->SetFormStyle(style);
}

}  // namespace panel
