// One USB transfer's packet handling and conversion per stream format, beside
// a plain copy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/receiver_state.h"
#include "link/sample_block.h"
#include "link/usb_data_task.h"

namespace {

struct Format {
  std::uint32_t packets;
  bool expand16, two;
};
// Both benchmarks index this table with range(0), so a new row also needs the upper bound of both
// DenseRange calls raised.
constexpr Format kFormats[] = {{128, true, false}, {256, true, true}, {192, false, false}};

std::vector<std::uint8_t> Transfer(std::uint32_t packets) {
  std::vector<std::uint8_t> t(packets * 4096u);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 131u);
  // Written after the fill, because it replaces the first four bytes of each 4096-byte packet with
  // the packet's index, in host byte order. Packet 2, for example, starts at byte 8192 and carries
  // 2.
  for (std::uint32_t p = 0; p < packets; ++p) std::memcpy(&t[p * 4096u], &p, 4);
  return t;
}

void BM_HandleTransfer(benchmark::State& state) {
  const Format f = kFormats[state.range(0)];
  common::USBExpand16 = f.expand16;
  common::USBTwoChannels = f.two;
  const auto t = Transfer(f.packets);
  for (auto _ : state) {
    // The same transfer is replayed each time and its packet indexes start at 0 again, so the
    // expected sequence has to go back to 0 as well.
    common::USBNextSeq = 0;
    benchmark::DoNotOptimize(rlink::HandleUSBTransfer(t.data(), f.packets, true));
    benchmark::ClobberMemory();
  }
  const std::size_t out = rlink::kSampleBlockBytes * (f.two ? 2 : 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
  state.counters["MS/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rlink::SamplesPerCallback /
                                                  1e6 * (f.two ? 2 : 1),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandleTransfer)->DenseRange(0, 2)->ArgName("format");

void BM_CopyOutput(benchmark::State& state) {
  const Format f = kFormats[state.range(0)];
  // Size depends on the channel count alone: rows 0 and 2 copy one block, row 1 copies two.
  const std::size_t out = rlink::kSampleBlockBytes * (f.two ? 2 : 1);
  std::vector<std::uint8_t> src(out, 1), dst(out);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_CopyOutput)->DenseRange(0, 2)->ArgName("format");

}  // namespace
