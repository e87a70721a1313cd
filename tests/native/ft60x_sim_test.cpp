#include "sim/ft60x_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/receiver_commands.h"
#include "common/receiver_state.h"
#include "platform/ft60x.h"

using namespace ft60x;
using Call = sim::FT60xSim::Call;

namespace {

// The packet size in the type that the calls use for lengths, which keeps casts out of the
// comparisons.
constexpr ULONG kPacket = static_cast<ULONG>(kPacketBytes);

// Fills the packet with the low byte of tag, then writes the whole tag over its start, so tags
// above 255 stay distinct. Tag 1000 fills with 0xE8 and still reads back as 1000.
std::vector<std::uint8_t> Packet(std::uint32_t tag) {
  std::vector<std::uint8_t> p(kPacketBytes, static_cast<std::uint8_t>(tag));
  std::memcpy(p.data(), &tag, sizeof tag);
  return p;
}

// packet is an index, not a byte offset, and the buffer must hold that packet. memcpy reads the
// tag without any demand on alignment.
std::uint32_t TagAt(const std::vector<std::uint8_t>& buf, std::size_t packet) {
  std::uint32_t tag;
  std::memcpy(&tag, buf.data() + packet * kPacketBytes, sizeof tag);
  return tag;
}

// A receiver that streams numbered packets while it has budget and keeps
// every frame it is sent.
class CountingPeer : public sim::FT60xSim::Peer {
 public:
  // Writes no more than maxPackets and no more than the budget, so 0 means that the peer is
  // starved. With a budget of 3 and room for 8, the first call writes tags 1000, 1001 and 1002 and
  // leaves no budget; later calls go on from 1003.
  std::size_t ProduceStream(std::uint8_t* dst, std::size_t maxPackets) override {
    std::lock_guard<std::mutex> lk(m_);
    const std::size_t n = std::min(maxPackets, budget_);
    for (std::size_t i = 0; i < n; ++i) std::memcpy(dst + i * kPacketBytes, Packet(next_++).data(), kPacketBytes);
    budget_ -= n;
    return n;
  }
  void OnCommandFrame(const std::uint8_t* data, std::size_t size) override {
    std::lock_guard<std::mutex> lk(m_);
    frames_.emplace_back(data, data + size);
  }
  // Only raises the budget. A reader that is already blocked learns of it when the test calls
  // PeerReady afterwards.
  void Give(std::size_t packets) {
    std::lock_guard<std::mutex> lk(m_);
    budget_ += packets;
  }
  // Returns a copy made under the lock, so the caller can compare it while further frames arrive.
  std::vector<std::vector<std::uint8_t>> Frames() {
    std::lock_guard<std::mutex> lk(m_);
    return frames_;
  }

 private:
  // Guards the budget, the next tag and the frames, since the simulator can ask for packets while
  // a test thread calls Give or Frames.
  std::mutex m_;
  std::size_t budget_ = 0;
  // Starts far above the small tags that the tests push by hand, so the two sources can't be
  // confused.
  std::uint32_t next_ = 1000;
  std::vector<std::vector<std::uint8_t>> frames_;
};

struct FT60xSimTest : ::testing::Test {
  sim::FT60xSim dev;

  void SetUp() override { InstallBridge(&sim::FT60xBridge()); }
  void TearDown() override { InstallBridge(nullptr); }

