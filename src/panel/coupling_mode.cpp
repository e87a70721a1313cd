#include "panel/coupling_mode.h"

#include "panel/control_window.h"

namespace panel {

std::uint8_t CouplingModeByte(const TF_ZEL1& w) {
  if (w.RB_Cdiv->Checked()) return 3;
  if (w.RB_CserL->Checked()) return 2;
  if (w.RB_CserU->Checked()) return 0x0A;
  if (w.RB_Csep->Checked()) return 0;
  return 1;  // "Parallel", also when the group holds no choice
}

}  // namespace panel
