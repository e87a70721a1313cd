/*
 * Sends real window messages to native controls and compares what Win32 reports with what the form
 * model holds, in both directions. main builds a TF_Check, pumps messages, hands it to RunChecks,
 * lets RunFileChecks work on a form of its own, and frees both before it builds a second TF_Check.
 * Results go through Check, which prints a line and counts failures in g_failed; that count
 * decides the exit code. The steps in RunChecks share one form, so later ones rely on the
 * counters, positions and focus that earlier ones leave behind.
 */
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "platform/forms/forms.h"
#include "platform/forms/backend_win32.h"
#include "platform/forms/text_win32.h"

// One form with a control of each kind on the native backend: windows exist
// and show the model, model changes reach them, native input reaches the
// model's handlers. With --hold-ms N the form stays up N ms after the checks
// (it prints "ready" first) for a screenshot.
using namespace forms;

namespace {

int g_failed = 0;

// A failure is counted but does not stop the run, so later checks still report. The flush keeps
// the lines printed so far if a later step crashes or hangs while stdout is a pipe.
void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failed;
}

// Within one process GetWindowTextW sends WM_GETTEXT, so this reads an edit's content as well as a
// title. Text beyond 255 characters is cut, and a failed call leaves the zeroed buffer, an empty
// text.
std::string TextOf(HWND h) {
  wchar_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return win32::Utf8(buf);
}

// Runs a fixed number of rounds and tests no condition, so the caller picks a number large enough
// for the windows to settle.
void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    Application().ProcessMessages();
    Application().HandleMessage(10);
  }
}

// B_OK is built by its member initializer, which runs before the constructor body, so the body can
// use it although it is declared further down.
class TF_Dialog : public TForm {
 public:
  explicit TF_Dialog(TComponent* owner) : TForm(owner) {
    SetCaption("Dialog");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    SetBounds(0, 0, 240, 120);
    B_OK->SetCaption("OK");
    B_OK->SetBounds(80, 40, 75, 25);
    // Clicking the button has to end ShowModal with this value; RunChecks compares the result with
    // mrOk.
    B_OK->SetModalResult(mrOk);
  }
  TButton* B_OK = Make<TButton>("B_OK", this);
};

