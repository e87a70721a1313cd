#include <algorithm>
#include <cmath>
#include <optional>

#include "common/command_queue.h"
#include "common/host_slots.h"
#include "common/receiver_state.h"
#include "common/stream_formats.h"
#include "link/usb_format_hold.h"
#include "panel/control_window.h"
#include "panel/coupling_mode.h"
#include "panel/host_notifications.h"
#include "platform/number_text.h"
#include "platform/trace.h"

// Choosing each link's stream format: width, decimation, transfer or block
// size, time-out count, the rate the host is told, and the receiver's command.
namespace panel {
namespace {

using common::Shared;

struct Link {
  forms::TCheckBox* box1;
  forms::TCheckBox* box2;
  forms::TComboBox* list1;
  forms::TComboBox* list2;
  forms::TLabel* bits;
  forms::TEdit* display;
  float limit16;  // MS/s
  float limit24;
  Shared<std::uint8_t>& twoChannels;
  Shared<std::uint8_t>& expand16;
  Shared<std::uint32_t>& timeoutBlocks;
  Shared<std::uint32_t>& sampleRate;
  std::uint32_t sourceCh1;
  std::uint32_t sourceCh2;
  bool lan;
};

// The decimation of a list's chosen item; none when nothing is chosen or
// the item is not a positive number.
std::optional<int> Decimation(const forms::TComboBox* list) {
  std::int32_t d = 0;
  if (list->ItemIndex() < 0 || !plat::TryStrToInt(list->Selected(), d) || d <= 0) return std::nullopt;
  return d;
}

// The link's total rate in MS/s; with no box ticked, channel 1's.
std::optional<float> LinkRate(const Link& l, int clockMHz, bool box1, bool box2) {
  float rate = 0.0f;
  if (box1 || !box2) {
    const auto d = Decimation(l.list1);
    if (!d) return std::nullopt;
    rate = static_cast<float>(static_cast<double>(clockMHz) / *d);
  }
  if (box2) {
    const auto d = Decimation(l.list2);
    if (!d) return std::nullopt;
    rate = static_cast<float>(static_cast<double>(rate) + static_cast<double>(clockMHz) / *d);
  }
  return rate;
}

enum class Raise { Raised, AtEnd, Failed };

// One step up: list 1 while it can, list 2 after it; the other list of a
// ticked box follows.
Raise RaiseDecimation(const Link& l, bool box1, bool box2) {
  const int i1 = l.list1->ItemIndex();
  if (i1 < 0) return Raise::Failed;
  if (i1 + 1 < static_cast<int>(l.list1->Items().size())) {
    l.list1->SetItemIndex(i1 + 1);
    if (box2) l.list2->SetItemIndex(i1 + 1);
    return Raise::Raised;
  }
  const int i2 = l.list2->ItemIndex();
  if (i2 < 0) return Raise::Failed;
  if (i2 + 1 >= static_cast<int>(l.list2->Items().size())) return Raise::AtEnd;
  l.list2->SetItemIndex(i2 + 1);
  if (box1) l.list1->SetItemIndex(i2 + 1);
  return Raise::Raised;
}

// Lowers width, then raises decimation, until the rate fits the link's
// limit (a rate equal to the limit fits). None when a list fails.
std::optional<float> FitRate(const Link& l, int clockMHz, bool box1, bool box2, bool automatic, int& width) {
  for (;;) {
    const auto rate = LinkRate(l, clockMHz, box1, box2);
    if (!rate) return std::nullopt;
    if (*rate <= (width == 16 ? l.limit16 : l.limit24)) return rate;
    if (width == 24 && automatic) {
      width = 16;
      continue;
    }
    switch (RaiseDecimation(l, box1, box2)) {
      case Raise::Raised:
        break;
      case Raise::AtEnd:
        return rate;  // nothing more to give
      case Raise::Failed:
        return std::nullopt;
    }
  }
}

std::uint32_t RoundHalfAway(double v) { return static_cast<std::uint32_t>(std::llround(v)); }

// What a format run chose, for the link's own steps that follow.
struct Chosen {
  common::StreamFormat format;
  std::uint32_t perChannelHz;
  std::uint8_t streamConfig;
};

std::optional<Chosen> ApplyFormat(TF_ZEL1& w, const Link& l) {
  const bool automatic = l.bits->Tag() != 0;
  int width = 24;
  if (!automatic) {
    // Forced mode means 16 bits; only a caption of "24" says otherwise.
    std::int32_t caption = 0;
    width = plat::TryStrToInt(l.bits->Caption(), caption) && caption == 24 ? 24 : 16;
  }
  const bool box1 = l.box1->Checked();
  const bool box2 = l.box2->Checked();
  const bool two = box1 && box2;
  if (two) {
    l.list2->SetItemIndex(l.list1->ItemIndex());
    width = 16;  // two channels are always 16-bit
  }
  l.twoChannels = two ? 1 : 0;

  // A value still being typed can lie outside the clock's range; the rate
  // (and with it the time-out count) is taken from the nearest valid clock.
  const int clock = std::clamp(w.SB_CLK->Value(), w.SB_CLK->MinValue(), w.SB_CLK->MaxValue());
  const auto rate = FitRate(l, clock, box1, box2, automatic, width);
  if (!rate) return std::nullopt;

  const common::StreamFormat& format = common::StreamFormatOf(width == 16, two);
  l.expand16 = format.Expand16() ? 1 : 0;
  l.display->SetText(plat::FloatToStr(*rate));
  std::uint32_t perChannel = RoundHalfAway(static_cast<double>(*rate) * 1e6);
  if (format.TwoChannels()) perChannel >>= 1;
  l.bits->SetCaption(plat::IntToStr(width));
  const std::uint32_t timeout = RoundHalfAway(static_cast<double>(*rate) / common::SamplesPerCallback * 100000.0);
  l.timeoutBlocks = timeout < 4 ? 4u : timeout;

  const int decimationIndex = (box2 ? l.list2 : l.list1)->ItemIndex();
  std::uint8_t config = static_cast<std::uint8_t>((decimationIndex & 0x07) | format.StreamConfigBits());
  if (box2 && !two) config |= 0x08;  // channel 2 alone
  return Chosen{format, perChannel, config};
}

// Tells every slot routed to this link the new rate, one read-back at a time.
void NotifyRate(TF_ZEL1& w, const Link& l, std::uint32_t perChannelHz) {
  if (perChannelHz < 41000) return;
  l.sampleRate = perChannelHz;
  for (int i = 0; i < common::kHostSlots; ++i) {
    const std::uint32_t s = common::CallbackSources[i];
    if (s != l.sourceCh1 && s != l.sourceCh2) continue;
    const common::ExtIOCallback cb = common::HostCallbacks[i];
    if (!cb) continue;
    if (!AwaitReadBack(w, common::SampleRateChangePending)) return;
    common::ReportedSampleRateIsLAN = l.lan ? 1 : 0;
    if (!NotifyInside(cb, SampleRateChanged)) return;
  }
}

Link USBLink(TF_ZEL1& w) {
  return Link{w.CB_USB1,
              w.CB_USB2,
              w.C_USB1,
              w.C_USB2,
              w.L_BitsU,
              w.E_USB,
              90.0f,
              60.0f,
              common::USBTwoChannels,
              common::USBExpand16,
              common::USBTimeoutBlocks,
              common::USBSampleRate,
              common::SourceCh1USB,
              common::SourceCh2USB,
              false};
}

Link LANLink(TF_ZEL1& w) {
  return Link{w.CB_LAN1,
              w.CB_LAN2,
              w.C_LAN1,
              w.C_LAN2,
              w.L_BitsL,
              w.E_LAN,
              30.0f,
              20.0f,
              common::LANTwoChannels,
              common::LANExpand16,
              common::LANTimeoutBlocks,
              common::LANSampleRate,
              common::SourceCh1LAN,
              common::SourceCh2LAN,
              true};
}

}  // namespace

void TF_ZEL1::ApplyUSBStreamFormat() {
  // The data task holds its transfers back from the first cell written
  // until the receiver has taken the command.
  struct Change {
    Change() { rlink::BeginUSBFormatChange(); }
    ~Change() { rlink::EndUSBFormatChange(); }
  } change;
  const Link l = USBLink(*this);
  const auto c = ApplyFormat(*this, l);
  if (!c) return;
  // The transfer size changes only under a running data task, which reads it.
  const std::uint32_t packets = c->format.USBPacketsPerTransfer();
  if (packets != common::USBPacketsPerTransfer && common::USBTaskHandle) common::USBPacketsPerTransfer = packets;
  UpdateCallbackSources();
  NotifyRate(*this, l, c->perChannelHz);
  try {
    common::PostToUSBQueue(common::MakeSetStreamFormat(common::PortUSB, c->streamConfig, CouplingModeByte(*this)));
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

void TF_ZEL1::ApplyLANStreamFormat() {
  const Link l = LANLink(*this);
  const auto c = ApplyFormat(*this, l);
  if (!c) return;
  UpdateCallbackSources();
  NotifyRate(*this, l, c->perChannelHz);
  try {
    common::PostToLANQueue(common::MakeSetStreamFormat(common::PortLAN, c->streamConfig, CouplingModeByte(*this)));
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    return;  // the block size stays as it was
  }
  const std::uint32_t units = c->format.lanBlockUnits;
  const std::uint32_t bytes = c->format.SampleBytes();
  if (units != common::LANBlockUnits || bytes != common::LANBlockBytes) {
    common::LANBlockUnits = units;
    common::LANBlockBytes = bytes;
  }
}

}  // namespace panel
