#pragma once
// A receiver behind the simulated FT60x bridge, with the shared state reset
// around each test and the device opened into FTHandle.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/receiver_state.h"
#include "link/sender_state.h"
#include "platform/clock.h"
#include "platform/ft60x.h"
#include "platform/virtual_clock.h"
#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"
#include "tests/support/state_reset.h"

struct USBFixture : ::testing::Test {
  sim::FT60xSim dev;
  sim::ReceiverEngine engine;
  sim::USBReceiver receiver{engine};
  plat::VirtualClock clock;  // records every sleep; time passes only by sleeping

  void SetUp() override {
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
    ft60x::InstallBridge(&sim::FT60xBridge());
    plat::InstallClock(&clock);
    dev.SetTimeoutScale(0);  // reads wait for data or a scripted end, never for real time
    common::USBCmdQueue.Create();
    common::LANCmdQueue.Create();
  }
  void TearDown() override {
    if (void* h = common::FTHandle.load()) ft60x::Bridge().FT_Close(h);
    plat::InstallClock(nullptr);
    ft60x::InstallBridge(nullptr);
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
  }

  void OpenDevice() {
    ft60x::FT_HANDLE h = nullptr;
    ASSERT_EQ(ft60x::Bridge().FT_Create(const_cast<char*>(common::kFTDeviceDescription),
                                        ft60x::FT_OPEN_BY_DESCRIPTION, &h),
              ft60x::FT_OK);
    common::FTHandle = h;
  }

  static std::vector<std::vector<std::uint8_t>> CommandFrames(const sim::FT60xSim& d) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& f : d.Frames()) out.push_back(f.bytes);
    return out;
  }
};
