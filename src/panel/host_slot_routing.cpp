#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "panel/control_window.h"

namespace panel {

void TF_ZEL1::UpdateCallbackSources() {
  struct Output {
    forms::TCheckBox* box;
    std::uint32_t source;
    bool usb;
  };
  const Output outputs[] = {{CB_USB1, common::SourceCh1USB, true},
                            {CB_LAN1, common::SourceCh1LAN, false},
                            {CB_USB2, common::SourceCh2USB, true},
                            {CB_LAN2, common::SourceCh2LAN, false}};
  std::uint32_t ticked[common::kHostSlots] = {};
  int n = 0;
  for (const Output& o : outputs) {
    if (o.box->Checked()) ticked[n++] = o.source;
  }
  // Slot k takes the (k+1)-th ticked source, or repeats the last one.
  for (int k = 0; k < common::kHostSlots; ++k) common::CallbackSources[k] = n == 0 ? 0u : ticked[k < n ? k : n - 1];

  // While one link delivers, a ticked output on the other delivers too.
  for (const Output& o : outputs) {
    if (!o.box->Checked()) continue;
    if (o.usb && common::LANDeliverSamples) common::USBDeliverSamples = 1;
    if (!o.usb && common::USBDeliverSamples) common::LANDeliverSamples = 1;
  }
}

}  // namespace panel
