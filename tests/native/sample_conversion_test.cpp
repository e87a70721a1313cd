// The vector and the plain 16-bit expansions give the same bytes: on every
// count, alignment and room, and on whole USB transfers and LAN blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/receiver_state.h"
#include "link/lan_block.h"
#include "link/lan_block_output.h"
#include "link/lan_buffers.h"
#include "link/sample_conversion.h"
#include "link/sample_conversion_kernels.h"
#include "link/usb_data_task.h"
#include "link/usb_packet.h"
#include "tests/support/state_reset.h"

using namespace rlink;

namespace {

constexpr std::uint8_t kGuard = 0xEE;

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  return v;
}

// Index of the first byte where a and b differ, or -1.
long FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

// Each test runs the paths itself and leaves the start-up choice behind.
class ConversionPathTest : public ::testing::Test {
 protected:
  void TearDown() override { SelectConversionPath(initial_); }
  // The paths this CPU runs; the plain one always.
  static std::vector<ConversionPath> Paths() {
    if (conversion::CPUHasSSSE3()) return {ConversionPath::Scalar, ConversionPath::SSSE3};
    return {ConversionPath::Scalar};
  }
  const ConversionPath initial_ = ActiveConversionPath();
};

TEST_F(ConversionPathTest, StartsOnTheFastestPathTheCPUHas) {
  EXPECT_EQ(initial_, conversion::CPUHasSSSE3() ? ConversionPath::SSSE3 : ConversionPath::Scalar);
  EXPECT_EQ(SelectConversionPath(ConversionPath::SSSE3), conversion::CPUHasSSSE3());
  ASSERT_TRUE(SelectConversionPath(ConversionPath::Scalar));
  EXPECT_EQ(ActiveConversionPath(), ConversionPath::Scalar);
  if (!conversion::CPUHasSSSE3()) std::printf("no SSSE3 on this CPU: only the plain path runs\n");
}

// Counts 0-300 from odd source and target addresses, with room for all, more,
// one less, half and none: every path writes exactly the plain expansion
// (80 b0 b1 80 b2 b3 per word) into the first min(count, room) samples and
// nothing else.
TEST_F(ConversionPathTest, ExpansionsMatchOnEveryCountAlignmentAndRoom) {
  const std::vector<std::uint8_t> src = RandomBytes(8 * 300 + 16, 7);
  struct Offsets {
    std::size_t in, out;
  };
  const Offsets offsets[] = {{0, 0}, {1, 0}, {0, 1}, {3, 5}, {2, 7}};
  std::vector<std::uint8_t> a(12 * 300 + 64), b(a.size()), want(a.size());
  for (std::size_t count = 0; count <= 300; ++count) {
    const std::size_t rooms[] = {count, count + 3, count > 0 ? count - 1 : 0, count / 2, 0};
    for (const Offsets o : offsets) {
      for (const std::size_t room : rooms) {
        const std::size_t n = std::min(count, room);
        for (const bool pairs : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "count " << count << " in+" << o.in << " out+" << o.out << " room "
                                            << room << (pairs ? " pairs" : " one channel"));
          const std::uint8_t* in = src.data() + o.in;
          // Channel A's samples, then channel B's after a gap of guard bytes.
          const std::size_t bOffset = o.out + 6 * n + 8;
          std::fill(want.begin(), want.end(), kGuard);
          for (std::size_t k = 0; k < n; ++k) {
            for (int ch = 0; ch < (pairs ? 2 : 1); ++ch) {
              const std::uint8_t* w = in + (pairs ? 8 * k + 4 * ch : 4 * k);
              std::uint8_t* s = want.data() + (ch == 0 ? o.out : bOffset) + 6 * k;
              const std::uint8_t sample[6] = {0x80, w[0], w[1], 0x80, w[2], w[3]};
              std::memcpy(s, sample, 6);
            }
          }
          for (const ConversionPath path : Paths()) {
            ASSERT_TRUE(SelectConversionPath(path));
            std::vector<std::uint8_t>& out = path == ConversionPath::Scalar ? a : b;
            std::fill(out.begin(), out.end(), kGuard);
            const std::size_t wrote = pairs ? Expand16Pairs(in, count, out.data() + o.out, out.data() + bOffset, room)
                                            : Expand16(in, count, out.data() + o.out, room);
            EXPECT_EQ(wrote, n);
            ASSERT_EQ(FirstDifference(out.data(), want.data(), out.size()), -1) << "path " << int(path);
          }
          if (Paths().size() > 1) {
            ASSERT_EQ(FirstDifference(a.data(), b.data(), a.size()), -1);
          }
        }
      }
    }
  }
}

