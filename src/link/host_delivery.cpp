/*
 * Hands one block per channel to the host callbacks whose slots are routed to the given link.
 */
#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "link/sample_block.h"

namespace rlink {

void DeliverToHostSlots(common::StreamSource channel1, common::StreamSource channel2, std::uint8_t* first,
                        std::uint8_t* second) {
  const bool usb = channel1 == common::SourceCh1USB;
  for (int i = 0; i < common::kHostSlots; ++i) {
    // A close from inside an earlier slot's callback ends delivery at once.
    if (!(usb ? common::USBDeliverSamples : common::LANDeliverSamples)) return;
    const std::uint32_t source = common::CallbackSources[i];
    // A slot whose source is neither of the two given channels gets no call.
    std::uint8_t* block = source == channel1 ? first : source == channel2 ? second : nullptr;
    if (!block) continue;
    // Read once, so the pointer tested is the one called.
    if (common::ExtIOCallback cb = common::HostCallbacks[i]) {
      cb(static_cast<int>(common::SamplesPerCallback), 0, 0.0f, block);
    }
  }
}

}  // namespace rlink
