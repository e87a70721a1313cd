#pragma once
#include "platform/string_list.h"

namespace rlink {

// A head sent three times without acknowledgement is dropped, and a waiting
// firmware update learns of it (UpdateReply 2). Called under the queue lock.
void GiveUpHead(plat::TStringList& queue);

}  // namespace rlink
