/*
 * Holds the click and state rules of the buttons. A setter returns early when nothing changes, and
 * otherwise stores the value and reports it through Changed. Where a group allows one button down
 * or checked, the setter also clears the siblings under the same parent.
 */
#include "platform/forms/buttons.h"

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace forms {

void TButton::UserClick() {
  if (modalResult_ != mrNone) {
    // Set before OnClick runs, so a handler can still replace the result.
    if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
  }
  Raise(OnClick, this);
}

void TCheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed(Prop::Checked);
  Raise(OnClick, this);
}

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed(Prop::Checked);
  if (!v) return;
  if (Parent()) {
    for (TControl* c : Parent()->Controls()) {
      auto* sibling = dynamic_cast<TRadioButton*>(c);
      if (sibling && sibling != this && sibling->checked_) {
        sibling->checked_ = false;
        sibling->Changed(Prop::Checked);
      }
    }
  }
  // Runs last, so the handler already sees the siblings unchecked.
  Raise(OnClick, this);
}

void TSpeedButton::SetGroupIndex(int g) {
  if (g == groupIndex_) return;
  groupIndex_ = g;
  // Cleared directly, because SetDown refuses to raise a button while AllowAllUp is off.
  if (g == 0) down_ = false;
  Changed(Prop::Style);
}

void TSpeedButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  Changed(Prop::Style);
}

void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // Here `v` is false: the last button down stays down unless AllowAllUp is set.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  Changed(Prop::Checked);
  if (!v || !Parent()) return;
  for (TControl* c : Parent()->Controls()) {
    auto* other = dynamic_cast<TSpeedButton*>(c);
    if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
      other->down_ = false;
      other->Changed(Prop::Checked);
    }
  }
}

void TSpeedButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Changed(Prop::Style);
}

void TSpeedButton::UserClick() {
  if (groupIndex_ != 0) SetDown(!down_);
  Raise(OnClick, this);
}

void Spin(TSpinButton& b, SpinDirection d) {
  Application().Dispatch([&] {
    if (b.AcceptsInput()) Fire(d == SpinDirection::Up ? b.OnUpClick : b.OnDownClick, &b);
  });
}

}  // namespace forms
