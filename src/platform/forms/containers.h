#pragma once
#include "platform/forms/control.h"

// Controls that hold other controls.
namespace forms {

class TPanel : public TControl {
 public:
  using TControl::TControl;
  bool IsContainer() const override { return true; }
};

class TGroupBox : public TControl {
 public:
  using TControl::TControl;
  bool IsContainer() const override { return true; }
};

// Its wheel events (OnMouseWheelDown/Up) step the values it holds.
class TScrollBox : public TControl {
 public:
  using TControl::TControl;
  bool IsContainer() const override { return true; }
};

}  // namespace forms
