/*
 * Routes commands to the open link's queue and appends them under that queue's lock. Posting first
 * takes counted references to the list and the lock, so a Free on another thread cannot destroy
 * either in the middle of an append.
 */
#include "common/command_queue.h"

#include <mutex>

#include "common/receiver_state.h"

namespace common {

void CommandQueue::Create() {
  lock.set(std::make_shared<plat::TCriticalSection>());
  list.set(std::make_shared<plat::TStringList>());
}

void CommandQueue::Free() {
  list.reset();
  lock.reset();
}

int QueueRef::Count() const {
  std::lock_guard<plat::TCriticalSection> lk(*lock);
  return list->Count();
}

// Gives both references or neither, since Create and Free change the two cells one at a time.
QueueRef Take(const CommandQueue& q) {
  QueueRef r{q.list.get(), q.lock.get()};
  return r ? r : QueueRef{};
}

QueueRef ChooseQueue() {
  if (FTHandle.load() != nullptr) {
    if (QueueRef q = Take(USBCmdQueue)) return q;
  }
  if (LANSocket.load() != net::kInvalidSocket) {
    if (QueueRef q = Take(LANCmdQueue)) return q;
  }
  return {};
}

bool Append(const QueueRef& q, const ReceiverCommand& cmd, int limit) {
  if (!q) return false;
  std::lock_guard<plat::TCriticalSection> lk(*q.lock);
  // Count and Add share one lock hold, so no other Append can slip in between; a limit of 0
  // refuses every command.
  if (limit >= 0 && q.list->Count() >= limit) return false;
  q.list->Add(cmd);
  return true;
}

bool PostCommand(const ReceiverCommand& cmd) { return Append(ChooseQueue(), cmd); }

bool PostCommandBelow(const ReceiverCommand& cmd, int limit) { return Append(ChooseQueue(), cmd, limit); }

bool PostToUSBQueue(const ReceiverCommand& cmd) {
  return FTHandle.load() != nullptr && Append(Take(USBCmdQueue), cmd);
}

bool PostToLANQueue(const ReceiverCommand& cmd) {
  return LANSocket.load() != net::kInvalidSocket && Append(Take(LANCmdQueue), cmd);
}

}  // namespace common
