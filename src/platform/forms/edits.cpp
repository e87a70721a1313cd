/*
 * Keeps the text, caret and typing rules of edit boxes and carries out the user's typing on them.
 * Program changes go through setters that return early when nothing differs. User input goes
 * through free functions that run inside the application's Dispatch: TypeText works out the text
 * after each key and hands it to EditByUser, which stores it. A spin edit holds no separate
 * number; its text is parsed each time the value is read.
 */
#include "platform/forms/edits.h"

#include <algorithm>
#include <charconv>

#include "platform/forms/application.h"

namespace forms {

TEdit::TEdit(TComponent* owner) : TControl(owner) { SetColor(clWindow); }

void TEdit::SetText(std::string text) {
  if (text == Text()) return;
  // Reset before the new text is stored, so no selection reaches past the end of a shorter one.
  modified_ = false;
  selStart_ = 0;
  selLength_ = 0;
  TControl::SetText(std::move(text));
  Raise(OnChange, this);
}

void TEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  Changed(Prop::EditRules);
}

void TEdit::SetMaxLength(int n) {
  if (n == maxLength_) return;
  maxLength_ = n;
  Changed(Prop::EditRules);
}

void TEdit::SetNumbersOnly(bool v) {
  if (v == numbersOnly_) return;
  numbersOnly_ = v;
  Changed(Prop::EditRules);
}

void TEdit::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Changed(Prop::Alignment);
}

void TEdit::SetSelStart(int pos) { SetSelection(pos, 0); }

void TEdit::SetSelection(int start, int length) {
  const int size = static_cast<int>(Text().size());
  start = std::clamp(start, 0, size);
  // Clamped after start, because the room left depends on it: in a 5-byte text, (3, 10) becomes
  // start 3, length 2.
  length = std::clamp(length, 0, size - start);
  if (start == selStart_ && length == selLength_) return;
  selStart_ = start;
  selLength_ = length;
  Changed(Prop::Selection);
}

bool TEdit::AcceptsKey(char ch) const { return !numbersOnly_ || (ch >= '0' && ch <= '9'); }

void EditByUser(TEdit& e, std::string text, int caret) {
  Application().Dispatch([&] {
    if (!e.AcceptsInput() || e.readOnly_) return;
    e.SetFocus();
    if (text == e.Text()) return;
    const int end = static_cast<int>(text.size());
    // The qualified call bypasses TEdit::SetText, which would clear modified_ and raise OnChange
    // before the caret is in place.
    e.TControl::SetText(std::move(text));
    e.modified_ = true;
    e.SetSelection(caret < 0 ? end : caret, 0);
    Fire(e.OnChange, &e);
  });
}

void TypeText(TEdit& e, std::string_view keys) {
  Application().Dispatch([&] {
    for (char ch : keys) {
      // Checked again for each key, since an OnChange handler run by the previous one may have
      // disabled the edit or made it read-only.
      if (!e.AcceptsInput() || e.readOnly_) return;
      std::string text = e.Text();
      const auto start = static_cast<std::size_t>(e.selStart_);
      const auto length = static_cast<std::size_t>(e.selLength_);
      if (ch == '\b') {
        if (length > 0) {
          text.erase(start, length);
          EditByUser(e, std::move(text), static_cast<int>(start));
        } else if (start > 0) {
          text.erase(start - 1, 1);
          EditByUser(e, std::move(text), static_cast<int>(start - 1));
        }
        continue;
      }
      if (!e.AcceptsKey(ch)) continue;
      // The selected bytes are about to be replaced, so they don't count: with a limit of 5, a
      // full text with 2 bytes selected counts as 3 and takes the key. A limit of 0 means none.
      if (e.maxLength_ > 0 && text.size() - length >= static_cast<std::size_t>(e.maxLength_)) continue;
      text.replace(start, length, 1, ch);
      EditByUser(e, std::move(text), static_cast<int>(start + 1));
    }
  });
}

void SelectAllText(TEdit& e) {
  Application().Dispatch([&] {
    if (!e.AcceptsInput()) return;
    e.SetFocus();
    e.SetSelection(0, static_cast<int>(e.Text().size()));
  });
}

TSpinEdit::TSpinEdit(TComponent* owner) : TEdit(owner) { SetText("0"); }

void TSpinEdit::SetMinValue(int v) {
  if (v == minValue_) return;
  minValue_ = v;
  Changed(Prop::Range);
}

void TSpinEdit::SetMaxValue(int v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  Changed(Prop::Range);
}

int TSpinEdit::Value() const {
  const std::string& t = Text();
  const char* first = t.data();
  const char* last = first + t.size();
  // std::from_chars takes a minus sign but no plus, so a leading '+' is skipped by hand.
  if (first != last && *first == '+') ++first;
  int v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // The whole text must parse: "12x", a lone sign or a number too large for int all read as
  // minValue_.
  if (ec != std::errc() || end != last || first == last) return minValue_;
  return v;
}

int TSpinEdit::Clamped(int v) const {
  // Equal bounds, as both are at the start, mean no limit at all.
  if (maxValue_ == minValue_) return v;
  return v < minValue_ ? minValue_ : (v > maxValue_ ? maxValue_ : v);
}

void TSpinEdit::SetValue(int v) { SetText(std::to_string(Clamped(v))); }

bool TSpinEdit::AcceptsKey(char ch) const { return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+'; }

void TSpinEdit::FocusLeaving() {
  // Typing isn't held to the range, so it is enforced here: with bounds 1 and 10, a typed 50
  // becomes 10. TForm::SetActiveControl calls this before OnExit, so that handler sees the
  // corrected value.
  const int v = Value();
  if (Clamped(v) != v) SetValue(v);
}

void Spin(TSpinEdit& e, SpinDirection d) {
  Application().Dispatch([&] {
    if (!e.AcceptsInput()) return;
    e.SetFocus();
    if (e.ReadOnly()) return;
    e.SetValue(e.Value() + (d == SpinDirection::Up ? e.Increment() : -e.Increment()));
  });
}

}  // namespace forms
