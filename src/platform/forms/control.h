#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/component.h"
#include "platform/forms/events.h"
#include "platform/forms/user_input.h"

namespace forms {

class TForm;

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

struct TFont {
  std::string name = "Tahoma";
  int heightPx = 11;
  bool bold = false;
  TColor color = clWindowText;
  bool operator==(const TFont&) const = default;
};

// A control: placed on a parent, with bounds, text, colour and the common
// events. Caption and Text are one text, as on the platform.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The form this control is on; a form is its own.
  TForm* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }

  const std::string& Text() const { return text_; }
  virtual void SetText(std::string text);
  const std::string& Caption() const { return text_; }
  void SetCaption(std::string text) { SetText(std::move(text)); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& f);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string h);

  // Focus, within the control's form.
  bool Focused() const;
  bool CanFocus() const;
  // Does nothing for a control that cannot take the focus; a form comes to the front.
  void SetFocus();

  // Whether a user could reach the control now: it and every parent up to its
  // form enabled and visible, and no modal loop of another form running.
  bool AcceptsInput() const;

  virtual bool IsContainer() const { return false; }
  // Windowed controls can hold the focus; graphic ones (labels, shapes,
  // speed buttons) cannot.
  virtual bool IsWindowed() const { return true; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  // What a user's click does; by default it runs OnClick.
  virtual void UserClick() { Fire(OnClick, this); }
  virtual bool TakesFocusOnClick() const { return false; }
  // Runs when the focus leaves, before OnExit.
  virtual void FocusLeaving() {}

 private:
  friend class TForm;
  friend void Click(TControl&);
  friend void DoubleClick(TControl&);

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::string text_;
  bool enabled_ = true;
  bool visible_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
  std::string hint_;
};

}  // namespace forms
