/*
 * Reports the give-up marker, then deletes entry 0, which must exist.
 */
#include "link/queue_head.h"

#include "common/update_reply.h"

namespace rlink {

void GiveUpHead(plat::TStringList& queue) {
  common::SetUpdateReply(common::kUpdateGivenUp);
  queue.Delete(0);
}

}  // namespace rlink
