#pragma once
// The plug-in as a host loads it: a headless window backend, a simulated
// FT60x bridge (with or without a receiver attached), a fresh current
// directory for the settings file, and the shared state reset around each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/receiver_state.h"
#include "link/sender_state.h"
#include "panel/control_window.h"
#include "panel/windows.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/ft60x.h"
#include "plugin/extio_exports.h"
#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"
#include "tests/support/state_reset.h"

class TempCurrentDir {
 public:
  TempCurrentDir() : old_(std::filesystem::current_path()) {
#ifdef _WIN32
    // The Windows runs (under wine) are one process at a time.
    static int n = 0;
    dir_ = std::filesystem::temp_directory_path() / ("kxj-test-" + std::to_string(++n));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "kxj-test-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
#endif
    std::filesystem::current_path(dir_);
  }
  ~TempCurrentDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

struct PluginFixture : ::testing::Test {
  TempCurrentDir cwd;
  forms::HeadlessBackend backend;
  forms::ScopedBackend use{backend};
  sim::FT60xSim dev;
  sim::ReceiverEngine engine;
  sim::USBReceiver receiver{engine};

  // Identify requests sent, not the sender's command frames beside them.
  std::size_t IdentifyRequests() const {
    std::size_t n = 0;
    for (const auto& f : dev.Frames()) n += f.bytes.size() == 8 && f.bytes[4] == 0x12;
    return n;
  }

  void SetUp() override {
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
    ft60x::InstallBridge(&sim::FT60xBridge());
    dev.SetTimeoutScale(0.001);  // a silent stream times out quickly
  }
  void TearDown() override {
    if (common::OpenCount != 0 || panel::F_ZEL1) {
      common::OpenCount = 1;
      CloseHW();
    }
    if (void* h = common::FTHandle.load()) ft60x::Bridge().FT_Close(h);
    dev.AttachPeer(nullptr);
    ft60x::InstallBridge(nullptr);
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
  }
  void AttachReceiver() { dev.AttachPeer(&receiver); }
  // Where the receiver took a command starting with `head` first; -1 when it did not.
  long TookAt(const std::vector<std::uint8_t>& head) const {
    const auto cmds = engine.Commands();
    const auto it = std::find_if(cmds.begin(), cmds.end(), [&](const auto& c) {
      return c.size() > head.size() && std::equal(head.begin(), head.end(), c.begin());
    });
    return it == cmds.end() ? -1 : static_cast<long>(it - cmds.begin());
  }
  void Unplug() { dev.Unplug(); }
};
