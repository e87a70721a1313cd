#pragma once
#include <cstdint>

#include "platform/forms/control.h"

namespace forms {

enum class TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };
enum class TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum class TPosition : std::uint8_t { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };

// Title-bar buttons, combined as a bit set.
using TBorderIcons = std::uint8_t;
inline constexpr TBorderIcons biSystemMenu = 1;
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;

// Modal results, as the platform numbers them.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrClose = 8;

// A top-level window. A form class declares its controls as members made
// with Make() and wires their handlers in its constructor; it is made with
// Create<T>(owner), which runs OnCreate, and destroyed with Free(), which
// runs OnDestroy and then destroys its controls.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner);

  bool IsContainer() const override { return true; }

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int w);
  void SetClientHeight(int h);

  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle s);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);

  // Showing runs OnShow each time the form becomes visible.
  void SetVisible(bool v) override;
  void Show();
  void Hide() { SetVisible(false); }
  // Hides the form; inside its modal loop it ends the loop with mrCancel.
  void Close();
  void BringToFront();

  // Shows the form and dispatches messages until ModalResult is set; the form
  // is hidden again when this returns the result.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  bool InModalLoop() const { return inModal_; }

  TControl* ActiveControl() const { return active_; }
  // Moves the focus: the OnExit of the control that had it, then the OnEnter of the new one.
  void SetActiveControl(TControl* c);

  void AfterConstruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;

 protected:
  void BeforeDestruction() override;

 private:
  friend class TControl;
  // A control going away: the focus is dropped without events.
  void Forget(const TControl* c);

  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = TPosition::poDesigned;
  int borderWidth_ = 0;
  int modalResult_ = mrNone;
  bool inModal_ = false;
  bool created_ = false;
  TControl* active_ = nullptr;
};

}  // namespace forms
