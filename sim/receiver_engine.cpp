/*
 * Turns incoming command frames into register changes and queued replies, then hands those replies
 * out with the status words of later packets or blocks. OnCommandFrame is the input side,
 * NextStatus and NextStatusForBlock the output side; the reply queue, the tag and the delayed USB
 * format connect them. Methods that touch this state take m_ themselves, while Queue,
 * QueueDueFirmwareAnswer and StatusWordLocked expect the caller to hold it. The mutex is not
 * recursive, so code holding it must not call the locking accessors.
 */
#include "sim/receiver_engine.h"

#include <algorithm>

namespace sim {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint8_t kIdentify = 0x12;
constexpr std::uint8_t kStart = 0x15;
constexpr std::uint8_t kStop = 0x16;

}  // namespace

// Bit 0x10 wins over bit 0x08: 0x18 gives two channels, while 0x28 gives 16-bit samples of channel
// 2 alone.
StreamLayout StreamLayout::FromConfig(std::uint8_t config) {
  StreamLayout l;
  l.sixteenBit = config & 0x20;
  l.twoChannels = config & 0x10;
  l.channel2Alone = !l.twoChannels && (config & 0x08);
  return l;
}

void ReceiverEngine::Queue(SimReply r) { replies_.push_back(r); }

// A late answer carries the frame number of the last firmware command, since no frame is at hand
// when it falls due.
void ReceiverEngine::QueueDueFirmwareAnswer() {
  std::uint32_t answer = 0;
  if (firmware.TakeDue(answer) && !faults.ignoreCommands) Queue({answer, firmwareSeq_});
}

void ReceiverEngine::OnCommandFrame(const std::uint8_t* d, std::size_t n, FrameLink link) {
  // Four bytes of frame number and one opcode byte are the minimum; this also keeps n - 5 below
  // from wrapping.
  if (n < 5) return;
  const std::uint32_t seq = U32(d);
  const std::uint8_t op = d[4];
  std::lock_guard<std::mutex> lk(m_);
  // Direct frames: identify, start, stop.
  if (op == kIdentify) {
    if (!faults.ignoreIdentify && link == FrameLink::USB) {
      // With the default serial byte 7 the code is 0x0712.
      Queue({kIdentify | static_cast<std::uint32_t>(serialByte) << 8, firmwareVersion});
    }
    return;
  }
  // The last byte indexes arrays of three counters, so its range is checked before use.
  if ((op == kStart || op == kStop) && n >= 6 && d[5] <= 2) {
    (op == kStart ? starts_ : stops_)[d[5]] += 1;
    return;
  }
  // A queued command: opcode, arguments, attempt count.
  std::vector<std::uint8_t> cmd(d + 4, d + n);
  if (FirmwareMemory::Handles(op)) {
    // Only shortens: bytes past the command's length are cut, and a short command is recorded as
    // it came.
    cmd.resize(std::min(cmd.size(), FirmwareMemory::CommandLength(op)));
    std::vector<std::uint32_t> answers;
    // A USB transfer carries a few hundred status words, a LAN block one.
    firmware.OnCommand(cmd.data(), cmd.size(), serialByte, link == FrameLink::USB ? 400 : 10, answers);
    firmwareSeq_ = seq;
    commands_.push_back(std::move(cmd));
    if (!faults.ignoreCommands) {
      for (std::uint32_t a : answers) Queue({a, seq});
    }
    return;
  }
  // Argument bytes missing from a short frame read as 0.
  const auto arg = [&](std::size_t i) -> std::uint32_t { return 5 + i < n ? d[5 + i] : 0; };
  std::uint32_t code = op;
  std::size_t length = 0;
  if (const auto answer = registers_.Apply(op, d + 5, n - 5, faults.ipReplyError)) {
    code = *answer;
    length = ReceiverRegisters::CommandLength(op);
  } else switch (op) {
    case 0xB4: {
      const std::uint32_t port = arg(0);
      // Coupling changes at once, even when the format itself has to wait for the switch.
      coupling_ = static_cast<std::uint8_t>(arg(2));
      code |= static_cast<std::uint32_t>(faults.streamFormatReplyByte1) << 8;
      length = 5;
      if (port == 1 && faults.usbFormatDelayPackets != 0) {
        // There is one slot, so a newer format replaces one still waiting, together with its
        // reply.
        usbFormat_ = {faults.usbFormatDelayPackets, static_cast<std::uint8_t>(arg(1)), {code, seq}};
        cmd.resize(std::min(cmd.size(), length));
        commands_.push_back(std::move(cmd));
        return;  // taken, and answered, at the switch
      }
      // Port 3 and ports past the array store no format, yet are recorded and answered like the
      // others.
      if (port < streamConfig_.size() && port != 3) streamConfig_[port] = static_cast<std::uint8_t>(arg(1));
      break;
    }
    default:
      return;  // not a command this receiver knows: no answer
  }
  cmd.resize(std::min(cmd.size(), length));
  commands_.push_back(std::move(cmd));
  if (!faults.ignoreCommands) Queue({code, seq});
}

