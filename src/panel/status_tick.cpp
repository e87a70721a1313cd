#include "panel/status_tick.h"

#include <algorithm>
#include <atomic>

#include "common/receiver_state.h"
#include "link/replies.h"
#include "panel/control_window.h"
#include "panel/gps_text.h"
#include "platform/number_text.h"

// The status tick: what the receiver reports, copied into the window.
namespace panel {

std::uint32_t USBSeqAtLastTick = 0;

namespace {

using forms::TColor;

constexpr int kAdvancedFrom = 1001;
constexpr int kPEV5 = 3;
constexpr std::int16_t kNoGPSValue = -8192;

TColor TemperatureColor(int t) {
  if (t >= 85) return forms::clRed;
  if (t >= 80) return forms::clYellow;
  return forms::clWhite;
}

// A read-back moves the bar without a command: its change handler sends
// nothing while PageSize is 1. The value is taken into the bar's range, so
// that one it can never hold does not mark it on every tick; PageSize is 0
// again afterwards whether or not a change event ran.
bool ShowReadBack(forms::TScrollBar& bar, std::uint32_t value) {
  const int v = static_cast<int>(std::clamp<std::uint32_t>(value, static_cast<std::uint32_t>(std::max(bar.Min(), 0)),
                                                           static_cast<std::uint32_t>(std::max(bar.Max(), 0))));
  if (v == bar.Position()) return false;
  bar.SetPageSize(1);
  bar.SetPosition(v);
  bar.SetPageSize(0);
  return true;
}

void ShowPosition(forms::TComboBox& antenna, forms::TLabel& label, forms::TScrollBar& bar, std::uint32_t word) {
  const bool pev5 = antenna.ItemIndex() == kPEV5;
  const std::uint32_t value = word & (pev5 ? 0x7Fu : 0xFFu);
  label.SetCaption(plat::IntToStr(pev5 ? value : value * 1000 / 1288));
  ShowReadBack(bar, value);
}

}  // namespace

void TF_ZEL1::T_UpdateTimer(forms::TComponent*) {
  using namespace common;

  const std::uint32_t status = LastStatusWord;
  const int t = rlink::StatusTemperature(status);
  E_Temp->SetText(plat::IntToStr(t));
  E_Temp->SetColor(TemperatureColor(t));

  if (OpenCount != 0 && !E_GPS->Focused()) {
    const std::uint32_t word = LastStatusWord;
    const std::int16_t g = rlink::StatusGPS(word);
    E_GPS->SetText(GPSValueText(word, CB_GPS->Checked()));
    E_GPS->SetColor(g == kNoGPSValue ? forms::clYellow : forms::clWhite);
  }

  const std::uint32_t lamps = LastStatusWord;
  S_CH1->SetBrushColor(rlink::StatusOverload1(lamps) ? forms::clRed : forms::clGreen);
  S_CH2->SetBrushColor(rlink::StatusOverload2(lamps) ? forms::clRed : forms::clGreen);

  // The watchdog can fire only when no tick comes within its period after
  // one that saw new USB packets.
  Timer2->SetEnabled(false);
  const std::uint32_t seq = USBNextSeq;
  if (CB_USB->Checked() && seq != USBSeqAtLastTick) {
    Timer2->SetInterval(4000);
    Timer2->SetEnabled(true);
  }
  USBSeqAtLastTick = seq;

  if (LANStopRequest && CB_LAN->Checked() && LANSocket.load() == net::kInvalidSocket) {
    LANStopRequest = 0;
    B_ConnClick(B_Conn);
  }

  if (Width() >= kAdvancedFrom) {
    L_LAN_Packets->SetCaption(plat::IntToStr(LANNextSeq.load()));
    L_LAN_Lost->SetCaption(plat::IntToStr(LANLostCount.load()));
    L_Packets->SetCaption(plat::IntToStr(USBNextSeq.load() >> 8));
    L_Lost->SetCaption(plat::IntToStr(USBLostCount.load()));
  }

  const std::uint32_t att1 = ReceiverRegisterMirror[1];
  // Coupled with channel 2 on channel 1's input: the receiver set both.
  if (ShowReadBack(*TB_Att1, att1 & 0xFF) && att1 >= 256) ReceiverRegisterMirror[2] = att1;
  L_Att1->SetCaption(plat::IntToStr(static_cast<int>(att1 & 0xFF) - 7));
  const std::uint32_t att2 = ReceiverRegisterMirror[2];
  if (TB_Att2->Enabled()) ShowReadBack(*TB_Att2, att2 & 0xFF);
  L_Att2->SetCaption(plat::IntToStr(static_cast<int>(att2 & 0xFF) - 7));
  ShowPosition(*C_Ant1, *L_Pos1, *TB_Pos1, ReceiverRegisterMirror[3]);
  ShowPosition(*C_Ant2, *L_Pos2, *TB_Pos2, ReceiverRegisterMirror[4]);

  if (SB_CLK->Value() == static_cast<int>(ReceiverRegisterMirror[5] & 0xFF) && !B_Set->Enabled()) {
    B_Set->SetEnabled(true);
    SB_CLK->SetColor(forms::clWhite);
    ApplyUSBStreamFormat();
    ApplyLANStreamFormat();
  }

  // The seeded clock word says nothing about the receiver's GPS discipline:
  // until it reports its own, the user's choice stands.
  if (ClockWordReported) {
    std::atomic_thread_fence(std::memory_order_acquire);
    CB_GPS->SetChecked((ReceiverRegisterMirror[5] & 0x8000) == 0);
  }

  if (IPSetError) {
    IPSetError = 0;
    E_IP->SetText("Error!");
  }

  B_Conn->SetEnabled(LANSocket.load() == net::kInvalidSocket && !LANDeliverSamples);
}

}  // namespace panel
