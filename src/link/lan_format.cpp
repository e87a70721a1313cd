/*
 * Reads the four stream format cells as a set and accepts them only if they equal an entry of a
 * table built at compile time, so a mix of two formats is never returned.
 */
#include "link/lan_format.h"

#include <array>
#include <iterator>
#include <thread>

#include "common/receiver_state.h"

namespace rlink {
namespace {

constexpr auto kFormats = [] {
  std::array<LANFormat, std::size(common::kStreamFormats)> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = LANFormatOf(common::kStreamFormats[i]);
  return all;
}();

LANFormat ReadCells() {
  return {common::LANBlockUnits, common::LANBlockBytes, common::LANExpand16 != 0, common::LANTwoChannels != 0};
}

bool Known(const LANFormat& f) {
  for (const LANFormat& k : kFormats) {
    if (f == k) return true;
  }
  return false;
}

}  // namespace

LANFormat TakeLANFormat() {
  LANFormat f = ReadCells();
  for (int attempt = 0; attempt < 16 && !Known(f); ++attempt) {
    std::this_thread::yield();
    f = ReadCells();
  }
  // The loop can run out without checking its sixteenth re-read, so that one is checked here.
  if (Known(f)) return f;
  for (const LANFormat& k : kFormats) {
    if (k.sampleBytes == f.sampleBytes) return k;
  }
  return kLANFormat24;
}

}  // namespace rlink
