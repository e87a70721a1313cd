#include "common/receiver_state.h"
#include "common/update_dialog_seam.h"
#include "panel/control_window.h"
#include "panel/mix_dialog.h"
#include "panel/settings_file.h"
#include "panel/windows.h"

namespace panel {

void TF_ZEL1::FormCreate(forms::TComponent*) {
  common::ReceiverRegisterMirror[5] = 125;  // the clock word until the receiver reports one
  common::ClockWordReported = 0;
  try {
    F_Coord = forms::Create<TF_Coord>(this);
    if (common::UpdateDialog.create) F_Update = common::UpdateDialog.create(this);
  } catch (...) {
    // The window's creation fails and frees what it owns: no reference may dangle.
    F_Coord = nullptr;
    F_Update = nullptr;
    throw;
  }
  RestoreSettings(*this);
  B_Div->SetEnabled(true);
  E_LANSN->SetEnabled(true);
  E_GPS->SetEnabled(!CB_GPS->Checked());
}

void TF_ZEL1::FormDestroy(forms::TComponent*) {
  SaveSettings(*this);
  if (F_Coord) F_Coord->Free();
  F_Coord = nullptr;
  update::TF_Update* dialog = F_Update;
  F_Update = nullptr;
  if (dialog) common::UpdateDialog.release(dialog);  // a transfer under way ends first
}

}  // namespace panel
