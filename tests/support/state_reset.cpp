#include "tests/support/state_reset.h"

#include <cstring>

#include "common/receiver_state.h"
#include "link/sender_state.h"
#include "link/usb_format_hold.h"
#include "platform/own_code.h"

namespace common {

void ResetReceiverStateForTest() {
  plat::ResetOwnCode();
  FTHandle = nullptr;
  FTDeviceCount = 0;
  LANSocket = net::kInvalidSocket;
  UDPSocket = net::kInvalidSocket;
  UDPEndpoint.set({});
  USBCmdQueue.Free();
  LANCmdQueue.Free();
  LANCmdCounter = 0;
  TaskPool.reset();
  USBTaskHandle.Release();
  ReTaskHandle.Release();
  UDPTaskHandle.Release();
  ConTaskHandle.Release();
  USBStopRequest = 0;
  LANStopRequest = 0;
  USBDeliverSamples = 0;
  LANDeliverSamples = 0;
  USBPacketsPerTransfer = 192;
  LANBlockUnits = 539;
  LANBlockBytes = 0xBF400;
  USBTimeoutBlocks = 1;
  LANTimeoutBlocks = 1;
  USBTwoChannels = 0;
  LANTwoChannels = 0;
  USBExpand16 = 0;
  LANExpand16 = 0;
  OpenCount = 0;
  for (auto& c : HostCallbacks) c = nullptr;
  for (auto& s : CallbackSources) s = 0;
  SampleRateChangePending = 0;
  LOChangePending = 0;
  for (auto& lo : ChannelLO) lo = 20000000;
  ReportedLOIndex = 0;
  USBSampleRate = 7812500;
  LANSampleRate = 7812500;
  ReportedSampleRateIsLAN = 0;
  for (auto& a : ActualAttIdx) a = 0.0f;
  for (auto& t : AntennaTune) t = 0;
  LastMixMagnitude = 0;
  LastMixPhase = 0;
  LastStatusWord = 0;
  ReceiverSerialByte = 0;
  USBStatusToggle = 0;
  USBNextSeq = 0;
  LANNextSeq = 0;
  USBLostCount = 0;
  LANLostCount = 0;
  for (auto& r : ReceiverRegisterMirror) r = 0;
  ClockWordReported = 0;
  IPSetError = 0;
  UpdateReplyLock.reset();
  UpdateReply = 0;
}

}  // namespace common

namespace rlink {

void ResetSenderStateForTest() {
  USBCmdCounter = 0;
  USBLastAcked = 0;
  USBCmdReady = 0;
  USBWriteStatus = 0;
  USBWriteWaits = 0;
  std::memset(&USBWriteOverlapped, 0, sizeof USBWriteOverlapped);
  StatusBatch.count = 0;
  LANLastAcked = 0;
  LANCmdReady = 0;
  LanSendStatus = 0;
  LanAckWait = 0;
  std::memset(&LanSendOverlapped, 0, sizeof LanSendOverlapped);
  LANStatusToggle = 0;
  ResetUSBFormatHoldForTest();
}

}  // namespace rlink
