#pragma once
#include <memory>

#include "common/object_cell.h"
#include "common/receiver_command.h"
#include "platform/locks.h"
#include "platform/string_list.h"

namespace common {

// One link's queue of commands under its own lock; entry 0 is in flight.
struct CommandQueue {
  ObjectCell<plat::TStringList> list;
  ObjectCell<plat::TCriticalSection> lock;

  // Creates the lock, then the list (the first open's order).
  void Create();
  // Frees the list, then the lock (the last close's order).
  void Free();
};

// A queue chosen by the post rule, held for the time of one post.
struct QueueRef {
  std::shared_ptr<plat::TStringList> list;
  std::shared_ptr<plat::TCriticalSection> lock;
  explicit operator bool() const { return list && lock; }
  // Number of waiting commands, counted under the lock.
  int Count() const;
};

QueueRef Take(const CommandQueue& q);

// The post rule: the USB queue while the USB device is open, else the LAN
// queue while the TCP connection is open, else nothing.
QueueRef ChooseQueue();

// Appends under the queue's lock. With a limit, only while fewer than
// `limit` commands wait. Returns whether the command was appended.
bool Append(const QueueRef& q, const ReceiverCommand& cmd, int limit = -1);

// Plain rule.
bool PostCommand(const ReceiverCommand& cmd);
// Throttled rule: dropped when `limit` or more commands already wait.
bool PostCommandBelow(const ReceiverCommand& cmd, int limit);
// A link's own stream-format command: that link's queue or nothing.
bool PostToUSBQueue(const ReceiverCommand& cmd);
bool PostToLANQueue(const ReceiverCommand& cmd);

}  // namespace common
