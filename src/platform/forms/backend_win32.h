#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/colors.h"

// The native backend. Windowed controls are windows of their own; labels,
// shapes and speed buttons are painted on their parent's window and take
// their mouse input from it, so they stack under the windowed ones and show
// what lies beneath them, as graphic controls do on the platform.
namespace forms {

class TControl;
class TTimer;
struct TFont;

class Win32Backend : public Backend {
 public:
  Win32Backend() = default;
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  void Created(TComponent& c) override;
  void Changed(TComponent& c, Prop p) override;
  void Destroying(TComponent& c) override;
  void BringToFront(TForm& f) override;
  void BeginModal(TForm& f) override;
  void EndModal(TForm& f) override;
  TSize NonClientSize(const TForm& f) const override;
  void WakeUp() override;
  void ProcessMessages() override;
  bool HandleMessage(std::uint32_t boundMs) override;
  int ShowMessageBox(const std::string& text, const std::string& caption, int flags) override;
  void ShowException(const std::string& message) override;

  // The window of a component (the edit of a spin edit); null for graphic
  // controls and for a control that has no window (yet).
  HWND Handle(const TComponent& c) const;

 private:
  enum class Kind : std::uint8_t {
    Form, Panel, GroupBox, ScrollBox, RadioGroup,
    Label, Shape, SpeedButton,
    Button, CheckBox, RadioButton, SpinButton,
    Edit, SpinEdit, ComboBox, DriveComboBox, FileList, DirList,
    ScrollBar, ProgressBar,
  };
  static constexpr const wchar_t* kFormClass = L"KXJForms.Form";
  static constexpr const wchar_t* kBoxClass = L"KXJForms.Box";
  static constexpr const wchar_t* kPumpClass = L"KXJForms.Pump";
  static constexpr int kMain = -1;
  static constexpr int kArrows = -2;

  struct Native {
    TControl* control = nullptr;
    Kind kind = Kind::Panel;
    HWND hwnd = nullptr;               // null for graphic controls
    HWND arrows = nullptr;             // a spin edit's up-down
    HWND host = nullptr;               // the window a graphic control is painted on
    RECT shown{};                      // where a graphic control was painted last
    std::vector<HWND> items;           // a radio group's buttons
    std::vector<std::string> targets;  // a directory list's entries, relative to its Directory
    HWND tips = nullptr;               // a form's tooltip window
    HWND tipWindow = nullptr;          // the tooltip window holding this control's hint
    HWND tipOwner = nullptr;
    UINT_PTR tipId = 0;
    RECT placed{};                     // a form's bounds as last taken from the model
    bool shownOnce = false;            // a form was shown and positioned
  };
  // Which part of which control a window is: kMain, kArrows or an item index.
  struct Part {
    TControl* control;
    int index;
  };
  struct Modal {
    HWND form;
    HWND previous;
    std::vector<HWND> disabled;
  };
  struct ModalScan {
    Modal* modal;
    HWND pump;
  };
  // Counts while native messages are our own doing, not the user's.
  struct Quiet {
    explicit Quiet(int& depth) : depth_(depth) { ++depth_; }
    ~Quiet() { --depth_; }
    int& depth_;
  };

  // backend_win32.cpp: life of the windows.
  // A call from a thread other than the windows' own: Win32 would send the
  // change to that thread and wait, and only it can destroy them.
  bool Foreign() const { return owner_ != 0 && GetCurrentThreadId() != owner_; }
  // Runs the change on the windows' thread, when the component still exists there.
  void PostToOwner(const TComponent* c, Prop p, bool front);
  // The windows must outlive our code on a thread that cannot destroy them:
  // each is left hidden with the system's own procedure, and nothing of ours
  // is called for them again.
  void Orphan();
  void Start();
  void Stop();
  void StopIfIdle();
  void Realize(TControl& c);
  void Discard(Native& n);
  void Recreate(TControl& c);
  void Reparent(Native& n);
  // A window is gone: whatever referred to it goes too.
  void Forget(HWND h);
  Native* Find(const TControl* c);
  const Native* Find(const TControl* c) const;
  const Part* PartOf(HWND h) const;
  bool DisabledByModal(HWND h) const;
  static BOOL CALLBACK CollectEnabled(HWND h, LPARAM l);

