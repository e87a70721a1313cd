#pragma once
#include <array>
#include <cstdint>
#include <mutex>

#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"

// The receiver's USB side: answers frames on pipe 0x02 and streams 4096-byte
// packets on pipe 0x82 in the format last set for the USB port.
namespace sim {

class USBReceiver : public FT60xSim::Peer {
 public:
  explicit USBReceiver(ReceiverEngine& engine) : engine_(engine) {}

  std::size_t ProduceStream(std::uint8_t* dst, std::size_t maxPackets) override;
  void OnCommandFrame(const std::uint8_t* data, std::size_t size) override;

  // Fault injection: the next packet carries this sequence number.
  void SetNextSequence(std::uint32_t seq);
  // Stop producing (reads then wait until their time-out); true again resumes.
  void SetStreaming(bool on);
  std::uint64_t PacketsSent() const;

  // The host sample (6 bytes) the plug-in must deliver for sample k of a channel.
  static void ExpectedHostSample(int channel, std::uint64_t k, bool sixteenBit, std::uint8_t* out6);

 private:
  void FillPacket(std::uint8_t* p);

  ReceiverEngine& engine_;
  mutable std::mutex m_;
  std::uint32_t seq_ = 0;
  std::array<std::uint64_t, 2> sample_{};
  std::uint64_t packets_ = 0;
  bool streaming_ = true;
};

}  // namespace sim