// Both output blocks as `convert` leaves them on `path`, from a known fill.
struct Blocks {
  std::vector<std::uint8_t> ch[2];
};
template <typename Body>
Blocks ConvertOn(ConversionPath path, std::uint8_t* ch1, std::uint8_t* ch2, Body convert) {
  EXPECT_TRUE(SelectConversionPath(path));
  std::memset(ch1, kGuard, common::kSampleBlockBytes);
  std::memset(ch2, kGuard, common::kSampleBlockBytes);
  convert();
  return {{std::vector<std::uint8_t>(ch1, ch1 + common::kSampleBlockBytes), std::vector<std::uint8_t>(ch2, ch2 + common::kSampleBlockBytes)}};
}

// The vector path's blocks against the plain path's.
void ExpectSameBlocks(const Blocks& plain, const Blocks& vector) {
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(FirstDifference(plain.ch[c].data(), vector.ch[c].data(), common::kSampleBlockBytes), -1) << "channel " << c + 1;
  }
}

TEST_F(ConversionPathTest, WholeUSBTransfersGiveTheSameBlocks) {
  struct Format {
    bool expand, two;
    std::uint32_t packets;
  };
  for (const Format f : {Format{false, false, kPacketsPerTransfer24}, Format{true, false, kPacketsPerTransfer16One},
                         Format{true, true, kPacketsPerTransfer16Two}}) {
    SCOPED_TRACE(::testing::Message() << "16-bit " << f.expand << " two " << f.two);
    common::ResetReceiverStateForTest();
    common::USBExpand16 = f.expand;
    common::USBTwoChannels = f.two;
    const std::vector<std::uint8_t> transfer = RandomBytes(f.packets * kUSBPacketBytes, f.packets);
    Blocks plain;
    for (const ConversionPath path : Paths()) {
      const Blocks got = ConvertOn(path, SampleBufferA, SampleBufferB, [&] {
        common::USBNextSeq = 0;
        HandleUSBTransfer(transfer.data(), f.packets, true);
      });
      if (path != ConversionPath::Scalar) {
        ExpectSameBlocks(plain, got);
        continue;
      }
      // The plain path against the packets themselves: the block's first sample.
      const std::uint8_t* w = transfer.data() + 4;
      const std::uint8_t want16[6] = {0x80, w[0], w[1], 0x80, w[2], w[3]};
      EXPECT_EQ(std::memcmp(got.ch[0].data(), f.expand ? want16 : w, 6), 0);
      plain = got;
    }
  }
  common::ResetReceiverStateForTest();
}

// A LAN block as the TCP task places it (all at once) and as the UDP task
// does (datagram by datagram, last one first).
TEST_F(ConversionPathTest, WholeLANBlocksGiveTheSameBlocks) {
  for (const LANFormat& f : {kLANFormat24, kLANFormat16One, kLANFormat16Two}) {
    const std::vector<std::uint8_t> block = RandomBytes(f.sampleBytes, f.units);
    for (const bool byDatagram : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "units " << f.units << (byDatagram ? " by datagram" : " at once"));
      Blocks plain;
      for (const ConversionPath path : Paths()) {
        const Blocks got = ConvertOn(path, IQOut1[1], IQOut2[1], [&] {
          if (!byDatagram) {
            PlaceLANSamples(f, 0, block.data(), f.sampleBytes, 1);
            return;
          }
          for (std::uint32_t u = f.units; u-- > 0;) {
            const std::size_t offset = static_cast<std::size_t>(u) * kLANUnitBytes;
            PlaceLANSamples(f, offset, block.data() + offset, f.UnitSampleBytes(u), 1);
          }
        });
        if (path == ConversionPath::Scalar) {
          plain = got;
        } else {
          ExpectSameBlocks(plain, got);
        }
      }
    }
  }
}

}  // namespace
