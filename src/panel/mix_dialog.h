#pragma once
#include "platform/forms/forms.h"

namespace panel {

// "Mix Channel 2": the magnitude and phase of channel 2 in Diversity, set by
// a dot on a plane (magnitude across, phase down) or by the spin buttons.
// Owned by the control window; E_Mag and E_Phase are kept in its settings file.
class TF_Coord : public forms::TForm {
 public:
  explicit TF_Coord(forms::TComponent* owner);

  // The plane with its grid; the dot and its ring above them.
  forms::TShape* S_Coord = MakePlane();
  forms::TShape* S_Dot = Make<forms::TShape>("S_Dot", this);
  forms::TShape* S_Circle = Make<forms::TShape>("S_Circle", this);
  forms::TLabel* Label1 = Make<forms::TLabel>("Label1", this);
  forms::TScrollBox* ScrollBox1 = Make<forms::TScrollBox>("ScrollBox1", this);
  forms::TEdit* E_Mag = Make<forms::TEdit>("E_Mag", ScrollBox1);
  forms::TSpinButton* SB_Mag = Make<forms::TSpinButton>("SB_Mag", ScrollBox1);
  forms::TRadioGroup* RG_MagRes = Make<forms::TRadioGroup>("RG_MagRes", this);
  forms::TLabel* Label2 = Make<forms::TLabel>("Label2", this);
  forms::TScrollBox* ScrollBox2 = Make<forms::TScrollBox>("ScrollBox2", this);
  forms::TEdit* E_Phase = Make<forms::TEdit>("E_Phase", ScrollBox2);
  forms::TSpinButton* SB_Phase = Make<forms::TSpinButton>("SB_Phase", ScrollBox2);
  forms::TRadioGroup* RG_PhaseRes = Make<forms::TRadioGroup>("RG_PhaseRes", this);

  // The dot follows the mouse while the left button is held.
  void S_CoordMouseMove(forms::TComponent* sender, forms::TShiftState shift, int x, int y);
  // Both values from the dot, into the edits, then to the receiver.
  void UpdateMixValues();
  void SB_MagDownClick(forms::TComponent* sender);
  void SB_MagUpClick(forms::TComponent* sender);
  void SB_PhaseDownClick(forms::TComponent* sender);
  void SB_PhaseUpClick(forms::TComponent* sender);
  // The dot follows the edits; nothing is sent.
  void E_MagChange(forms::TComponent* sender);
  void E_PhaseChange(forms::TComponent* sender);
  void ScrollBox1MouseWheelDown(forms::TComponent* sender, forms::TShiftState shift, forms::TPoint pos, bool& handled);
  void ScrollBox1MouseWheelUp(forms::TComponent* sender, forms::TShiftState shift, forms::TPoint pos, bool& handled);
  void ScrollBox2MouseWheelDown(forms::TComponent* sender, forms::TShiftState shift, forms::TPoint pos, bool& handled);
  void ScrollBox2MouseWheelUp(forms::TComponent* sender, forms::TShiftState shift, forms::TPoint pos, bool& handled);

 private:
  forms::TShape* MakePlane();
  void MakeScales();
  void WireHandlers();
  // The dot's left or top, kept on the plane; the ring follows.
  void PlaceDotLeft(int left);
  void PlaceDotTop(int top);
};

}  // namespace panel
