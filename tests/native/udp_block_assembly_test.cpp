// Block assembly of UDP datagrams from arrivals out of order, across losses
// and duplicates: which blocks reach the host, with which places zeros, and
// what they cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/udp_block_assembly.h"

using namespace rlink;

namespace {

constexpr std::uint32_t kUnits = 359;  // the smallest block
constexpr std::uint32_t kLast = kUnits - 1;

struct Arrival {
  int block;  // 1 for A, 2 for B, ...
  std::uint32_t index;
  bool goodTrailer = true;
};

// Records what the assembly does with each place of the host block: the
// block whose datagram fills it, or 0 for zeros.
struct Recorder final : UDPBlockOutput {
  std::vector<int> place = std::vector<int>(kUnits, -1);
  const Arrival* now = nullptr;
  int keptFrom = 0;
  std::vector<std::string> delivered;  // per delivery: "A", "A with holes", or "-" for a trailer only
  std::vector<int> trailers;           // the block of each trailer handed on
  unsigned losses = 0;

  void Place(std::uint32_t index) override { place[index] = now->block; }
  void Clear(std::uint32_t first, std::uint32_t count) override {
    for (std::uint32_t k = first; k < first + count; ++k) place[k] = 0;
  }
  void KeepTrailer() override { keptFrom = now->block; }
  bool Deliver(bool keptTrailer, bool samples) override {
    trailers.push_back(keptTrailer ? keptFrom : now->block);
    if (!samples) {
      delivered.push_back("-");
      return true;
    }
    // A delivered block holds one block's datagrams and zeros, nothing else.
    int from = 0;
    bool holes = false;
    for (int p : place) {
      if (p <= 0) {
        holes = true;
        EXPECT_EQ(p, 0) << "a place neither filled nor cleared";
      } else if (from == 0) {
        from = p;
      } else {
        EXPECT_EQ(p, from) << "a delivered block mixes two";
      }
    }
    delivered.push_back(std::string(1, static_cast<char>('A' + from - 1)) + (holes ? " with holes" : ""));
    return true;
  }
  void CountLoss() override { ++losses; }
  void SkipTrailer() override {}
};

using Plan = std::vector<Arrival>;

Plan InOrder(int block) {
  Plan p;
  for (std::uint32_t k = 0; k < kUnits; ++k) p.push_back({block, k});
  return p;
}
Plan Without(Plan p, std::vector<std::uint32_t> indices) {
  std::erase_if(p, [&](const Arrival& a) { return std::find(indices.begin(), indices.end(), a.index) != indices.end(); });
  return p;
}
Plan Swapped(Plan p, std::uint32_t at) {
  std::swap(p[at], p[at + 1]);
  return p;
}
Plan Inserted(Plan p, std::uint32_t at, Arrival a) {
  p.insert(p.begin() + at, a);
  return p;
}
Plan Then(Plan a, const Plan& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  Plan arrivals;  // block A's faults, then the blocks after it
  std::vector<std::string> delivered;
  unsigned losses;
};

TEST(UDPBlockAssemblyTest, DeliveriesAndLossesPerArrivalOrder) {
  const Plan b = InOrder(2);
  const Plan c = InOrder(3);
  const Case cases[] = {
      {"in order", Then(InOrder(1), b), {"A", "B"}, 0},
      {"a middle pair swapped", Then(Swapped(InOrder(1), 50), b), {"A", "B"}, 0},
      {"the first pair swapped", Then(Swapped(InOrder(1), 0), b), {"A", "B"}, 0},
      {"the last datagram before the one ahead of it", Then(Swapped(InOrder(1), kLast - 1), b), {"A", "B"}, 0},
      {"a late datagram well behind the last",
       Then(Inserted(Without(InOrder(1), {kLast - 10}), kLast, {1, kLast - 10}), b),
       {"A", "B"},
       0},
      {"two swaps in a row", Then(Swapped(Swapped(InOrder(1), 50), 52), b), {"A", "B"}, 0},
      {"the first lost", Then(Without(InOrder(1), {0}), b), {"A with holes", "B"}, 1},
      {"a middle one lost", Then(Without(InOrder(1), {100}), b), {"A with holes", "B"}, 1},
      {"the last lost", Then(Without(InOrder(1), {kLast}), b), {"B"}, 1},
      {"two lost in a row", Then(Without(InOrder(1), {100, 101}), b), {"A with holes", "B"}, 1},
      {"a swap and a loss", Then(Without(Swapped(InOrder(1), 50), {100}), b), {"A with holes", "B"}, 1},
      {"the last of A and the first of B lost", Then(Without(InOrder(1), {kLast}), Then(Without(b, {0}), c)),
       {"B with holes", "C"}, 2},
      {"the last of A and of B lost", Then(Without(InOrder(1), {kLast}), Then(Without(b, {kLast}), c)), {"C"}, 2},
      {"the first of A lost and A's late one behind B's first",
       Then(Without(InOrder(1), {0}), Then(Plan{{2, 0}, {1, 0}}, Without(b, {0}))),
       {"A with holes", "B"},
       1},
      {"a duplicate right after its original", Then(Inserted(InOrder(1), 8, {1, 7}), b), {"A", "B"}, 0},
      {"a duplicated last", Then(Inserted(InOrder(1), kUnits, {1, kLast}), b), {"A", "B"}, 0},
      {"a duplicate further on", Then(Inserted(InOrder(1), 200, {1, 7}), b), {"-", "B"}, 2},
      {"a duplicate of an earlier block's last", Then(InOrder(1), Then(Inserted(b, 5, {1, kLast}), c)),
       {"A", "-", "B with holes", "C"}, 2},
      {"a bad trailer", Then(Then(Without(InOrder(1), {kLast}), Plan{{1, kLast, false}}), b), {"B"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder out;
    UDPBlockAssembly blocks(out);
    blocks.Start(kUnits);
    for (const Arrival& a : c.arrivals) {
      out.now = &a;
      const auto outcome = blocks.Take(a.index, a.goodTrailer);
      if (outcome == UDPBlockAssembly::Outcome::BadTrailer) {
        blocks.Spoilt();
        ++out.losses;  // the task's count for a bad datagram
      }
    }
    EXPECT_EQ(out.delivered, c.delivered);
    EXPECT_EQ(out.losses, c.losses);
  }
}

}  // namespace
