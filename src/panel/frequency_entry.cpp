#include <string>

#include "common/command_queue.h"
#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "panel/control_window.h"
#include "panel/host_notifications.h"
#include "platform/number_text.h"
#include "platform/trace.h"

// The frequency edits and the frequency lock.
namespace panel {
namespace {

std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

// Groups of three from the right, dot-separated: 1234 -> 1.234.
std::string Grouped(const std::string& digits) {
  std::string out = digits;
  for (auto i = static_cast<std::ptrdiff_t>(out.size()) - 3; i > 0; i -= 3) out.insert(static_cast<std::size_t>(i), 1, '.');
  return out;
}

// Every slot with a source learns of its own channel's frequency; false
// when a close arrived meanwhile.
bool NotifyFrequency(TF_ZEL1& w) {
  for (int i = 0; i < common::kHostSlots; ++i) {
    const std::uint32_t s = common::CallbackSources[i];
    const common::ExtIOCallback cb = common::HostCallbacks[i];
    if (!cb || s == common::SourceNone) continue;
    const bool channel2 = s == common::SourceCh2USB || s == common::SourceCh2LAN;
    if (!channel2 && s != common::SourceCh1USB && s != common::SourceCh1LAN) continue;
    if (!AwaitReadBack(w, common::LOChangePending)) return false;
    common::ReportedLOIndex = channel2 ? 1 : 0;
    if (!NotifyInside(cb, LOChanged)) return false;
  }
  return true;
}

}  // namespace

void TF_ZEL1::E_Freq0Change(forms::TComponent* sender) {
  auto* edit = dynamic_cast<forms::TEdit*>(sender);
  if (!edit || (!edit->Modified() && !edit->ReadOnly())) return;  // also our own write-back below
  edit->SetReadOnly(false);

  const std::string digits = DigitsOf(edit->Text());
  std::int32_t v = 0;
  if (!plat::TryStrToInt(digits, v)) return;

  // Outside "Separate" channel 2 follows channel 1: its edit is only regrouped.
  const bool second = edit == E_Freq1;
  const bool separate = RB_Csep->Checked();
  try {
    edit->SetText(Grouped(digits));
    edit->SetSelStart(100);
    if (!second || separate) {
      const std::uint8_t reg = second ? common::RegFreq2 : separate ? common::RegFreq1 : common::RegFreqBoth;
      common::PostCommand(common::MakeSetRegister32(reg, static_cast<std::uint32_t>(v)));
    }
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    // The frequency still counts: it is stored and the host told.
  }
  if (second && !separate) return;
  common::ChannelLO[second ? 1 : 0] = static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
  NotifyFrequency(*this);
}

void TF_ZEL1::CB_LockedClick(forms::TComponent*) {
  if (CB_Locked->Checked()) {
    E_Freq0->SetEnabled(false);
    E_Freq1->SetEnabled(false);
    NotifyEveryCallback(LOLocked);
  } else {
    E_Freq0->SetEnabled(true);
    E_Freq1->SetEnabled(RB_Csep->Checked());
    NotifyEveryCallback(LOUnlocked);
  }
}

}  // namespace panel
