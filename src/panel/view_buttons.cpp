#include "common/receiver_state.h"
#include "common/update_dialog_seam.h"
#include "panel/control_window.h"
#include "panel/windows.h"

// The window's two views, and the small buttons beside the status fields.
namespace panel {

namespace {
constexpr int kSimpleWidth = 713;
constexpr int kAdvancedWidth = 1406;
constexpr int kAdvancedFrom = 1001;
}  // namespace

void TF_ZEL1::B_AdvClick(forms::TComponent*) {
  // The caption names the view that the next click opens.
  if (Width() >= kAdvancedFrom) {
    SetWidth(kSimpleWidth);
    B_Adv->SetCaption("Advanced");
  } else {
    SetWidth(kAdvancedWidth);
    B_Adv->SetCaption("Simple");
  }
}

void TF_ZEL1::B_UpdateClick(forms::TComponent*) {
  if (F_Update) common::UpdateDialog.execute(*F_Update);
}

void TF_ZEL1::B_CLRLClick(forms::TComponent*) { common::LANLostCount = 0; }

}  // namespace panel