  // build_win32.cpp, apply_win32.cpp, items_win32.cpp, hints_win32.cpp, focus_win32.cpp:
  // making windows and copying the model into them.
  static std::optional<Kind> KindOf(TControl& c);
  static bool IsGraphic(Kind k) { return k == Kind::Label || k == Kind::Shape || k == Kind::SpeedButton; }
  static std::pair<DWORD, DWORD> FormStyles(const TForm& f);
  void Build(TControl& c, Kind kind, HWND parent);
  HWND MakeChild(const wchar_t* cls, DWORD style, DWORD exStyle, HWND parent, TControl& c, int index);
  void ApplyAll(Native& n);
  void Apply(Native& n, Prop p);
  void ApplyBounds(Native& n);
  void ApplyFormStyle(Native& n);
  void ApplyVisible(Native& n);
  void ApplyFocus(Native& n);
  // The window that takes the focus for a control.
  HWND FocusWindow(const Native& n) const;
  void ApplyItems(Native& n);
  void ApplyItemIndex(Native& n);
  void ApplyScrollRange(Native& n);
  void ApplyHint(Native& n);
  void DropHint(Native& n);
  void LayoutRadioItems(Native& n);
  void FillDirList(Native& n);
  void Repaint(const Native& n);

  // window_proc_win32.cpp, input_win32.cpp, mouse_win32.cpp: native messages
  // into the model's user-input functions.
  static LRESULT CALLBACK WindowProc(HWND h, UINT m, WPARAM w, LPARAM l);
  static LRESULT CALLBACK ControlProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
  LRESULT OnWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l);
  std::optional<LRESULT> OnControlInput(HWND h, UINT m, WPARAM w, LPARAM l);
  void OnCommand(HWND child, UINT code);
  LRESULT OnNotify(const NMHDR& nm);
  void OnScroll(HWND bar, UINT code);
  void OnMouse(HWND h, TControl& box, UINT m, WPARAM w, LPARAM l);
  LRESULT OnFrame(HWND h, TForm& f, UINT m, WPARAM w, LPARAM l);
  TControl* GraphicAt(TControl& box, POINT pt);
  // The wheel goes to our control under the mouse, as a user expects of it
  // (Windows may send it to the focus); otherwise to the receiver.
  TControl& WheelTarget(TControl& receiver, LPARAM l);
  // Tab and Shift+Tab: the next control of the form that can take the focus.
  void TabFrom(TControl& from, bool back);
  // After a user's action: the window shows the model's answer.
  void Resync(HWND h, Prop p);

  // paint_win32.cpp: colours, fonts and the painting of our own windows.
  static COLORREF Rgb(TColor c);
  HBRUSH Brush(TColor c);
  HFONT Font(const TFont& f);
  TColor Background(const TControl& c) const;
  HBRUSH CtlColor(HDC dc, HWND child);
  void Paint(HWND h);
  void PaintContent(HDC dc, HWND h, const RECT& area);
  void PaintGraphic(HDC dc, const Native& n);
  void PaintCaption(HDC dc, const Native& n, const RECT& client);
  void PaintBorder(HWND h, const TForm& f);

  // pump_win32.cpp: timers, posted work and the message loop.
  static LRESULT CALLBACK PumpProc(HWND h, UINT m, WPARAM w, LPARAM l);
  void Arm(TTimer& t);
  void Disarm(const TComponent* c);
  void OnTimer(UINT_PTR id);
  bool Dispatch(MSG& msg);

  bool started_ = false;
  DWORD owner_ = 0;        // the thread that made the windows
  bool orphaned_ = false;  // left to the system: the backend does nothing more
  std::unordered_set<const TComponent*> live_;
  HINSTANCE instance_ = nullptr;
  std::atomic<HWND> pump_{nullptr};
  std::atomic<bool> wakePending_{false};
  std::unordered_map<const TComponent*, Native> natives_;
  std::unordered_map<HWND, Part> parts_;
  std::unordered_map<const TComponent*, UINT_PTR> timerIds_;
  std::unordered_map<UINT_PTR, TTimer*> timers_;
  UINT_PTR nextTimerId_ = 1;
  int nextChildId_ = 1000;
  std::vector<Modal> modal_;
  int echo_ = 0;
  int tearing_ = 0;
  // The speed button held down by the mouse, and whether the mouse is on it.
  TControl* pressed_ = nullptr;
  bool pressedInside_ = false;
  // Where the left button went down on one of our windows.
  TControl* clickOn_ = nullptr;
  std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
  std::map<COLORREF, HBRUSH> brushes_;
};

// The window of a component under the installed backend, when it is the native one.
HWND NativeHandle(const TComponent& c);

}  // namespace forms
