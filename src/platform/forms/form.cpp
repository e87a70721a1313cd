/*
 * Runs a form's life: creation and destruction events, showing, the modal loop and the focus. Size
 * and frame questions go to the application's backend, while style setters just record the value
 * and report Prop::Style. ShowModal pumps messages until something sets modalResult_, which Close
 * does for a modal form instead of hiding it.
 */
#include "platform/forms/form.h"

#include <stdexcept>

#include "platform/forms/application.h"

namespace forms {

// Set directly, so a form starts hidden without going through SetVisible.
TForm::TForm(TComponent* owner) : TControl(owner) { visible_ = false; }

void TForm::AfterConstruction() {
  TControl::AfterConstruction();
  try {
    Fire(OnCreate, this);
  } catch (...) {
    // A failed creation ends the form without its OnDestroy.
    Free();
    throw;
  }
  // Reached only when OnCreate didn't throw; BeforeDestruction relies on it to decide whether
  // OnDestroy is due.
  created_ = true;
}

void TForm::BeforeDestruction() {
  if (created_) Application().Dispatch([this] { Fire(OnDestroy, this); });
}

int TForm::ClientWidth() const { return Width() - Application().backend().NonClientSize(*this).cx; }
int TForm::ClientHeight() const { return Height() - Application().backend().NonClientSize(*this).cy; }
// The inverse of ClientWidth: with a frame 16 wide, asking for 384 sets a width of 400.
void TForm::SetClientWidth(int w) { SetWidth(w + Application().backend().NonClientSize(*this).cx); }
void TForm::SetClientHeight(int h) { SetHeight(h + Application().backend().NonClientSize(*this).cy); }

void TForm::SetFormStyle(TFormStyle s) {
  if (s == formStyle_) return;
  formStyle_ = s;
  Changed(Prop::Style);
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  Changed(Prop::Style);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  Changed(Prop::Style);
}

void TForm::SetPosition(TPosition p) {
  if (p == position_) return;
  position_ = p;
  Changed(Prop::Style);
}

void TForm::SetBorderWidth(int w) {
  if (w == borderWidth_) return;
  borderWidth_ = w;
  Changed(Prop::Style);
}

void TForm::SetVisible(bool v) {
  if (v == Visible()) return;
  if (v) Raise(OnShow, this);
  TControl::SetVisible(v);
}

void TForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TForm::Close() {
  if (inModal_) {
    // A result already chosen is kept. Hiding is left to ShowModal once its loop ends.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  Hide();
}

void TForm::BringToFront() { Application().backend().BringToFront(*this); }

int TForm::ShowModal() {
  if (inModal_) throw std::logic_error("form " + Name() + " is already modal");
  TApplication& app = Application();
  modalResult_ = mrNone;
  inModal_ = true;
  app.PushModal(this);
  app.backend().BeginModal(*this);
  // Undoes the modal state on every way out of the loop, including an exception from a handler. It
  // exists before Show is called, so a throw while showing is covered too.
  struct Unwind {
    TForm& f;
    ~Unwind() {
      Application().backend().EndModal(f);
      Application().PopModal();
      f.inModal_ = false;
      f.Hide();
    }
  };
  {
    Unwind unwind{*this};
    Show();
    while (modalResult_ == mrNone) {
      // Application shutdown must end this loop as well, or ShowModal would go on waiting for a
      // result.
      if (app.Terminated()) {
        modalResult_ = mrCancel;
        break;
      }
      app.HandleMessage();
    }
  }
  return modalResult_;
}

void TForm::SetActiveControl(TControl* c) {
  if (c == active_) return;
  if (TControl* old = active_) {
    // Runs while the old control is still active, and ahead of OnExit, so it can correct its
    // contents first.
    old->FocusLeaving();
    Fire(old->OnExit, old);
  }
  active_ = c;
  Changed(Prop::Focus);
  if (c) Fire(c->OnEnter, c);
}

void TForm::Forget(const TControl* c) {
  // Walks up the parents, so removing a panel also drops the focus from an edit inside it.
  for (const TControl* a = active_; a; a = a->Parent()) {
    if (a == c) {
      active_ = nullptr;
      return;
    }
  }
}

void CloseByUser(TForm& f) {
  Application().Dispatch([&] {
    // A form behind another modal form ignores the user's close.
    const TForm* modal = Application().ModalForm();
    if (f.Visible() && f.Enabled() && (!modal || modal == &f)) f.Close();
  });
}

}  // namespace forms
