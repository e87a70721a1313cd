#pragma once
#include "platform/forms/forms.h"

namespace update {

// "KXJ537 Firmware Update": picks a "*.Bit" file and writes it into the
// receiver's firmware memory. Owned by the control window, shown modally.
class TF_Update : public forms::TForm {
 public:
  explicit TF_Update(forms::TComponent* owner);

  forms::TLabel* Label1 = Make<forms::TLabel>("Label1", this);
  forms::TDriveComboBox* DriveComboBox1 = Make<forms::TDriveComboBox>("DriveComboBox1", this);
  forms::TDirectoryListBox* DirectoryListBox1 = Make<forms::TDirectoryListBox>("DirectoryListBox1", this);
  forms::TFileListBox* FLB_File = Make<forms::TFileListBox>("FLB_File", this);
  forms::TProgressBar* PB_Sent = Make<forms::TProgressBar>("PB_Sent", this);
  forms::TLabel* L_Send = Make<forms::TLabel>("L_Send", this);
  forms::TLabel* L_Bytes = Make<forms::TLabel>("L_Bytes", this);
  forms::TButton* B_Start = Make<forms::TButton>("B_Start", this);
  forms::TButton* B_Close = Make<forms::TButton>("B_Close", this);
  // Acknowledgement time-out and phase clock.
  forms::TTimer* Timer = Make<forms::TTimer>("Timer");
  forms::TTimer* Timer2 = Make<forms::TTimer>("Timer2");
};

}  // namespace update