class TF_Check : public TForm {
 public:
  explicit TF_Check(TComponent* owner) : TForm(owner) {
    // The non-ASCII letter gives the title check something to convert; plain ASCII would also pass
    // if bytes were merely widened.
    SetCaption("KXJ537 form check \u00e4");
    SetColor(clTeal);
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    // The outer size stays zero here because the layout is measured in client pixels, set next:
    // P_Top runs from 8 to 592 in a client width of 600, leaving 8 on either side.
    SetBounds(30, 30, 0, 0);
    SetClientWidth(600);
    SetClientHeight(330);

    P_Top->SetColor(clSkyBlue);
    P_Top->SetBounds(8, 8, 584, 72);
    L_Freq->SetBounds(12, 10, 260, 28);
    L_Freq->SetFont({"Tahoma", 24, true, clNavy});
    L_Freq->SetCaption("7.100.000 Hz");
    L_Ovl->SetBounds(300, 12, 80, 14);
    L_Ovl->SetCaption("Overload");
    S_Ovl1->SetShape(TShapeType::stCircle);
    S_Ovl1->SetBrushColor(clRed);
    S_Ovl1->SetBounds(300, 32, 16, 16);
    S_Ovl2->SetShape(TShapeType::stCircle);
    S_Ovl2->SetBrushColor(clLime);
    S_Ovl2->SetBounds(322, 32, 16, 16);
    SB_Att->SetBounds(400, 12, 80, 24);
    SB_Att->SetCaption("ATT 20 dB");
    // Its own group, apart from SB_Pre's, with all-up allowed: the button latches without touching
    // the other one, and RunChecks expects a single click to leave it down.
    SB_Att->SetGroupIndex(1);
    SB_Att->SetAllowAllUp(true);
    SB_Pre->SetBounds(490, 12, 80, 24);
    SB_Pre->SetCaption("Preamp");
    SB_Pre->SetFlat(true);
    SB_Pre->SetGroupIndex(2);
    SB_Pre->SetAllowAllUp(true);
    SB_Pre->SetDown(true);
    L_Hint->SetBounds(400, 44, 170, 14);
    L_Hint->SetCaption("Double-click me");
    L_Hint->SetAlignment(TAlignment::taRightJustify);

    B_Start->SetBounds(8, 92, 90, 26);
    B_Start->SetCaption("Start");
    // The only hint on this form. RunChecks counts the tooltip's tools and expects exactly one, so
    // a second hint would need that number changed.
    B_Start->SetHint("Starts the stream");
    B_Stop->SetBounds(106, 92, 90, 26);
    B_Stop->SetCaption("Stop");
    B_Stop->SetEnabled(false);
    CB_AGC->SetBounds(210, 96, 100, 20);
    CB_AGC->SetCaption("AGC");
    L_Edit->SetBounds(8, 132, 80, 16);
    L_Edit->SetCaption("Frequency:");
    L_Edit->SetFont({"Tahoma", 11, false, clWhite});
    E_Freq->SetBounds(90, 128, 110, 22);
    E_Freq->SetText("7100000");
    C_Rate->SetBounds(210, 128, 100, 22);
    C_Rate->SetItems({"192 kHz", "384 kHz", "768 kHz"});
    C_Rate->SetItemIndex(1);
    SE_Gain->SetBounds(320, 128, 70, 22);
    SE_Gain->SetMinValue(0);
    SE_Gain->SetMaxValue(30);
    SE_Gain->SetValue(10);

    G_Mode->SetBounds(410, 92, 182, 110);
    G_Mode->SetCaption("Mode");
    G_Mode->SetFont({"Tahoma", 11, true, clWhite});
    RB_AM->SetBounds(12, 24, 80, 20);
    RB_AM->SetCaption("AM");
    RB_AM->SetChecked(true);
    RB_FM->SetBounds(12, 50, 80, 20);
    RB_FM->SetCaption("FM");
    RB_SSB->SetBounds(12, 76, 80, 20);
    RB_SSB->SetCaption("SSB");

    L_Vol->SetBounds(8, 170, 80, 16);
    L_Vol->SetCaption("Volume");
    SB_Vol->SetBounds(90, 168, 300, 18);
    SB_Vol->SetParams(25, 0, 100);
    // RunChecks pages once from position 40 and expects 50, so this step and that check must
    // change together.
    SB_Vol->SetLargeChange(10);
    PB_Level->SetBounds(90, 196, 300, 16);
    PB_Level->SetPosition(45);
    L_Status->SetBounds(8, 300, 584, 16);
    L_Status->SetCaption("Status: idle");
    L_Status->SetColor(clCream);
    P_Bottom->SetBounds(8, 226, 392, 64);
    P_Bottom->SetCaption("Panel caption (default colour)");

    // Handlers are attached after the initial values are set, so the counters start at zero
    // whatever the setters above would have fired. That is why the first SetText in RunChecks must
    // bring edits to 1, not 2.
    B_Start->OnClick = [this](TComponent*) { ++starts; };
    CB_AGC->OnClick = [this](TComponent*) { ++agcClicks; };
    E_Freq->OnChange = [this](TComponent*) { ++edits; };
    C_Rate->OnChange = [this](TComponent*) { ++rateChanges; };
    SB_Vol->OnChange = [this](TComponent*) { ++volumeChanges; };
    SB_Att->OnClick = [this](TComponent*) { ++attClicks; };
    L_Hint->OnDblClick = [this](TComponent*) { ++doubleClicks; };
    T_Tick->SetInterval(30);
    T_Tick->OnTimer = [this](TComponent*) { ++ticks; };
    // The dialog gets this form as its owner, and nothing here frees it separately. F_Dialog stays
    // null until OnCreate has run, and RunChecks uses it without a test.
    OnCreate = [this](TComponent*) { F_Dialog = Create<TF_Dialog>(this); };
  }

