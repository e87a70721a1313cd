// Each sample conversion of both links beside memcpy of the same output
// bytes, timed in alternating rounds of one run, on every conversion path the
// CPU has. A plain program, so that it also runs as the DLL's 32-bit code
// under wine (bench/wine_bench.sh). The machines are shared: the
// ratios are what counts, from the fastest round of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "link/lan_block_output.h"
#include "link/lan_buffers.h"
#include "link/lan_format.h"
#include "link/sample_conversion.h"
#include "link/usb_data_task.h"
#include "link/usb_packet.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 25;
constexpr std::size_t kBlock = common::kSampleBlockBytes;
constexpr int kCallsPerRound = 10;

// Keeps the compiler from dropping stores nobody reads.
inline void Touch(void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct Case {
  const char* name;
  int channels;        // host blocks written per call
  double megaSamples;  // per call
  void (*setUp)();
  void (*convert)();
  std::uint8_t* (*block)(int channel);  // where the conversion writes
};

std::vector<std::uint8_t> g_transfer;
std::uint32_t g_packets = 0;
rlink::LANFormat g_lan{};
std::vector<std::uint8_t> g_block;
int g_half = 0;

void Fill(std::vector<std::uint8_t>& v, std::size_t n) {
  v.resize(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 131u);
}

void SetUSBFormat(bool expand16, bool two, std::uint32_t packets) {
  common::USBExpand16 = expand16;
  common::USBTwoChannels = two;
  g_packets = packets;
  Fill(g_transfer, packets * rlink::kUSBPacketBytes);
  for (std::uint32_t p = 0; p < packets; ++p) std::memcpy(&g_transfer[p * rlink::kUSBPacketBytes], &p, 4);
}
void ConvertUSBTransfer() {
  common::USBNextSeq = 0;
  rlink::HandleUSBTransfer(g_transfer.data(), g_packets, true);
}

void SetLANFormat(const rlink::LANFormat& f) {
  g_lan = f;
  Fill(g_block, f.sampleBytes);
}
void ConvertLANBlock() {
  rlink::PlaceLANSamples(g_lan, 0, g_block.data(), g_lan.sampleBytes, g_half);
  g_half = 1 - g_half;
}

constexpr double kBlockMS = common::SamplesPerCallback / 1e6;
std::uint8_t* USBBlock(int channel) { return channel == 0 ? rlink::SampleBufferA : rlink::SampleBufferB; }
std::uint8_t* LANBlockOut(int channel) { return channel == 0 ? rlink::IQOut1[0] : rlink::IQOut2[0]; }
const Case kCases[] = {
    {"USB 16-bit one channel", 1, kBlockMS, [] { SetUSBFormat(true, false, rlink::kPacketsPerTransfer16One); },
     ConvertUSBTransfer, USBBlock},
    {"USB 16-bit two channels", 2, 2 * kBlockMS, [] { SetUSBFormat(true, true, rlink::kPacketsPerTransfer16Two); },
     ConvertUSBTransfer, USBBlock},
    {"USB 24-bit", 1, kBlockMS, [] { SetUSBFormat(false, false, rlink::kPacketsPerTransfer24); }, ConvertUSBTransfer,
     USBBlock},
    {"LAN 16-bit one channel", 1, kBlockMS, [] { SetLANFormat(rlink::kLANFormat16One); }, ConvertLANBlock, LANBlockOut},
    {"LAN 16-bit two channels", 2, 2 * kBlockMS, [] { SetLANFormat(rlink::kLANFormat16Two); }, ConvertLANBlock,
     LANBlockOut},
    {"LAN 24-bit", 1, kBlockMS, [] { SetLANFormat(rlink::kLANFormat24); }, ConvertLANBlock, LANBlockOut},
};

double SecondsPerCall(void (*body)()) {
  const auto t0 = Clock::now();
  for (int i = 0; i < kCallsPerRound; ++i) body();
  return std::chrono::duration<double>(Clock::now() - t0).count() / kCallsPerRound;
}

// memcpy of the same output bytes into the same host blocks.
const Case* g_case = nullptr;
std::vector<std::uint8_t> g_copySource;
void Copy() {
  for (int c = 0; c < g_case->channels; ++c) {
    std::uint8_t* block = g_case->block(c);
    std::memcpy(block, g_copySource.data() + c * kBlock, kBlock);
    Touch(block);
  }
}

struct Result {
  double convert, copy;  // seconds per call, fastest round
};

Result Measure(const Case& c) {
  c.setUp();
  g_case = &c;
  Fill(g_copySource, c.channels * kBlock);
  for (int warm = 0; warm < 3; ++warm) {
    SecondsPerCall(c.convert);
    SecondsPerCall(Copy);
  }
  Result r{1e9, 1e9};
  for (int round = 0; round < kRounds; ++round) {
    r.convert = std::min(r.convert, SecondsPerCall(c.convert));
    r.copy = std::min(r.copy, SecondsPerCall(Copy));
  }
  return r;
}

const char* PathName(rlink::ConversionPath p) { return p == rlink::ConversionPath::SSSE3 ? "ssse3" : "scalar"; }

}  // namespace

int main() {
  const rlink::ConversionPath initial = rlink::ActiveConversionPath();
  std::printf("conversion path chosen at start-up: %s (%zu-bit code)\n", PathName(initial), sizeof(void*) * 8);
  std::printf("%-26s %-7s %10s %10s %9s %10s\n", "conversion", "path", "us/call", "memcpy us", "x memcpy", "MS/s");
  double usbShare[2][2] = {};  // [path][two channels]
  for (const rlink::ConversionPath path : {rlink::ConversionPath::Scalar, rlink::ConversionPath::SSSE3}) {
    if (!rlink::SelectConversionPath(path)) {
      std::printf("(no %s on this CPU)\n", PathName(path));
      continue;
    }
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      const Case& c = kCases[i];
      const Result r = Measure(c);
      std::printf("%-26s %-7s %10.1f %10.1f %9.2f %10.1f\n", c.name, PathName(path), r.convert * 1e6, r.copy * 1e6,
                  r.convert / r.copy, c.megaSamples / r.convert);
      // A core's share at 90 million 16-bit words a second: one channel at
      // 90 MS/s, or two at 45 MS/s each.
      if (i < 2) usbShare[path == rlink::ConversionPath::SSSE3][i] = r.convert * 90.0 / (c.megaSamples) * 100;
    }
  }
  for (int v = 0; v < 2; ++v) {
    if (usbShare[v][0] == 0) continue;
    std::printf("USB data task's packet handling and conversion at 90 MS/s in 16 bits, %s: %.1f %% of a core "
                "(one channel), %.1f %% (two channels)\n",
                v ? "ssse3" : "scalar", usbShare[v][0], usbShare[v][1]);
  }
  rlink::SelectConversionPath(initial);
  return 0;
}
