#pragma once
#include <bitset>
#include <cstdint>

#include "link/lan_block.h"

// Puts UDP datagrams, in whatever order they arrive, into blocks by the
// places they fill. A datagram whose place in the block is still empty
// belongs to the block; one whose place is filled already starts the next
// block. A block whose last datagram has come in with places still empty
// waits for late datagrams of its last places, and is delivered with zeros
// in its holes as soon as a datagram of the next block shows up; one that
// got no more than half of its datagrams is not worth delivering. A datagram
// for the place filled just before is a duplicate and is dropped.
namespace rlink {

// What the assembly asks of the task.
class UDPBlockOutput {
 public:
  // The datagram being taken, into its place of the host block.
  virtual void Place(std::uint32_t index) = 0;
  // Zeros the host samples of `count` places from `first`.
  virtual void Clear(std::uint32_t first, std::uint32_t count) = 0;
  // The datagram being taken is the last of a block that waits: its trailer
  // must outlive the datagram's slot.
  virtual void KeepTrailer() = 0;
  // Hands on the block's trailer, the kept one or the datagram's, after
  // delivering its samples when `samples`. False: the task is to end.
  virtual bool Deliver(bool keptTrailer, bool samples) = 0;
  virtual void CountLoss() = 0;
  // A block ended without a good trailer and has cost its loss: the trailers'
  // sequence check is not to count it again.
  virtual void SkipTrailer() = 0;

 protected:
  ~UDPBlockOutput() = default;
};

class UDPBlockAssembly {
 public:
  // Late datagrams of a waiting block are taken for this many last places;
  // anything further back is the next block's.
  static constexpr std::uint32_t kLateWindow = 32;

  enum class Outcome { Taken, Duplicate, BadTrailer, Stop };

  explicit UDPBlockAssembly(UDPBlockOutput& out) : out_(out) {}

  // A new stream of `units` datagrams a block: nothing arrived, nothing waits.
  void Start(std::uint32_t units);
  // Takes the datagram of `index` (below the units); `goodTrailer` is read
  // only for the last index. A bad trailer drops the block it would end
  // (the caller counts that loss).
  Outcome Take(std::uint32_t index, bool goodTrailer);
  // A bad datagram counted a loss for the block being assembled.
  void Spoilt() { lossCounted_ = true; }

 private:
  bool Finish(bool keptTrailer);
  void NewBlock();
  bool Has(std::uint32_t index) const { return arrived_.test(index); }

  UDPBlockOutput& out_;
  std::bitset<kLANMaxUnits> arrived_;
  std::uint32_t units_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t previous_ = kLANMaxUnits;  // the index taken last, in any block
  bool waiting_ = false;      // the last datagram is in, places are empty
  bool lossCounted_ = false;  // the block has cost its loss already
};

}  // namespace rlink
