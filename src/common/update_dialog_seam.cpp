/*
 * Defines the one table of dialog calls, constant-initialized with null pointers.
 */
#include "common/update_dialog_seam.h"

namespace common {

constinit UpdateDialogSeam UpdateDialog;

}  // namespace common
