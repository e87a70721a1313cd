#include "plugin/lan_data_tasks.h"

// Until the TCP and UDP data tasks exist: no task is started.
namespace plugin {

plat::ITask StartTcpDataTask() { return {}; }
plat::ITask StartUdpDataTask() { return {}; }

}  // namespace plugin