  static const Api& B() { return Bridge(); }
  static FT_HANDLE Open() {
    FT_HANDLE h = nullptr;
    EXPECT_EQ(B().FT_Create(const_cast<char*>(common::kFTDeviceDescription), FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    return h;
  }
  static FT_STATUS SyncRead(FT_HANDLE h, std::vector<std::uint8_t>& buf, ULONG* n) {
    return B().FT_ReadPipe(h, common::kPipeStreamIn, buf.data(), static_cast<ULONG>(buf.size()), n, nullptr);
  }
  static FT_STATUS Write(FT_HANDLE h, std::vector<std::uint8_t> frame, ULONG* n, OVERLAPPED* ov = nullptr) {
    return B().FT_WritePipe(h, common::kPipeCommandOut, frame.data(), static_cast<ULONG>(frame.size()), n, ov);
  }
};

TEST(FT60xDefaultTest, NativeTableIsAMissingLibrary) {
  InstallBridge(&sim::FT60xBridge());
  InstallBridge(nullptr);
  const Api& api = Bridge();
  ASSERT_EQ(&api, &MissingBridge());

  DWORD count = 7;
  EXPECT_NE(api.FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 0u);
  FT_HANDLE h = nullptr;
  EXPECT_NE(api.FT_Create(const_cast<char*>(common::kFTDeviceDescription), FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
  EXPECT_EQ(h, nullptr);

  h = reinterpret_cast<FT_HANDLE>(0x1234);
  OVERLAPPED ov{};
  UCHAR buf[8] = {};
  ULONG n = 5;
  const FT_STATUS rest[] = {
      api.FT_Close(h),
      api.FT_SetSuspendTimeout(h, 0),
      api.FT_SetPipeTimeout(h, common::kPipeStreamIn, 1900),
      api.FT_SetStreamPipe(h, false, false, common::kPipeStreamIn, 16384),
      api.FT_ReadPipe(h, common::kPipeStreamIn, buf, 8, &n, nullptr),
      api.FT_ReadPipeEx(h, common::kPipeStreamIn, buf, 8, &n, &ov),
      api.FT_WritePipe(h, common::kPipeCommandOut, buf, 8, &n, nullptr),
      api.FT_InitializeOverlapped(h, &ov),
      api.FT_GetOverlappedResult(h, &ov, &n, true),
      api.FT_ReleaseOverlapped(h, &ov),
      api.FT_AbortPipe(h, common::kPipeCommandOut),
      api.FT_ClearStreamPipe(h, false, false, common::kPipeStreamIn),
      api.FT_CycleDevicePort(h),
  };
  for (FT_STATUS st : rest) EXPECT_NE(st, FT_OK);
  EXPECT_EQ(n, 0u);
}

TEST_F(FT60xSimTest, SyncReadTakesOnePacketAndWritesAreRecorded) {
  FT_HANDLE h = Open();
  dev.PushPacket(Packet(1));
  dev.PushPacket(Packet(2));
  std::vector<std::uint8_t> buf(kPacketBytes);
  ULONG n = 0;
  ASSERT_EQ(SyncRead(h, buf, &n), FT_OK);
  EXPECT_EQ(n, kPacket);
  EXPECT_EQ(buf, Packet(1));
  EXPECT_EQ(dev.ScriptLeft(), 1u);

  EXPECT_EQ(Write(h, {1, 0, 0, 0, 0x12, 0, 0, 0}, &n), FT_OK);
  EXPECT_EQ(n, 8u);
  const auto frames = dev.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0x12, 0, 0, 0}));
  EXPECT_FALSE(frames[0].overlapped);
  EXPECT_EQ(frames[0].status, FT_OK);
}

TEST_F(FT60xSimTest, OverlappedReadsFillInPostingOrder) {
  FT_HANDLE h = Open();
  OVERLAPPED ov[2] = {};
  std::vector<std::uint8_t> buf[2] = {std::vector<std::uint8_t>(2 * kPacketBytes),
                                      std::vector<std::uint8_t>(2 * kPacketBytes)};
  ULONG n[2] = {};
  for (auto& o : ov) ASSERT_EQ(B().FT_InitializeOverlapped(h, &o), FT_OK);
  EXPECT_EQ(B().FT_ReadPipe(h, common::kPipeStreamIn, buf[0].data(), 2 * kPacket, &n[0], &ov[0]), FT_IO_PENDING);
  EXPECT_EQ(B().FT_ReadPipeEx(h, common::kPipeStreamIn, buf[1].data(), 2 * kPacket, &n[1], &ov[1]), FT_IO_PENDING);
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov[0], &n[0], false), FT_IO_PENDING);

  for (std::uint32_t tag : {10, 11, 12}) dev.PushPacket(Packet(tag));
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov[0], &n[0], false), FT_OK);
  EXPECT_EQ(n[0], 2 * kPacket);
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov[1], &n[1], false), FT_IO_PENDING);
  dev.PushPacket(Packet(13));
  ASSERT_EQ(B().FT_GetOverlappedResult(h, &ov[1], &n[1], false), FT_OK);
  EXPECT_EQ(n[1], 2 * kPacket);
  EXPECT_EQ((std::vector<std::uint32_t>{TagAt(buf[0], 0), TagAt(buf[0], 1), TagAt(buf[1], 0), TagAt(buf[1], 1)}),
            (std::vector<std::uint32_t>{10, 11, 12, 13}));
  EXPECT_EQ(dev.Count(Call::ReadPipe), 1u);
  EXPECT_EQ(dev.Count(Call::ReadPipeEx), 1u);
}

