/*
 * Gives a LAN data task a bounded time to end, sends its transport's stop frame if it overruns,
 * and empties the cell either way.
 */
#include "plugin/lan_data_tasks.h"
#include "plugin/lifecycle.h"

namespace plugin {

void StopLanDataTask(common::TaskHandleCell& cell, std::uint8_t transport, std::uint32_t budgetMs) {
  const plat::ITask t = cell.get();
  if (!t) return;
  if (!t.Wait(budgetMs)) SendLANStopFrame(transport);
  cell.Release();
}

}  // namespace plugin
