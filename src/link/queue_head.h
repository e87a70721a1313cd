#pragma once
#include <cstdint>
#include <mutex>

#include "common/command_queue.h"
#include "common/shared_cell.h"
#include "link/command_frames.h"
#include "platform/string_list.h"
#include "platform/trace.h"

// What both command senders do with the head of their queue.
namespace rlink {

// A head sent three times without acknowledgement is dropped, and a waiting
// firmware update learns of it (the give-up marker). Called under the queue lock.
void GiveUpHead(plat::TStringList& queue);

// The sender's readiness: set again by the acknowledgement time-out on the
// (2L+1)-th call in a row without an acknowledgement. Returns the flag.
template <typename Count>
bool SenderReady(common::Shared<std::uint8_t>& ready, common::Shared<Count>& waits, std::uint32_t timeoutBlocks) {
  if (ready) {
    waits = 0;
    return true;
  }
  const Count w = waits;
  waits = w + 1;
  if (static_cast<std::uint32_t>(w) >= 2 * timeoutBlocks) {
    waits = 0;
    ready = 1;
  }
  return ready;
}

// Under the queue's lock: gives the head up after its third transmission, or
// numbers it (`counter` + 1), lets `build` frame it as it stands, counts the
// attempt in the queued copy and lets `send` start the write, still under the
// lock. A failure ends the call with the lock released.
template <typename Build, typename Send>
void SendQueueHead(const common::QueueRef& q, common::Shared<std::uint32_t>& counter, Build&& build, Send&& send) {
  try {
    std::lock_guard<plat::TCriticalSection> lk(*q.lock);
    if (q.list->Count() == 0) return;
    common::ReceiverCommand head = q.list->Get(0);
    const std::size_t m = SentCommandBytes(head);
    const std::uint8_t t = static_cast<std::uint8_t>(head[m - 1]);
    if (t >= 3) {
      GiveUpHead(*q.list);
      ++counter;  // a late acknowledgement of its last number must not take the next head
      return;
    }
    build(++counter, head);  // the frame carries the count before this transmission
    head[m - 1] = static_cast<char>(t + 1);
    q.list->Delete(0);
    q.list->Insert(0, std::move(head));
    send();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

// One link's sender: its readiness, the calls it has waited for an
// acknowledgement, the status of its write in flight and its frame counter.
template <typename Count>
struct SenderCells {
  common::Shared<std::uint8_t>& ready;
  common::Shared<Count>& waits;
  common::Shared<std::int32_t>& writeStatus;
  common::Shared<std::uint32_t>& counter;
};

// A sender's step once its last write is collected: the head goes out when
// the queue exists, the sender is ready (or its acknowledgement time-out made
// it so), no write is unfinished and the queue holds a command.
template <typename Count, typename Build, typename Send>
void SendNextHead(const common::CommandQueue& queue, const SenderCells<Count>& sender, std::uint32_t timeoutBlocks,
                  Build&& build, Send&& send) {
  common::QueueRef q = common::Take(queue);
  if (!q) return;
  if (!SenderReady(sender.ready, sender.waits, timeoutBlocks)) return;
  if (sender.writeStatus != 0) return;
  if (q.list->Count() == 0) return;  // counted without the lock on purpose
  SendQueueHead(q, sender.counter, build, send);
}

}  // namespace rlink
