#include "common/receiver_state.h"

#include "common/stream_formats.h"

namespace common {

Shared<FTHandleT> FTHandle{nullptr};
Shared<std::uint32_t> FTDeviceCount{0};
Shared<net::SocketHandle> LANSocket{net::kInvalidSocket};
Shared<net::SocketHandle> UDPSocket{net::kInvalidSocket};
Guarded<net::Ipv4Endpoint> UDPEndpoint;
alignas(4096) std::uint8_t USBRing[kUSBRingSlots][kUSBRingBufferBytes];

CommandQueue USBCmdQueue;
CommandQueue LANCmdQueue;
Shared<std::uint32_t> LANCmdCounter{0};

ObjectCell<plat::TThreadPool> TaskPool;
TaskHandleCell USBTaskHandle;
TaskHandleCell ReTaskHandle;
TaskHandleCell UDPTaskHandle;
TaskHandleCell ConTaskHandle;
Shared<std::uint8_t> USBStopRequest{0};
Shared<std::uint8_t> LANStopRequest{0};
Shared<std::uint8_t> USBDeliverSamples{0};
Shared<std::uint8_t> LANDeliverSamples{0};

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

Shared<std::int32_t> OpenCount{0};
std::array<Shared<ExtIOCallback>, 4> HostCallbacks{};
std::array<Shared<std::uint32_t>, 4> CallbackSources{};
Shared<std::uint32_t> SampleRateChangePending{0};
Shared<std::uint32_t> LOChangePending{0};
std::array<Shared<std::int64_t>, 2> ChannelLO{20000000, 20000000};
Shared<std::uint8_t> ReportedLOIndex{0};
Shared<std::uint32_t> USBSampleRate{7812500};
Shared<std::uint32_t> LANSampleRate{7812500};
Shared<std::uint8_t> ReportedSampleRateIsLAN{0};
std::array<Shared<float>, 2> ActualAttIdx{0.0f, 0.0f};
std::array<Shared<std::int32_t>, 2> AntennaTune{0, 0};
Shared<std::int32_t> LastMixMagnitude{0};
Shared<std::int32_t> LastMixPhase{0};

Shared<std::uint32_t> LastStatusWord{0};
Shared<std::uint8_t> ReceiverSerialByte{0};
Shared<std::uint8_t> USBStatusToggle{0};
Shared<std::uint32_t> USBNextSeq{0};
Shared<std::uint32_t> LANNextSeq{0};
Shared<std::uint32_t> USBLostCount{0};
Shared<std::uint32_t> LANLostCount{0};
std::array<Shared<std::uint32_t>, 6> ReceiverRegisterMirror{};
Shared<std::uint8_t> ClockWordReported{0};
Shared<std::uint8_t> IPSetError{0};

ObjectCell<plat::TCriticalSection> UpdateReplyLock;
Shared<std::int32_t> UpdateReply{0};

}  // namespace common
