#pragma once
#include <cstdint>
#include <string>

// The seam between the control model, which is the only truth, and a backend
// that shows it (native windows) or stands in for it (headless, in tests).
//
// Model to backend: Created, Changed and Destroying tell what to show; the
// window operations and the message pump are the backend's.
// Backend to model: user input goes through the functions of user_input.h,
// timer ticks through TTimer::Tick, posted work through
// TApplication::RunPostedWork, each run under TApplication::Dispatch.
namespace forms {

class TComponent;
class TForm;

// Which aspect of a component changed; the backend re-reads it from the model.
enum class Prop : std::uint8_t {
  Parent,
  Bounds,
  Text,
  Enabled,
  Visible,
  Color,
  Font,
  Hint,
  Alignment,
  Style,      // flat look, group, form style and borders, shape kind, brush and pen, bar kind
  Checked,    // check box, radio button, speed button Down
  Items,
  ItemIndex,
  EditRules,  // ReadOnly, MaxLength, NumbersOnly
  Selection,  // caret and selection of an edit
  Range,      // Min, Max, PageSize, steps
  Position,
  Focus,      // a form's active control
  Timer,      // a timer's Enabled or Interval: its count starts afresh
  Directory,  // drive, directory or mask of a file-list control
};

struct TSize {
  int cx = 0;
  int cy = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // A component is complete: its properties are set and its parent, when it
  // has one, was created before it. Timers are created with their state.
  virtual void Created(TComponent&) {}
  // Only after Created.
  virtual void Changed(TComponent&, Prop) {}
  // Called from the component's base destructor: use only its address.
  virtual void Destroying(TComponent&) {}

  virtual void BringToFront(TForm&) {}
  // Around a form's modal loop: other windows of the thread refuse input.
  virtual void BeginModal(TForm&) {}
  virtual void EndModal(TForm&) {}
  // Frame and title bar: outer size minus client size.
  virtual TSize NonClientSize(const TForm&) const = 0;

  // Work was posted; may be called from any thread.
  virtual void WakeUp() {}
  // Dispatches what is due now and returns.
  virtual void ProcessMessages() = 0;
  // Dispatches one message, waiting at most boundMs for one; false when none came.
  virtual bool HandleMessage(std::uint32_t boundMs) = 0;
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, int flags) = 0;
  // A handler run by the message loop failed.
  virtual void ShowException(const std::string& message) = 0;
};

// Installs a backend for a scope (tests); components must not outlive it.
class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& backend);
  ~ScopedBackend();
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

}  // namespace forms
