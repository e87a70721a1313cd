#include "update/update_dialog.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/receiver_state.h"
#include "common/update_dialog_seam.h"
#include "common/update_reply.h"
#include "platform/forms/control_bounds.h"
#include "platform/file_read.h"
#include "platform/number_text.h"
#include "update/firmware_image.h"
#include "update/update_commands.h"
#include "platform/trace.h"

namespace update {

using namespace forms;

namespace {

constexpr forms::ControlBounds kLayout[] = {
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

constexpr std::uint32_t kAckTimeoutMs = 3000;
constexpr int kPhaseClockTicks = 60;

TFont Tahoma(int heightPx, bool bold) {
  TFont f;
  f.name = "Tahoma";
  f.heightPx = heightPx;
  f.bold = bold;
  return f;
}

// A fresh count from now, even when the timer runs.
void Arm(TTimer& t, std::uint32_t intervalMs) {
  t.SetEnabled(false);
  t.SetInterval(intervalMs);
  t.SetEnabled(true);
}

// The library closes under a running transfer.
struct Closing {};

// A phase whose failures end there: the library's close passes on, any other
// failure is traced as the caller's (`where`) and leaves `failed` as the outcome.
template <typename Phase>
void RunPhase(std::string& outcome, const char* failed, const char* where, Phase phase) {
  try {
    phase();
  } catch (const Closing&) {
    throw;
  } catch (...) {
    plat::TraceCaught(__FILE_NAME__, where);
    outcome = failed;
  }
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
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetFileList(FLB_File);
  FLB_File->SetMask("*.Bit");
  PB_Sent->SetMin(0);
  PB_Sent->SetMax(100);
  L_Send->SetCaption("Bytes:");
  L_Send->SetAlignment(TAlignment::taRightJustify);
  L_Send->SetFont(Tahoma(12, true));
  L_Bytes->SetCaption("0");
  L_Bytes->SetFont(Tahoma(12, true));
  B_Start->SetCaption("Start");
  B_Close->SetCaption("Close");
  B_Close->SetModalResult(mrClose);
  Timer->SetEnabled(false);
  Timer->SetInterval(kAckTimeoutMs);
  Timer2->SetEnabled(false);
  Timer2->SetInterval(1000);

  forms::ApplyBounds(*this, kLayout);
  SetClientWidth(390);
  SetClientHeight(545);

  OnCreate = [this](TComponent* s) { FormCreate(s); };
  OnDestroy = [this](TComponent* s) { FormDestroy(s); };
  OnShow = [this](TComponent* s) { FormShow(s); };
  FLB_File->OnChange = [this](TComponent* s) { FLB_FileChange(s); };
  B_Start->OnClick = [this](TComponent* s) { B_StartClick(s); };
  Timer->OnTimer = [this](TComponent* s) { TimerTimer(s); };
  Timer2->OnTimer = [this](TComponent* s) { Timer2Timer(s); };
}

void TF_Update::FormCreate(TComponent*) {
  lock_ = std::make_shared<plat::TCriticalSection>();
  common::UpdateReplyLock.set(lock_);
}

void TF_Update::FormDestroy(TComponent*) {
  // A dialog freed late must not take the lock of a newer one.
  if (common::UpdateReplyLock.get() == lock_) common::UpdateReplyLock.reset();
  lock_.reset();
}

void TF_Update::FormShow(TComponent*) {
  L_Bytes->SetCaption("0");
  PB_Sent->SetPosition(0);
  B_Start->SetEnabled(true);
}

void TF_Update::FLB_FileChange(TComponent*) { UpdateFileName = FLB_File->FileName(); }

void TF_Update::TimerTimer(TComponent*) {
  UpdateRunning = false;
  Timer->SetEnabled(false);
}

void TF_Update::Timer2Timer(TComponent*) {
  try {
    std::int32_t n = 0;
    if (!plat::TryStrToInt(L_Bytes->Caption(), n)) return;
    L_Bytes->SetCaption(plat::IntToStr(static_cast<std::int64_t>(n) + 1));
    if (n > kPhaseClockTicks) {
      UpdateRunning = false;
      Timer2->SetEnabled(false);
    }
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

int TF_Update::Execute() {
  ++showings_;
  int result = mrNone;
  try {
    result = ShowModal();
  } catch (...) {
    --showings_;
    FreeWhenUnwound();
    throw;
  }
  --showings_;
  FreeWhenUnwound();  // may free this dialog: nothing of it is touched after
  return result;
}

void TF_Update::ThrowIfClosing() const {
  if (closing_ || Application().Terminated()) throw Closing{};
}

void TF_Update::Pass() {
  TApplication& app = Application();
  app.ProcessMessages();
  ThrowIfClosing();
  app.HandleMessage(kWaitPassMs);
}

template <typename Done>
bool TF_Update::Await(Done done) {
  for (;;) {
    ThrowIfClosing();
    if (!UpdateRunning) return false;
    if (done(common::UpdateReply.load())) return true;
    Pass();
  }
}

bool TF_Update::PostControl(const std::string& command) {
  const common::QueueRef q = common::ChooseQueue();
  if (!q) {
    UpdateRunning = false;
    return false;
  }
  while (UpdateRunning && q.Count() != 0) {
    ThrowIfClosing();
    Pass();
  }
  ThrowIfClosing();
  common::SetUpdateReply(-1);
  if (UpdateRunning) common::Append(q, command);
  return true;
}

void TF_Update::B_StartClick(TComponent*) {
  ++transfers_;
  UpdateStatusText = std::string("0");  // a literal here trips a false -Wrestrict of GCC 12
  FirmwareImage image;
  if (!plat::FileExists(UpdateFileName)) {
    L_Send->SetCaption("No file found!");
    --transfers_;
    FreeWhenUnwound();
    return;
  }
  try {
    B_Start->SetEnabled(false);
    B_Close->SetEnabled(false);
    UpdateRunning = true;
    // The clear command cannot describe a larger file: refused before it is read.
    const std::optional<std::uint64_t> size = plat::FileSize(UpdateFileName);
    if (!size) throw std::runtime_error("no size");
    if (*size > kLargestImage) {
      UpdateStatusText = "File too large!";
    } else {
      image.bytes = plat::ReadWholeFile(UpdateFileName);
      if (image.Size() != 0) Transfer(image);
    }
  } catch (const Closing&) {
    UpdateStatusText = "Aborted!";
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    UpdateStatusText = "No file found!";
  }
  image.Release();
  CleanUp();
  --transfers_;
  FreeWhenUnwound();  // may free this dialog: nothing of it is touched after
}

void TF_Update::Transfer(FirmwareImage& image) {
  RunPhase(UpdateStatusText, "Aborted!", __func__, [&] {
    if (!Enable()) return;
    if (Clear(image) && SendBlocks(image)) {
      UpdateStatusText = "Transfer OK!";
    } else {
      Recover();
    }
  });
}

bool TF_Update::Enable() {
  UpdateStatusText = "Connection Timeout!";
  L_Send->SetCaption("Enabling Update.");
  L_Bytes->SetCaption("0");
  Arm(*Timer2, 1000);
  UpdateProgress = 0;
  const std::uint8_t serial = common::ReceiverSerialByte;
  PostControl(MakeUpdateEnable(serial));
  if (!Await([](std::int32_t v) { return v != -1; })) return false;
  const std::int32_t v = common::UpdateReply.load();
  // A command given up is no answer: nothing enabled the update.
  if (v == common::kUpdateGivenUp) {
    UpdateRunning = false;
    return false;
  }
  Timer2->SetEnabled(false);
  if (v != static_cast<std::int32_t>(serial)) {
    UpdateStatusText = "Update is disabled!";
    UpdateRunning = false;
    return false;
  }
  return true;
}

bool TF_Update::Clear(FirmwareImage& image) {
  const std::size_t size = image.Size();
  image.position = kBlockBytes * ((size - 1) / kBlockBytes);
  UpdateStatusText = "Connection Timeout!";
  L_Send->SetCaption("Clearing Memory:");
  Timer2->SetEnabled(true);  // counts on from where the enable stopped it
  UpdateProgress = 0;
  if (!PostControl(MakeUpdateClear(static_cast<std::uint32_t>(size)))) return false;
  if (!Await([](std::int32_t v) { return v != -1 && v != 0; })) return false;
  // Memory that nobody cleared is not written.
  return common::UpdateReply.load() != common::kUpdateGivenUp;
}

bool TF_Update::SendBlocks(FirmwareImage& image) {
  const std::size_t size = image.Size();
  Timer2->SetEnabled(false);
  L_Send->SetCaption("Bytes sent:");
  L_Bytes->SetCaption("0");
  UpdateStatusText = "Timeout!";
  std::uint64_t sent = 0;
  std::uint32_t sum = 0;
  std::uint32_t blockNumber = 1;
  std::uint8_t expected = 0x81;
  for (;;) {
    UpdateProgress = static_cast<int>(sent * static_cast<std::uint64_t>(PB_Sent->Max()) / size);
    PB_Sent->SetPosition(UpdateProgress);
    L_Bytes->SetCaption(plat::IntToStr(static_cast<std::int64_t>(sent)));
    if (sent < size) {
      std::uint8_t block[kBlockBytes];
      const std::size_t start = image.position;
      const std::size_t got = image.Read(block, kBlockBytes);
      std::fill(block + got, block + kBlockBytes, 0xFF);
      image.position = start >= kBlockBytes ? start - kBlockBytes : 0;
      for (std::uint8_t b : block) sum = (sum + b) & 0xFFFF;
      ThrowIfClosing();
      if (!common::Append(common::ChooseQueue(), MakeUpdateData(blockNumber, block))) return false;
      sent += kBlockBytes;
      ++blockNumber;
    }
    Arm(*Timer, kAckTimeoutMs);
    for (;;) {
      ThrowIfClosing();
      if (!UpdateRunning) return false;
      const std::int32_t v = common::UpdateReply.load();
      // Negative values (no answer yet, a command given up) answer nothing.
      const std::uint8_t code = static_cast<std::uint8_t>(v);
      const std::uint32_t answerSum = (static_cast<std::uint32_t>(v) >> 8) & 0xFFFF;
      if (v >= 0 && code == expected) {
        if (answerSum != sum) return false;
        expected = static_cast<std::uint8_t>(0x80 | ((expected + 1) & 0xFF));
        Timer->SetEnabled(false);
        break;
      }
      if (v >= 0 && code == kAnswerError) return false;
      if (v >= 0 && code == kAnswerComplete) return answerSum == sum && sent >= size;
      Pass();
    }
  }
}

void TF_Update::Recover() {
  RunPhase(UpdateStatusText, "Can not clear memory!", __func__, [&] {
    Timer->SetEnabled(false);
    UpdatePhaseText = "Failed! Clear Mem:";
    L_Send->SetCaption(UpdatePhaseText);
    UpdateRunning = true;
    L_Bytes->SetCaption("0");
    Arm(*Timer2, 1000);
    if (!PostControl(MakeUpdateClear(kRecoveryClearBytes))) {
      UpdateRunning = false;
      UpdateStatusText = "Also Failed!";
    }
    if (Await([](std::int32_t v) { return v == kRecoveryCleared; })) {
      Timer2->SetEnabled(false);
      UpdatePhaseText = "No file loaded!";
      UpdateStatusText = "Memory ready, try again!";
    }
    Timer2->SetEnabled(false);
    L_Send->SetCaption(UpdatePhaseText);
    L_Bytes->SetCaption(UpdateStatusText);
    PB_Sent->SetPosition(UpdateProgress);
    Application().ProcessMessages();
    ThrowIfClosing();
  });
}

void TF_Update::CleanUp() {
  UpdateRunning = false;
  Timer->SetEnabled(false);
  Timer2->SetEnabled(false);
  L_Bytes->SetCaption(UpdateStatusText);
  B_Close->SetEnabled(true);
  B_Start->SetEnabled(true);
}

void TF_Update::FreeWhenUnwound() {
  if (freePending_ && transfers_ == 0 && showings_ == 0) Free();
}

void TF_Update::AbortForClose() {
  closing_ = true;
  if (InModalLoop()) SetModalResult(mrAbort);
}

void ReleaseUpdateDialog(TF_Update* dialog) {
  if (!dialog) return;
  if (!dialog->Transferring() && dialog->showings_ == 0) {
    dialog->Free();
    return;
  }
  // Still on the stack below us: it ends, and frees itself on its way out.
  dialog->AbortForClose();
  dialog->freePending_ = true;
  if (TComponent* owner = dialog->Owner()) owner->RemoveComponent(dialog);
}

namespace {

// The control window's way to its dialog.
const bool kSeamFilled = [] {
  common::UpdateDialog = {
      .create = [](forms::TComponent* owner) { return forms::Create<TF_Update>(owner); },
      .release = [](TF_Update* dialog) { ReleaseUpdateDialog(dialog); },
      .execute = [](TF_Update& dialog) { return dialog.Execute(); },
      .transferRuns = [](const TF_Update& dialog) { return !dialog.B_Start->Enabled(); },
  };
  return true;
}();

}  // namespace

}  // namespace update
