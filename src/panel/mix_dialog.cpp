/*
 * Builds the dialog for the mix of channel 2: colours, start values, resolutions and positions,
 * all set once in the constructor. The start values are only defaults, since the control window
 * restores E_Mag and E_Phase from its settings file after creating the dialog.
 */
#include "panel/mix_dialog.h"

#include "panel/control_bounds.h"

namespace panel {

using namespace forms;

namespace {

// Left, top, width, height within the parent.
constexpr ControlBounds kLayout[] = {
    // The plane, the dot and the ring around it.
    {"S_Coord", 0, 0, 401, 401},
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

// Read-only keeps the user from typing, while the program can still set the text.
void ValueEdit(TEdit* e, const char* text) {
  e->SetReadOnly(true);
  e->SetNumbersOnly(true);
  e->SetMaxLength(11);
  e->SetAlignment(TAlignment::taCenter);
  e->SetText(text);
}

}  // namespace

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

  Label1->SetCaption("Magnitude");
  Label2->SetCaption("Phase °");
  // The decimals match the resolutions preselected below: three for item 2, "0.001", and two for
  // the phase's item 1, "0.01".
  ValueEdit(E_Mag, "1,000");
  ValueEdit(E_Phase, "0,00");
  RG_MagRes->SetCaption("Resolution");
  RG_MagRes->SetItems({"0.1", "0.01", "0.001"});
  RG_MagRes->SetItemIndex(2);
  RG_PhaseRes->SetCaption("Resolution");
  RG_PhaseRes->SetItems({"0.1", "0.01"});
  RG_PhaseRes->SetItemIndex(1);

  // Dot and ring share a centre: 237 + 3 and 217 + 23 both give 240 across, 200 down.
  ApplyBounds(*this, kLayout);
  SetClientWidth(560);
  SetClientHeight(425);
}

}  // namespace panel