// Sends at most one waiting reply per call. A changed tag tells the reader that the reply is new;
// an unchanged tag marks a repeat.
std::uint32_t ReceiverEngine::NextStatus(SimReply& reply) {
  std::lock_guard<std::mutex> lk(m_);
  QueueDueFirmwareAnswer();
  if (!replies_.empty()) {
    last_ = replies_.front();
    replies_.pop_front();
    tag_ = static_cast<std::uint8_t>(tag_ == 0xFF ? 1 : tag_ + 1);  // never 0: 0 means "nothing new"
  }
  reply = last_;
  // This packet was laid out before the switch; the next one has the new format.
  if (usbFormat_.packetsLeft != 0 && --usbFormat_.packetsLeft == 0) {
    // With a delay of 1, the call for the current packet gets here, and the acknowledgement can go
    // out with the next call, after any replies queued earlier.
    streamConfig_[1] = usbFormat_.config;
    if (!faults.ignoreCommands) Queue(usbFormat_.reply);
  }
  return StatusWordLocked();
}

std::uint32_t ReceiverEngine::NextStatusForBlock(std::vector<SimReply>& replies, std::size_t room, bool* fresh) {
  std::lock_guard<std::mutex> lk(m_);
  QueueDueFirmwareAnswer();
  *fresh = !replies_.empty();
  if (*fresh) {
    replies.clear();
    // Replies beyond room wait for the next block: five replies with a room of 2 go out as 2, 2
    // and 1 under three tags.
    while (!replies_.empty() && replies.size() < room) {
      replies.push_back(replies_.front());
      replies_.pop_front();
    }
    tag_ = static_cast<std::uint8_t>(tag_ == 0xFF ? 1 : tag_ + 1);
  }
  return StatusWordLocked();
}

std::uint32_t ReceiverEngine::StatusWordLocked() const {
  // The mask keeps a negative offset out of the overload bits: -1 becomes 0x3FFF.
  const std::uint32_t g = static_cast<std::uint32_t>(registers_.GPSField(gps)) & 0x3FFF;
  // Temperature goes through an unsigned byte so that its sign does not spread upwards. 25
  // degrees, offset 0, no overload and tag 1 give 0x01000019.
  return static_cast<std::uint8_t>(temperature) | g << 8 | (overload1 ? 1u << 22 : 0) | (overload2 ? 1u << 23 : 0) |
         static_cast<std::uint32_t>(tag_) << 24;
}

// Depends on its arguments alone, so a test can compute the same value independently. The low 24
// bits are shifted to -8388608 .. 8388607; the 16-bit form keeps the upper 16 of them.
std::int32_t ReceiverEngine::SampleI(int channel, std::uint64_t k, bool sixteenBit) {
  const std::int32_t v = static_cast<std::int32_t>((k * 2654435761u + channel * 40503u) & 0xFFFFFF) - 0x800000;
  return sixteenBit ? v >> 8 : v;
}

// Swaps the multipliers and adds an offset so that Q differs from I: sample 0 of channel 0 is
// -8376263, or -32720 in 16 bits.
std::int32_t ReceiverEngine::SampleQ(int channel, std::uint64_t k, bool sixteenBit) {
  const std::int32_t v = static_cast<std::int32_t>((k * 40503u + 12345u + channel * 2654435761u) & 0xFFFFFF) - 0x800000;
  return sixteenBit ? v >> 8 : v;
}

std::uint16_t ReceiverEngine::Register16(int reg) const {
  std::lock_guard<std::mutex> lk(m_);
  return registers_.Register16(reg);
}
std::uint32_t ReceiverEngine::Register32(int reg) const {
  std::lock_guard<std::mutex> lk(m_);
  return registers_.Register32(reg);
}
std::uint16_t ReceiverEngine::ClockWord() const {
  std::lock_guard<std::mutex> lk(m_);
  return registers_.ClockWord();
}
std::uint8_t ReceiverEngine::StreamConfig(int port) const {
  std::lock_guard<std::mutex> lk(m_);
  // at() throws for a port outside 0 to 3; the frame counters below do so outside 0 to 2.
  return streamConfig_.at(port);
}
std::uint8_t ReceiverEngine::Coupling() const {
  std::lock_guard<std::mutex> lk(m_);
  return coupling_;
}
int ReceiverEngine::StartFrames(int transport) const {
  std::lock_guard<std::mutex> lk(m_);
  return starts_.at(transport);
}
int ReceiverEngine::StopFrames(int transport) const {
  std::lock_guard<std::mutex> lk(m_);
  return stops_.at(transport);
}
std::vector<std::vector<std::uint8_t>> ReceiverEngine::Commands() const {
  std::lock_guard<std::mutex> lk(m_);
  // Returns a copy, so the caller can read it while further frames arrive.
  return commands_;
}
std::size_t ReceiverEngine::RepliesWaiting() const {
  std::lock_guard<std::mutex> lk(m_);
  // Does not count a delayed USB format's reply before the switch.
  return replies_.size();
}

}  // namespace sim
