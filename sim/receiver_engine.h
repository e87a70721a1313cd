#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "sim/firmware_memory.h"
#include "sim/receiver_registers.h"

// The simulated receiver behind both simulated links: its registers, the
// replies it owes, its status word and a deterministic sample generator.
// It speaks only the command set the plug-in uses.
namespace sim {

struct SimReply {
  std::uint32_t code;      // reply code in bits 0-7, value bytes above
  std::uint32_t sequence;  // echoed frame number (the firmware version for identify)
};

// Which stream a command frame arrived on; the identify frame differs by link.
enum class FrameLink { USB, LAN };

// The stream layout the receiver sends, from a StreamConfig byte.
struct StreamLayout {
  bool sixteenBit = false;
  bool twoChannels = false;
  bool channel2Alone = false;
  static StreamLayout FromConfig(std::uint8_t config);
};

class ReceiverEngine {
 public:
  struct Faults {
    bool ignoreIdentify = false;  // never answer the identify request
    bool ignoreCommands = false;  // apply commands but acknowledge none
    std::uint8_t streamFormatReplyByte1 = 0;  // non-zero asks the plug-in to drop the stream
    std::uint8_t ipReplyError = 0;            // non-zero refuses the address command (the register keeps its value)
    // A USB port format takes effect this many stream packets after its
    // command arrived, and is acknowledged in the first packet of the new one.
    std::uint32_t usbFormatDelayPackets = 0;
  };

  std::uint8_t serialByte = 7;
  std::uint32_t firmwareVersion = 0x10A;
  std::int8_t temperature = 25;
  std::int16_t gps = 0;  // GPS-disciplined offset, half-hertz steps (reported while GPS is on)
  bool overload1 = false;
  bool overload2 = false;
  Faults faults;
  // The firmware update's side, with its own knobs and the image received.
  FirmwareMemory firmware;

  // What the status word reports from now on, while the receiver streams.
  void SetStatus(std::int8_t temperature, std::int16_t gps, bool overload1, bool overload2);

  // Takes one frame as the receiver's command channel would.
  void OnCommandFrame(const std::uint8_t* data, std::size_t size, FrameLink link);

  // The status word for the next packet or block; a reply waiting to go out
  // changes the tag and is returned in `reply`. Without one, `reply` holds
  // the last reply sent (as the stream repeats it).
  std::uint32_t NextStatus(SimReply& reply);
  // The same for a LAN block, which carries up to `room` replies: all that
  // wait (up to room) go out under one new tag. Without any, `replies` keeps
  // the list sent last and the tag stays. Returns the status word.
  std::uint32_t NextStatusForBlock(std::vector<SimReply>& replies, std::size_t room, bool* fresh);

  // Deterministic sample values: channel 0 or 1, sample index k.
  static std::int32_t SampleI(int channel, std::uint64_t k, bool sixteenBit);
  static std::int32_t SampleQ(int channel, std::uint64_t k, bool sixteenBit);

  // What the plug-in set, for tests.
  std::uint16_t Register16(int reg) const;
  std::uint32_t Register32(int reg) const;
  std::uint16_t ClockWord() const;
  std::uint8_t StreamConfig(int port) const;
  std::uint8_t Coupling() const;
  int StartFrames(int transport) const;
  int StopFrames(int transport) const;
  // Every queued command the receiver took (opcode first, attempt byte last), in order.
  std::vector<std::vector<std::uint8_t>> Commands() const;
  std::size_t RepliesWaiting() const;

 private:
  void Queue(SimReply r);
  void QueueDueFirmwareAnswer();
  std::uint32_t StatusWordLocked() const;

  mutable std::mutex m_;
  ReceiverRegisters registers_;
  std::array<std::uint8_t, 4> streamConfig_{};
  std::uint8_t coupling_ = 1;
  std::array<int, 3> starts_{};
  std::array<int, 3> stops_{};
  std::vector<std::vector<std::uint8_t>> commands_;
  std::deque<SimReply> replies_;
  SimReply last_{0, 0};
  std::uint8_t tag_ = 0;
  std::uint32_t firmwareSeq_ = 0;  // the frame the firmware's late answer refers to
  struct DelayedFormat {
    std::uint32_t packetsLeft = 0;  // 0: none waiting
    std::uint8_t config = 0;
    SimReply reply{};
  } usbFormat_;
};

}  // namespace sim
