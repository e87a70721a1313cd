#pragma once
#include <string>
#include <vector>

#include "platform/forms/control.h"

// Controls that choose one of their items.
namespace forms {

// The items and the chosen index (-1: none) of a list-like control.
class TItemList {
 public:
  const std::vector<std::string>& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_; }
  // The chosen item's text, empty when none is chosen.
  const std::string& Selected() const;

 protected:
  // Return whether the state changed.
  bool AssignItems(std::vector<std::string> items);
  // An index out of range chooses none.
  bool AssignIndex(int i);

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

// A drop-down list: Text is the chosen item. Setting ItemIndex (or Text,
// which chooses the item of that text) runs no handler; a user's choice runs OnChange.
class TComboBox : public TControl, public TItemList {
 public:
  explicit TComboBox(TComponent* owner);

  void SetItems(std::vector<std::string> items);
  void SetItemIndex(int i);
  void SetText(std::string text) override;

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }
};

// A captioned group of radio buttons made from its items.
class TRadioGroup : public TControl, public TItemList {
 public:
  using TControl::TControl;

  void SetItems(std::vector<std::string> items);
  void SetItemIndex(int i);
};

}  // namespace forms
