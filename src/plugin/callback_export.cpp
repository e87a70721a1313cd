#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "plugin/export_guard.h"
#include "plugin/extio_exports.h"

// Registers a host callback in the first free slot; slots are never cleared.
void KXJ_STDCALL SetCallback(common::ExtIOCallback callback) {
  plugin::Guard([&] {
    if (!callback) return;  // nothing to register
    for (auto& slot : common::HostCallbacks) {
      if (slot.load()) continue;
      slot = callback;
      if (panel::F_ZEL1) panel::F_ZEL1->UpdateCallbackSources();
      return;
    }
  });
}
