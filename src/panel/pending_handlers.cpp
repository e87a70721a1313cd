#include "panel/control_window.h"

// Handlers and helpers whose behaviour is not built yet: each does nothing.

namespace panel {

using forms::TComponent;

// Status display and view.
void TF_ZEL1::T_UpdateTimer(TComponent*) {}

}  // namespace panel
