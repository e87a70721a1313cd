#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"

// The attenuator table: index 0 is +7 dB, each step 1 dB less, to -28 dB at 35.
namespace {
constexpr int kAttSteps = 36;
bool ValidIndex(int idx) { return idx >= 0 && idx < kAttSteps; }
}  // namespace

int KXJ_STDCALL GetAttenuators(int idx, float* attenuation) {
  if (!ValidIndex(idx) || !attenuation) return -1;
  *attenuation = static_cast<float>(7 - idx);
  return 0;
}

int KXJ_STDCALL GetActualAttIdx() {
  if (!panel::F_ZEL1) return -1;
  return static_cast<int>(common::ActualAttIdx[0].load());
}

// Exported as SetAttenuators and as SetAttenuator, the name hosts look up.
int KXJ_STDCALL SetAttenuators(int idx) {
  return plugin::Guard(-1, [&] {
    if (!ValidIndex(idx) || !panel::F_ZEL1) return -1;
    panel::F_ZEL1->TB_Att1->SetPosition(idx);  // a move runs its change handler
    return 0;
  });
}