enum class Step { Packet, Short, ShortTail, Fail, Timeout };

// bytes is what the transfer reports at its end and can be nonzero on failure: a packet followed
// by a failure gives FT_IO_ERROR with one packet counted.
struct OutcomeCase {
  const char* name;
  std::vector<Step> steps;
  FT_STATUS status;
  ULONG bytes;
};

TEST_F(FT60xSimTest, ScriptedReadOutcomes) {
  const OutcomeCase cases[] = {
      {"whole transfer", {Step::Packet, Step::Packet}, FT_OK, 2 * kPacket},
      {"short transfer", {Step::Packet, Step::Short}, FT_OK, kPacket},
      {"short with a partial packet", {Step::ShortTail}, FT_OK, 100},
      {"failed completion", {Step::Packet, Step::Fail}, FT_IO_ERROR, kPacket},
      {"time-out", {Step::Timeout}, FT_TIMEOUT, 0},
  };
  FT_HANDLE h = Open();
  OVERLAPPED ov{};
  ASSERT_EQ(B().FT_InitializeOverlapped(h, &ov), FT_OK);
  std::vector<std::uint8_t> buf(2 * kPacketBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ULONG n = 99;
    B().FT_ReadPipeEx(h, common::kPipeStreamIn, buf.data(), 2 * kPacket, &n, &ov);
    for (Step s : c.steps) {
      switch (s) {
        case Step::Packet:
          dev.PushPacket(Packet(1));
          break;
        case Step::Short:
          dev.PushShort();
          break;
        case Step::ShortTail:
          dev.PushShort(std::vector<std::uint8_t>(100, 7));
          break;
        case Step::Fail:
          dev.PushFailure(FT_IO_ERROR);
          break;
        case Step::Timeout:
          dev.PushTimeout();
          break;
      }
    }
    EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov, &n, true), c.status);
    EXPECT_EQ(n, c.bytes);
    // Asked again without a new read, the result stays.
    EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov, &n, false), c.status);
    // The stream goes on with the next packet.
    dev.PushPacket(Packet(42));
    std::vector<std::uint8_t> next(kPacketBytes);
    ASSERT_EQ(SyncRead(h, next, &n), FT_OK);
    EXPECT_EQ(TagAt(next, 0), 42u);
  }
}

TEST_F(FT60xSimTest, TimeOutsRunScaledOrOnRequest) {
  FT_HANDLE h = Open();
  B().FT_SetPipeTimeout(h, common::kPipeStreamIn, 1900);
  std::vector<std::uint8_t> buf(kPacketBytes);
  ULONG n = 99;

  dev.SetTimeoutScale(1e-6);  // 1900 ms become about 2 us
  EXPECT_EQ(SyncRead(h, buf, &n), FT_TIMEOUT);
  EXPECT_EQ(n, 0u);

  dev.SetTimeoutScale(0);  // only on request
  FT_STATUS st = FT_OK;
  std::thread reader([&] { st = SyncRead(h, buf, &n); });
  dev.WaitUntilBlocked(1);
  dev.TimeOutNow();
  reader.join();
  EXPECT_EQ(st, FT_TIMEOUT);
}

