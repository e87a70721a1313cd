// Compiled with the link layer's include roots only: the control window of
// the panel above it must not be found.
#include "common/receiver_state.h"
#include "panel/control_window.h"
