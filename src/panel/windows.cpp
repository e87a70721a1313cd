/*
 * Defines the three window pointers, each of which starts out null.
 */
#include "panel/windows.h"

namespace panel {

TF_ZEL1* F_ZEL1 = nullptr;
TF_Coord* F_Coord = nullptr;
update::TF_Update* F_Update = nullptr;

}  // namespace panel
