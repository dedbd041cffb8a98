// Sessions over the platform's network host: hosting, LAN discovery, joining by address, the
// full mesh of members, host migration and the delivery of state messages to the session
// layer. Serviced from the message pump on the main thread.
//
// Control messages travel on the reliable channel, state messages on the unreliable sequenced
// one, each framed with the sender's layout hash and whether more parts of a split message
// follow. A joiner connects to the host, whose welcome carries the session id, the joiner's
// join sequence number and the member list; it then connects to every member. When the host
// leaves, the earliest-joined member still present becomes host and announces it (the lowest
// sequence number wins a conflict).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network.h"

namespace net {

constexpr uint16_t kDefaultPort = 28760;       // the host's session port
constexpr uint16_t kDiscoveryPort = 28761;     // LAN discovery queries
constexpr uint32_t kApplicationMagic = 0x5BFDB060;  // connect value of every connection
// A member that stops answering counts as gone after this time (a machine loading its next
// project does not answer meanwhile).
constexpr uint32_t kPeerTimeoutMs = 10000;
// How long a joiner waits for the host's welcome and for each member's answer: a machine
// does not answer while it loads its project.
constexpr uint32_t kJoinTimeoutMs = 20000;

struct SessionInfo {
  std::string name;
  platform::NetAddress address;  // where the host takes joins
  int players = 0;
  uint32_t id = 0;
};

struct TransportSettings {
  uint16_t port = kDefaultPort;             // the host's port; joiners take any free port
  uint16_t discovery_port = kDiscoveryPort;
  uint32_t layout = 0;                      // this machine's project layout (0: unknown)
  uint32_t peer_timeout_ms = kPeerTimeoutMs;
};

enum class JoinResult { joined, no_answer, refused_layout, refused, failed };

// Opens a session as its host. False when the port cannot be bound.
bool host_session(const std::string& name, const TransportSettings& settings);
// Joins the session whose host takes joins at `host`. Waits at most a few seconds.
JoinResult join_session(const platform::NetAddress& host, const TransportSettings& settings);
// Broadcasts discovery queries and collects the answers for wait_ms (servicing this machine's
// own session meanwhile). *failed tells whether no query could be sent at all.
std::vector<SessionInfo> find_sessions(const TransportSettings& settings, int wait_ms,
                                       bool* failed = nullptr);

// Services the host: connections, control messages, state messages, migration. Installed as
// the pump service while a session is open.
void service();
// Leaves the session cleanly (the others hear of it at once) and closes the host.
void close_session();

bool session_open();
int member_count();        // other members connected
uint32_t join_sequence();  // this machine's
std::string last_error();  // text for the user when a join or host failed

}  // namespace net
