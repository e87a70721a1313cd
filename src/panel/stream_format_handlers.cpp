#include "common/receiver_state.h"
#include "panel/control_window.h"

// The output boxes, decimation lists and width labels; each acts only
// while the library is open.
namespace panel {
namespace {

bool IsOpen() { return common::OpenCount != 0; }

// A decimation list changed: with both of its link's boxes ticked, the
// link's other list follows it; then the link's format is applied.
void ListChanged(TF_ZEL1& w, forms::TCheckBox* a, forms::TCheckBox* b, forms::TComboBox* from, forms::TComboBox* to,
                 void (TF_ZEL1::*apply)()) {
  if (!IsOpen()) return;
  if (a->Checked() && b->Checked()) to->SetItemIndex(from->ItemIndex());
  (w.*apply)();
}

// Double click: automatic -> forced 16 bits; forced -> automatic.
void ToggleWidth(forms::TLabel* bits) {
  if (bits->Tag() != 0) {
    bits->SetTag(0);
    bits->SetCaption("16");
  } else {
    bits->SetTag(1);
  }
}

}  // namespace

void TF_ZEL1::CB_USB1Click(forms::TComponent*) {
  if (!IsOpen()) return;
  ApplyUSBStreamFormat();
  if (CB_LAN1->Checked() || CB_LAN2->Checked()) ApplyLANStreamFormat();
}

void TF_ZEL1::CB_LAN1Click(forms::TComponent*) {
  if (!IsOpen()) return;
  ApplyLANStreamFormat();
  if (CB_USB1->Checked() || CB_USB2->Checked()) ApplyUSBStreamFormat();
}

void TF_ZEL1::C_USB1Change(forms::TComponent*) {
  ListChanged(*this, CB_USB1, CB_USB2, C_USB1, C_USB2, &TF_ZEL1::ApplyUSBStreamFormat);
}

void TF_ZEL1::C_USB2Change(forms::TComponent*) {
  ListChanged(*this, CB_USB1, CB_USB2, C_USB2, C_USB1, &TF_ZEL1::ApplyUSBStreamFormat);
}

void TF_ZEL1::C_LAN1Change(forms::TComponent*) {
  ListChanged(*this, CB_LAN1, CB_LAN2, C_LAN1, C_LAN2, &TF_ZEL1::ApplyLANStreamFormat);
}

void TF_ZEL1::C_LAN2Change(forms::TComponent*) {
  ListChanged(*this, CB_LAN1, CB_LAN2, C_LAN2, C_LAN1, &TF_ZEL1::ApplyLANStreamFormat);
}

void TF_ZEL1::L_BitsUDblClick(forms::TComponent*) {
  if (!IsOpen()) return;
  ToggleWidth(L_BitsU);
  ApplyUSBStreamFormat();
}

void TF_ZEL1::L_BitsLDblClick(forms::TComponent*) {
  if (!IsOpen()) return;
  ToggleWidth(L_BitsL);
  ApplyLANStreamFormat();
}

}  // namespace panel
