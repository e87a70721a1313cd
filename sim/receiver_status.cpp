/*
 * Changes the four status inputs under one lock, so no status word sees half an update.
 */
#include "sim/receiver_engine.h"

namespace sim {

void ReceiverEngine::SetStatus(std::int8_t t, std::int16_t g, bool ov1, bool ov2) {
  std::lock_guard<std::mutex> lk(m_);
  temperature = t;
  gps = g;
  overload1 = ov1;
  overload2 = ov2;
}

}  // namespace sim
