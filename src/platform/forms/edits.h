#pragma once
#include <string>

#include "platform/forms/control.h"

// Controls the user types into.
namespace forms {

// A one-line edit. Setting Text from the program clears Modified and runs
// OnChange when the text differs; a user's edit sets Modified first. ReadOnly,
// NumbersOnly and MaxLength bind only the user's typing.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);

  void SetText(std::string text) override;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

  // The caret, 0 to the text's length (bytes of the UTF-8 text).
  int SelStart() const { return selStart_; }
  void SetSelStart(int pos);
  int SelLength() const { return selLength_; }

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }
  // Whether typing this character is allowed at all.
  virtual bool AcceptsKey(char ch) const;

 private:
  friend void EditByUser(TEdit&, std::string, int);
  friend void TypeText(TEdit&, std::string_view);
  friend void SelectAllText(TEdit&);
  void SetSelection(int start, int length);

  bool readOnly_ = false;
  bool modified_ = false;
  int maxLength_ = 0;
  bool numbersOnly_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  int selStart_ = 0;
  int selLength_ = 0;
};

// An edit for a whole number with spin arrows. Value reads the text (MinValue
// when it is no number); setting it keeps it within MinValue..MaxValue (when
// they differ) and writes the text, which runs OnChange when it differs.
class TSpinEdit : public TEdit {
 public:
  explicit TSpinEdit(TComponent* owner);

  int MinValue() const { return minValue_; }
  void SetMinValue(int v);
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int v);
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  int Value() const;
  void SetValue(int v);

 protected:
  bool AcceptsKey(char ch) const override;
  // Leaving the edit puts a typed value back into range.
  void FocusLeaving() override;

 private:
  int Clamped(int v) const;

  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
};

}  // namespace forms
