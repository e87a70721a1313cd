#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sockets.h"
#include "sim/receiver_engine.h"

// The receiver's LAN side on a loopback address of its own: TCP port 55557
// (commands split from the byte stream by opcode, the identify exchange,
// the TCP stream) and UDP port 55558 (the identify probe, the UDP stream),
// both streams in the format of their start frame, with trailers carrying
// the engine's status and replies, and faults on request. Built on the
// socket layer (net::), which the caller starts.
namespace sim {

class LANReceiver {
 public:
  enum class IdentifyAnswer { Full, Silent, ElevenBytes };
  enum class ProbeAnswer { Full, Silent, EightBytes, WrongCode };
  // Accept connections; refuse them (no listener); or let connects hang
  // (a listener whose queue is full and that never accepts).
  enum class Listening { Accept, Refuse, Stall };

  struct BlockFault {
    bool badMagic = false;           // the first magic word is wrong
    bool shortThenClose = false;     // TCP: half the block, then the connection closes
    std::uint32_t sequenceJump = 0;  // the block's number jumps ahead by this
  };
  // One datagram of a UDP block, in sending order.
  struct Datagram {
    std::uint32_t unit;           // the 1456 bytes of the block it carries
    std::uint32_t length = 1458;  // bytes sent: shorter or longer than a datagram is a fault
    std::int32_t index = -1;      // the index written; -1: the unit's own
  };

  // `address`: in network order, in 127.0.0.0/8.
  LANReceiver(ReceiverEngine& engine, std::uint32_t address);
  ~LANReceiver();
  LANReceiver(const LANReceiver&) = delete;
  LANReceiver& operator=(const LANReceiver&) = delete;

  // Binds the TCP and UDP ports; false when either cannot be bound.
  bool Start();
  std::uint32_t Address() const { return address_; }

  void SetListening(Listening l);
  void SetIdentifyAnswer(IdentifyAnswer a);
  void SetProbeAnswer(ProbeAnswer a);
  // While off, neither stream sends (a stall).
  void SetStreaming(bool on);
  // Blocks that the streams may still send, together; negative: no limit
  // (the default).
  void SetBlockBudget(std::int64_t blocks);
  void AddBlocks(std::int64_t blocks);
  // Blocks per second of each stream; 0: as fast as the link takes them.
  void SetPace(double blocksPerSecond);
  // Faults for the next `count` blocks of either stream.
  void QueueBlockFault(const BlockFault& f, int count = 1);
  // The next block that carries new replies gives this count (0 or 11).
  void SetReplyCountOnce(std::uint32_t count);
  // The datagrams of a coming UDP block, in sending order: plans are taken
  // one per block in the order given; a block without one sends all in order.
  void QueueUDPPlan(std::vector<Datagram> plan);
  // A well-formed datagram of index 0 from another port, to the UDP
  // stream's target.
  void SendForeignDatagram();
  // Closes every TCP connection from the receiver's side.
  void DropConnections();

  int Connections() const;
  int IdentifyRequests() const;
  int Probes() const;
  std::uint64_t BlocksSent() const;
  std::uint64_t UDPBlocksSent() const;
  bool UDPStreaming() const;

 private:
  struct Format {
    std::uint32_t units = 0;
    std::uint32_t sampleBytes = 0;
    bool sixteenBit = false;
    bool twoChannels = false;
    std::uint32_t BlockBytes() const { return units * 1456; }
  };
  struct Stream {
    Format format;
    std::uint32_t sequence = 0;
    std::uint64_t sample[2] = {};
    bool on = false;
  };
  struct Connection {
    net::SocketHandle sock = net::kInvalidSocket;
    std::mutex sendLock;
    Stream stream;  // under the receiver's lock
    bool closed = false;
    std::thread reader, streamer;
  };

  static Format FormatOf(std::uint8_t startCode);
  static std::size_t FrameLength(std::uint8_t opcode);

  bool OpenListener(Listening mode);
  void CloseListener();
  void AcceptLoop(net::SocketHandle listener);
  void ReadLoop(std::shared_ptr<Connection> c);
  void StreamLoop(std::shared_ptr<Connection> c);
  void OnTCPFrame(Connection& c, const std::uint8_t* f, std::size_t n);
  void UDPReadLoop(net::SocketHandle udp);
  void UDPStreamLoop(net::SocketHandle udp);
  void CloseConnection(Connection& c);

  // Under m_: waits until a block may go out on `stream` (or stopping).
  bool AwaitBlock(std::unique_lock<std::mutex>& lk, const Stream& stream, bool& connectionClosed);
  BlockFault TakeFault();
  // Fills a whole block of the stream's format into out and advances it.
  void BuildBlock(Stream& s, const BlockFault& f, std::uint8_t* out);
  void Pace(std::chrono::steady_clock::time_point& next);

  ReceiverEngine& engine_;
  const std::uint32_t address_;

  mutable std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  Listening listening_ = Listening::Accept;
  IdentifyAnswer identify_ = IdentifyAnswer::Full;
  ProbeAnswer probe_ = ProbeAnswer::Full;
  bool streaming_ = true;
  std::int64_t budget_ = -1;
  double pace_ = 0;
  std::vector<BlockFault> faults_;
  std::uint32_t replyCountOnce_ = ~0u;
  std::vector<std::vector<Datagram>> udpPlans_;
  int connections_ = 0, identifies_ = 0, probes_ = 0;
  std::uint64_t blocksSent_ = 0, udpBlocksSent_ = 0;

  net::SocketHandle listener_ = net::kInvalidSocket;
  net::SocketHandle stallPeer_ = net::kInvalidSocket;  // fills a stalled listener's queue
  std::thread acceptor_;
  std::vector<std::shared_ptr<Connection>> conns_;

  net::SocketHandle udp_ = net::kInvalidSocket;
  net::Ipv4Endpoint udpTarget_{};
  Stream udpStream_;
  std::thread udpReader_, udpStreamer_;
};

// Per-test loopback addresses: 127.a.b.c from the running test's ordinal
// and a counter, so that tests may run side by side; never 127.0.0.1.
std::uint32_t TestLoopbackAddress(std::uint32_t testOrdinal);
// The address for a test's simulated receiver: its own loopback address,
// but 127.0.0.1 on Windows, where wine reports every loopback sender as
// 127.0.0.1 (the tests there run one after another).
std::uint32_t ReceiverTestAddress(std::uint32_t testOrdinal);

}  // namespace sim
