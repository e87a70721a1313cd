/*
 * Runs LAN data tasks one after another: a mutex marks the running one, a generation number the
 * newest. Making a lease raises the number, which tells the previous holder to stop, then polls
 * for the mutex.
 */
#include "link/lan_task_lease.h"

#include <atomic>
#include <mutex>

#include "link/command_frames.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace rlink {
namespace {

std::atomic<std::uint32_t> g_generation{0};
std::mutex g_running;

}  // namespace

LANTaskLease::LANTaskLease() : generation_(g_generation.fetch_add(1) + 1) {
  while (!g_running.try_lock()) {
    // held_ stays false, so the destructor does not unlock a mutex this lease never got.
    if (Stopping()) return;
    plat::Sleep(1);
  }
  held_ = true;
}

LANTaskLease::~LANTaskLease() {
  if (held_) g_running.unlock();
}

bool LANTaskLease::Superseded() const { return g_generation.load() != generation_; }

bool LANTaskLease::Stopping() const { return common::LANStopRequest || Superseded(); }

void StopLANDataTask(common::TaskHandleCell& cell, common::StreamTransport transport,
                     std::chrono::milliseconds budget) {
  const plat::ITask task = cell.get();
  if (!task) return;
  if (!task.Wait(static_cast<std::uint32_t>(budget.count()))) {
    // Sent from here because the task, once superseded by the next step, skips its own stop frame.
    SendLANStopFrame(transport);
    g_generation.fetch_add(1);
  }
  cell.Release();
}

void SendLANStopFrame(std::uint8_t transport) {
  const net::SocketHandle s = common::LANSocket.load();
  if (s == net::kInvalidSocket) return;
  std::uint8_t frame[7];
  BuildLANStopFrame(++common::LANCmdCounter, transport, frame);
  net::send(s, frame, sizeof frame, 0);
}

}  // namespace rlink
