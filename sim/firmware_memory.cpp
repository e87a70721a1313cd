/*
 * Plays the receiver's part in a firmware update. OnCommand takes an enable, a clear that sizes
 * the memory and then data blocks that fill it from the end, appending its answer words as it
 * goes. The knobs make it keep silent or answer wrongly at a chosen point. A completion that has
 * to wait is parked until TakeDue has counted it down. One mutex guards this state, so commands
 * and a test's queries may come from different threads.
 */
#include "sim/firmware_memory.h"

#include <algorithm>

namespace sim {

void FirmwareMemory::SetKnobs(const Knobs& k) {
  std::lock_guard<std::mutex> lk(m_);
  knobs_ = k;
}

bool FirmwareMemory::OnCommand(const std::uint8_t* cmd, std::size_t n, std::uint8_t serialByte,
                               std::uint32_t completionDelay, std::vector<std::uint32_t>& answers) {
  if (n < 1 || !Handles(cmd[0])) return false;
  const std::uint8_t op = cmd[0];
  // A command cut short reads as if its missing argument bytes were 0.
  const auto arg = [&](std::size_t i) -> std::uint32_t { return 1 + i < n ? cmd[1 + i] : 0; };
  std::lock_guard<std::mutex> lk(m_);
  if (op == 0x0B) {
    if (knobs_.silent == Silent::Enable) return true;
    enabled_ = arg(0) == serialByte;
    answers.push_back(Answer(op, knobs_.enableAnswerSet ? knobs_.enableAnswer : serialByte));
    return true;
  }
  if (op == 0x0C) {
    const std::uint32_t bytes = arg(0) | arg(1) << 8 | arg(2) << 16;
    if (bytes == kRecoveryClear) {
      ++recoveries_;
      if (knobs_.silent == Silent::Recovery) return true;
      answers.push_back(Answer(op, 4));
      return true;
    }
    if (knobs_.silent == Silent::Clear) return true;
    size_ = bytes;
    completionLeft_ = 0;
    // Rounded up to whole blocks: 600 bytes announced give 768 bytes, or 3 blocks, and Image later
    // cuts them back to 600.
    memory_.assign((static_cast<std::size_t>(bytes) + 255) / 256 * 256, 0xFF);
    blocks_ = 0;
    sum_ = 0;
    lastBlockByte_ = 0;
    answers.push_back(Answer(op, knobs_.clearAnswer));
    return true;
  }
  // A data block: its byte, then 256 bytes.
  if (n < 2 + 256) return true;
  const std::uint8_t blockByte = cmd[1];
  const std::uint32_t number = blocks_ + 1;
  // An unanswered block is not counted, so its number stays the same and each retransmission goes
  // unanswered too.
  if (knobs_.silent == Silent::Block && knobs_.silentBlock == number) return true;
  // A resend is known only by carrying the same byte as the block before it, so neighbouring
  // blocks must differ in it. After a clear the first block may carry any byte, 0 included.
  if (blocks_ != 0 && blockByte == lastBlockByte_) {
    answers.push_back(Answer(op, blockByte | sum_ << 8));  // a resend: the same answer again
    return true;
  }
  if (knobs_.errorAtBlock == number) {
    answers.push_back(Answer(op, 6));
    return true;
  }
  const std::size_t total = memory_.size() / 256;
  if (number <= total) {
    // With 3 blocks in all, block 1 lands at offset 512 and block 3 at 0. Blocks beyond the total
    // are summed and counted but not stored.
    const std::size_t at = (total - number) * 256;
    std::copy(cmd + 2, cmd + 2 + 256, memory_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  for (std::size_t i = 0; i < 256; ++i) sum_ = (sum_ + cmd[2 + i]) & 0xFFFF;
  blocks_ = number;
  lastBlockByte_ = blockByte;
  // Only this answer is falsified; sum_ stays right, so a resend is answered with the true sum.
  const std::uint32_t sum = knobs_.wrongSumAtBlock == number ? (sum_ + 1) & 0xFFFF : sum_;
  answers.push_back(Answer(op, blockByte | sum << 8));
  const bool last = number == total;
  if ((last && !knobs_.noCompletion) || knobs_.completeAfterBlock == number) {
    if (completionDelay == 0 || !last) {
      answers.push_back(Answer(op, sum_ << 8));
    } else {
      completion_ = Answer(op, sum_ << 8);
      completionLeft_ = completionDelay;
    }
  }
  return true;
}

bool FirmwareMemory::TakeDue(std::uint32_t& answer) {
  std::lock_guard<std::mutex> lk(m_);
  // With a delay of 3 the first two calls return false and the third hands out the completion,
  // once.
  if (completionLeft_ == 0 || --completionLeft_ != 0) return false;
  answer = completion_;
  return true;
}

std::vector<std::uint8_t> FirmwareMemory::Image() const {
  std::lock_guard<std::mutex> lk(m_);
  return {memory_.begin(), memory_.begin() + std::min<std::size_t>(size_, memory_.size())};
}

std::uint32_t FirmwareMemory::ClearedBytes() const {
  std::lock_guard<std::mutex> lk(m_);
  return size_;
}

std::uint32_t FirmwareMemory::BlocksStored() const {
  std::lock_guard<std::mutex> lk(m_);
  return blocks_;
}

int FirmwareMemory::RecoveryClears() const {
  std::lock_guard<std::mutex> lk(m_);
  return recoveries_;
}

bool FirmwareMemory::Enabled() const {
  std::lock_guard<std::mutex> lk(m_);
  return enabled_;
}

}  // namespace sim
