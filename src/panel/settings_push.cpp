/*
 * Replays the window's settings by calling the controls' own handlers in a fixed order, with the
 * LAN stream format and the coupling step added on the first open.
 */
#include "panel/control_window.h"

namespace panel {

void TF_ZEL1::PushSettings(SettingsPush which) {
  const bool firstOpen = which == SettingsPush::FirstOpen;
  TB_Pos1Change(TB_Pos1);
  TB_Pos1Change(TB_Pos2);
  TB_Pos1Change(TB_Att1);
  TB_Pos1Change(TB_Att2);
  // The first open sends the mix weight later, once it counts as open.
  if (!firstOpen) SendMixCommand();
  C_Ant1Change(C_Ant1);
  C_Ant2Change(C_Ant2);
  E_Freq0->SetReadOnly(true);
  E_Freq1->SetReadOnly(true);
  E_Freq0Change(E_Freq0);
  if (RB_Csep->Checked()) {
    if (!CB_Locked->Checked()) E_Freq1->SetEnabled(true);
    E_Freq0Change(E_Freq1);
  }
  if (CB_Locked->Checked()) CB_LockedClick(CB_Locked);
  if (firstOpen) ApplyLANStreamFormat();
  ApplyUSBStreamFormat();
  if (firstOpen) {
    RB_CparClick(RB_Cpar);
    // While this bar is disabled, T_UpdateTimer does not move it to the reported value.
    TB_Att2->SetEnabled(!RB_C1->Checked());
  }
  B_CLKSetClick(B_CLKSet);
}

}  // namespace panel
