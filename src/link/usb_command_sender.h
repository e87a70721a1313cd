#pragma once
#include "link/replies.h"

namespace rlink {

// Once after every USB transfer that completed with its full length: parse the
// transfer's replies, check the last write, send the queue's head.
void PumpUSBCommands(const ReplyList& batch);

}  // namespace rlink
