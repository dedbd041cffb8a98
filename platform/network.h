// Network services of the platform: one datagram host with connected peers (ENet backend,
// platform/enet/), a reliable channel and an unreliable sequenced one, and the UDP broadcast
// socket of LAN discovery. Nothing here knows sessions; network/ builds them on top.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NetAddress {
  uint32_t ip = 0;    // IPv4, host byte order
  uint16_t port = 0;
  bool operator==(const NetAddress&) const = default;
};
std::string address_text(const NetAddress& a);  // "192.168.1.4:28760"
// "ADDR[:PORT]" (a dotted address or a host name); default_port when no port is given.
bool parse_address(std::string_view text, uint16_t default_port, NetAddress& out);

constexpr int kReliableChannel = 0;
constexpr int kStateChannel = 1;  // unreliable, sequenced, fragmented above the MTU

struct NetEvent {
  enum class Kind { connected, disconnected, received };
  Kind kind = Kind::received;
  int peer = -1;
  int channel = 0;
  std::vector<uint8_t> data;
};

class NetHost {
 public:
  virtual ~NetHost() = default;
  // Binds the host to port (0: any free port) for up to max_peers connections. Connections
  // whose connect value is not `magic` are refused and never reported.
  virtual bool open(uint16_t port, int max_peers, uint32_t magic) = 0;
  virtual uint16_t port() const = 0;
  // Starts a connection; the peer number, or -1. `connected` follows when it is made, or
  // `disconnected` when nobody answers within timeout_ms (the peer time-out applies after).
  virtual int connect(const NetAddress& to, uint32_t timeout_ms) = 0;
  virtual void send(int peer, int channel, const uint8_t* bytes, size_t size) = 0;
  // A clean leave (the peer hears of it at once); `now` drops the peer without waiting.
  virtual void disconnect(int peer, bool now) = 0;
  virtual NetAddress address(int peer) const = 0;
  // Services the host without waiting; true with the next event while there is one.
  virtual bool poll(NetEvent& event) = 0;
  virtual void flush() = 0;
  // Time after which an unanswering peer counts as gone.
  virtual void set_peer_timeout(uint32_t ms) = 0;
};
std::unique_ptr<NetHost> make_enet_host();

// LAN discovery: a host answers broadcast queries on a fixed port; a seeker broadcasts them.
class Discovery {
 public:
  virtual ~Discovery() = default;
  // Listens for queries on port (SO_REUSEADDR, so that several hosts of one machine hear them).
  virtual bool listen(uint16_t port) = 0;
  // A seeker's socket on any port (SO_BROADCAST).
  virtual bool open_seeker() = 0;
  // Broadcasts bytes to port on every reachable network (and on the loopback network).
  virtual void broadcast(uint16_t port, const uint8_t* bytes, size_t size) = 0;
  virtual void send_to(const NetAddress& to, const uint8_t* bytes, size_t size) = 0;
  // Next datagram waiting, without waiting; false when there is none.
  virtual bool receive(std::vector<uint8_t>& bytes, NetAddress& from) = 0;
};
std::unique_ptr<Discovery> make_discovery();

// A step the message pump runs on every pass (the network layer services its host there, so
// that every wait loop of the engine keeps peers alive).
using PumpService = void (*)();
void set_pump_service(PumpService service);
void run_pump_service();

}  // namespace platform
