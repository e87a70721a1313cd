/*
 * Builds the firmware update dialog: the constructor sets the form's look, links the file
 * choosers, prepares the progress display and timers, and then places the controls from a table.
 * The controls themselves are created by the member initializers in the header, so they exist
 * before the constructor body runs.
 */
#include "update/update_dialog.h"

#include "panel/control_bounds.h"

namespace update {

using namespace forms;

namespace {

// Each row holds a control's name, left, top, width and height. The names must match those given
// to Make in the header. Both lists end at 441: 65 + 376 and 40 + 401.
constexpr panel::ControlBounds kLayout[] = {
    // The file choice.
    {"Label1", 8, 8, 175, 13},
    {"DriveComboBox1", 25, 40, 164, 19},
    {"DirectoryListBox1", 25, 65, 164, 376},
    {"FLB_File", 195, 40, 169, 401},
    // Progress, phase and outcome.
    {"PB_Sent", 25, 457, 339, 17},
    {"L_Send", 25, 480, 175, 13},
    {"L_Bytes", 206, 480, 175, 13},
    // Buttons.
    {"B_Start", 64, 499, 75, 25},
    {"B_Close", 248, 499, 75, 25},
};

TFont Tahoma(int heightPx, bool bold) {
  TFont f;
  f.name = "Tahoma";
  f.heightPx = heightPx;
  f.bold = bold;
  return f;
}

}  // namespace

TF_Update::TF_Update(TComponent* owner) : TForm(owner) {
  SetCaption("KXJ537 Firmware Update");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(0);
  SetBorderWidth(2);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetPosition(TPosition::poMainFormCenter);
  SetColor(clMoneyGreen);
  SetFont(Tahoma(11, false));

  Label1->SetCaption("KXJ537 Firmware Update");
  Label1->SetFont(Tahoma(12, true));
  // Chains the choosers: a new drive changes the directory list, which in turn changes the file
  // list.
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetFileList(FLB_File);
  FLB_File->SetMask("*.Bit");
  // Progress has to be scaled to 0 to 100 before it reaches the bar; a raw byte count would not
  // fit.
  PB_Sent->SetMin(0);
  PB_Sent->SetMax(100);
  L_Send->SetCaption("Bytes:");
  L_Send->SetAlignment(TAlignment::taRightJustify);
  L_Send->SetFont(Tahoma(12, true));
  L_Bytes->SetCaption("0");
  L_Bytes->SetFont(Tahoma(12, true));
  B_Start->SetCaption("Start");
  B_Close->SetCaption("Close");
  // In a modal form a button with a modal result ends the dialog by itself, without a click
  // handler.
  B_Close->SetModalResult(mrClose);
  // Both timers start disabled, so neither fires until something enables it.
  Timer->SetEnabled(false);
  Timer->SetInterval(3000);
  Timer2->SetEnabled(false);
  Timer2->SetInterval(1000);

  ApplyBounds(*this, kLayout);
  SetClientWidth(390);
  SetClientHeight(545);
}

}  // namespace update
