/*
 * Runs the LAN command channel, paced by the blocks that arrive. HandleLANTrailer takes each
 * trailer through a fixed order: sequence, status, replies, the send in flight, then the next
 * queued command. The sends share one static frame and one overlapped record, so neither may be
 * reused while a send is in flight. The other three entry points bring that record into a usable
 * state for a new task or connection.
 */
#include "link/lan_command_sender.h"

#include <cstring>
#include <mutex>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/queue_head.h"
#include "link/lan_block.h"
#include "link/replies.h"
#include "link/sender_state.h"
#include "link/stream_sockets.h"
#include "platform/sockets.h"

namespace rlink {
namespace {

bool InFlight(std::int32_t status) { return status == net::kWsaIoIncomplete || status == net::kWsaIoPending; }

// The frame must outlive its overlapped send, so it is static.
FrameBuffer g_lanFrame;
net::WSABUF g_lanBuffer;

// A gap counts once, whatever its size: with 10 expected and 13 received, the loss count rises by
// 1 and 14 is expected next. Nothing is counted while the expected number is below 6.
void CountSequence(std::uint32_t s) {
  const auto expected = static_cast<std::int32_t>(common::LANNextSeq.load());
  if (expected >= 6 && s != static_cast<std::uint32_t>(expected)) ++common::LANLostCount;
  common::LANNextSeq = s + 1;
}

void ParseTrailerReplies(const std::uint8_t* trailer) {
  const std::uint32_t count = GetU32(trailer + kTrailerReplyCount);
  // A count that does not fit the array drops the whole list, which keeps the loop inside entries.
  if (count == 0 || count > kMaxParsedReplies) return;
  ReplyEntry entries[kMaxParsedReplies];
  for (std::uint32_t i = 0; i < count; ++i) {
    entries[i].code = GetU32(trailer + kTrailerReplies + 8 * i);
    entries[i].sequence = GetU32(trailer + kTrailerReplies + 8 * i + 4);
  }
  ParseReplies({count, entries}, Link::LAN);
}

void StartSend() {
  LANCmdReady = 0;
  g_lanBuffer.len = static_cast<ULONG>(g_lanFrame.length);
  g_lanBuffer.buf = reinterpret_cast<char*>(g_lanFrame.bytes);
  const int r = net::WSASend(common::LANSocket.load(), &g_lanBuffer, 0, &LanSendOverlapped);
  const std::int32_t status = r == 0 ? 0 : net::WSAGetLastError();
  LanSendStatus = status;
  // Pending means the send goes on in the background; any other error ends the connection.
  if (status != 0 && status != net::kWsaIoPending) CloseLANSocket();
}

}  // namespace

// Call only with no send in flight, since the system still uses the record until the send
// completes.
void ResetLANSender(net::WSAEVENT event) {
  std::memset(&LanSendOverlapped, 0, sizeof LanSendOverlapped);
  LanSendOverlapped.hEvent = event;
  LANCmdReady = 1;
  LanSendStatus = 0;
  LanAckWait = 0;
}

// Half the budget goes to waiting and the rest to the time after the cancel: 501 ms splits into
// 250 and 251. On false the record may still be in use and must not be cleared.
bool CollectLANSend(net::SocketHandle s, std::uint32_t budgetMs) {
  if (!InFlight(LanSendStatus)) return true;
  const net::WSAEVENT event = LanSendOverlapped.hEvent;
  if (!event) return false;
  // A frame cut short would break the framing of the command channel, so
  // it is given time to finish before it is cancelled.
  if (!net::WSAWaitForEvent(event, budgetMs / 2)) {
    if (s != net::kInvalidSocket) net::CancelIoEx(s, &LanSendOverlapped);
    if (!net::WSAWaitForEvent(event, budgetMs - budgetMs / 2)) return false;
  }
  LanSendStatus = 0;
  return true;
}

void RestartLANSender(net::SocketHandle s, std::uint32_t budgetMs) {
  // Made once and kept, like the record it belongs to; only the running LAN
  // data task gets here.
  static net::WSAEVENT event = net::kInvalidEvent;
  // If creation fails, the next call tries again.
  if (!event) event = net::WSACreateEvent();
  if (CollectLANSend(s, budgetMs)) {
    ResetLANSender(event);
    return;
  }
  LANCmdReady = 1;
  LanAckWait = 0;
}

void HandleLANTrailer(const std::uint8_t* trailer) {
  CountSequence(GetU32(trailer + kTrailerSequence));
  const std::uint32_t status = GetU32(trailer + kTrailerStatus);
  common::LastStatusWord = status;
  const std::uint8_t tag = StatusReplyTag(status);
  // A tag equal to the last one marks replies already taken, so they are parsed once; tag 0 is
  // passed over.
  if (tag != 0 && tag != LANStatusToggle.load()) {
    LANStatusToggle = tag;
    ParseTrailerReplies(trailer);
  }

  const net::SocketHandle sock = common::LANSocket.load();
  if (sock != net::kInvalidSocket && InFlight(LanSendStatus)) {
    LanSendStatus = 0;
    DWORD bytes = 0;
    DWORD flags = 0;
    // Polls without waiting. An unfinished send keeps its in-flight status, while a failed one
    // makes the sender ready again. Success leaves LANCmdReady at 0, because a completed send is
    // not yet an acknowledgement.
    if (!net::WSAGetOverlappedResult(sock, &LanSendOverlapped, &bytes, false, &flags)) {
      const std::int32_t e = net::WSAGetLastError();
      LanSendStatus = e;
      if (!InFlight(e)) {
        LANCmdReady = 1;
        LanSendStatus = 0;
      }
    }
  }

  SendNextHead(
      common::LANCmdQueue, SenderCells<std::int32_t>{LANCmdReady, LanAckWait, LanSendStatus, common::LANCmdCounter},
      common::LANTimeoutBlocks,
      [](std::uint32_t n, const common::ReceiverCommand& c) { BuildLANCommandFrame(n, c, g_lanFrame); }, StartSend);
}

}  // namespace rlink
