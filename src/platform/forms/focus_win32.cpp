#include "platform/forms/backend_win32.h"

#include <algorithm>

#include "platform/forms/forms.h"

// Keyboard focus: the model's active control in the window, and Tab between controls.
namespace forms {
namespace {

// Controls in creation order, into their containers, that could take the focus.
void CollectTabStops(TControl& parent, std::vector<TControl*>& out) {
  for (TControl* c : parent.Controls()) {
    if (c->IsContainer()) {
      CollectTabStops(*c, out);
    } else if (c->CanFocus()) {
      out.push_back(c);
    }
  }
}

}  // namespace

void Win32Backend::ApplyFocus(Native& n) {
  // An inactive form passes the focus on when it is activated (WM_SETFOCUS).
  if (GetActiveWindow() != n.hwnd) return;
  TControl* active = static_cast<TForm&>(*n.control).ActiveControl();
  // Focus in any window of the control will do, a radio group's buttons say.
  const Part* focused = PartOf(GetFocus());
  if (focused && focused->control == active && active) return;
  HWND target = n.hwnd;
  if (const Native* an = Find(active); an && an->hwnd) target = FocusWindow(*an);
  if (GetFocus() != target) SetFocus(target);
}

HWND Win32Backend::FocusWindow(const Native& n) const {
  if (n.kind != Kind::RadioGroup || n.items.empty()) return n.hwnd;
  const int i = static_cast<const TRadioGroup&>(*n.control).ItemIndex();
  return n.items[i >= 0 && i < static_cast<int>(n.items.size()) ? static_cast<std::size_t>(i) : 0];
}

void Win32Backend::TabFrom(TControl& from, bool back) {
  TForm* f = from.ParentForm();
  if (!f) return;
  std::vector<TControl*> stops;
  CollectTabStops(*f, stops);
  stops.erase(std::remove_if(stops.begin(), stops.end(), [this](TControl* c) { return !Find(c); }), stops.end());
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), f->ActiveControl());
  std::size_t i = 0;
  if (at != stops.end()) {
    const std::size_t here = static_cast<std::size_t>(at - stops.begin());
    i = back ? (here + stops.size() - 1) % stops.size() : (here + 1) % stops.size();
  } else if (back) {
    i = stops.size() - 1;
  }
  TControl* next = stops[i];
  FocusControl(*next);
  // Tabbing into an edit selects its text, as in a dialog.
  if (auto* e = dynamic_cast<TEdit*>(next); e && Find(e)) SelectAllText(*e);
}

}  // namespace forms