TEST_F(FT60xSimTest, DeviceDisappearsAndComesBack) {
  FT_HANDLE old = Open();
  OVERLAPPED ov{};
  ASSERT_EQ(B().FT_InitializeOverlapped(old, &ov), FT_OK);
  std::vector<std::uint8_t> buf(2 * kPacketBytes);
  ULONG n = 0;
  B().FT_ReadPipe(old, common::kPipeStreamIn, buf.data(), 2 * kPacket, &n, &ov);
  FT_STATUS pending = FT_OK;
  std::thread waiter([&] { pending = B().FT_GetOverlappedResult(old, &ov, &n, true); });
  dev.WaitUntilBlocked(1);
  dev.Unplug();
  waiter.join();
  EXPECT_NE(pending, FT_OK);

  DWORD count = 9;
  EXPECT_EQ(B().FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 0u);
  FT_HANDLE h = nullptr;
  EXPECT_NE(B().FT_Create(const_cast<char*>(common::kFTDeviceDescription), FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
  EXPECT_NE(SyncRead(old, buf, &n), FT_OK);
  EXPECT_NE(Write(old, {1, 2, 3, 4, 5, 6, 7, 8}, &n), FT_OK);
  EXPECT_NE(B().FT_ReadPipeEx(old, common::kPipeStreamIn, buf.data(), 2 * kPacket, &n, &ov), FT_OK);

  dev.Plug();
  EXPECT_EQ(B().FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 1u);
  h = Open();
  EXPECT_NE(h, old);
  EXPECT_NE(B().FT_SetSuspendTimeout(old, 0), FT_OK);
  EXPECT_EQ(B().FT_Close(old), FT_OK);
  dev.PushPacket(Packet(5));
  std::vector<std::uint8_t> one(kPacketBytes);
  ASSERT_EQ(SyncRead(h, one, &n), FT_OK);
  EXPECT_EQ(TagAt(one, 0), 5u);
}

TEST_F(FT60xSimTest, HeldWriteStaysPendingUntilReleased) {
  CountingPeer peer;
  dev.AttachPeer(&peer);
  FT_HANDLE h = Open();
  OVERLAPPED ov{};
  ASSERT_EQ(B().FT_InitializeOverlapped(h, &ov), FT_OK);
  ULONG n = 0;

  EXPECT_EQ(Write(h, {1, 1, 1, 1, 0xB0, 2, 0, 0}, &n, &ov), FT_OK);  // completes at once
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov, &n, false), FT_OK);
  EXPECT_EQ(n, 8u);

  dev.HoldWrites();
  EXPECT_EQ(Write(h, {2, 2, 2, 2, 0xB0, 2, 0, 0}, &n, &ov), FT_IO_PENDING);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov, &n, false), FT_IO_PENDING);
  EXPECT_EQ(peer.Frames().size(), 1u);
  EXPECT_EQ(dev.Frames().back().status, FT_IO_PENDING);

  dev.ReleaseWrites();
  n = 0;
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &ov, &n, false), FT_OK);
  EXPECT_EQ(n, 8u);
  const auto frames = dev.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].overlapped);
  EXPECT_EQ(frames[1].status, FT_OK);
  EXPECT_EQ(peer.Frames(), (std::vector<std::vector<std::uint8_t>>{frames[0].bytes, frames[1].bytes}));
}

TEST_F(FT60xSimTest, FailingSyncWriteIsRecordedNotDelivered) {
  CountingPeer peer;
  dev.AttachPeer(&peer);
  FT_HANDLE h = Open();
  ULONG n = 99;
  dev.FailNext(Call::WritePipe, FT_IO_ERROR);
  EXPECT_EQ(Write(h, {0, 0, 0, 0, 0x16, 0x02, 0x00, 0}, &n), FT_IO_ERROR);
  EXPECT_EQ(n, 0u);
  B().FT_AbortPipe(h, common::kPipeCommandOut);
  EXPECT_EQ(Write(h, {0, 0, 0, 0, 0x16, 0x02, 0x00, 0}, &n), FT_OK);

  const auto frames = dev.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].status, FT_IO_ERROR);
  EXPECT_EQ(frames[1].status, FT_OK);
  EXPECT_EQ(peer.Frames().size(), 1u);
  EXPECT_EQ(dev.Count(Call::AbortPipe, common::kPipeCommandOut), 1u);
}

