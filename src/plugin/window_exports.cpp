/*
 * Shows and hides the control window for the host, along with F_Coord, doing nothing for a window
 * that does not exist.
 */
#include "panel/control_window.h"
#include "panel/mix_dialog.h"
#include "panel/windows.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"

using panel::F_Coord;
using panel::F_ZEL1;

void KXJ_STDCALL ShowGUI() {
  plugin::Guard([] {
    if (!F_ZEL1) return;
    F_ZEL1->Show();
    F_ZEL1->BringToFront();
    // F_Coord is raised last so that it comes up in front of the control window.
    if (F_ZEL1->RB_Cdiv->Checked() && F_Coord) {
      F_Coord->Show();
      F_Coord->BringToFront();
    }
  });
}

void KXJ_STDCALL HideGUI() {
  plugin::Guard([] {
    if (F_ZEL1) F_ZEL1->Hide();
    // Hidden whatever RB_Cdiv says now, as the choice may have changed since it was shown.
    if (F_Coord) F_Coord->Hide();
  });
}