  // Members are initialized in declaration order, so a parent must stand above its children: P_Top
  // before L_Freq, G_Mode before the radio buttons. Moving a child up would pass Make a pointer
  // that is not set yet.
  TPanel* P_Top = Make<TPanel>("P_Top", this);
  TLabel* L_Freq = Make<TLabel>("L_Freq", P_Top);
  TLabel* L_Ovl = Make<TLabel>("L_Ovl", P_Top);
  TShape* S_Ovl1 = Make<TShape>("S_Ovl1", P_Top);
  TShape* S_Ovl2 = Make<TShape>("S_Ovl2", P_Top);
  TSpeedButton* SB_Att = Make<TSpeedButton>("SB_Att", P_Top);
  TSpeedButton* SB_Pre = Make<TSpeedButton>("SB_Pre", P_Top);
  TLabel* L_Hint = Make<TLabel>("L_Hint", P_Top);
  TButton* B_Start = Make<TButton>("B_Start", this);
  TButton* B_Stop = Make<TButton>("B_Stop", this);
  TCheckBox* CB_AGC = Make<TCheckBox>("CB_AGC", this);
  TLabel* L_Edit = Make<TLabel>("L_Edit", this);
  TEdit* E_Freq = Make<TEdit>("E_Freq", this);
  TComboBox* C_Rate = Make<TComboBox>("C_Rate", this);
  TSpinEdit* SE_Gain = Make<TSpinEdit>("SE_Gain", this);
  TGroupBox* G_Mode = Make<TGroupBox>("G_Mode", this);
  TRadioButton* RB_AM = Make<TRadioButton>("RB_AM", G_Mode);
  TRadioButton* RB_FM = Make<TRadioButton>("RB_FM", G_Mode);
  TRadioButton* RB_SSB = Make<TRadioButton>("RB_SSB", G_Mode);
  TLabel* L_Vol = Make<TLabel>("L_Vol", this);
  TScrollBar* SB_Vol = Make<TScrollBar>("SB_Vol", this);
  TProgressBar* PB_Level = Make<TProgressBar>("PB_Level", this);
  TPanel* P_Bottom = Make<TPanel>("P_Bottom", this);
  TLabel* L_Status = Make<TLabel>("L_Status", this);
  TTimer* T_Tick = Make<TTimer>("T_Tick");
  TF_Dialog* F_Dialog = nullptr;

  // Raised by the handlers set in the constructor and read by RunChecks, which mostly compares
  // exact totals. An extra action there shifts the numbers expected further down.
  int starts = 0, agcClicks = 0, edits = 0, rateChanges = 0, volumeChanges = 0, attClicks = 0, doubleClicks = 0,
      ticks = 0;
};

// The lists of a file dialog, linked, on the real disk (the current directory is the build's).
class TF_Files : public TForm {
 public:
  explicit TF_Files(TComponent* owner) : TForm(owner) {
    SetCaption("Files");
    SetBounds(700, 30, 420, 300);
    DC->SetBounds(8, 8, 180, 22);
    DL->SetBounds(8, 40, 180, 200);
    FL->SetBounds(196, 8, 200, 232);
    // The links form a chain from drive box to directory list to file list. RunFileChecks changes
    // only the directory list and expects the file list to follow.
    DC->SetDirList(DL);
    DL->SetFileList(FL);
    FL->OnChange = [this](TComponent*) { ++fileChanges; };
  }
  TDriveComboBox* DC = Make<TDriveComboBox>("DC", this);
  TDirectoryListBox* DL = Make<TDirectoryListBox>("DL", this);
  TFileListBox* FL = Make<TFileListBox>("FL", this);
  int fileChanges = 0;
};

// The list entry whose text, without its indent, is `name`.
int EntryOf(HWND list, const std::string& name) {
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buf[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    std::string text = win32::Utf8(buf);
    // For "  tests" the first non-blank is at 2, so two characters go. An all-blank entry gives
    // npos, which erases the whole text.
    text.erase(0, text.find_first_not_of(' '));
    if (text == name) return i;
  }
  return -1;
}

// Tells the list's parent that the user chose (or double-clicked) an entry.
void ChooseEntry(HWND list, int index, WORD code) {
  // LB_SETCURSEL sends the parent no notification, so the WM_COMMAND a real choice would cause is
  // built by hand: control ID in the low word, code in the high word, list handle in lParam. An
  // index of -1 clears the selection, and the message still goes out.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), code), reinterpret_cast<LPARAM>(list));
}

