/*
 * Checks which handlers run, and in what order, when the program changes a control and when a user
 * acts on one. TF_Kinds wires its controls to one EventLog, and each row of kCases pairs an action
 * with the log text it should leave. EveryKind plays the rows, each on a fresh form, and clears
 * the log between a row's setup and its action. The remaining tests look at the silence during
 * construction and at the state the controls end up in.
 */
#include <functional>

#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

// One control of every kind, each handler logging itself.
class TF_Kinds : public TForm {
 public:
  explicit TF_Kinds(TComponent* owner) : TForm(owner) {
    for (TControl* c : std::initializer_list<TControl*>{RB_A, RB_B, CB, B, SB}) c->OnClick = log.Note("OnClick");
    // Records Modified as it stands during the event, which tells the two sources apart: typing
    // logs OnChange(modified) and SetText logs plain OnChange.
    E->OnChange = [this](TComponent* s) { log.Add(s, E->Modified() ? "OnChange(modified)" : "OnChange"); };
    E->OnExit = log.Note("OnExit");
    E->OnKeyUp = [this](TComponent* s, std::uint16_t& key, TShiftState) {
      // Logged before the next line clears key, which is a reference and would read as 0
      // afterwards.
      log.Add(s, "OnKeyUp(" + std::to_string(key) + ")");
      key = 0;
    };
    SE->OnChange = log.Note("OnChange");
    C->OnChange = log.Note("OnChange");
    TB->OnChange = log.Note("OnChange");
    L->OnDblClick = log.Note("OnDblClick");
    SP->OnUpClick = log.Note("OnUpClick");
    SP->OnDownClick = log.Note("OnDownClick");
    S->OnMouseMove = [this](TComponent* s, TShiftState, int x, int y) {
      log.Add(s, "OnMouseMove(" + std::to_string(x) + "," + std::to_string(y) + ")");
    };
    // E sits inside BOX and gets no wheel handler here, so a wheel turn over E has to travel up to
    // its parent to be logged.
    BOX->OnMouseWheelUp = [this](TComponent* s, TShiftState, TPoint, bool& handled) {
      log.Add(s, "OnMouseWheelUp");
      handled = true;
    };

    // The rows of kCases count on these start values: TB at 5 within 0 to 10, SE at 5 within 1 to
    // 10, and two characters in E, so that a maximum length of 2 is already used up.
    SB->SetGroupIndex(1);
    SB->SetAllowAllUp(true);
    C->SetItems({"a", "b", "c"});
    C->SetItemIndex(0);
    TB->SetParams(5, 0, 10);
    SE->SetMinValue(1);
    SE->SetMaxValue(10);
    SE->SetValue(5);
    E->SetText("12");
  }

  EventLog log;
  // Members are initialised in the order of declaration, so P has to come before the radio buttons
  // that take it as parent, and BOX before E.
  TPanel* P = Make<TPanel>("P", this);
  TRadioButton* RB_A = Make<TRadioButton>("RB_A", P);
  TRadioButton* RB_B = Make<TRadioButton>("RB_B", P);
  TCheckBox* CB = Make<TCheckBox>("CB", this);
  TButton* B = Make<TButton>("B", this);
  TSpeedButton* SB = Make<TSpeedButton>("SB", this);
  TLabel* L = Make<TLabel>("L", this);
  TScrollBox* BOX = Make<TScrollBox>("BOX", this);
  TEdit* E = Make<TEdit>("E", BOX);
  TSpinEdit* SE = Make<TSpinEdit>("SE", this);
  TSpinButton* SP = Make<TSpinButton>("SP", this);
  TComboBox* C = Make<TComboBox>("C", this);
  TScrollBar* TB = Make<TScrollBar>("TB", this);
  TShape* S = Make<TShape>("S", this);
  TProgressBar* PB = Make<TProgressBar>("PB", this);
};

struct Case {
  const char* name;
  std::function<void(TF_Kinds&)> act;
  // Entries have the form control.handler with a space between them; an empty text means that no
  // handler may run.
  const char* log;
  // Optional preparation for rows that need a state other than the constructor's; the null default
  // lets the others leave it out.
  std::function<void(TF_Kinds&)> setup = nullptr;
};

using F = TF_Kinds&;

