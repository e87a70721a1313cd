#pragma once
#include <cstdint>

#include "common/receiver_state.h"
#include "platform/tasks.h"

// Starting the LAN data tasks (TCP and UDP) for the streaming exports;
// rlink::StopLANDataTask stops them.
namespace plugin {

plat::ITask StartTCPDataTask();
plat::ITask StartUDPDataTask();

}  // namespace plugin