// Needs a current directory that holds a "tests" subdirectory and kxj_forms_window_check.exe. The
// walk goes down into tests and back up again before the file is chosen, because the file is
// looked for in the starting directory.
void RunFileChecks() {
  auto* f = Create<TF_Files>(&Application());
  f->Show();
  Pump(5);
  HWND drives = NativeHandle(*f->DC);
  // The test for an index of at least 0 matters because CB_GETCURSEL returns -1 when nothing is
  // chosen; two sides agreeing on -1 would otherwise pass.
  Check(SendMessageW(drives, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(f->DC->Items().size()) &&
            SendMessageW(drives, CB_GETCURSEL, 0, 0) == f->DC->ItemIndex() && f->DC->ItemIndex() >= 0,
        "the drive box lists the drives and shows the current one");
  HWND dirs = NativeHandle(*f->DL);
  const std::string start = f->DL->Directory();
  // The last part of the path: "X:\src\build" gives "build", the text its entry is expected to
  // have in the list.
  const std::string here = start.substr(start.find_last_of('\\') + 1);
  const int sub = EntryOf(dirs, "tests");
  Check(sub > 0 && EntryOf(dirs, here) >= 0 && EntryOf(dirs, here) < sub,
        "the directory list shows the path down to the directory, then its subdirectories");
  ChooseEntry(dirs, sub, LBN_DBLCLK);
  // The suffix is six characters, a backslash and five letters. Testing the size first keeps the
  // unsigned subtraction from wrapping on a shorter path.
  Check(f->DL->Directory().size() > 6 && f->DL->Directory().substr(f->DL->Directory().size() - 6) == "\\tests" &&
            f->FL->Directory() == f->DL->Directory(),
        "a double click on a subdirectory opens it, and the file list follows");
  // Looked up afresh because the double click changed what the list shows; indexes found before it
  // no longer count.
  const int up = EntryOf(dirs, here);
  ChooseEntry(dirs, up, LBN_DBLCLK);
  HWND files = NativeHandle(*f->FL);
  // A start index of -1 searches the whole list. The match covers the full entry and ignores case,
  // and the result is -1 if there is none.
  const int exe = static_cast<int>(SendMessageW(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(L"kxj_forms_window_check.exe")));
  Check(up >= 0 && f->DL->Directory() == start && exe >= 0,
        "a double click on a folder above goes back up; its files are listed");
  ChooseEntry(files, exe, LBN_SELCHANGE);
  const std::string name = f->FL->FileName();
  // The program's name is 26 characters long. Requiring more than 26 means FileName must carry
  // something in front of the name, so a bare name fails.
  Check(f->fileChanges >= 1 && name.size() > 26 && name.substr(name.size() - 26) == "kxj_forms_window_check.exe",
        "choosing a file in the list sets FileName");
  // Must happen before main tests that the window classes went with the last form; this form would
  // keep them alive.
  f->Free();
}

bool Checked(HWND h) { return SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A press and release of the left button at a point of a window.
void ClickAt(HWND h, int x, int y, bool twice = false) {
  // Sent, not posted, so the window has handled each message before the next line runs. The
  // coordinates are relative to the client area, and the real cursor does not move.
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  if (!twice) return;
  // Windows reports a double click as down, up, double-click, up: the second press arrives as
  // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN.
  SendMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Looks under the program's own module, since the form layer is linked into this executable. main
// expects no, then yes, then no as the forms come and go.
bool ClassRegistered() {
  HMODULE self = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  return GetClassInfoExW(self, L"KXJForms.Form", &wc) != 0;
}

struct TooltipSearch {
  HWND form;
  HWND found;
};

// A tooltip is a popup owned by the form, not its child, so the owner is compared and not the
// parent. Returning TRUE keeps the enumeration going; with several matches the last one would win.
BOOL CALLBACK FindTooltip(HWND h, LPARAM l) {
  auto* s = reinterpret_cast<TooltipSearch*>(l);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (GetWindow(h, GW_OWNER) == s->form && std::wcscmp(cls, TOOLTIPS_CLASSW) == 0) s->found = h;
  return TRUE;
}

// The tooltip window the backend made for a form.
HWND TooltipOf(HWND form) {
  TooltipSearch search{form, nullptr};
  // Lists the non-child windows of this thread, so it must be called on the thread that made the
  // form. The call returns only after the last callback, which makes the local search struct fit
  // to pass.
  EnumThreadWindows(GetCurrentThreadId(), &FindTooltip, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Expects a form that has been shown and pumped and whose counters are untouched. It leaves the
// form visible, with P_Bottom replaced by a new panel.
void RunChecks(TF_Check& f) {
  HWND form = NativeHandle(f);
  Check(form && IsWindowVisible(form), "the form has a visible window");
  Check(TextOf(form) == f.Caption(), "the form's title is its caption (UTF-8 to UTF-16)");
  RECT client{};
  GetClientRect(form, &client);
  Check(client.right == f.ClientWidth() && client.bottom == f.ClientHeight(),
        "the client area is the model's client size (" + std::to_string(client.right) + "x" +
            std::to_string(client.bottom) + ")");
  Check(NativeHandle(*f.B_Start) && TextOf(NativeHandle(*f.B_Start)) == "Start", "a button shows its caption");
  Check(TextOf(NativeHandle(*f.E_Freq)) == "7100000", "an edit shows its text");
  Check(TextOf(NativeHandle(*f.SE_Gain)) == "10", "a spin edit shows its value");
  Check(!NativeHandle(*f.L_Freq) && !NativeHandle(*f.S_Ovl1) && !NativeHandle(*f.SB_Att),
        "labels, shapes and speed buttons are painted on their parent, without windows");
  Check(GetParent(NativeHandle(*f.RB_AM)) == NativeHandle(*f.G_Mode), "a radio button is a child of its group box");
  Check(!IsWindowEnabled(NativeHandle(*f.B_Stop)), "a disabled button is disabled");
  HWND combo = NativeHandle(*f.C_Rate);
  Check(SendMessageW(combo, CB_GETCOUNT, 0, 0) == 3 && SendMessageW(combo, CB_GETCURSEL, 0, 0) == 1,
        "a combo box lists its items and shows the chosen one");
  Check(Checked(NativeHandle(*f.RB_AM)) && !Checked(NativeHandle(*f.RB_FM)), "the checked radio button is checked");

  // Model to window.
  f.CB_AGC->SetChecked(true);
  Check(Checked(NativeHandle(*f.CB_AGC)), "checking the box in the model checks the window");
  // Clears whatever SetChecked did to the count, so the later test for exactly one click measures
  // BM_CLICK alone.
  f.agcClicks = 0;
  f.E_Freq->SetText("14200000");
  Check(TextOf(NativeHandle(*f.E_Freq)) == "14200000", "new text in the model shows in the edit");
  Check(!f.E_Freq->Modified() && f.edits == 1 && f.ActiveControl() != f.E_Freq,
        "the program's text runs OnChange once and is not a user's edit");
  // This also counts as the first volume change: the paging check below expects 2, one from here
  // and one from the page step from 40 to 50.
  f.SB_Vol->SetPosition(40);
  Check(GetScrollPos(NativeHandle(*f.SB_Vol), SB_CTL) == 40, "a new position moves the scroll bar's thumb");
  f.PB_Level->SetPosition(70);
  Check(SendMessageW(NativeHandle(*f.PB_Level), PBM_GETPOS, 0, 0) == 70, "a new position fills the progress bar");
  f.B_Stop->SetEnabled(true);
  Check(IsWindowEnabled(NativeHandle(*f.B_Stop)), "enabling a button enables its window");
  f.C_Rate->SetItemIndex(2);
  Check(SendMessageW(combo, CB_GETCURSEL, 0, 0) == 2 && f.rateChanges == 0,
        "choosing an item in the model chooses it in the combo, without OnChange");

  // Window to model.
  SendMessageW(NativeHandle(*f.B_Start), BM_CLICK, 0, 0);
  Check(f.starts == 1, "BM_CLICK on a button runs its OnClick");
  SendMessageW(NativeHandle(*f.CB_AGC), BM_CLICK, 0, 0);
  Check(!f.CB_AGC->Checked() && !Checked(NativeHandle(*f.CB_AGC)) && f.agcClicks == 1,
        "a click on the check box unchecks it in the model and in the window");
  Check(f.ActiveControl() == f.CB_AGC, "the clicked check box has the focus in the model");
  SendMessageW(NativeHandle(*f.RB_FM), BM_CLICK, 0, 0);
  Check(f.RB_FM->Checked() && !f.RB_AM->Checked() && Checked(NativeHandle(*f.RB_FM)) &&
            !Checked(NativeHandle(*f.RB_AM)),
        "a click on a radio button checks it and unchecks its sibling, in both");
  // An edit reports WM_SETTEXT to its parent as a change. As the model did not ask for this one,
  // it must count as the user's, which brings edits from 1 to 2.
  SendMessageW(NativeHandle(*f.E_Freq), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3500000"));
  Check(f.E_Freq->Text() == "3500000" && f.E_Freq->Modified() && f.edits == 2,
        "a native edit reaches the model as a user's edit");
  // CB_SETCURSEL does not notify the parent either, so CBN_SELCHANGE is sent by hand to stand for
  // a user's choice.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  Check(f.C_Rate->ItemIndex() == 0 && f.rateChanges == 1, "a choice in the combo box runs OnChange");
  HWND bar = NativeHandle(*f.SB_Vol);
  SendMessageW(GetParent(bar), WM_HSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar));
  Check(f.SB_Vol->Position() == 50 && GetScrollPos(bar, SB_CTL) == 50 && f.volumeChanges == 2,
        "paging the scroll bar moves the model by LargeChange");
  HWND arrows = FindWindowExW(form, nullptr, UPDOWN_CLASSW, nullptr);
  RECT ar{};
  GetClientRect(arrows, &ar);
  // The upper half of a vertical up-down control is its up arrow; a quarter of the height lands in
  // the middle of it. One step takes the gain from 10 to 11.
  ClickAt(arrows, ar.right / 2, ar.bottom / 4);
  Pump(3);
  Check(f.SE_Gain->Value() == 11 && TextOf(NativeHandle(*f.SE_Gain)) == "11", "the spin edit's up arrow steps it up");
  HWND top = NativeHandle(*f.P_Top);
  // The speed button has no window, so the click goes to the panel at the button's place: 400 + 5
  // and 12 + 5 give the point (405, 17).
  ClickAt(top, f.SB_Att->Left() + 5, f.SB_Att->Top() + 5);
  Check(f.SB_Att->Down() && f.attClicks == 1, "a click on the speed button puts it down and runs OnClick");
  // The caption is right-aligned in a label 170 wide, so an offset of 150 falls near its text at
  // the right end.
  ClickAt(top, f.L_Hint->Left() + 150, f.L_Hint->Top() + 5, true);
  Check(f.doubleClicks == 1, "a double click on a label runs its OnDblClick");

  // Focus, hints, and changes to the tree of controls.
  Check(GetActiveWindow() == form, "the shown form is the active window");
  f.E_Freq->SetFocus();
  Check(GetFocus() == NativeHandle(*f.E_Freq), "focusing the edit in the model focuses its window");
  // C_Rate is made right after E_Freq, which puts it next in the order the check expects.
  SendMessageW(NativeHandle(*f.E_Freq), WM_KEYDOWN, VK_TAB, 0);
  Check(f.ActiveControl() == f.C_Rate && GetFocus() == combo, "Tab moves the focus to the next control");
  SetFocus(NativeHandle(*f.SB_Vol));
  Check(f.ActiveControl() == f.SB_Vol, "focusing a window natively moves the model's focus");
  HWND tips = TooltipOf(form);
  Check(tips && SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0) == 1, "the hint of the start button is a tool of the form's tooltip");
  f.B_Start->SetHint("");
  Check(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0) == 0, "an empty hint removes the tool");
  f.B_Stop->SetParent(f.P_Bottom);
  Check(GetParent(NativeHandle(*f.B_Stop)) == NativeHandle(*f.P_Bottom), "a control moved to a panel moves its window");
  HWND bottom = NativeHandle(*f.P_Bottom);
  HWND stop = NativeHandle(*f.B_Stop);
  // Both handles are saved above because the model cannot give them once the panel is gone. B_Stop
  // itself is made by the form and only sits on the panel, so the object survives and merely loses
  // its window.
  f.P_Bottom->Free();
  Check(!IsWindow(bottom) && !IsWindow(stop) && !NativeHandle(*f.B_Stop),
        "freeing a panel takes its window and those of the controls on it");
  f.B_Stop->SetParent(&f);
  Check(NativeHandle(*f.B_Stop) && GetParent(NativeHandle(*f.B_Stop)) == form && TextOf(NativeHandle(*f.B_Stop)) == "Stop",
        "a control put on the form again gets a new window");
  f.B_Stop->SetBounds(106, 92, 90, 26);
  // The old pointer refers to the freed panel, so the member is replaced before anything can use
  // it again.
  f.P_Bottom = f.Make<TPanel>("P_Bottom", &f);
  f.P_Bottom->SetBounds(8, 226, 392, 64);
  f.P_Bottom->SetCaption("Panel caption (default colour)");
  Check(NativeHandle(*f.P_Bottom) != nullptr, "a panel made on a shown form gets its window at once");

  // The pump: timers, posted work, modal loops, closing.
  int posted = 0;
  // The join ends the posting thread before pumping starts, so the work has to wait in the queue
  // for this thread.
  std::thread([&] { Application().Post([&] { ++posted; }); }).join();
  // Stops as soon as the posted work has run and two ticks have come; the limit of 100 rounds
  // turns a dead timer into failed checks instead of an endless loop.
  for (int i = 0; i < 100 && (posted == 0 || f.ticks < 2); ++i) Application().HandleMessage(50);
  Check(posted == 1, "work posted from another thread runs on the pump");
  Check(f.ticks >= 2, "the timer ticks while messages are handled");
  bool disabledMeanwhile = false;
  // Has to be posted before ShowModal, which does not return until the dialog ends. The function
  // runs inside the modal loop, notes that the form is disabled, and then clicks OK to let the
  // loop finish.
  Application().Post([&] {
    disabledMeanwhile = !IsWindowEnabled(form);
    SendMessageW(NativeHandle(*f.F_Dialog->B_OK), BM_CLICK, 0, 0);
  });
  const int result = f.F_Dialog->ShowModal();
  Check(result == mrOk && disabledMeanwhile && IsWindowEnabled(form),
        "a modal dialog disables the form until its OK button ends it");
  Check(!IsWindowVisible(NativeHandle(*f.F_Dialog)), "the dialog is hidden after its modal loop");
  // Closing must hide the window, not destroy it: the same handle is tested again after Show.
  SendMessageW(form, WM_CLOSE, 0, 0);
  Check(!f.Visible() && !IsWindowVisible(form), "the close box hides the form through the model");
  f.Show();
  Check(IsWindowVisible(form), "showing it again shows the window");
}

}  // namespace

int main(int argc, char** argv) {
  int holdMs = 0;
  // The bound leaves room for a value, so a trailing --hold-ms without one is ignored. Text that
  // is not a number becomes 0, which means no hold.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--hold-ms") == 0) holdMs = std::atoi(argv[++i]);
  }

  // Has to run before any form is created, or the later check that the first form brings the
  // classes would prove nothing.
  Check(!ClassRegistered(), "no window class before the first form");
  auto* f = Create<TF_Check>(&Application());
  Check(ClassRegistered(), "the window classes come with the first form");
  f->Show();
  Pump(20);
  RunChecks(*f);
  RunFileChecks();
  f->Free();
  Check(!ClassRegistered(), "the window classes go with the last form");

  // A fresh form after that, for the picture.
  f = Create<TF_Check>(&Application());
  f->Show();
  Pump(20);
  Check(NativeHandle(*f) && IsWindowVisible(NativeHandle(*f)), "a form made again after that has its window");
  // Shows the failures counted so far, so a screenshot carries the outcome too.
  f->L_Status->SetCaption("Status: checks done, " + std::to_string(g_failed) + " failed");
  f->PB_Level->SetPosition(60);
  f->CB_AGC->SetChecked(true);
  f->SB_Att->SetDown(true);
  Pump(5);
  if (holdMs > 0) {
    std::printf("ready\n");
    std::fflush(stdout);
    // The signed difference survives the wrap of the 32-bit tick counter: 256 ms before the wrap,
    // a hold of 1000 gives an end of 744, and 744 minus the tick count is still 1000.
    const DWORD until = GetTickCount() + static_cast<DWORD>(holdMs);
    while (static_cast<LONG>(until - GetTickCount()) > 0) Application().HandleMessage(50);
  }
  f->Free();
  std::printf("%d failed\n", g_failed);
  return g_failed == 0 ? 0 : 1;
}
