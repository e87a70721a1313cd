#include "common/command_queue.h"
#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "panel/antenna_model.h"
#include "panel/control_window.h"
#include "panel/front_end.h"
#include "panel/host_notifications.h"
#include "platform/trace.h"

// The attenuator and antenna-position sliders and their hold-off.
namespace panel {
namespace {

// Slider commands wait only while the queue holds at most this many.
constexpr int kSliderQueueRoom = 5;

common::ReceiverCommand SliderCommand(const TF_ZEL1& w, const forms::TScrollBar& bar, int position) {
  std::uint8_t value = static_cast<std::uint8_t>(position);
  std::uint8_t flag = SliderFlagByte(w, bar);
  const bool pev5 = (&bar == w.TB_Pos1 && w.C_Ant1->ItemIndex() == AntPEV5) ||
                    (&bar == w.TB_Pos2 && w.C_Ant2->ItemIndex() == AntPEV5);
  if (pev5) {
    value |= 0x80;
    flag = 1;
  }
  return common::MakeSetRegister16(static_cast<std::uint8_t>(bar.Tag()),
                                   static_cast<std::uint16_t>(value | flag << 8));
}

// False when the chosen queue is too full to take it; without a link the
// command is dropped and counts as handled.
bool QueueSliderCommand(const common::ReceiverCommand& cmd) {
  const common::QueueRef q = common::ChooseQueue();
  return !q || common::Append(q, cmd, kSliderQueueRoom);
}

void NotifyChannel1Slots() {
  for (int i = 0; i < common::kHostSlots; ++i) {
    const std::uint32_t s = common::CallbackSources[i];
    if (s == common::SourceCh1USB || s == common::SourceCh1LAN) NotifyHost(common::HostCallbacks[i], AttenuatorChanged);
  }
}

}  // namespace

void TF_ZEL1::HoldSlider(forms::TScrollBar* bar, int position) {
  for (HeldSlider& h : heldSliders) {
    if (h.bar == bar) {
      h.position = position;
      return;
    }
  }
  heldSliders.push_back({bar, position});
}

void TF_ZEL1::TB_Pos1Change(forms::TComponent* sender) {
  auto* bar = dynamic_cast<forms::TScrollBar*>(sender);
  if (!bar) return;
  if (bar->PageSize() != 0) {  // the receiver's read-back: nothing to send
    bar->SetPageSize(0);
    return;
  }
  // While open, one slider command per hold-off; a change within it, or one
  // that finds the queue full, waits for Timer1 with its latest position.
  const bool holdOff = Timer1->Enabled() && common::OpenCount != 0;
  try {
    const int position = bar->Position();
    const common::ReceiverCommand cmd = SliderCommand(*this, *bar, position);
    if ((bar->Tag() == common::RegAtt1 || bar->Tag() == common::RegAtt2) && RB_C1->Checked()) {
      TB_Att2->SetPosition(TB_Att1->Position());  // channel 2 follows; a move sends its own command first
    }
    if (holdOff || !QueueSliderCommand(cmd)) HoldSlider(bar, position);
    Timer1->SetEnabled(true);
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
  common::ActualAttIdx[0] = static_cast<float>(TB_Att1->Position());
  common::ActualAttIdx[1] = static_cast<float>(TB_Att2->Position());
  NotifyChannel1Slots();
}

void TF_ZEL1::Timer1Timer(forms::TComponent*) {
  Timer1->SetEnabled(false);
  const std::vector<HeldSlider> held = std::move(heldSliders);
  heldSliders.clear();
  for (const HeldSlider& h : held) {
    try {
      if (!QueueSliderCommand(SliderCommand(*this, *h.bar, h.position))) HoldSlider(h.bar, h.position);
      Timer1->SetEnabled(true);
    } catch (...) {
      KXJ_TRACE_CAUGHT();
    }
  }
  if (mixHeld) {
    mixHeld = false;
    SendMixCommand();
  }
}

}  // namespace panel
