#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/receiver_state.h"
#include "forms_test_support.h"
#include "panel/control_window.h"
#include "tests/support/state_reset.h"

namespace panel_test {

// A control window test: headless forms, fresh receiver state, and its own
// empty current directory, where the settings file lives.
struct PanelTest : forms_test::FormsTest {
  void SetUp() override {
    common::ResetReceiverStateForTest();
    previous = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("kxj_panel_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }

  static forms_test::FormPtr<panel::TF_ZEL1> Window() { return forms_test::MakeForm<panel::TF_ZEL1>(); }
  std::filesystem::path SettingsFile() const { return dir / "KXJ537V2.22"; }

  std::filesystem::path previous, dir;
};

}  // namespace panel_test
