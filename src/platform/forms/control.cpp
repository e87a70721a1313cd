/*
 * Keeps the tree of parents and the common properties, and turns user input into events. Setters
 * ignore an equal value, then store the new one and report it through Changed. The input functions
 * do their work inside Application().Dispatch and test there whether the control can be reached,
 * so the state at that moment decides. Parent links only place a control; its owner is what
 * destroys it.
 */
#include "platform/forms/control.h"

#include <algorithm>
#include <stdexcept>

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace forms {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Has to come first: ParentForm walks the parent links, which are cut below.
  if (TForm* f = ParentForm()) f->Forget(this);
  // Children are left without a parent, not destroyed.
  for (TControl* c : controls_) c->parent_ = nullptr;
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  // Checked before anything is altered, so a refused parent leaves the control where it was.
  if (parent && !parent->IsContainer()) throw std::invalid_argument("a " + parent->Name() + " holds no controls");
  if (parent_) {
    // The old form must drop the control while the links still lead to it.
    if (TForm* f = ParentForm()) f->Forget(this);
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
  Changed(Prop::Parent);
}

TForm* TControl::ParentForm() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  }
  return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed(Prop::Bounds);
}

void TControl::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed(Prop::Text);
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed(Prop::Enabled);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed(Prop::Visible);
}

void TControl::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Changed(Prop::Color);
}

void TControl::SetFont(const TFont& f) {
  if (f == font_) return;
  font_ = f;
  Changed(Prop::Font);
}

void TControl::SetHint(std::string h) {
  if (h == hint_) return;
  hint_ = std::move(h);
  Changed(Prop::Hint);
}

bool TControl::Focused() const {
  const TForm* f = ParentForm();
  return f && f->ActiveControl() == this;
}

// Climbs from the control to its form, and one disabled or hidden step is enough to refuse. A
// control whose parents do not end in a form cannot take the focus either.
bool TControl::CanFocus() const {
  if (!IsWindowed()) return false;
  const TControl* c = this;
  for (; c; c = c->parent_) {
    if (!c->enabled_ || !c->visible_) return false;
    if (dynamic_cast<const TForm*>(c)) return true;
  }
  return false;
}

void TControl::SetFocus() {
  TForm* f = ParentForm();
  if (!f || !CanFocus()) return;
  if (f == this) {
    f->BringToFront();
    return;
  }
  f->SetActiveControl(this);
}

// For example, an enabled button on a disabled panel gets no input, and neither does a button on a
// form behind another form's modal loop.
bool TControl::AcceptsInput() const {
  const TForm* form = nullptr;
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->enabled_ || !c->visible_) return false;
    if ((form = dynamic_cast<const TForm*>(c))) break;
  }
  if (!form) return false;
  const TForm* modal = Application().ModalForm();
  return !modal || modal == form;
}

void Click(TControl& c) {
  Application().Dispatch([&] {
    if (!c.AcceptsInput()) return;
    // The focus moves before the click is handled, so OnClick finds it already in place.
    if (c.TakesFocusOnClick()) c.SetFocus();
    c.UserClick();
  });
}

// Counts as a click as well: a check box toggles here before its OnDblClick runs.
void DoubleClick(TControl& c) {
  Application().Dispatch([&] {
    if (!c.AcceptsInput()) return;
    if (c.TakesFocusOnClick()) c.SetFocus();
    c.UserClick();
    Fire(c.OnDblClick, &c);
  });
}

void KeyUp(TControl& c, std::uint16_t key, TShiftState shift) {
  Application().Dispatch([&] {
    if (!c.AcceptsInput()) return;
    FocusControl(c);
    Fire(c.OnKeyUp, &c, key, shift);
  });
}

void MouseMove(TControl& c, TShiftState shift, int x, int y) {
  Application().Dispatch([&] {
    if (c.AcceptsInput()) Fire(c.OnMouseMove, &c, shift, x, y);
  });
}

void MouseWheel(TControl& c, int delta, TShiftState shift, TPoint pos) {
  Application().Dispatch([&] {
    if (!c.AcceptsInput()) return;
    // Offers the turn to the control and then to each parent until a handler sets `handled`, which
    // starts false at every level. A delta of 120 runs OnMouseWheelUp; zero or less runs
    // OnMouseWheelDown.
    for (TControl* t = &c; t; t = t->Parent()) {
      auto& handler = delta > 0 ? t->OnMouseWheelUp : t->OnMouseWheelDown;
      bool handled = false;
      Fire(handler, t, shift, pos, handled);
      if (handled) break;
    }
  });
}

void FocusControl(TControl& c) {
  Application().Dispatch([&] {
    if (c.AcceptsInput()) c.SetFocus();
  });
}

void Leave(TControl& c) {
  Application().Dispatch([&] {
    // Focused is true only when there is a form, so the pointer is not null here. A control that
    // has already lost the focus leaves the form's active control alone.
    if (c.Focused()) c.ParentForm()->SetActiveControl(nullptr);
  });
}

}  // namespace forms
