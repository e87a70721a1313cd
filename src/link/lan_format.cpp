#include "link/lan_format.h"

#include <thread>

#include "common/receiver_state.h"

namespace rlink {
namespace {

constexpr LANFormat kFormats[] = {kLANFormat16One, kLANFormat16Two, kLANFormat24};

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
  if (Known(f)) return f;
  for (const LANFormat& k : kFormats) {
    if (k.sampleBytes == f.sampleBytes) return k;
  }
  return kLANFormat24;
}

}  // namespace rlink
