#pragma once
// The plug-in opened by a host without a receiver, its control window at
// hand, both links' queues readable, and the host's callbacks logged.
#include <memory>

#include "host_test_support.h"
#include "plugin_fixture.h"

struct OpenHostFixture : PluginFixture {
  host_test::HostLog log;
  std::unique_ptr<host_test::QueueProbe> probe;
  panel::TF_ZEL1* w = nullptr;

  void SetUp() override {
    PluginFixture::SetUp();
    Unplug();
    log.clock = &backend;
    host_test::g_log = &log;
    ASSERT_TRUE(OpenHW());
    w = panel::F_ZEL1;
    probe = std::make_unique<host_test::QueueProbe>();
  }
  void TearDown() override {
    probe.reset();
    PluginFixture::TearDown();
    host_test::g_log = nullptr;
  }

  void Register(int slots) {
    for (int k = 0; k < slots; ++k) SetCallback(host_test::kCallbacks[k]);
  }
  // Forgets what the set-up sent and notified.
  void Forget() {
    host_test::QueueProbe::Clear();
    std::lock_guard<std::mutex> lk(log.m);
    log.notes.clear();
  }
  // The frequency command as the receiver takes it.
  static host_test::Bytes FreqCommand(std::uint8_t reg, std::uint32_t hz) {
    return {0xB0, reg, static_cast<std::uint8_t>(hz), static_cast<std::uint8_t>(hz >> 8),
            static_cast<std::uint8_t>(hz >> 16), static_cast<std::uint8_t>(hz >> 24), 0};
  }
};