// What counts is whether the value changes after clamping. SetPosition(50) at position 10 is cut
// back to 10 and stays silent, while SetMax(3) pulls the position from 5 down to 3 and runs
// OnChange. Checking RB_B clears RB_A without a call to RB_A's handler. Typing over a full
// selection is allowed at the maximum length, because the selected text makes room. Clicking away
// logs OnExit of the edit before OnClick of the button, as the focus moves first.
const Case kCases[] = {
    // Program changes run handlers as a user's change would.
    {"check unchecked radio", [](F f) { f.RB_A->SetChecked(true); }, "RB_A.OnClick"},
    {"check radio unchecks sibling silently", [](F f) { f.RB_B->SetChecked(true); }, "RB_B.OnClick",
     [](F f) { f.RB_A->SetChecked(true); }},
    {"check checked radio", [](F f) { f.RB_A->SetChecked(true); }, "", [](F f) { f.RB_A->SetChecked(true); }},
    {"uncheck radio", [](F f) { f.RB_A->SetChecked(false); }, "", [](F f) { f.RB_A->SetChecked(true); }},
    {"check box on", [](F f) { f.CB->SetChecked(true); }, "CB.OnClick"},
    {"check box off", [](F f) { f.CB->SetChecked(false); }, "CB.OnClick", [](F f) { f.CB->SetChecked(true); }},
    {"check box same", [](F f) { f.CB->SetChecked(false); }, ""},
    {"bar position", [](F f) { f.TB->SetPosition(7); }, "TB.OnChange"},
    {"bar same position", [](F f) { f.TB->SetPosition(5); }, ""},
    {"bar position clamped to same", [](F f) { f.TB->SetPosition(50); }, "", [](F f) { f.TB->SetPosition(10); }},
    {"bar max below position", [](F f) { f.TB->SetMax(3); }, "TB.OnChange"},
    {"bar max above position", [](F f) { f.TB->SetMax(6); }, ""},
    {"spin edit value", [](F f) { f.SE->SetValue(6); }, "SE.OnChange"},
    {"spin edit same value", [](F f) { f.SE->SetValue(5); }, ""},
    {"spin edit clamped to same", [](F f) { f.SE->SetValue(12); }, "", [](F f) { f.SE->SetValue(10); }},
    {"edit text", [](F f) { f.E->SetText("13"); }, "E.OnChange"},
    {"edit same text", [](F f) { f.E->SetText("12"); }, ""},
    {"edit text while read-only", [](F f) { f.E->SetText("13"); }, "E.OnChange", [](F f) { f.E->SetReadOnly(true); }},
    {"combo index", [](F f) { f.C->SetItemIndex(2); }, ""},
    {"speed button down", [](F f) { f.SB->SetDown(true); }, ""},
    {"label caption, progress", [](F f) { f.L->SetCaption("x"); f.PB->SetPosition(3); }, ""},
    {"disabled control, program change", [](F f) { f.CB->SetChecked(true); }, "CB.OnClick",
     [](F f) { f.CB->SetEnabled(false); }},

    // User actions run handlers as the real controls do.
    {"click check box", [](F f) { Click(*f.CB); }, "CB.OnClick"},
    {"click radio", [](F f) { Click(*f.RB_B); }, "RB_B.OnClick"},
    {"click checked radio", [](F f) { Click(*f.RB_B); }, "", [](F f) { f.RB_B->SetChecked(true); }},
    {"click button", [](F f) { Click(*f.B); }, "B.OnClick"},
    {"click speed button", [](F f) { Click(*f.SB); }, "SB.OnClick"},
    {"click disabled", [](F f) { Click(*f.CB); }, "", [](F f) { f.CB->SetEnabled(false); }},
    {"click hidden", [](F f) { Click(*f.B); }, "", [](F f) { f.B->SetVisible(false); }},
    {"click in disabled parent", [](F f) { Click(*f.RB_A); }, "", [](F f) { f.P->SetEnabled(false); }},
    {"click on hidden form", [](F f) { Click(*f.CB); }, "", [](F f) { f.Hide(); }},
    {"type", [](F f) { TypeText(*f.E, "3"); }, "E.OnChange(modified)"},
    {"type two keys", [](F f) { TypeText(*f.E, "34"); }, "E.OnChange(modified) E.OnChange(modified)"},
    {"type into read-only", [](F f) { TypeText(*f.E, "3"); }, "", [](F f) { f.E->SetReadOnly(true); }},
    {"type letter into digits-only", [](F f) { TypeText(*f.E, "x"); }, "", [](F f) { f.E->SetNumbersOnly(true); }},
    {"type beyond max length", [](F f) { TypeText(*f.E, "3"); }, "", [](F f) { f.E->SetMaxLength(2); }},
    {"type over selection at max length", [](F f) { SelectAllText(*f.E); TypeText(*f.E, "3"); },
     "E.OnChange(modified)", [](F f) { f.E->SetMaxLength(2); }},
    {"select combo item", [](F f) { SelectItem(*f.C, 1); }, "C.OnChange"},
    {"drag bar", [](F f) { DragTo(*f.TB, 2); }, "TB.OnChange"},
    {"drag bar to same", [](F f) { DragTo(*f.TB, 5); }, ""},
    {"page bar", [](F f) { Scroll(*f.TB, TScrollCode::scPageDown); }, "TB.OnChange"},
    {"spin edit up", [](F f) { Spin(*f.SE, SpinDirection::Up); }, "SE.OnChange"},
    {"spin edit up at max", [](F f) { Spin(*f.SE, SpinDirection::Up); }, "", [](F f) { f.SE->SetValue(10); }},
    {"spin button", [](F f) { Spin(*f.SP, SpinDirection::Up); Spin(*f.SP, SpinDirection::Down); },
     "SP.OnUpClick SP.OnDownClick"},
    {"leave edit", [](F f) { FocusControl(*f.E); Leave(*f.E); }, "E.OnExit"},
    {"leave unfocused edit", [](F f) { Leave(*f.E); }, ""},
    {"type, then click away", [](F f) { TypeText(*f.E, "3"); Click(*f.B); }, "E.OnChange(modified) E.OnExit B.OnClick"},
    {"key up", [](F f) { KeyUp(*f.E, vkReturn); }, "E.OnKeyUp(13)"},
    {"double click label", [](F f) { DoubleClick(*f.L); }, "L.OnDblClick"},
    {"mouse over shape", [](F f) { MouseMove(*f.S, TShiftState::Left, 3, 4); }, "S.OnMouseMove(3,4)"},
    {"mouse over disabled shape", [](F f) { MouseMove(*f.S, TShiftState::Left, 3, 4); }, "",
     [](F f) { f.S->SetEnabled(false); }},
    {"wheel goes to the parent that handles it", [](F f) { MouseWheel(*f.E, 120); }, "BOX.OnMouseWheelUp"},
};