TEST_F(FT60xSimTest, AbortEndsOnlyThatPipeAndCallsAreCounted) {
  FT_HANDLE h = Open();
  B().FT_SetStreamPipe(h, false, false, common::kPipeStreamIn, 16384);
  B().FT_SetStreamPipe(h, false, false, common::kPipeStreamIn, 192 * kPacket);
  OVERLAPPED rd{}, wr{};
  B().FT_InitializeOverlapped(h, &rd);
  B().FT_InitializeOverlapped(h, &wr);
  std::vector<std::uint8_t> buf(kPacketBytes);
  ULONG n = 0;
  B().FT_ReadPipe(h, common::kPipeStreamIn, buf.data(), kPacket, &n, &rd);
  dev.HoldWrites();
  Write(h, {1, 2, 3, 4, 5, 6, 7, 8}, &n, &wr);

  B().FT_AbortPipe(h, common::kPipeStreamIn);
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &rd, &n, true), FT_ABORTED);
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &wr, &n, false), FT_IO_PENDING);
  B().FT_AbortPipe(h, common::kPipeCommandOut);
  EXPECT_EQ(B().FT_GetOverlappedResult(h, &wr, &n, true), FT_ABORTED);
  B().FT_ClearStreamPipe(h, false, false, common::kPipeStreamIn);
  B().FT_CycleDevicePort(h);
  EXPECT_NE(B().FT_SetSuspendTimeout(h, 0), FT_OK);  // the port cycle killed the handle
  B().FT_Close(h);
  B().FT_Close(Open());

  EXPECT_EQ(dev.Count(Call::AbortPipe, common::kPipeStreamIn), 1u);
  EXPECT_EQ(dev.Count(Call::AbortPipe, common::kPipeCommandOut), 1u);
  EXPECT_EQ(dev.Count(Call::ClearStreamPipe, common::kPipeStreamIn), 1u);
  EXPECT_EQ(dev.Count(Call::CycleDevicePort), 1u);
  EXPECT_EQ(dev.Count(Call::Create), 2u);
  EXPECT_EQ(dev.Count(Call::Close), 2u);
  std::vector<ULONG> sizes;
  for (const auto& c : dev.Log(Call::SetStreamPipe)) sizes.push_back(c.value);
  EXPECT_EQ(sizes, (std::vector<ULONG>{16384, 192 * kPacket}));
}

TEST_F(FT60xSimTest, PeerStreamsBehindTheScript) {
  CountingPeer peer;
  dev.AttachPeer(&peer);
  FT_HANDLE h = Open();
  constexpr int kSlots = 8;
  constexpr ULONG kN = 4;
  OVERLAPPED ov[kSlots] = {};
  std::vector<std::vector<std::uint8_t>> buf(kSlots, std::vector<std::uint8_t>(kN * kPacketBytes));
  ULONG n[kSlots] = {};
  dev.PushPacket(Packet(7));  // scripted packets come first

  // The reader runs as the data task would; the peer is fed from here.
  std::vector<std::uint32_t> tags;
  std::thread reader([&] {
    for (int s = 0; s < kSlots; ++s) {
      B().FT_InitializeOverlapped(h, &ov[s]);
      B().FT_ReadPipe(h, common::kPipeStreamIn, buf[s].data(), kN * kPacket, &n[s], &ov[s]);
    }
    for (int i = 0; i < 3 * kSlots; ++i) {
      const int s = i % kSlots;
      if (B().FT_GetOverlappedResult(h, &ov[s], &n[s], true) != FT_OK || n[s] != kN * kPacket) return;
      for (ULONG p = 0; p < kN; ++p) tags.push_back(TagAt(buf[s], p));
      n[s] = 0;
      B().FT_ReadPipeEx(h, common::kPipeStreamIn, buf[s].data(), kN * kPacket, &n[s], &ov[s]);
    }
  });
  dev.WaitUntilBlocked(1);  // starved: nothing but the scripted packet
  peer.Give(4 * kSlots * kN);
  dev.PeerReady();
  reader.join();
  B().FT_AbortPipe(h, common::kPipeStreamIn);

  ASSERT_EQ(tags.size(), 3u * kSlots * kN);
  EXPECT_EQ(tags[0], 7u);
  for (std::size_t i = 1; i < tags.size(); ++i) ASSERT_EQ(tags[i], 999u + i) << i;
}

// call is stored, not run, when the table is built, so the cases run in order under their own
// trace and share the state set up before the table.
struct RefusalCase {
  const char* name;
  std::function<FT_STATUS()> call;
  FT_STATUS status;
};

