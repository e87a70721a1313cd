/*
 * Keeps items with at most one chosen, and builds the combo box and radio group on that.
 * AssignItems and AssignIndex report whether anything changed, and the setters call Changed only
 * then. The SelectItem functions are for a user's choice: inside Dispatch they check input and
 * range, take the focus and use the same setters.
 */
#include "platform/forms/lists.h"

#include <algorithm>

#include "platform/forms/application.h"

namespace forms {
namespace {
// Selected returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNone;
}  // namespace

const std::string& TItemList::Selected() const {
  return itemIndex_ < 0 ? kNone : items_[static_cast<std::size_t>(itemIndex_)];
}

bool TItemList::AssignItems(std::vector<std::string> items) {
  // Equal items still count as a change while one is chosen, because assigning drops the choice.
  if (items == items_ && itemIndex_ == -1) return false;
  items_ = std::move(items);
  itemIndex_ = -1;
  return true;
}

bool TItemList::AssignIndex(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size())) i = -1;
  if (i == itemIndex_) return false;
  itemIndex_ = i;
  return true;
}

TComboBox::TComboBox(TComponent* owner) : TControl(owner) { SetColor(clWindow); }

void TComboBox::SetItems(std::vector<std::string> items) {
  if (!AssignItems(std::move(items))) return;
  TControl::SetText("");
  Changed(Prop::Items);
}

void TComboBox::SetItemIndex(int i) {
  if (!AssignIndex(i)) return;
  // The override would look the text up again and, with two equal items, move the choice to the
  // first.
  TControl::SetText(Selected());
  Changed(Prop::ItemIndex);
}

void TComboBox::SetText(std::string text) {
  const auto& items = Items();
  const auto it = std::find(items.begin(), items.end(), text);
  SetItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
}

void SelectItem(TComboBox& c, int index) {
  Application().Dispatch([&] {
    if (!c.AcceptsInput() || index < 0 || index >= static_cast<int>(c.Items().size())) return;
    c.SetFocus();
    c.SetItemIndex(index);
    // This runs even when the user picks the item that was already chosen.
    Fire(c.OnChange, &c);
  });
}

void TRadioGroup::SetItems(std::vector<std::string> items) {
  if (AssignItems(std::move(items))) Changed(Prop::Items);
}

void TRadioGroup::SetItemIndex(int i) {
  if (AssignIndex(i)) Changed(Prop::ItemIndex);
}

void SelectItem(TRadioGroup& g, int index) {
  Application().Dispatch([&] {
    if (!g.AcceptsInput() || index < 0 || index >= static_cast<int>(g.Items().size())) return;
    g.SetFocus();
    g.SetItemIndex(index);
  });
}

}  // namespace forms
