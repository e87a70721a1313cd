// The LAN connect and the connect task against the simulated receiver.
#include <string>

#include "link/lan_connect.h"
#include "link/lan_connect_task.h"
#include "link/stream_sockets.h"
#include "lan_fixture.h"

using namespace rlink;
using Listening = sim::LANReceiver::Listening;
using Identify = sim::LANReceiver::IdentifyAnswer;
using Probe = sim::LANReceiver::ProbeAnswer;

namespace {

// The controls the connect reads and sets, as the window's radio buttons
// behave: checking TCP unchecks UDP.
struct FakeView : LANConnectView {
  std::string address;
  std::string serial = "0000";
  bool tcpEnabled = true, tcpChecked = true, udpEnabled = true, udpChecked = false, lanChecked = true;
  std::string label;

  std::string AddressText() override { return address; }
  std::string SerialText() override { return serial; }
  void ClearLinkControls() override {
    lanChecked = false;
    tcpEnabled = tcpChecked = false;
    udpEnabled = udpChecked = false;
  }
  void ShowAddressError() override { address = "Error!"; }
  // UDP is selected only while TCP is not. In whichever order this and ShowLinkUp are called, a
  // successful connect ends with TCP checked and UDP merely enabled.
  void OfferUDP() override {
    udpEnabled = true;
    if (!tcpChecked) udpChecked = true;
  }
  void DisableTCP() override { tcpEnabled = false; }
  void ShowLinkUp(const std::string& firmwareLabel) override {
    label = firmwareLabel;
    tcpEnabled = tcpChecked = true;
    udpChecked = false;
    lanChecked = true;
  }
};

struct ConnectTest : LANFixture {
  FakeView view;
  void SetUp() override {
    LANFixture::SetUp();
    view.address = Dotted(address);
  }
};

TEST_F(ConnectTest, RejectedAddressesLeaveTheLinkAsItWas) {
  // Opens a connection first, so that there is one a rejected address could wrongly close.
  ConnectLANSocket();
  const net::SocketHandle open = common::LANSocket;
  // The keyword is case-sensitive: "dhcp" is rejected here, while "DHCP" starts a lookup. The
  // window's own "Error!" is rejected as well, so connecting again without editing fails the same
  // way.
  for (const char* text : {"0.0.0.0", "255.255.255.255", "dhcp", "", "Error!", " "}) {
    SCOPED_TRACE(text);
    view.address = text;
    // Cleared in each round, so that the 1 found afterwards comes from this rejection.
    common::LANStopRequest = 0;
    ConnectLAN(view);
    EXPECT_EQ(view.address, "Error!");
    EXPECT_EQ(common::LANStopRequest, 1);
    EXPECT_EQ(common::LANSocket.load(), open) << "the connection is not closed";
    EXPECT_FALSE(view.tcpEnabled || view.udpEnabled || view.lanChecked);
  }
  // No probe was sent, and the one connection is the one opened at the start.
  EXPECT_EQ(rx->Probes(), 0);
  EXPECT_EQ(rx->Connections(), 1);
}

TEST_F(ConnectTest, OutcomesOfTheConnect) {
  struct Case {
    const char* name;
    Listening listening;
    Identify identify;
    Probe probe;
    bool socketOpen;  // left open after a failed identify
    bool identified;
    bool udpOffered;
  };
  const Case cases[] = {
      {"connect refused", Listening::Refuse, Identify::Full, Probe::Full, false, false, true},
      {"probe reply of 8 bytes", Listening::Refuse, Identify::Full, Probe::EightBytes, false, false, false},
      {"probe reply of another code", Listening::Refuse, Identify::Full, Probe::WrongCode, false, false, false},
      {"no identify reply", Listening::Accept, Identify::Silent, Probe::Silent, true, false, false},
      {"identify reply of 11 bytes", Listening::Accept, Identify::ElevenBytes, Probe::Full, true, false, true},
      {"identified", Listening::Accept, Identify::Full, Probe::Full, false, true, true},
      {"identified, no probe reply", Listening::Accept, Identify::Full, Probe::Silent, false, true, false},
      {"connect wait ran out", Listening::Stall, Identify::Full, Probe::Silent, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StopLANTasks();
    rx->SetListening(c.listening);
    rx->SetIdentifyAnswer(c.identify);
    rx->SetProbeAnswer(c.probe);
    view.address = Dotted(address);
    ConnectLAN(view);
    EXPECT_EQ(common::LANStopRequest, 0);
    EXPECT_EQ(common::LANSocket.load() != net::kInvalidSocket, c.socketOpen && !c.identified);
    EXPECT_EQ(static_cast<bool>(common::ReTaskHandle), c.identified) << "a TCP data task only after an identify";
    EXPECT_EQ(view.lanChecked, c.identified);
    EXPECT_EQ(view.tcpEnabled && view.tcpChecked, c.identified);
    EXPECT_EQ(view.udpEnabled, c.udpOffered);
    EXPECT_EQ(view.udpChecked, c.udpOffered && !c.identified);
    // Once identified, the new data task may already run a connect task of its own.
    if (!c.identified) EXPECT_FALSE(static_cast<bool>(common::ConTaskHandle));
    if (c.identified) {
      EXPECT_EQ(view.label, "KXJ537 V10A S/N 0007");
      EXPECT_EQ(common::ReceiverSerialByte, 7);
      // The new data task makes its own connection and starts the stream.
      const int starts = engine.StartFrames(1);
      EXPECT_TRUE(WaitFor([&] { return engine.StartFrames(1) == starts + 1; }));
    }
  }
  rx->SetListening(Listening::Accept);
}

// The version is shown in hexadecimal with at least three digits, so 0x80 becomes V080 and 0x12345
// stays whole. The serial byte is decimal, padded to four digits: 42 becomes 0042.
TEST_F(ConnectTest, FirmwareCaptionsFromTheIdentifyReply) {
  struct Case {
    std::uint32_t version;
    std::uint8_t serial;
    const char* caption;
  };
  for (const Case c : {Case{0x80, 0, "KXJ537 V080 S/N 0000"}, Case{0x8000, 255, "KXJ537 V8000 S/N 0255"},
                       Case{0x12345, 42, "KXJ537 V12345 S/N 0042"}}) {
    SCOPED_TRACE(c.caption);
    StopLANTasks();
    engine.firmwareVersion = c.version;
    engine.serialByte = c.serial;
    ConnectLAN(view);
    EXPECT_EQ(view.label, c.caption);
    EXPECT_EQ(common::ReceiverSerialByte, c.serial);
  }
}

// The resolver is a plain function that can capture nothing, so the test passes the address in,
// and gets the requested name back, through these globals.
std::string g_askedHost;
std::uint32_t g_resolvedAddress = 0;
int FakeResolver(const char* host, const char*, net::Ipv4Endpoint* out) {
  g_askedHost = host;
  *out = {g_resolvedAddress, net::htons(55557)};
  return 0;
}
// Records the name as well, so the failing case also proves that a lookup was tried before the
// fallback.
int FailingResolver(const char* host, const char*, net::Ipv4Endpoint*) {
  g_askedHost = host;
  return net::kWsaHostNotFound;
}

TEST_F(ConnectTest, DhcpLooksTheReceiverUpByItsSerialNumber) {
  struct Case {
    const char* serial;
    const char* host;
    bool found;
  };
  g_resolvedAddress = address;
  // The host name is KXJ537B followed by at most eight characters of the serial text: the 15-digit
  // serial is cut to 12345678. An empty serial leaves the bare prefix, which is still looked up.
  for (const Case c : {Case{"0042", "KXJ537B0042", true}, Case{"", "KXJ537B", true},
                       Case{"123456789012345", "KXJ537B12345678", true}, Case{"0042", "KXJ537B0042", false}}) {
    SCOPED_TRACE(c.serial);
    StopLANTasks();
    net::InstallResolver(c.found ? FakeResolver : FailingResolver);
    // A failed lookup falls back to the default address, here the receiver's.
    SetDefaultReceiverAddress(c.found ? sim::TestLoopbackAddress(TestOrdinal()) : address);
    view.address = "DHCP";
    view.serial = c.serial;
    ConnectLAN(view);
    EXPECT_EQ(g_askedHost, c.host);
    EXPECT_TRUE(view.lanChecked);
    // Both endpoints get the same address, whether it came from the lookup or the fallback; UDP
    // uses the port after TCP's.
    EXPECT_EQ(rlink::TCPEndpoint.get(), (net::Ipv4Endpoint{address, net::htons(55557)}));
    EXPECT_EQ(common::UDPEndpoint.get(), (net::Ipv4Endpoint{address, net::htons(55558)}));
  }
  // Takes the fake out again, so that later tests do not resolve names through it.
  net::InstallResolver(nullptr);
}

// A TCP data task held up in a host callback is given up after 500 ms: the
// TCP stop frame goes out on its connection, and the task ends by itself
// once the callback returns, though the stop request was cleared meanwhile.
TEST_F(ConnectTest, AnOldTCPTaskThatDoesNotEndIsGivenUp) {
  ConnectLAN(view);
  ASSERT_TRUE(view.lanChecked);
  Route(0, 2);
  common::LANDeliverSamples = 1;
  log.hold = true;
  ASSERT_TRUE(WaitFor([&] { return log.holding.load(); }));
  const plat::ITask old = common::ReTaskHandle.get();
  const int stops = engine.StopFrames(1);
  ConnectLAN(view);
  // The old connection's frame may still be on its way to the receiver.
  EXPECT_TRUE(WaitFor([&] { return engine.StopFrames(1) >= stops + 2; })) << "for the old task, then before the identify";
  EXPECT_TRUE(view.lanChecked);
  EXPECT_FALSE(old.Finished());
  log.hold = false;
  EXPECT_TRUE(old.Wait(30000)) << "the given-up task ends";
  EXPECT_NE(common::ReTaskHandle.get(), old);
}

TEST_F(ConnectTest, TheConnectTaskLeavesLANSocketAloneWhenStoppedOrGivenUp) {
  // With the stop requested before the task runs, it must end without publishing a socket or
  // reaching the receiver.
  common::LANStopRequest = 1;
  plat::ITask t = plat::TTask::Run(std::make_shared<TConTask>(), *common::TaskPool.get());
  ASSERT_TRUE(t.Wait(30000));
  EXPECT_EQ(common::LANSocket.load(), net::kInvalidSocket);
  EXPECT_EQ(rx->Connections(), 0);
  common::LANStopRequest = 0;

  // Given up while its connect hangs: it never writes LANSocket again, not
  // even to clear it after its connect failed.
  rx->SetListening(Listening::Stall);
  t = plat::TTask::Run(std::make_shared<TConTask>(), *common::TaskPool.get());
  // Once the handle is published the task is in its connect, so the close below hits a connect
  // under way.
  ASSERT_TRUE(WaitFor([] { return common::LANSocket.load() != net::kInvalidSocket; }));
  EXPECT_FALSE(t.Finished());
  CloseLANSocket();
  // An unconnected UDP socket is enough here: it only has to be a valid handle that the old task
  // could overwrite or clear.
  const net::SocketHandle successor = net::socket(net::kAfInet, net::kSockDgram, net::kIpprotoUdp);
  common::LANSocket = successor;
  // The check has to wait for the task's end, since its failure path is where a stray write to
  // LANSocket could still happen.
  ASSERT_TRUE(t.Wait(30000));
  EXPECT_EQ(common::LANSocket.load(), successor);

  // Made before the socket was closed, a task that runs only afterwards
  // does not connect at all.
  common::LANSocket = net::kInvalidSocket;
  // What counts is when the task object was made, not when it starts: the close after this line
  // gives it up before it has run.
  auto late = std::make_shared<TConTask>();
  CloseLANSocket();
  common::LANSocket = successor;
  t = plat::TTask::Run(late, *common::TaskPool.get());
  ASSERT_TRUE(t.Wait(30000));
  EXPECT_EQ(common::LANSocket.load(), successor);
  // LANSocket is cleared before the handle is closed, so it never names a closed socket that later
  // cleanup might close again.
  common::LANSocket = net::kInvalidSocket;
  net::closesocket(successor);
  rx->SetListening(Listening::Accept);
}

}  // namespace
