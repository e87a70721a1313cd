/*
 * Takes a usable stream format from four separately stored cells by checking the combination
 * against the known formats, retrying and then falling back.
 */
#include "link/lan_format.h"

#include <thread>

#include "common/receiver_state.h"

namespace rlink {
namespace {

constexpr LanFormat kFormats[] = {kLanFormat16One, kLanFormat16Two, kLanFormat24};

LanFormat ReadCells() {
  return {common::LANBlockUnits, common::LANBlockBytes, common::LANExpand16 != 0, common::LANTwoChannels != 0};
}

bool Known(const LanFormat& f) {
  for (const LanFormat& k : kFormats) {
    if (f == k) return true;
  }
  return false;
}

}  // namespace

LanFormat TakeLANFormat() {
  LanFormat f = ReadCells();
  // Sixteen rereads at most, so a lasting mismatch cannot hang the data task.
  for (int attempt = 0; attempt < 16 && !Known(f); ++attempt) {
    std::this_thread::yield();
    f = ReadCells();
  }
  if (Known(f)) return f;
  // For example, 0xFF000 sample bytes select the two-channel format whatever the other cells say.
  for (const LanFormat& k : kFormats) {
    if (k.sampleBytes == f.sampleBytes) return k;
  }
  return kLanFormat24;
}

}  // namespace rlink
