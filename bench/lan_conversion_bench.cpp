// The 16-bit expansion of one LAN block into a host block (one and two
// channels), beside a plain copy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "link/lan_block_output.h"
#include "link/lan_buffers.h"
#include "link/sample_block.h"

namespace {

const rlink::LanFormat kFormats[] = {rlink::kLanFormat16One, rlink::kLanFormat16Two};

void BM_ExpandLANBlock(benchmark::State& state) {
  const rlink::LanFormat& f = kFormats[state.range(0)];
  std::vector<std::uint8_t> block(f.sampleBytes);
  // 131 is odd, so i * 131 mod 256 runs through all 256 byte values before it repeats: 0, 131, 6,
  // 137 and so on.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 131u);
  int half = 0;
  for (auto _ : state) {
    rlink::PlaceLANSamples(f, 0, block.data(), f.sampleBytes, half);
    // Flips between 0 and 1, so consecutive iterations pass a different half to PlaceLANSamples.
    half = 1 - half;
    benchmark::ClobberMemory();
  }
  const std::size_t out = rlink::kSampleBlockBytes * (f.twoChannels ? 2 : 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
  // kIsRate divides by elapsed time. Two channels count double, as they do in the byte total
  // above.
  state.counters["MS/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rlink::SamplesPerCallback /
                                                  1e6 * (f.twoChannels ? 2 : 1),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandLANBlock)->DenseRange(0, 1)->ArgName("channels-1");

void BM_CopyLANOutput(benchmark::State& state) {
  // Argument 0 copies one kSampleBlockBytes and argument 1 copies two, the same sizes
  // BM_ExpandLANBlock reports, so rows with equal arguments compare directly.
  const std::size_t out = rlink::kSampleBlockBytes * (state.range(0) + 1);
  std::vector<std::uint8_t> src(out, 1), dst(out);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_CopyLANOutput)->DenseRange(0, 1)->ArgName("channels-1");

}  // namespace
