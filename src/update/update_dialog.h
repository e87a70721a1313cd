#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "platform/locks.h"

namespace update {

struct FirmwareImage;

// "KXJ537 Firmware Update": picks a "*.Bit" file and writes it into the
// receiver's firmware memory. Owned by the control window, shown modally.
// The whole transfer runs inside B_StartClick on the window's thread.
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
  // Gives up waiting for the receiver's acknowledgement of a block.
  forms::TTimer* Timer = Make<forms::TTimer>("Timer");
  // The phase clock: counts seconds on the display while the receiver works
  // without answering, and ends that wait after a minute.
  forms::TTimer* Timer2 = Make<forms::TTimer>("Timer2");

  void FormCreate(forms::TComponent* sender);
  void FormDestroy(forms::TComponent* sender);
  void FormShow(forms::TComponent* sender);
  void FLB_FileChange(forms::TComponent* sender);
  void B_StartClick(forms::TComponent* sender);
  void TimerTimer(forms::TComponent* sender);
  void Timer2Timer(forms::TComponent* sender);

  // The modal showing of the "Update" button.
  int Execute();

  // Update state; touched only on the window's thread.
  bool UpdateRunning = false;
  std::string UpdateFileName;
  std::string UpdateStatusText;
  std::string UpdatePhaseText;
  int UpdateProgress = 0;

  bool Transferring() const { return transfers_ > 0; }
  // The library is closing: a running transfer ends at its next look as
  // "Aborted!", sending nothing more (no recovery), and a modal showing ends.
  void AbortForClose();

 private:
  friend void ReleaseUpdateDialog(TF_Update* dialog);

  // The phases; each returns normally or by a failure of its region.
  void Transfer(FirmwareImage& image);
  bool Enable();
  bool Clear(FirmwareImage& image);
  bool SendBlocks(FirmwareImage& image);
  void Recover();
  void CleanUp();
  // Control commands wait for an empty queue and mark "no answer yet";
  // false when there is no link (UpdateRunning is then cleared).
  bool PostControl(const std::string& command);
  // Waits while UpdateRunning is set until `done` accepts the reply cell;
  // false when UpdateRunning ended it.
  template <typename Done>
  bool Await(Done done);
  // One pass of a wait: messages dispatched, then asleep until the next
  // message or a few milliseconds.
  void Pass();
  // Ends the transfer at once when the library is closing.
  void ThrowIfClosing() const;
  void FreeWhenUnwound();

  std::shared_ptr<plat::TCriticalSection> lock_;
  int transfers_ = 0;
  int showings_ = 0;
  bool closing_ = false;
  bool freePending_ = false;
};

// Frees the dialog, as the control window's destruction does. During a
// transfer (a host may close the library from its own message handler while
// the transfer pumps messages) the transfer ends as aborted, the modal
// showing ends, and the dialog frees itself once both have returned.
void ReleaseUpdateDialog(TF_Update* dialog);

// How long one pass of a transfer's wait sleeps at most when no message comes.
inline constexpr std::uint32_t kWaitPassMs = 5;

}  // namespace update
