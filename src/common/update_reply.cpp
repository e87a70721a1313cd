/*
 * Stores the reply value under UpdateReplyLock; while that cell is empty, the value is dropped.
 */
#include "common/update_reply.h"

#include <mutex>

#include "common/receiver_state.h"

namespace common {

void SetUpdateReply(std::int32_t value) {
  if (auto lock = UpdateReplyLock.get()) {
    std::lock_guard<plat::TCriticalSection> lk(*lock);
    UpdateReply = value;
  }
}

}  // namespace common
