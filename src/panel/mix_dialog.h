#pragma once
#include "platform/forms/forms.h"

namespace panel {

// "Mix Channel 2": the magnitude and phase of channel 2 in Diversity, set by
// a dot on a plane (magnitude across, phase down) or by the spin buttons.
// Owned by the control window; E_Mag and E_Phase are kept in its settings file.
class TF_Coord : public forms::TForm {
 public:
  explicit TF_Coord(forms::TComponent* owner);

  forms::TShape* S_Coord = Make<forms::TShape>("S_Coord", this);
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
};

}  // namespace panel
