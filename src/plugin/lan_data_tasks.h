#pragma once
#include <cstdint>

#include "common/receiver_state.h"
#include "platform/tasks.h"

// Starting and stopping the LAN data tasks (TCP and UDP) for the streaming
// exports and the last close.
namespace plugin {

plat::ITask StartTcpDataTask();
plat::ITask StartUdpDataTask();

// Waits up to budgetMs for the task in `cell`. One that has not ended is
// abandoned after its stream's stop frame went out on the TCP connection
// (when open), and ends at its next look. The cell is empty afterwards.
void StopLanDataTask(common::TaskHandleCell& cell, std::uint8_t transport, std::uint32_t budgetMs);

}  // namespace plugin
