#include "common/receiver_state.h"

#include "common/stream_formats.h"

namespace common {

// Where the locks cannot be set up at compile time (mingw), the record is set
// up with the module's other load-time objects: none of them uses it.
ReceiverState State;
alignas(4096) std::uint8_t USBRing[kUSBRingSlots][kUSBRingBufferBytes];

// The 24-bit format until a stream format is chosen.
Shared<std::uint32_t> USBPacketsPerTransfer{kInitialStreamFormat.USBPacketsPerTransfer()};
Shared<std::uint32_t> LANBlockUnits{kInitialStreamFormat.lanBlockUnits};
Shared<std::uint32_t> LANBlockBytes{kInitialStreamFormat.SampleBytes()};
Shared<std::uint32_t> USBTimeoutBlocks{1};
Shared<std::uint32_t> LANTimeoutBlocks{1};
Shared<std::uint8_t> USBTwoChannels{kInitialStreamFormat.TwoChannels()};
Shared<std::uint8_t> LANTwoChannels{kInitialStreamFormat.TwoChannels()};
Shared<std::uint8_t> USBExpand16{kInitialStreamFormat.Expand16()};
Shared<std::uint8_t> LANExpand16{kInitialStreamFormat.Expand16()};

}  // namespace common
