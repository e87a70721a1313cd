#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The receiver's firmware memory and its side of the update commands:
// enable (0x0B), clear (0x0C) and data blocks (0x0D). Blocks come from the
// end of the image to its start; each is stored where it belongs, so that
// the image received can be handed back to a test. Faults on request.
namespace sim {

class FirmwareMemory {
 public:
  // Which command goes unanswered (every transmission of it).
  enum class Silent { None, Enable, Clear, Block, Recovery };
  struct Knobs {
    bool enableAnswerSet = false;
    std::uint32_t enableAnswer = 0;    // another answer than the serial byte
    std::uint32_t clearAnswer = 90;    // the answer to a clear of the file's size
    std::uint32_t errorAtBlock = 0;    // block j (from 1) is answered with 6
    std::uint32_t wrongSumAtBlock = 0; // block j is acknowledged with a wrong sum
    std::uint32_t completeAfterBlock = 0;  // a completion right after block j
    bool noCompletion = false;         // the last block is acknowledged, no completion follows
    Silent silent = Silent::None;
    std::uint32_t silentBlock = 0;     // with Silent::Block
  };

  static constexpr std::uint32_t kRecoveryClear = 0x800000;

  void SetKnobs(const Knobs& k);
  // The answers (reply code words) to one command, opcode first, attempt
  // count last; none for an unanswered one. Other opcodes: false. The
  // completion follows the last block's acknowledgement after
  // `completionDelay` status words (the time the receiver takes to write
  // the image): TakeDue hands it out then.
  bool OnCommand(const std::uint8_t* cmd, std::size_t n, std::uint8_t serialByte, std::uint32_t completionDelay,
                 std::vector<std::uint32_t>& answers);
  // Called once per status word sent: the completion, when it is due.
  bool TakeDue(std::uint32_t& answer);
  static bool Handles(std::uint8_t opcode) { return opcode >= 0x0B && opcode <= 0x0D; }
  static std::size_t CommandLength(std::uint8_t opcode) { return opcode == 0x0D ? 259 : 5; }

  // The image as received: as many bytes as the last clear announced.
  std::vector<std::uint8_t> Image() const;
  std::uint32_t ClearedBytes() const;
  std::uint32_t BlocksStored() const;
  int RecoveryClears() const;
  bool Enabled() const;

 private:
  std::uint32_t Answer(std::uint8_t code, std::uint32_t value) const { return code | value << 8; }

  mutable std::mutex m_;
  Knobs knobs_;
  bool enabled_ = false;
  std::uint32_t size_ = 0;        // announced by the clear
  std::vector<std::uint8_t> memory_;
  std::uint32_t blocks_ = 0;      // taken since the clear
  std::uint32_t sum_ = 0;
  std::uint8_t lastBlockByte_ = 0;
  int recoveries_ = 0;
  std::uint32_t completion_ = 0;
  std::uint32_t completionLeft_ = 0;  // 0: none pending
};

}  // namespace sim
