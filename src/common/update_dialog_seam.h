#pragma once
// The control window and the firmware-update dialog sit side by side above
// the links: the window reaches the dialog only through these calls, which
// the update side fills in when it is linked in.
namespace forms {
class TComponent;
}
namespace update {
class TF_Update;
}

namespace common {

struct UpdateDialogSeam {
  // The window's dialog, owned by `owner`; nullptr without an update side.
  update::TF_Update* (*create)(forms::TComponent* owner) = nullptr;
  // Frees it; a transfer under way ends first.
  void (*release)(update::TF_Update* dialog) = nullptr;
  // The modal showing of the "Update" button.
  int (*execute)(update::TF_Update& dialog) = nullptr;
  // A transfer runs (the USB watchdog keeps out of its way).
  bool (*transferRuns)(const update::TF_Update& dialog) = nullptr;
};
// Filled in before any code runs (constant first, then the update side's own).
extern UpdateDialogSeam UpdateDialog;

}  // namespace common
