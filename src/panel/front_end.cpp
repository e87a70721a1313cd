/*
 * Turns the input buttons, antenna lists and preamplifier box into the front-end register's word
 * and posts it as a command. No copy of the word is kept here: FrontEndBits reads the controls
 * afresh at each send, so a handler has to settle them before it calls SendFrontEndConfig.
 */
#include "panel/front_end.h"

#include "common/command_queue.h"
#include "common/receiver_state.h"
#include "panel/antenna_model.h"
#include "panel/control_window.h"
#include "platform/trace.h"

// The inputs, the preamplifier and the front-end register.
namespace panel {

bool ChannelsCoupled(const TF_ZEL1& w) {
  return w.RB_Cpar->Checked() || w.RB_CserU->Checked() || w.RB_CserL->Checked();
}

// With "Parallel", RB_VHF1 and the preamplifier checked, RB_HF2 clear and both antennas off, the
// result is 0x02 | 0x80 = 0x82.
std::uint8_t FrontEndBits(const TF_ZEL1& w) {
  const int ant1 = w.C_Ant1->ItemIndex(), ant2 = w.C_Ant2->ItemIndex();
  std::uint8_t bits = 0;
  if (w.RB_CserL->Checked() || w.RB_CserU->Checked()) bits |= 0x01;
  if (w.RB_VHF1->Checked()) bits |= 0x02;
  if (w.RB_HF2->Checked()) bits |= 0x04;
  if (ant1 > AntOff) bits |= 0x08;
  if (ant1 >= AntMOX7) bits |= 0x10;
  if (ant2 > AntOff) bits |= 0x20;
  if (ant2 >= AntMOX7) bits |= 0x40;
  if (w.CB_PreAmp->Checked()) bits |= 0x80;
  return bits;
}

std::uint8_t SliderFlagByte(const TF_ZEL1& w, const forms::TScrollBar& slider) {
  // This rule covers all sliders; the antenna rules below concern only the position sliders.
  if (ChannelsCoupled(w) && w.RB_C1->Checked()) return 1;
  if (&slider == w.TB_Pos1 && w.C_Ant1->ItemIndex() >= AntPEV5) return 1;
  if (&slider == w.TB_Pos2 && w.C_Ant2->ItemIndex() >= AntPEV5) return 1;
  return 0;
}

void TF_ZEL1::SendFrontEndConfig() {
  try {
    common::PostCommand(common::MakeSetRegister16(common::RegFrontEnd, FrontEndBits(*this)));
    // Channel 2 on channel 1's input takes channel 1's attenuator.
    if (ChannelsCoupled(*this) && RB_C1->Checked() && TB_Att2->Position() != TB_Att1->Position()) {
      TB_Att2->SetPosition(TB_Att1->Position());
      const int att = TB_Att1->Position();
      // The high byte is the flag SliderFlagByte gives in this state, the low byte the
      // attenuation: position 20 is sent as 0x0114.
      common::PostCommand(common::MakeSetRegister16(static_cast<std::uint8_t>(TB_Att1->Tag()),
                                                    static_cast<std::uint16_t>((att & 0xFF) | 1 << 8)));
    }
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

void TF_ZEL1::RB_VHF1Click(forms::TComponent*) {
  if (common::OpenCount == 0) return;
  CB_PreAmp->SetEnabled(RB_VHF1->Checked());
  if (RB_C1->Checked()) {
    // Must precede the send below, so that bits 0x20 and 0x40 go out clear.
    C_Ant2->SetItemIndex(AntOff);
    C_Ant2->SetEnabled(false);
    if (ChannelsCoupled(*this)) TB_Att2->SetEnabled(false);
  } else {
    C_Ant2->SetEnabled(true);
    if (RB_Cdiv->Checked() || RB_Csep->Checked()) TB_Att2->SetEnabled(true);
  }
  SendFrontEndConfig();
}

void TF_ZEL1::CB_PreAmpClick(forms::TComponent*) { SendFrontEndConfig(); }

void TF_ZEL1::B_DivClick(forms::TComponent*) {
  if (common::OpenCount == 0) return;
  if (B_Div->Down()) {
    RB_HF1->SetChecked(true);
    RB_Cdiv->SetChecked(true);
  } else {
    RB_Cpar->SetChecked(true);
  }
}

}  // namespace panel