TEST_F(FT60xSimTest, RefusesBadInput) {
  FT_HANDLE h = Open();
  OVERLAPPED idle{}, busy{}, unknown{};
  B().FT_InitializeOverlapped(h, &idle);
  B().FT_InitializeOverlapped(h, &busy);
  std::vector<std::uint8_t> buf(kPacketBytes);
  ULONG n = 0;
  B().FT_ReadPipe(h, common::kPipeStreamIn, buf.data(), kPacket, &n, &busy);
  char wrong[] = "FTDI SuperSpeed-FIFO";
  const auto bogus = reinterpret_cast<FT_HANDLE>(0x77);
  FT_HANDLE out = nullptr;

  char* desc = const_cast<char*>(common::kFTDeviceDescription);
  auto create = [&](PVOID d, ULONG flags, FT_HANDLE* to) { return B().FT_Create(d, flags, to); };
  auto read = [&](UCHAR pipe, PUCHAR b, OVERLAPPED* o) { return B().FT_ReadPipe(h, pipe, b, kPacket, &n, o); };
  auto write = [&](UCHAR pipe, PUCHAR b) { return B().FT_WritePipe(h, pipe, b, 8, &n, nullptr); };

  const RefusalCase cases[] = {
      {"null device count", [] { return B().FT_CreateDeviceInfoList(nullptr); }, FT_INVALID_PARAMETER},
      {"null handle address", [&] { return create(desc, FT_OPEN_BY_DESCRIPTION, nullptr); }, FT_INVALID_PARAMETER},
      {"other description", [&] { return create(wrong, FT_OPEN_BY_DESCRIPTION, &out); }, FT_DEVICE_NOT_FOUND},
      {"null description", [&] { return create(nullptr, FT_OPEN_BY_DESCRIPTION, &out); }, FT_DEVICE_NOT_FOUND},
      {"other open flag", [&] { return create(desc, 1, &out); }, FT_DEVICE_NOT_FOUND},
      {"second open", [&] { return create(desc, FT_OPEN_BY_DESCRIPTION, &out); }, FT_DEVICE_NOT_OPENED},
      {"unknown handle", [&] { return B().FT_SetPipeTimeout(bogus, common::kPipeStreamIn, 1900); }, FT_INVALID_HANDLE},
      {"null handle", [&] { return B().FT_Close(nullptr); }, FT_INVALID_HANDLE},
      {"unknown pipe", [&] { return B().FT_AbortPipe(h, 0x81); }, FT_INVALID_PARAMETER},
      {"read on the out pipe", [&] { return read(common::kPipeCommandOut, buf.data(), nullptr); }, FT_INVALID_PARAMETER},
      {"write on the in pipe", [&] { return write(common::kPipeStreamIn, buf.data()); }, FT_INVALID_PARAMETER},
      {"null read buffer", [&] { return read(common::kPipeStreamIn, nullptr, nullptr); }, FT_INVALID_PARAMETER},
      {"null write buffer", [&] { return write(common::kPipeCommandOut, nullptr); }, FT_INVALID_PARAMETER},
      {"record never initialized", [&] { return read(common::kPipeStreamIn, buf.data(), &unknown); }, FT_INVALID_PARAMETER},
      {"record posted twice", [&] { return read(common::kPipeStreamIn, buf.data(), &busy); }, FT_INVALID_PARAMETER},
      {"result of a record never posted", [&] { return B().FT_GetOverlappedResult(h, &idle, &n, true); },
       FT_INVALID_PARAMETER},
      {"pending record initialized again", [&] { return B().FT_InitializeOverlapped(h, &busy); }, FT_INVALID_PARAMETER},
      {"null record", [&] { return B().FT_InitializeOverlapped(h, nullptr); }, FT_INVALID_PARAMETER},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.status);
  }
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dev.ReadsPending(), 1u);
}

TEST_F(FT60xSimTest, FailedOpenMayLeaveAHandleToClose) {
  dev.FailNextOpenLeavingHandle(FT_OTHER_ERROR);
  FT_HANDLE h = nullptr;
  EXPECT_EQ(B().FT_Create(const_cast<char*>(common::kFTDeviceDescription), FT_OPEN_BY_DESCRIPTION, &h), FT_OTHER_ERROR);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(B().FT_SetSuspendTimeout(h, 0), FT_OK);
  EXPECT_EQ(B().FT_Close(h), FT_OK);
  EXPECT_NE(B().FT_Close(h), FT_OK);  // closed twice
  EXPECT_NE(Open(), nullptr);
}

}  // namespace
