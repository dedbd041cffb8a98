// The network services on ENet (one host, two channels) and on a plain UDP socket (LAN
// discovery), and the pump service hook.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/network.h"

namespace platform {

namespace {

// The service run at every pump (the network session's while one runs) and whether the ENet
// library was initialised, which holds for the rest of the process (reset() keeps it).
struct EnetState {
  PumpService service = nullptr;
  // Set before the attempt, so a failed initialisation is remembered and not tried again.
  bool initialise_tried = false;
  bool initialised = false;
  void reset() { service = nullptr; }
};
constinit EnetState g_enet;

// Hosts are opened on the main thread only.
bool enet_ready() {
  if (!g_enet.initialise_tried) {
    g_enet.initialise_tried = true;
    g_enet.initialised = enet_initialize() == 0;
    // The clean-up is registered only after success, and once, because this branch runs a single
    // time per process.
    if (g_enet.initialised) std::atexit(enet_deinitialize);
  }
  return g_enet.initialised;
}

// ENet keeps addresses in network byte order.
ENetAddress to_enet(const NetAddress& a) {
  // Only the host is swapped: ENet takes the port in host byte order, as NetAddress holds it.
  ENetAddress e;
  e.host = htonl(a.ip);
  e.port = a.port;
  return e;
}

// A peer's id is its index in the ENet host's peer array, and the same index selects its flags in
// known_ and outgoing_. ENet reuses these slots, so an id names a peer only while its connection
// lasts.
class EnetHost final : public NetHost {
 public:
  ~EnetHost() override {
    if (host_) enet_host_destroy(host_);
  }
  bool open(uint16_t port, int max_peers, uint32_t magic) override {
    // An object opens one host in its life; a second call fails while the first host exists.
    if (!enet_ready() || host_) return false;
    ENetAddress a;
    a.host = ENET_HOST_ANY;
    a.port = port;
    // The flag arrays have kMaxPeers entries, so the peer count may not exceed that. Both 0 and
    // 1000 become 256.
    if (max_peers < 1 || max_peers > kMaxPeers) max_peers = kMaxPeers;
    // Two channels, and no bandwidth limit in either direction.
    host_ = enet_host_create(&a, size_t(max_peers), 2, 0, 0);
    magic_ = magic;
    if (!host_) return false;
    ENetAddress bound;
    // Asks the socket for its port, because with port 0 the system chooses one.
    if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
    return true;
  }
  uint16_t port() const override { return port_; }
  // Only starts the attempt and returns the peer's id, or -1 without a host or a free slot. The
  // outcome arrives later from poll as a connected or disconnected event.
  int connect(const NetAddress& to, uint32_t timeout_ms) override {
    if (!host_) return -1;
    const ENetAddress a = to_enet(to);
    // The magic number travels as the connect data, which the accepting host compares with its own
    // in poll.
    ENetPeer* p = enet_host_connect(host_, &a, 2, magic_);
    if (!p) return -1;
    enet_peer_timeout(p, 0, timeout_ms, timeout_ms);
    // Marked before any event can be polled, so that the answer skips the magic test and a failed
    // attempt is reported.
    outgoing_[p - host_->peers] = true;
    return int(p - host_->peers);
  }
  void send(int peer, int channel, const uint8_t* bytes, size_t size) override {
    ENetPeer* p = peer_at(peer);
    // Messages to a peer still connecting or already leaving are dropped silently, not queued.
    if (!p || p->state != ENET_PEER_STATE_CONNECTED) return;
    // Without the fragment flag ENet would send an unreliable packet larger than the MTU as
    // reliable fragments.
    const enet_uint32 flags =
        channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket* packet = enet_packet_create(bytes, size, flags);
    // A successful send hands the packet to ENet; after a failed one it is still ours and must be
    // freed.
    if (packet && enet_peer_send(p, enet_uint8(channel), packet) != 0) enet_packet_destroy(packet);
  }
  void disconnect(int peer, bool now) override {
    ENetPeer* p = peer_at(peer);
    if (!p) return;
    // A reset drops the peer at once, without telling the other side and without an event here.
    // The other way notifies it and ends with a disconnected event from poll.
    if (now) enet_peer_reset(p);
    else enet_peer_disconnect(p, 0);
  }
  NetAddress address(int peer) const override {
    ENetPeer* p = peer_at(peer);
    if (!p) return {};
    return NetAddress{ntohl(p->address.host), p->address.port};
  }
  // Delivers at most one event per call without waiting, so the caller repeats it until it returns
  // false. Refused connections and other unreported events are skipped inside the loop. The
  // contents of out count only when the result is true.
  bool poll(NetEvent& out) override {
    if (!host_) return false;
    ENetEvent e;
    for (;;) {
      const int r = enet_host_service(host_, &e, 0);
      // 0 means nothing is waiting and a negative value is an ENet error; both end the polling.
      if (r <= 0) return false;
      const int id = int(e.peer - host_->peers);
      switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
          // An incoming connection must carry our magic number; our own outgoing ones are
          // answered by hosts that checked it on their side.
          if (!outgoing_[id] && e.data != magic_) {
            enet_peer_reset(e.peer);
            continue;
          }
          apply_timeout(e.peer);
          known_[id] = true;
          out = NetEvent{NetEvent::Kind::connected, id, 0, {}};
          return true;
        case ENET_EVENT_TYPE_DISCONNECT: {
          // Reported for connections we reported or started (a failed attempt), not for the
          // refused ones.
          const bool reported = known_[id] || outgoing_[id];
          known_[id] = outgoing_[id] = false;
          if (!reported) continue;
          out = NetEvent{NetEvent::Kind::disconnected, id, 0, {}};
          return true;
        }
        case ENET_EVENT_TYPE_RECEIVE:
          // The bytes are copied because the packet is destroyed next. That happens before the
          // known_ test, so packets from unreported peers are freed too.
          out = NetEvent{NetEvent::Kind::received, id, int(e.channelID),
                         std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength)};
          enet_packet_destroy(e.packet);
          if (!known_[id]) continue;
          return true;
        default:
          continue;
      }
    }
  }
  void flush() override {
    if (host_) enet_host_flush(host_);
  }
  // Takes effect when a connection is made; peers already connected keep their time-out.
  void set_peer_timeout(uint32_t ms) override { timeout_ = ms; }

