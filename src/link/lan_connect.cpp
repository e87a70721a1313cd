/*
 * Finds the receiver on the network, tests both transports and starts the TCP data task when the
 * receiver identifies itself there. ConnectLAN first stops the earlier tasks and sockets, then
 * settles the address, then probes UDP while a separate task makes the TCP connection. The view
 * learns the outcome of each step. The order matters because the tasks, sockets and endpoints are
 * module-wide and the old users must be gone before they are set anew.
 */
#include "link/lan_connect.h"

#include <atomic>

#include "common/receiver_state.h"
#include "link/command_frames.h"
#include "link/firmware_label.h"
#include "link/lan_connect_task.h"
#include "link/lan_task_lease.h"
#include "link/stream_sockets.h"
#include "link/tcp_data_task.h"
#include "platform/sockets.h"

namespace rlink {
namespace {

// An IPv4 address as stored in a socket address: first octet first in memory.
constexpr std::uint32_t StoredAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  // Octets 1, 2, 3, 4 give 0x04030201. The last byte is cast before its shift because 128 or more
  // would not fit a signed int.
  const std::uint8_t bytes[4] = {a, b, c, d};
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::atomic<std::uint32_t> g_defaultAddress{StoredAddress(192, 168, 1, 10)};

constexpr std::size_t kHostNameSerialChars = 8;
constexpr std::uint8_t kIdentifyCode = common::Identify;

struct IdentifyReply {
  std::uint8_t bytes[12];
  // The length is tested first, so a short reply or a socket error never has its bytes judged.
  bool Good(int n) const { return n == 12 && bytes[4] == kIdentifyCode; }
  std::uint8_t Serial() const { return bytes[5]; }
  // Three bytes, lowest first: 0x05, 0x01, 0x00 give 0x105.
  std::uint32_t Version() const { return bytes[8] | bytes[9] << 8 | static_cast<std::uint32_t>(bytes[10]) << 16; }
};

// Whether the receiver answers the identify probe by UDP: one reply of 12
// bytes with the identify code, from the receiver's endpoint, within the
// socket's 200-ms time-out.
bool ProbeUDP(const net::Ipv4Endpoint& to) {
  const net::SocketHandle s = net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp);
  if (s == net::kInvalidSocket) return false;
  common::UDPSocket = s;
  net::setsockopt(s, net::SockOpt::RcvTimeo, 200);
  net::setsockopt(s, net::SockOpt::SndTimeo, 200);
  std::uint8_t frame[6];
  BuildLANIdentifyFrame(++common::LANCmdCounter, frame);
  bool answered = false;
  if (net::sendto(s, frame, sizeof frame, 0, to) == static_cast<int>(sizeof frame)) {
    // Datagrams from anyone else are passed over, a few at most.
    for (int tries = 0; tries < 4; ++tries) {
      IdentifyReply reply{};
      net::Ipv4Endpoint from;
      const int n = net::recvfrom(s, reply.bytes, sizeof reply.bytes, 0, &from);
      // An oversized datagram also reports an error but still goes through the sender check: a
      // stranger's is skipped, the receiver's fails the length test.
      if (n == net::kSocketError && net::WSAGetLastError() != net::kWsaeMsgSize) break;
      if (from != to) continue;
      answered = reply.Good(n);
      break;
    }
  }
  CloseUDPSocketIf(s);
  return answered;
}

// Stops any stream on the new connection and asks who is there.
bool IdentifyOverTCP(IdentifyReply& reply) {
  const net::SocketHandle s = common::LANSocket.load();
  if (s == net::kInvalidSocket) return false;
  // Sent before the identify frame, because stream bytes ahead of the reply would be taken for it.
  SendLANStopFrame(common::TransportTCP);
  std::uint8_t frame[6];
  BuildLANIdentifyFrame(++common::LANCmdCounter, frame);
  if (net::send(s, frame, sizeof frame, 0) != static_cast<int>(sizeof frame)) return false;
  // TCP may deliver the 12 bytes in pieces, so the receive waits for all of them.
  return reply.Good(net::recv(s, reply.bytes, sizeof reply.bytes, net::kMsgWaitAll));
}

}  // namespace

std::uint32_t DefaultReceiverAddress() { return g_defaultAddress.load(); }
void SetDefaultReceiverAddress(std::uint32_t addr) { g_defaultAddress.store(addr); }

// Longer serial text is cut to eight characters; shorter text is used whole.
std::string ReceiverHostName(const std::string& serialText) {
  return "KXJ537B" + serialText.substr(0, kHostNameSerialChars);
}

void ConnectLAN(LANConnectView& view) {
  // Both flags change before the address is checked, so a bad address also ends host delivery and
  // leaves the stop request set.
  common::LANStopRequest = 1;
  common::LANDeliverSamples = 0;
  view.ClearLinkControls();

  const std::string text = view.AddressText();
  const bool dhcp = text == "DHCP";
  std::uint32_t addr = net::inet_addr(text.c_str());
  if (addr == net::kInaddrNone || addr == 0) {
    if (!dhcp) {
      view.ShowAddressError();
      return;
    }
    // The fallback for DHCP, kept if the name lookup below finds nothing.
    addr = DefaultReceiverAddress();
  }

  StopLANDataTask(common::UDPTaskHandle, common::TransportUDP, std::chrono::milliseconds(500));
  StopLANDataTask(common::ReTaskHandle, common::TransportTCP, std::chrono::milliseconds(500));
  CloseLANSocket();  // also gives up a connect task still under way
  if (const plat::ITask old = common::ConTaskHandle.get()) {
    old.Wait(500);
    common::ConTaskHandle.ReleaseIf(old);
  }
  // Cleared only after the old tasks had their time to end; any earlier and one of them could miss
  // the request.
  common::LANStopRequest = 0;

  net::Ipv4Endpoint tcp{addr, net::htons(common::kTCPPort)};
  net::Ipv4Endpoint udp{addr, net::htons(common::kUDPPort)};
  if (dhcp) {
    net::Ipv4Endpoint found;
    if (net::getaddrinfo(ReceiverHostName(view.SerialText()).c_str(), std::to_string(common::kTCPPort).c_str(), &found) == 0) {
      tcp.addr = udp.addr = found.addr;
    }
  }
  // Set before the connect task starts, since StartConnectTask is passed no address.
  TCPEndpoint.set(tcp);
  const plat::ITask con = StartConnectTask();
  common::UDPEndpoint.set(udp);
  // The probe runs while the TCP connect is under way, so the wait below starts only after it.
  if (ProbeUDP(udp)) view.OfferUDP();

  if (!con.Wait(1500)) {
    CloseLANSocket();  // aborts the connect and gives the task up
    con.Wait(500);
    view.DisableTCP();
  } else {
    IdentifyReply reply{};
    // A finished task does not prove a connection; IdentifyOverTCP returns false when there is no
    // socket.
    if (IdentifyOverTCP(reply)) {
      common::ReceiverSerialByte = reply.Serial();
      view.ShowLinkUp(FirmwareLabel(reply.Version(), reply.Serial()));
      CloseLANSocket();
      // A handle still held keeps a second data task from starting, as the LAN buffers serve one
      // task at a time.
      if (!common::ReTaskHandle) {
        if (const auto pool = common::TaskPool.get()) {
          common::ReTaskHandle.set(plat::TTask::Run(std::make_shared<TReTask>(), *pool));
        }
      }
    }
  }
  common::ConTaskHandle.ReleaseIf(con);
}

}  // namespace rlink
