#include "link/sender_state.h"

namespace rlink {

constinit SenderState Senders;

}  // namespace rlink
