// The figures each stream format derives, against the bytes the receiver
// sends: a slip in a derivation fails the build here.
#include <gtest/gtest.h>

#include "common/receiver_state.h"
#include "common/stream_formats.h"
#include "link/lan_block.h"
#include "link/lan_format.h"
#include "link/usb_packet.h"
#include "tests/support/state_reset.h"

namespace {

using common::StreamFormat;

struct Wire {
  StreamFormat format;
  std::uint32_t usbPackets;
  std::uint32_t lanSampleBytes;
  std::uint32_t lanUnits;
  std::uint32_t lanBlockLength;
  std::uint8_t startCode;
  std::uint8_t configBits;
};

constexpr Wire kWire[] = {
    {common::kStreamFormat16One, 128, 0x7F800, 359, 522704, 0x07, 0x20},
    {common::kStreamFormat16Two, 256, 0xFF000, 718, 1045408, 0x0F, 0x30},
    {common::kStreamFormat24, 192, 0xBF400, 539, 784784, 0x0B, 0x00},
};

constexpr bool Matches(const Wire& w) {
  const StreamFormat& f = w.format;
  return f.USBPacketsPerTransfer() == w.usbPackets && f.SampleBytes() == w.lanSampleBytes &&
         f.lanBlockUnits == w.lanUnits && f.LANBlockLength() == w.lanBlockLength && f.StartCode() == w.startCode &&
         f.StreamConfigBits() == w.configBits && common::StreamFormatOf(f.Expand16(), f.TwoChannels()) == f;
}
static_assert(Matches(kWire[0]) && Matches(kWire[1]) && Matches(kWire[2]));
static_assert(rlink::kMaxPacketsPerTransfer == 256 && rlink::kLANMaxUnits == 718);
static_assert(rlink::kUSBWordStatus == 1021 && rlink::kUSBWordReplySeq == 1023);
static_assert(common::StreamFormatOf(false, true) == common::kStreamFormat24, "two channels need 16 bits");
static_assert(rlink::kLANFormat16Two == rlink::LANFormat{718, 0xFF000, true, true});

// The state between test loads starts where the module does: in the
// initial format, which the LAN task reads as a known one.
TEST(StreamFormatsTest, StateStartsInTheInitialFormat) {
  common::ResetReceiverStateForTest();
  const StreamFormat& f = common::kInitialStreamFormat;
  EXPECT_EQ(common::USBPacketsPerTransfer, f.USBPacketsPerTransfer());
  EXPECT_EQ(common::USBExpand16, f.Expand16());
  EXPECT_EQ(common::USBTwoChannels, f.TwoChannels());
  EXPECT_EQ(rlink::TakeLANFormat(), rlink::LANFormatOf(f));
}

}  // namespace
