/*
 * Starts the TCP and UDP data tasks on the shared pool and passes their stopping on to the link
 * layer.
 */
#include "plugin/lan_data_tasks.h"

#include <memory>

#include "link/lan_task_lease.h"
#include "link/tcp_data_task.h"
#include "link/udp_data_task.h"

namespace plugin {
namespace {

template <class Task>
plat::ITask Start() {
  const auto pool = common::TaskPool.get();
  // After the last close there is no pool; the caller then gets an empty handle.
  if (!pool) return {};
  return plat::TTask::Run(std::make_shared<Task>(), *pool);
}

}  // namespace

plat::ITask StartTcpDataTask() { return Start<rlink::TReTask>(); }
plat::ITask StartUdpDataTask() { return Start<rlink::TUDPTask>(); }

void StopLanDataTask(common::TaskHandleCell& cell, std::uint8_t transport, std::uint32_t budgetMs) {
  // The callee takes the budget before the transport, the reverse of this signature; both are
  // integers, so a swap would still compile.
  rlink::StopLANDataTask(cell, budgetMs, transport);
}

}  // namespace plugin
