/*
 * Builds the "Mix Channel 2" dialog: a plane with grid and scales, two value boxes, and the links
 * from control events to handler methods. The header's member initialisers create the controls
 * first, MakePlane among them; the constructor body then sets looks and start values, applies
 * kLayout and wires the handlers last. Pixel positions carry meaning: 10 pixels are one dB across
 * and one pixel is one degree down, as the mouse and edit handlers also reckon.
 */
#include "panel/mix_dialog.h"

#include <string>

#include "platform/forms/control_bounds.h"

namespace panel {

using namespace forms;

namespace {

// Ten grid steps plus the closing pixel: 400 pixels at 10 per dB span 40 dB, from -24 to +16.
constexpr int kPlane = 401;
constexpr int kGridStep = 40;
// Both zero positions must stay multiples of kGridStep, or MakePlane's loop misses them and draws
// no lime line: 240 is step 6, 200 is step 5.
constexpr int kZeroDbX = 240;
constexpr int kZeroDegreeY = 200;

// Left, top, width, height within the parent.
constexpr forms::ControlBounds kLayout[] = {
    // The plane, the dot and the ring around it.
    {"S_Coord", 0, 0, kPlane, kPlane},
    {"S_Dot", 237, 197, 6, 6},
    {"S_Circle", 217, 177, 46, 46},
    // Magnitude, right of the plane.
    {"Label1", 448, 12, 97, 13},
    {"ScrollBox1", 448, 29, 97, 33},
    {"E_Mag", 4, 6, 70, 21},
    {"SB_Mag", 76, 4, 17, 25},
    {"RG_MagRes", 448, 70, 97, 80},
    // Phase, below it.
    {"Label2", 448, 216, 97, 13},
    {"ScrollBox2", 448, 233, 97, 33},
    {"E_Phase", 4, 6, 70, 21},
    {"SB_Phase", 76, 4, 17, 25},
    {"RG_PhaseRes", 448, 274, 97, 62},
};

void ValueEdit(TEdit* e, const char* text) {
  e->SetReadOnly(true);
  e->SetNumbersOnly(true);
  e->SetMaxLength(11);
  e->SetAlignment(TAlignment::taCenter);
  e->SetText(text);
}

TFont Colored(TFont f, TColor c) {
  f.color = c;
  return f;
}

}  // namespace

// One-pixel grid lines over the plane, under the dot: solid every 40 pixels
// (the 0-dB and 0-degree lines lime), dotted at +180 and -180 degrees. They
// let the mouse through to the plane.
TShape* TF_Coord::MakePlane() {
  // Runs as S_Coord's own initialiser, before the members declared after it are set, so it may use
  // neither them nor S_Coord. The plane is made before its lines, and both before the dot, so that
  // each lies over the one before.
  TShape* plane = Make<TShape>("S_Coord", this);
  int n = 0;
  const auto line = [&](int left, int top, int width, int height, TColor color, bool dotted) {
    TShape* s = Make<TShape>("Shape" + std::to_string(++n), this);
    s->SetBounds(left, top, width, height);
    if (dotted) {
      s->SetBrushStyle(TBrushStyle::bsClear);
      s->SetPenStyle(TPenStyle::psDot);
      s->SetPenColor(color);
    } else {
      s->SetBrushColor(color);
      s->SetPenStyle(TPenStyle::psClear);
    }
    s->SetEnabled(false);
  };
  for (int at = kGridStep; at < kPlane - 1; at += kGridStep) {
    line(1, at, kPlane - 2, 1, at == kZeroDegreeY ? clLime : clYellow, false);
    line(at, 1, 1, kPlane - 2, at == kZeroDbX ? clLime : clYellow, false);
  }
  for (int at : {kZeroDegreeY - 180, kZeroDegreeY + 180}) line(1, at, kPlane - 2, 1, clYellow, true);
  return plane;
}

// dB below the plane at each vertical line, degrees right of it.
void TF_Coord::MakeScales() {
  int n = 2;  // Label1 and Label2 head the value boxes
  const auto scale = [&](const std::string& text, int left, int top, bool zero) {
    TLabel* l = Make<TLabel>("Label" + std::to_string(++n), this);
    l->SetFont(Colored(l->Font(), zero ? clLime : clYellow));
    l->SetCaption(text);
    l->SetBounds(left, top, kGridStep, 13);
  };
  for (int x = 0; x < kPlane - 1; x += kGridStep) {
    // x = 0 gives -24 and x = 240 gives 0; the end at 400 gets its own label with the unit.
    const int db = x / 10 - 24;
    scale(std::to_string(db), x, kPlane + 3, db == 0);
  }
  scale("16 dB", kPlane - 1, kPlane + 3, false);
  for (int y = 0; y < kPlane - 1; y += kGridStep) {
    int d = y - kZeroDegreeY;
    // The top 20 pixels lie past +180 degrees and wrap: y = 0 gives d = -200, then 160, shown as
    // -160.
    if (d < -180) d += 360;
    scale(std::to_string(-d) + "\u00b0", kPlane + 3, y, d == 0);
  }
  // Set at 390, not 400, so that its 13 pixels end above the "16 dB" label at 404.
  scale("160\u00b0", kPlane + 3, 390, false);
}

TF_Coord::TF_Coord(TComponent* owner) : TForm(owner) {
  SetCaption("Mix Channel 2");
  SetColor(clBlack);
  SetPosition(TPosition::poDesigned);
  SetLeft(0);
  SetTop(145);

  S_Coord->SetShape(TShapeType::stSquare);
  S_Coord->SetBrushColor(clNavy);
  S_Coord->SetPenColor(clYellow);
  S_Dot->SetShape(TShapeType::stCircle);
  S_Dot->SetBrushColor(clLime);
  S_Dot->SetPenColor(clLime);
  S_Dot->SetEnabled(false);
  S_Circle->SetShape(TShapeType::stCircle);
  S_Circle->SetBrushStyle(TBrushStyle::bsClear);
  S_Circle->SetPenColor(clLime);
  S_Circle->SetEnabled(false);
  MakeScales();

  for (TLabel* heading : {Label1, Label2}) heading->SetFont(Colored(heading->Font(), clWhite));
  Label1->SetCaption("Magnitude");
  Label2->SetCaption("Phase \u00b0");
  ValueEdit(E_Mag, "1,000");
  ValueEdit(E_Phase, "0,00");
  for (TRadioGroup* res : {RG_MagRes, RG_PhaseRes}) res->SetFont(Colored(res->Font(), clWhite));
  RG_MagRes->SetCaption("Resolution");
  // The order matters: MagnitudeStep and PhaseStep pick the step by item index, so index 2 here
  // means 0.001.
  RG_MagRes->SetItems({"0.1", "0.01", "0.001"});
  RG_MagRes->SetItemIndex(2);
  RG_PhaseRes->SetCaption("Resolution");
  RG_PhaseRes->SetItems({"0.1", "0.01"});
  RG_PhaseRes->SetItemIndex(1);

  forms::ApplyBounds(*this, kLayout);
  SetClientWidth(560);
  SetClientHeight(425);
  // Wired last so that the start texts above run no handler; kLayout already puts the dot where
  // they say, its centre being 237 + 3 = 240 and 197 + 3 = 200.
  WireHandlers();
}

void TF_Coord::WireHandlers() {
  S_Coord->OnMouseMove = [this](TComponent* s, TShiftState shift, int x, int y) { S_CoordMouseMove(s, shift, x, y); };
  SB_Mag->OnDownClick = [this](TComponent* s) { SB_MagDownClick(s); };
  SB_Mag->OnUpClick = [this](TComponent* s) { SB_MagUpClick(s); };
  SB_Phase->OnDownClick = [this](TComponent* s) { SB_PhaseDownClick(s); };
  SB_Phase->OnUpClick = [this](TComponent* s) { SB_PhaseUpClick(s); };
  // The change handlers move the dot but write no text, so a change cannot set off another one.
  E_Mag->OnChange = [this](TComponent* s) { E_MagChange(s); };
  E_Phase->OnChange = [this](TComponent* s) { E_PhaseChange(s); };
  ScrollBox1->OnMouseWheelDown = [this](TComponent* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox1MouseWheelDown(s, sh, p, h);
  };
  ScrollBox1->OnMouseWheelUp = [this](TComponent* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox1MouseWheelUp(s, sh, p, h);
  };
  ScrollBox2->OnMouseWheelDown = [this](TComponent* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox2MouseWheelDown(s, sh, p, h);
  };
  ScrollBox2->OnMouseWheelUp = [this](TComponent* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox2MouseWheelUp(s, sh, p, h);
  };
}

}  // namespace panel