 private:
  // Accepts any slot of the host, whether connected or not, so callers that need a live connection
  // must test the state.
  ENetPeer* peer_at(int i) const {
    if (!host_ || i < 0 || size_t(i) >= host_->peerCount) return nullptr;
    return host_->peers + i;
  }
  // The time-out, and a packet throttle that never drops: the engine services its host once
  // per tick, which ENet would take for congestion and answer by dropping state messages.
  void apply_timeout(ENetPeer* p) {
    // With timeout_ at 0 the peer keeps what it has, such as the time-out given to connect.
    if (timeout_) enet_peer_timeout(p, 0, timeout_, timeout_);
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  }
  ENetHost* host_ = nullptr;
  uint32_t magic_ = 0;
  uint16_t port_ = 0;
  uint32_t timeout_ = 0;
  static constexpr int kMaxPeers = 256;
  bool known_[kMaxPeers] = {};
  bool outgoing_[kMaxPeers] = {};
};

class UdpDiscovery final : public Discovery {
 public:
  ~UdpDiscovery() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool listen(uint16_t port) override { return open_socket(port, true); }
  bool open_seeker() override { return open_socket(0, false); }
  void broadcast(uint16_t port, const uint8_t* bytes, size_t size) override {
    // The second target is the broadcast address of the loopback network, for listeners on the
    // same machine.
    for (uint32_t ip : {uint32_t(INADDR_BROADCAST), uint32_t(0x7FFFFFFF)})
      send_to(NetAddress{ip, port}, bytes, size);
  }
  void send_to(const NetAddress& to, const uint8_t* bytes, size_t size) override {
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.ip);
    a.sin_port = htons(to.port);
    (void)::sendto(fd_, bytes, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  bool receive(std::vector<uint8_t>& bytes, NetAddress& from) override {
    if (fd_ < 0) return false;
    // A datagram longer than 1500 bytes is cut to the buffer.
    uint8_t buf[1500];
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket does not block, so an empty queue also ends here. An empty datagram gives n = 0
    // and counts as received, with no bytes.
    if (n < 0) return false;
    bytes.assign(buf, buf + n);
    from = NetAddress{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    return true;
  }

 private:
  bool open_socket(uint16_t port, bool reuse) {
    // Opening again replaces the earlier socket, so one object can change from seeking to
    // listening.
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int one = 1;
    // The system refuses to send to a broadcast address without this option.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Must be set before bind to have an effect; it lets a listener share its port with others
    // that set it. A seeker binds to port 0 and gets a free port from the system.
    if (reuse) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      // Marks the socket as gone, so that the destructor does not close the same descriptor twice.
      fd_ = -1;
      return false;
    }
    return true;
  }
  int fd_ = -1;
};

}  // namespace

std::string address_text(const NetAddress& a) {
  // The longest text has 21 characters plus the final zero, so 32 are enough. The top byte of ip
  // comes first.
  char t[32];
  std::snprintf(t, sizeof t, "%u.%u.%u.%u:%u", a.ip >> 24, (a.ip >> 16) & 255, (a.ip >> 8) & 255,
                a.ip & 255, unsigned(a.port));
  return t;
}

// Takes a host with an optional port after the last colon. out is written only on success.
bool parse_address(std::string_view text, uint16_t default_port, NetAddress& out) {
  std::string host(text);
  uint16_t port = default_port;
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    const std::string p = host.substr(colon + 1);
    char* end = nullptr;
    const long n = std::strtol(p.c_str(), &end, 10);
    // The whole port text must be a number from 1 to 65535: "host:", "host:80x" and "host:0" all
    // fail instead of falling back to the default port.
    if (p.empty() || *end || n < 1 || n > 65535) return false;
    port = uint16_t(n);
    host.resize(colon);
  }
  if (host.empty()) return false;
  in_addr a{};
  // Numeric addresses are tried first and need no name lookup, which could block the caller.
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    out = NetAddress{ntohl(a.s_addr), port};
    return true;
  }
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid; the first
  // result is taken.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out = NetAddress{ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr), port};
  freeaddrinfo(found);
  return true;
}

std::unique_ptr<NetHost> make_enet_host() { return std::make_unique<EnetHost>(); }
std::unique_ptr<Discovery> make_discovery() { return std::make_unique<UdpDiscovery>(); }

void set_pump_service(PumpService service) { g_enet.service = service; }
void run_pump_service() {
  // Does nothing while no service is set; setting nullptr removes the current one.
  if (g_enet.service) g_enet.service();
}

}  // namespace platform
