/*
 * Sorts datagrams into blocks and reports each result through out_. Start must come first, then
 * Take for each datagram. Finish closes a block whose last datagram is in, and NewBlock clears the
 * per-block state but leaves previous_, which spans blocks.
 */
#include "link/udp_block_assembly.h"

namespace rlink {

void UDPBlockAssembly::Start(std::uint32_t units) {
  units_ = units;
  previous_ = kLANMaxUnits;
  NewBlock();
}

void UDPBlockAssembly::NewBlock() {
  arrived_.reset();
  count_ = 0;
  waiting_ = false;
  lossCounted_ = false;
}

UDPBlockAssembly::Outcome UDPBlockAssembly::Take(std::uint32_t index, bool goodTrailer) {
  const std::uint32_t last = units_ - 1;
  if (index == previous_) return Outcome::Duplicate;
  previous_ = index;
  if (waiting_) {
    // With 100 units a waiting block still takes empty places 67 to 99; any other index closes it
    // and then opens the next block below.
    if (!Has(index) && index + kLateWindow >= last) {
      out_.Place(index);
      arrived_.set(index);
      if (++count_ < units_) return Outcome::Taken;
      return Finish(true) ? Outcome::Taken : Outcome::Stop;
    }
    if (!Finish(true)) return Outcome::Stop;
  } else if (Has(index)) {
    if (!lossCounted_) out_.CountLoss();
    out_.SkipTrailer();
    NewBlock();
  }
  if (index == last && !goodTrailer) {
    out_.SkipTrailer();
    NewBlock();
    return Outcome::BadTrailer;
  }
  out_.Place(index);
  arrived_.set(index);
  ++count_;
  if (index != last) return Outcome::Taken;
  if (count_ == units_) return Finish(false) ? Outcome::Taken : Outcome::Stop;
  out_.KeepTrailer();
  waiting_ = true;
  return Outcome::Taken;
}

// Holes become zeros and cost the block one loss.
bool UDPBlockAssembly::Finish(bool keptTrailer) {
  // Of 8 units, 5 arrivals give samples but 4 do not; the trailer is handed on either way.
  const bool samples = count_ * 2 > units_;
  if (count_ < units_ && samples) {
    std::uint32_t k = 0;
    while (k < units_) {
      if (Has(k)) {
        ++k;
        continue;
      }
      const std::uint32_t first = k;
      while (k < units_ && !Has(k)) ++k;
      out_.Clear(first, k - first);
    }
  }
  if (count_ < units_ && !lossCounted_) out_.CountLoss();
  NewBlock();
  return out_.Deliver(keptTrailer, samples);
}

}  // namespace rlink