struct HandlerFiringTest : FormsTest {};

TEST_F(HandlerFiringTest, EveryKind) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each row keeps the changes of one row out of the next.
    auto f = MakeForm<TF_Kinds>();
    // Must come before the action, since a click on a hidden form runs no handler; one row hides
    // the form again to show that.
    f->Show();
    if (c.setup) c.setup(*f);
    // Drops whatever showing the form and the setup have logged, so that only the action counts.
    f->log.lines.clear();
    c.act(*f);
    EXPECT_EQ(f->log.Joined(), c.log);
  }
  // Looked at once after all rows, so a failure here does not tell which row caused it.
  EXPECT_TRUE(backend.Exceptions().empty());
}

TEST_F(HandlerFiringTest, DesignValuesRunNoHandlers) {
  // The constructor wired the handlers before it set text, items and positions.
  auto f = MakeForm<TF_Kinds>();
  // The same setters do log on a finished form, as SetText("13") does in kCases, so it is
  // construction that keeps them quiet.
  EXPECT_EQ(f->log.Joined(), "");
}

TEST_F(HandlerFiringTest, EditStateFollowsWhoChangedIt) {
  auto f = MakeForm<TF_Kinds>();
  f->Show();
  // The caret cannot go past the text, so 100 becomes 2 for "12". The typed 3 then lands at the
  // end and gives "123".
  f->E->SetSelStart(100);
  EXPECT_EQ(f->E->SelStart(), 2);
  TypeText(*f->E, "3");
  EXPECT_EQ(f->E->Text(), "123");
  EXPECT_TRUE(f->E->Modified());
  EXPECT_TRUE(f->E->Focused());
  // A change by the program clears Modified and moves the caret back to the start.
  f->E->SetText("7100000");
  EXPECT_FALSE(f->E->Modified());
  EXPECT_EQ(f->E->SelStart(), 0);
}

TEST_F(HandlerFiringTest, ToggleAndGroupStates) {
  auto f = MakeForm<TF_Kinds>();
  f->Show();
  Click(*f->CB);
  EXPECT_TRUE(f->CB->Checked());
  Click(*f->SB);
  EXPECT_TRUE(f->SB->Down());
  Click(*f->SB);
  EXPECT_FALSE(f->SB->Down());  // AllowAllUp lets it up
  f->SB->SetAllowAllUp(false);
  f->SB->SetDown(true);
  // Without AllowAllUp one button of the group has to stay down, so the program cannot release
  // this one either.
  f->SB->SetDown(false);
  EXPECT_TRUE(f->SB->Down());
  // The position was 5 and follows the maximum down to 3.
  f->TB->SetMax(3);
  EXPECT_EQ(f->TB->Position(), 3);
  // The maximum is 3 by now, and a minimum of 4 would lie above it; this is refused with an
  // exception and not clamped as a position is.
  EXPECT_THROW(f->TB->SetMin(4), std::invalid_argument);
}

}  // namespace
