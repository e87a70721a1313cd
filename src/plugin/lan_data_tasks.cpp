#include "plugin/lan_data_tasks.h"

#include <memory>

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

plat::ITask StartTCPDataTask() { return Start<rlink::TReTask>(); }
plat::ITask StartUDPDataTask() { return Start<rlink::TUDPTask>(); }

}  // namespace plugin
