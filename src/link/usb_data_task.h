#pragma once
#include <cstdint>

#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "platform/tasks.h"

namespace rlink {

// Output blocks of the USB stream: A holds channel 1 (or the only channel),
// B channel 2 of a two-channel stream.
extern std::uint8_t SampleBufferA[common::kSampleBlockBytes];
extern std::uint8_t SampleBufferB[common::kSampleBlockBytes];

// The USB data task: keeps eight stream reads in flight, checks and converts
// each transfer, delivers it to the host slots routed to USB, runs the USB
// command sender, reopens the device after a run of failed reads, and sends
// the stream stop frame when it ends.
class TUSBTask : public plat::IProc {
 public:
  void Invoke() override;
};

// Gives up on the USB data task in `cell` that a stopper waited for in vain
// (it may be stuck in a host callback): it is retired, so that it never calls
// the bridge again and leaves the device to whoever holds it next, and the
// handle is released, so that the next open or start streams again.
void GiveUpUSBTask(common::TaskHandleCell& cell);

// What the conversion of one transfer left in the output blocks.
enum class Converted { Nothing, OneChannel, TwoChannels };

// Packet handling of one complete transfer of `packets` packets at `buffer`:
// sequence and loss counting, status word and status entries, and (when
// `convert`) conversion into the output blocks. The format is read once; a
// transfer whose packet count is not that format's (read while the format
// changes) is not converted, so no block mixes two layouts.
Converted HandleUSBTransfer(const std::uint8_t* buffer, std::uint32_t packets, bool convert);

}  // namespace rlink
