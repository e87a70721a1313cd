#pragma once
#include "lan_fixture.h"
#include "panel_test_support.h"

namespace panel_test {

// A control window test with the simulated receiver on the LAN.
struct PanelLANTest : PanelTest {
  LANRig rig;
  void SetUp() override {
    PanelTest::SetUp();
    rig.Begin();
  }
  void TearDown() override {
    rig.End();
    PanelTest::TearDown();
  }
};

}  // namespace panel_test
