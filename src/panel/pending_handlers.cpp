#include "panel/control_window.h"

// Handlers and helpers whose behaviour is not built yet: each does nothing.

namespace panel {

using forms::TComponent;

// Front end, antennas, attenuators and positions.
void TF_ZEL1::RB_VHF1Click(TComponent*) {}
void TF_ZEL1::CB_PreAmpClick(TComponent*) {}
void TF_ZEL1::C_Ant1Change(TComponent*) {}
void TF_ZEL1::C_Ant2Change(TComponent*) {}
void TF_ZEL1::B_Through1Click(TComponent*) {}
void TF_ZEL1::B_DivClick(TComponent*) {}
void TF_ZEL1::TB_Pos1Change(TComponent*) {}
void TF_ZEL1::Timer1Timer(TComponent*) {}
void TF_ZEL1::SendFrontEndConfig() {}
void TF_ZEL1::SendAntennaTune(int, bool, std::int64_t) {}

// Coupling, mix weight, clock, GPS correction and receiver address.
void TF_ZEL1::RB_CparClick(TComponent*) {}
void TF_ZEL1::RB_CsepClick(TComponent*) {}
void TF_ZEL1::CB_SontopClick(TComponent*) {}
void TF_ZEL1::SB_CLKChange(TComponent*) {}
void TF_ZEL1::B_CLKSetClick(TComponent*) {}
void TF_ZEL1::CB_GPSClick(TComponent*) {}
void TF_ZEL1::E_GPSExit(TComponent*) {}
void TF_ZEL1::E_GPSKeyUp(TComponent*, std::uint16_t&, forms::TShiftState) {}
void TF_ZEL1::B_SetClick(TComponent*) {}
void TF_ZEL1::SendMixCommand() {}
void TF_ZEL1::SendCouplingMode() {}

}  // namespace panel
