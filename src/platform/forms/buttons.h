#pragma once
#include "platform/forms/control.h"

// Buttons and boxes that the user clicks.
namespace forms {

// A push button; a non-zero ModalResult closes its form's modal loop.
class TButton : public TControl {
 public:
  using TControl::TControl;
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }

 protected:
  void UserClick() override;
  bool TakesFocusOnClick() const override { return true; }

 private:
  int modalResult_ = 0;
};

// Changing Checked, from the program or by a click, runs OnClick.
class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const { return checked_; }
  void SetChecked(bool v);

 protected:
  void UserClick() override { SetChecked(!checked_); }
  bool TakesFocusOnClick() const override { return true; }

 private:
  bool checked_ = false;
};

// The radio buttons of one parent form a group. Checking one that was not
// checked unchecks the others, without their handlers, and runs its OnClick;
// unchecking runs nothing.
class TRadioButton : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const { return checked_; }
  void SetChecked(bool v);

 protected:
  void UserClick() override { SetChecked(true); }
  bool TakesFocusOnClick() const override { return true; }

 private:
  bool checked_ = false;
};

// A graphic button. With a GroupIndex it toggles: down, up again only with
// AllowAllUp, and down in one button of a group (same parent and index)
// puts the others up. Setting Down runs no handler; a click runs OnClick.
class TSpeedButton : public TControl {
 public:
  using TControl::TControl;
  bool IsWindowed() const override { return false; }

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);

 protected:
  void UserClick() override;

 private:
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  bool flat_ = false;
};

// A pair of arrows; each click runs OnUpClick or OnDownClick.
class TSpinButton : public TControl {
 public:
  using TControl::TControl;
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;
};

}  // namespace forms
