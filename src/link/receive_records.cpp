#include "link/receive_records.h"

#include <chrono>

namespace rlink {

bool RxRing::Prepare(std::size_t i, std::uint8_t* buffer, ULONG len, DWORD flags) {
  RxRecord& r = records_[i];
  if (r.posted) return false;  // never posted again while its receive may run
  if (!r.ov.hEvent) r.ov.hEvent = net::WSACreateEvent();
  if (!r.ov.hEvent) return false;
  const net::WSAEVENT event = r.ov.hEvent;
  r.ov = {};
  r.ov.hEvent = event;  // the posting call resets it: no reset of our own per datagram
  r.desc.len = len;
  r.desc.buf = reinterpret_cast<char*>(buffer);
  r.flags = flags;
  r.from = {};
  r.fromLen = sizeof r.from;
  r.endedAtPost = 0;
  return true;
}

int RxRing::Taken(std::size_t i, int rc) {
  const int error = rc == 0 ? 0 : net::WSAGetLastError();
  if (rc == 0 || error == net::kWsaIoPending) {
    records_[i].posted = true;
    return 0;
  }
  // A queued datagram too big for the buffer is consumed by the post: the
  // receive's outcome, not a refusal of the socket.
  if (error == net::kWsaeMsgSize) {
    records_[i].endedAtPost = error;
    return 0;
  }
  return error;
}

int RxRing::PostStream(std::size_t i, net::SocketHandle s, std::uint8_t* buffer, ULONG len) {
  // The wait-all flag asks for the buffer to be filled whole, as a stream has no block boundaries
  // of its own.
  if (!Prepare(i, buffer, len, net::kMsgWaitAll)) return net::kWsaeNoBufs;
  RxRecord& r = records_[i];
  return Taken(i, net::WSARecv(s, &r.desc, &r.flags, &r.ov));
}

int RxRing::PostDatagram(std::size_t i, net::SocketHandle s, std::uint8_t* buffer, ULONG len) {
  if (!Prepare(i, buffer, len, 0)) return net::kWsaeNoBufs;
  RxRecord& r = records_[i];
  return Taken(i, net::WSARecvFrom(s, &r.desc, &r.flags, &r.from, &r.fromLen, &r.ov));
}

RxResult RxRing::Poll(std::size_t i, net::SocketHandle s) {
  RxRecord& r = records_[i];
  if (const int ended = r.endedAtPost) {
    r.endedAtPost = 0;
    return {RxState::Failed, 0, ended};
  }
  if (!r.posted) return {RxState::Failed, 0, net::kWsaeInval};
  DWORD bytes = 0;
  DWORD flags = 0;
  if (net::WSAGetOverlappedResult(s, &r.ov, &bytes, false, &flags)) {
    r.posted = false;
    return {RxState::Done, bytes, 0};
  }
  const int error = net::WSAGetLastError();
  if (error == net::kWsaIoIncomplete) return {RxState::Incomplete, 0, 0};
  // A stale handle says nothing of the record: only its event tells that
  // the receive has ended.
  if (net::WSAWaitForEvent(r.ov.hEvent, 0)) r.posted = false;
  return {RxState::Failed, bytes, error};
}

bool RxRing::Collect(net::SocketHandle s, std::uint32_t budgetMs) {
  using Clock = std::chrono::steady_clock;
  // All receives are cancelled before any is waited for, so they wind down together. With an
  // invalid socket nothing can be cancelled, and the waits alone decide.
  if (s != net::kInvalidSocket) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (records_[i].posted) net::CancelIoEx(s, &records_[i].ov);
    }
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
  bool all = true;
  for (std::size_t i = 0; i < count_; ++i) {
    RxRecord& r = records_[i];
    if (!r.posted) continue;
    // The records share one deadline: with 100 ms, if the first takes 70, the next has 30 left.
    // Past the deadline the wait is 0, which still collects receives that have already ended.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (net::WSAWaitForEvent(r.ov.hEvent, left > 0 ? static_cast<std::uint32_t>(left) : 0)) {
      r.posted = false;
    } else {
      // Stays posted, so Prepare refuses this record until a later Poll or Collect sees it end.
      all = false;
    }
  }
  return all;
}

}  // namespace rlink
