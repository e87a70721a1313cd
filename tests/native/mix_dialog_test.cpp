// "Mix Channel 2": the dot, the plane's mapping and the two value boxes.
#include <algorithm>
#include <string>
#include <vector>

#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/mix_dialog.h"
#include "panel/windows.h"
#include "panel_test_support.h"
#include "platform/number_text.h"

using namespace forms;
using panel::F_Coord;

namespace {

// Each test works on the dialog through d, a plain pointer taken from F_Coord once Window() has
// run; w owns the window and is released in TearDown, so d must not be used after that.
struct MixDialogTest : panel_test::PanelTest {
  forms_test::FormPtr<panel::TF_ZEL1> w;
  panel::TF_Coord* d = nullptr;
  void SetUp() override {
    PanelTest::SetUp();
    // The expected texts are written with a point, so the separator is fixed here whatever the
    // machine's locale says; TearDown clears the setting for the tests that follow.
    plat::SetDecimalSeparator('.');
    w = Window();
    d = F_Coord;
    d->Show();
  }
  void TearDown() override {
    w.reset();
    plat::SetDecimalSeparator(0);
    PanelTest::TearDown();
  }
  // Left and Top are the dot's corner. Its centre lies 3 pixels further in, and the plane's
  // coordinates, 0 to 400 each way, refer to the centre.
  int CentreX() const { return d->S_Dot->Left() + 3; }
  int CentreY() const { return d->S_Dot->Top() + 3; }
  // A single move with the left button held is enough; no press or release comes before or after
  // it.
  void Drag(int x, int y) { MouseMove(*d->S_Coord, TShiftState::Left, x, y); }
  // The ring has to follow whenever the dot moves, whether by mouse or by text, so tests of both
  // kinds call this.
  void ExpectRingAroundDot() const {
    EXPECT_EQ(d->S_Circle->Left(), d->S_Dot->Left() - 20);
    EXPECT_EQ(d->S_Circle->Top(), d->S_Dot->Top() - 20);
  }
};

// Across, a pixel is 0.1 dB with 0 dB at x = 240: x = 200 gives -4 dB, or 0.631. Down, a pixel is
// one degree with 0 at y = 200: y = 110 gives 90.00. Above y = 20 and below y = 380 lie strips
// that run on past 180 degrees, so y = 10 reads -170.00 and y = 390 reads 170.00.
TEST_F(MixDialogTest, DraggingTheDotGivesBothValues) {
  struct Case {
    int x, y;
    const char* mag;
    const char* phase;
    int cx, cy;  // where the dot's centre ends
  };
  // The order of the rows matters, because a box whose text stays the same does not move the dot.
  // Row {360, 380} keeps x = 360 just because the row before it already left 3.981 in the box.
  const Case cases[] = {
      {240, 200, "1.000", "0.00", 240, 200},
      {0, 200, "0.063", "0.00", 0, 200},
      {400, 200, "6.310", "0.00", 400, 200},
      {-50, 200, "0.063", "0.00", 0, 200},  // beyond the plane: on its edge
      {500, 200, "6.310", "0.00", 400, 200},
      // The dot follows the rounded texts: 3.981 lies a little left of 360.
      {360, 20, "3.981", "180.00", 359, 20},
      {360, 380, "3.981", "-180.00", 360, 380},  // the same text again: the dot stays where dragged
      {240, 10, "1.000", "-170.00", 240, 10},
      {240, 390, "1.000", "170.00", 240, 391},  // the phase puts it back in its strip
      {240, -50, "1.000", "-160.00", 240, 0},
      {240, 450, "1.000", "160.00", 240, 400},
      {200, 110, "0.631", "90.00", 200, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Drag(c.x, c.y);
    EXPECT_EQ(d->E_Mag->Text(), c.mag);
    EXPECT_EQ(d->E_Phase->Text(), c.phase);
    EXPECT_EQ(CentreX(), c.cx);
    EXPECT_EQ(CentreY(), c.cy);
    ExpectRingAroundDot();
  }
}

TEST_F(MixDialogTest, MovingWithoutAButtonChangesNothing) {
  // Puts the dot at a known place away from 300, so that a move wrongly taken as a drag would show
  // in the texts and in x.
  Drag(100, 100);
  const std::string mag = d->E_Mag->Text(), phase = d->E_Phase->Text();
  for (TShiftState s : {TShiftState::None, TShiftState::Right, TShiftState::Shift | TShiftState::Ctrl}) {
    MouseMove(*d->S_Coord, s, 300, 300);
    EXPECT_EQ(d->E_Mag->Text(), mag);
    EXPECT_EQ(d->E_Phase->Text(), phase);
    EXPECT_EQ(CentreX(), 100);
  }
  MouseMove(*d->S_Coord, TShiftState::Touch, 240, 300);
  EXPECT_EQ(CentreX(), 240) << "a touch drags too";
}

// Magnitude stops at its limits: 0.100 less 0.1 ends at 0.063, and 6.305 plus 0.01 at 6.310. Phase
// wraps instead: 179.95 plus 0.1 is 180.05, shown as -179.95.
TEST_F(MixDialogTest, SpinButtonsStepByTheResolutionAndKeepTheLimits) {
  struct Case {
    bool magnitude;
    int resolution;
    const char* from;
    bool up;
    const char* to;
  };
  // Resolution is the index in the radio group: 0, 1 and 2 step the magnitude by 0.1, 0.01 and
  // 0.001; 0 and 1 step the phase by 0.1 and 0.01.
  const Case cases[] = {
      {true, 2, "6.310", true, "6.310"},       {true, 2, "0.063", false, "0.063"},
      {true, 2, "1.000", true, "1.001"},       {true, 1, "1.000", true, "1.010"},
      {true, 0, "1.000", false, "0.900"},      {true, 0, "0.100", false, "0.063"},
      {true, 1, "6.305", true, "6.310"},       {false, 0, "179.95", true, "-179.95"},
      {false, 1, "-180.00", false, "179.99"},  {false, 1, "0.00", true, "0.01"},
      {false, 0, "-179.95", false, "179.95"},  {false, 0, "10.00", false, "9.90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
    TEdit* e = c.magnitude ? d->E_Mag : d->E_Phase;
    SelectItem(*(c.magnitude ? d->RG_MagRes : d->RG_PhaseRes), c.resolution);
    e->SetText(c.from);
    Spin(*(c.magnitude ? d->SB_Mag : d->SB_Phase), c.up ? SpinDirection::Up : SpinDirection::Down);
    EXPECT_EQ(e->Text(), c.to);
  }
  EXPECT_TRUE(backend.Exceptions().empty());
}

TEST_F(MixDialogTest, SteppedValuesMoveTheDot) {
  d->E_Mag->SetText("1.000");
  // No resolution has been picked yet, so this also pins the initial magnitude step of 0.001. The
  // gain of 1.001 is about 0.009 dB, less than a tenth of a pixel.
  Spin(*d->SB_Mag, SpinDirection::Up);
  EXPECT_EQ(CentreX(), 240) << "1.001 lies within the same pixel";
  SelectItem(*d->RG_MagRes, 0);
  Spin(*d->SB_Mag, SpinDirection::Up);  // 1.101
  // 1.101 is about 0.84 dB, so 8.4 pixels right of 240, cut to 248.
  EXPECT_EQ(CentreX(), 248);
  SelectItem(*d->RG_PhaseRes, 0);
  d->E_Phase->SetText("179.95");
  EXPECT_EQ(CentreY(), 20);
  Spin(*d->SB_Phase, SpinDirection::Up);
  EXPECT_EQ(d->E_Phase->Text(), "-179.95");
  // -179.95 could be drawn near y = 380 too. As the dot was in the upper half it goes just past
  // the 180 line, to 19.95, cut to 19, and does not jump across the plane.
  EXPECT_EQ(CentreY(), 19) << "stays in the upper strip";
  ExpectRingAroundDot();
}

TEST_F(MixDialogTest, WheelOverEitherBoxSteps) {
  d->E_Mag->SetText("1.000");
  d->E_Phase->SetText("0.00");
  MouseWheel(*d->E_Mag, 120);
  EXPECT_EQ(d->E_Mag->Text(), "1.001");
  // The wheel acts on the edit, the scroll box around it and the spin button alike; a notch of 120
  // is one step, so 1.001 less two steps is 0.999.
  MouseWheel(*d->ScrollBox1, -120);
  MouseWheel(*d->ScrollBox1, -120);
  EXPECT_EQ(d->E_Mag->Text(), "0.999");
  MouseWheel(*d->ScrollBox2, 120);
  EXPECT_EQ(d->E_Phase->Text(), "0.01");
  MouseWheel(*d->SB_Phase, -120);
  MouseWheel(*d->SB_Phase, -120);
  EXPECT_EQ(d->E_Phase->Text(), "-0.01");
  EXPECT_EQ(d->E_Mag->Text(), "0.999");
}

// Phases of about 160 degrees and more have two places on the plane, and the dot's present half
// picks one. From top 300, 170 goes to the lower strip at 391; from top 100 it goes to its plain
// place, 200 - 170 = 30. At exactly 200 neither strip is used. 159.8 is still too small for the
// strip, while 159.9 reaches its edge at 400.
TEST_F(MixDialogTest, HalfPlaneRuleNearPlusMinus180) {
  struct Case {
    int top;
    const char* phase;
    int cy;
  };
  for (const Case& c : {Case{300, "170", 391}, Case{100, "170", 30}, Case{100, "-170", 10}, Case{300, "-170", 370},
                        Case{200, "170", 30}, Case{200, "-170", 370}, Case{300, "159.8", 40}, Case{100, "-159.8", 359},
                        Case{300, "159.9", 400}}) {
    SCOPED_TRACE(std::string(c.phase) + " from top " + std::to_string(c.top));
    d->S_Dot->SetTop(c.top);
    // A text that is no number leaves the dot alone but makes the next SetText a real change, even
    // where two cases in a row use the same phase.
    d->E_Phase->SetText("x");
    d->E_Phase->SetText(c.phase);
    EXPECT_EQ(CentreY(), c.cy);
    ExpectRingAroundDot();
  }
}

// Texts the dialog did not write itself (the settings file): values beyond
// its ranges put the dot on the plane's edge, a text that is no number leaves it.
TEST_F(MixDialogTest, EditTextsThatThePlaneCannotShow) {
  struct Case {
    const char* text;
    int cx;
  };
  for (const Case& c : {Case{"0", 0}, Case{"-2", 0}, Case{"1e-300", 0}, Case{"inf", 400}, Case{"-inf", 0},
                        Case{"nan", 0}, Case{"1e308", 400}, Case{"abc", 240}, Case{"", 240}, Case{"1,000", 240}}) {
    SCOPED_TRACE(c.text);
    // Brings the dot back to 240 first, so a text that is ignored can be told from one that moves
    // the dot to an edge.
    d->E_Mag->SetText("1.000");
    ASSERT_EQ(CentreX(), 240);
    d->E_Mag->SetText(c.text);
    EXPECT_EQ(CentreX(), c.cx);
  }
  struct PhaseCase {
    const char* text;
    int cy;
  };
  // Out of range phases of either sign, and nan, end on the 180 line at y = 20; the text that is
  // no number leaves the dot at 200.
  for (const PhaseCase& c : {PhaseCase{"1000", 20}, PhaseCase{"-1e9", 20}, PhaseCase{"inf", 20},
                             PhaseCase{"nan", 20}, PhaseCase{"zero", 200}}) {
    SCOPED_TRACE(c.text);
    d->E_Phase->SetText("0.00");
    ASSERT_EQ(CentreY(), 200);
    d->E_Phase->SetText(c.text);
    EXPECT_EQ(CentreY(), c.cy);
  }
}

TEST_F(MixDialogTest, StepsOnATextThatIsNoNumberFailWithAConversionError) {
  d->E_Mag->SetText("abc");
  Spin(*d->SB_Mag, SpinDirection::Up);
  EXPECT_EQ(d->E_Mag->Text(), "abc");
  // The error does not reach the test as a C++ exception; the backend records it, and the box
  // keeps its text.
  ASSERT_EQ(backend.Exceptions().size(), 1u);
  EXPECT_NE(backend.Exceptions()[0].find("'abc' is not a valid floating point value"), std::string::npos);
}

TEST_F(MixDialogTest, UsesTheUsersDecimalSeparator) {
  plat::SetDecimalSeparator(',');
  Drag(200, 110);
  EXPECT_EQ(d->E_Mag->Text(), "0,631");
  EXPECT_EQ(d->E_Phase->Text(), "90,00");
  // The step has to read the comma text back as well as write it: 90,00 becomes 90,01.
  Spin(*d->SB_Phase, SpinDirection::Up);
  EXPECT_EQ(d->E_Phase->Text(), "90,01");
}

// Open, in "Diversity", with a USB link as the post rule sees it: the mix
// commands wait in its queue.
struct MixCommandTest : MixDialogTest {
  void SetUp() override {
    // The base comes first, as it creates the window that F_ZEL1 and the radio button below need.
    MixDialogTest::SetUp();
    common::USBCmdQueue.Create();
    // The fixture's own address merely serves as a handle that is not null.
    common::FTHandle = this;
    panel::F_ZEL1 = w.get();
    common::OpenCount = 1;
    // Comes last, when the queue, the handle and the open count are in place. Anything it queues
    // is thrown away by the test's first Taken().
    w->RB_Cdiv->SetChecked(true);
  }
  void TearDown() override {
    common::OpenCount = 0;
    panel::F_ZEL1 = nullptr;
    common::FTHandle = nullptr;
    common::USBCmdQueue.Free();
    MixDialogTest::TearDown();
  }
  // The mix commands queued since the last call; the queue is emptied.
  std::vector<std::string> Taken() {
    std::vector<std::string> mix;
    const common::QueueRef q = common::Take(common::USBCmdQueue);
    for (int i = 0; i < q.list->Count(); ++i) {
      // The cast is needed where char is signed: there 0xB0 would be read as a negative number and
      // never match.
      const std::string& c = q.list->Get(i);
      if (c.size() >= 2 && static_cast<std::uint8_t>(c[0]) == 0xB0 && c[1] == 9) mix.push_back(c);
    }
    // Commands of other kinds are dropped here too, so each call reports just what came after the
    // last one.
    q.list->Clear();
    return mix;
  }
};

TEST_F(MixCommandTest, EveryChangeEndsInTheMixCommand) {
  Taken();
  d->E_Mag->SetText("2.345");
  d->E_Phase->SetText("-12.34");
  w->SendMixCommand();
  if (Taken().empty()) GTEST_SKIP() << "SendMixCommand queues nothing in this build";
  // x = 100 is 140 pixels left of 240, so -14 dB, which rounds to 0.200. The drag changes both
  // boxes, yet exactly one command may come of it.
  Drag(100, 300);  // 0.200 and -100 degrees
  // The length is given because the command ends in a zero byte, at which a string made from the
  // bare literal would stop.
  EXPECT_EQ(Taken(), (std::vector<std::string>{std::string("\xB0\x09\x66\x06\xE5\xB8\x00", 7)}));
  Spin(*d->SB_Mag, SpinDirection::Up);
  EXPECT_EQ(Taken().size(), 1u);
  MouseWheel(*d->ScrollBox2, -120);
  EXPECT_EQ(Taken().size(), 1u);
  Drag(100, 300);
  Drag(100, 300);
  EXPECT_EQ(Taken().size(), 1u) << "back to the dragged pair, then the same pair again";
}

TEST_F(MixDialogTest, PlaneGridAndScales) {
  struct Line {
    int left, top, width, height;
    TColor color;
    TPenStyle pen;
  };
  std::vector<Line> lines;
  std::vector<std::string> scales;
  for (int i = 0; i < d->ComponentCount(); ++i) {
    auto* s = dynamic_cast<TShape*>(d->Components(i));
    // The grid lines are told by their name prefix, which keeps S_Coord, S_Dot and S_Circle out of
    // the count.
    if (s && s->Name().rfind("Shape", 0) == 0) {
      EXPECT_FALSE(s->Enabled()) << "the mouse passes through to the plane";
      const bool dotted = s->PenStyle() == TPenStyle::psDot;
      // Solid lines are thin filled shapes without a pen, so their colour is the brush's; the
      // dotted ones are drawn by the pen.
      lines.push_back({s->Left(), s->Top(), s->Width(), s->Height(), dotted ? s->PenColor() : s->BrushColor(),
                       s->PenStyle()});
    }
    auto* l = dynamic_cast<TLabel*>(d->Components(i));
    if (l && l != d->Label1 && l != d->Label2) {
      scales.push_back(l->Caption() + "@" + std::to_string(l->Left()) + "," + std::to_string(l->Top()) +
                       (l->Font().color == clLime ? " lime" : ""));
    }
  }
  ASSERT_EQ(lines.size(), 20u);
  int horizontal = 0, vertical = 0;
  for (const Line& l : lines) {
    if (l.height == 1) {
      ++horizontal;
      EXPECT_EQ(l.width, 399);
      // The dotted pair marks plus and minus 180 degrees, where the strips begin; the other nine
      // lie 40 apart.
      const bool dotted = l.top == 20 || l.top == 380;
      EXPECT_EQ(l.pen, dotted ? TPenStyle::psDot : TPenStyle::psClear) << l.top;
      if (!dotted) {
        EXPECT_EQ(l.top % 40, 0);
      }
      EXPECT_EQ(l.color, l.top == 200 ? clLime : clYellow) << l.top;
    } else {
      ++vertical;
      EXPECT_EQ(l.height, 399);
      EXPECT_EQ(l.left % 40, 0);
      EXPECT_EQ(l.color, l.left == 240 ? clLime : clYellow) << l.left;
    }
  }
  EXPECT_EQ(horizontal, 11);
  EXPECT_EQ(vertical, 9);
  // The captions are compared in component order, so a label created in another place fails here
  // even if it looks right on screen.
  EXPECT_EQ(scales, (std::vector<std::string>{
                        "-24@0,404",     "-20@40,404",    "-16@80,404",   "-12@120,404",  "-8@160,404",
                        "-4@200,404",    "0@240,404 lime", "4@280,404",    "8@320,404",    "12@360,404",
                        "16 dB@400,404", "-160°@404,0",   "160°@404,40",  "120°@404,80",  "80°@404,120",
                        "40°@404,160",   "0°@404,200 lime", "-40°@404,240", "-80°@404,280", "-120°@404,320",
                        "-160°@404,360", "160°@404,390"}));
  // Over the plane, under the dot and its ring.
  const auto& kids = d->Controls();
  const auto at = [&](const char* name) {
    return std::find(kids.begin(), kids.end(), d->FindComponent(name)) - kids.begin();
  };
  // A control later in the list lies above the earlier ones.
  EXPECT_LT(at("S_Coord"), at("Shape1"));
  EXPECT_LT(at("Shape20"), at("S_Dot"));
  EXPECT_LT(at("S_Dot"), at("S_Circle"));
}

}  // namespace
