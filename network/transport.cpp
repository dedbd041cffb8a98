// The transport over the platform's network host: control messages, hosting, LAN discovery,
// joining, the member mesh, host election and migration, and state-message delivery.
#include "network/transport.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/math.h"
#include "network/session.h"

namespace net {
namespace {

using platform::NetAddress;
using platform::NetEvent;

// Control messages (reliable channel), first byte.
enum Control : uint8_t { kJoin = 1, kWelcome = 2, kRefuse = 3, kMesh = 4, kHostIs = 5 };
// Values start at 1 because Transport::refused uses 0 for "no refusal yet".
enum Refusal : uint8_t { kRefusedLayout = 1, kRefusedNotHost = 2, kRefusedFull = 3 };
constexpr size_t kMaxPlayers = 100;  // this machine and the members
// State frames: flags byte (bit 0: the last part of a message), layout hash, the message.
constexpr size_t kFrameHeader = 5;
constexpr uint8_t kQuery[4] = {'Z', 'V', 'Q', '1'};
// Queries are padded to this size and answers never exceed it, so that a forged query cannot
// make a host send more bytes than it received.
constexpr size_t kQueryBytes = 256;
constexpr uint8_t kAnswer[4] = {'Z', 'V', 'A', '1'};
constexpr size_t kMaxName = 200;  // an answer: 4 + 4 + 2 + 2 + 200 bytes at most

// A connected peer. This machine has no entry of its own, so head counts add 1.
struct Member {
  int peer = -1;
  uint32_t seq = 0;
  NetAddress address;
  int machine = -1;  // machine number its state messages carry
};

// What an outgoing connection is for.
enum class Purpose { none, join, mesh };

// State of the one open session. A null host means that no session is open; discovery is set while
// this machine is host and could open its discovery port.
struct Transport {
  std::unique_ptr<platform::NetHost> host;
  std::unique_ptr<platform::Discovery> discovery;
  TransportSettings settings;
  std::string name;
  uint32_t session_id = 0;
  // next_seq is the number for the next joiner. Members that are not host keep it current too, so
  // that a new host does not hand out a used number.
  uint32_t own_seq = 0, host_seq = 0, next_seq = 1;
  bool is_host = false;
  std::vector<Member> members;
  // Indexed by connection number. handle() reads it to pick the first message on an outgoing
  // connection; incoming ones stay at none.
  Purpose purpose[256] = {};
  uint32_t mesh_seq[256] = {};  // join sequence numbers of the members the welcome named
  // Join in progress.
  int join_peer = -1;
  bool welcomed = false;
  int refused = 0;
  bool join_lost = false;
  std::string error;
  void reset() { *this = Transport{}; }
};
Transport g;

// Builds messages low byte first, whatever the machine's own order: u32(0x01020304) appends 04 03
// 02 01.
class Writer {
 public:
  Writer& u8(uint8_t v) { return bytes.push_back(v), *this; }
  Writer& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Writer& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  // Adds neither length nor terminator, so text has to be the last field of a message.
  Writer& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// Reads what Writer wrote. A read past the end returns false and leaves v as it was, but may have
// consumed a byte or two, so stop at the first failure. The vector is held by reference and must
// outlive the reader.
class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& b, size_t at = 0) : b_(b), at_(at) {}
  bool u8(uint8_t& v) {
    if (at_ + 1 > b_.size()) return false;
    v = b_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    uint8_t a, b;
    if (!u8(a) || !u8(b)) return false;
    v = uint16_t(a | b << 8);
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t a, b;
    if (!u16(a) || !u16(b)) return false;
    v = uint32_t(a) | uint32_t(b) << 16;
    return true;
  }
  std::string rest() const { return std::string(b_.begin() + long(std::min(at_, b_.size())), b_.end()); }
  size_t left() const { return at_ < b_.size() ? b_.size() - at_ : 0; }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_;
};

void send(int peer, const Writer& w) {
  g.host->send(peer, platform::kReliableChannel, w.bytes.data(), w.bytes.size());
}

// The pointer goes into the member vector, so do not keep it across a push_back or erase.
Member* member_at(int peer) {
  for (Member& m : g.members)
    if (m.peer == peer) return &m;
  return nullptr;
}

void sleep_ms(int ms) {
  // nanosleep rejects a nanosecond field of a whole second, so ms has to stay below 1000.
  timespec t{0, long(ms) * 1000000L};
  nanosleep(&t, nullptr);
}

uint32_t random_id() {
  std::random_device rd;
  // The lowest bit is set so that the id cannot be 0, the value of an unset session_id.
  return (uint32_t(rd()) << 1) | 1u;
}

// size may be at most kMessageBytes, the room the static frame has after its header.
void send_state_part(const uint8_t* bytes, size_t size, bool last) {
  if (!g.host) return;
  static uint8_t frame[kMessageBytes + kFrameHeader];
  frame[0] = last ? 1 : 0;
  const uint32_t layout = state().layout;
  std::memcpy(frame + 1, &layout, 4);
  std::memcpy(frame + kFrameHeader, bytes, size);
  for (const Member& m : g.members)
    g.host->send(m.peer, platform::kStateChannel, frame, size + kFrameHeader);
  if (last) g.host->flush();  // out now, not at the next tick's pump
}

void announce_host() {
  Writer w;
  w.u8(kHostIs).u32(g.own_seq);
  for (const Member& m : g.members) send(m.peer, w);
}

void become_host() {
  g.is_host = true;
  g.host_seq = g.own_seq;
  set_host(true);
  // The next number must exceed those in use: with own number 2, members 3 and 5 and next_seq 4,
  // the next joiner gets 6.
  uint32_t highest = g.own_seq;
  for (const Member& m : g.members) highest = std::max(highest, m.seq);
  g.next_seq = std::max(g.next_seq, highest + 1);
  g.discovery = platform::make_discovery();
  // Without the discovery port the session still runs and takes joins by address; it just does not
  // answer queries.
  if (!g.discovery->listen(g.settings.discovery_port)) g.discovery.reset();
  announce_host();
}

void step_down(uint32_t host_seq) {
  g.is_host = false;
  g.host_seq = host_seq;
  set_host(false);
  g.discovery.reset();
}

// The host is gone: the earliest-joined member still present takes over.
void elect_host() {
  // Members work this out separately, without a vote, and equal member lists give the same result.
  // With 2, 3 and 5 left, machine 2 becomes host while 3 and 5 just record 2. If lists differ and
  // two machines claim the role, the kHostIs exchange settles it.
  uint32_t lowest = g.own_seq;
  for (const Member& m : g.members) lowest = std::min(lowest, m.seq);
  if (lowest == g.own_seq) become_host();
  else g.host_seq = lowest;
}

void welcome(int peer, uint32_t layout) {
  if (!g.is_host) {
    send(peer, Writer().u8(kRefuse).u8(kRefusedNotHost));
    return;
  }
  // A layout of 0 on either side means unknown and passes.
  if (g.settings.layout != 0 && layout != 0 && layout != g.settings.layout) {
    send(peer, Writer().u8(kRefuse).u8(kRefusedLayout));
    return;
  }
  // The 1 is this machine: with 98 members one more may enter as player 100, with 99 the joiner is
  // refused.
  if (g.members.size() + 1 >= kMaxPlayers) {
    send(peer, Writer().u8(kRefuse).u8(kRefusedFull));
    return;
  }
  const uint32_t seq = g.next_seq++;
  Writer w;
  // on_welcome() reads these fields in the same order. The list is written before the joiner is
  // added, so it names neither the joiner nor this host, whose number goes in the header.
  w.u8(kWelcome).u32(g.session_id).u32(seq).u32(g.own_seq).u16(uint16_t(g.members.size()));
  for (const Member& m : g.members) w.u32(m.seq).u32(m.address.ip).u16(m.address.port);
  send(peer, w);
  if (!member_at(peer)) g.members.push_back(Member{peer, seq, g.host->address(peer)});
}

void on_welcome(int peer, ByteReader& r) {
  uint32_t session = 0, seq = 0, host_seq = 0;
  uint16_t count = 0;
  if (peer != g.join_peer || !r.u32(session) || !r.u32(seq) || !r.u32(host_seq) || !r.u16(count))
    return;
  g.session_id = session;
  g.own_seq = seq;
  g.host_seq = host_seq;
  // The connection to the host already exists, so the host becomes a member at once; the others in
  // the list still need connections.
  g.members.push_back(Member{peer, host_seq, g.host->address(peer)});
  for (uint16_t k = 0; k < count; ++k) {
    uint32_t mseq = 0, ip = 0;
    uint16_t port = 0;
    if (!r.u32(mseq) || !r.u32(ip) || !r.u16(port)) break;
    const int p = g.host->connect(NetAddress{ip, port}, kJoinTimeoutMs);
    if (p >= 0 && p < 256) {
      g.purpose[p] = Purpose::mesh;
      g.mesh_seq[p] = mseq;
    }
  }
  // Set after the connections are started, so that pending() in join_session() finds them.
  g.welcomed = true;
}

void on_control(int peer, const std::vector<uint8_t>& data) {
  ByteReader r(data);
  uint8_t kind = 0;
  if (!r.u8(kind)) return;
  switch (kind) {
    case kJoin: {
      uint32_t layout = 0;
      // The result is ignored on purpose: a join without a layout leaves 0, which welcome() takes
      // as unknown.
      r.u32(layout);
      welcome(peer, layout);
      break;
    }
    case kWelcome:
      on_welcome(peer, r);
      break;
    case kRefuse: {
      uint8_t why = 0;
      r.u8(why);
      // A missing or zero reason must still end the wait in join_session(), so it is turned into a
      // non-zero one.
      if (peer == g.join_peer) g.refused = why ? int(why) : int(kRefusedNotHost);
      break;
    }
    case kMesh: {
      uint32_t session = 0, seq = 0;
      if (!r.u32(session) || !r.u32(seq) || session != g.session_id) {
        g.host->disconnect(peer, false);
        break;
      }
      if (!member_at(peer)) g.members.push_back(Member{peer, seq, g.host->address(peer)});
      // Machines that are not host learn here which numbers are taken: after seq 7, next_seq is at
      // least 8.
      g.next_seq = std::max(g.next_seq, seq + 1);
      break;
    }
    case kHostIs: {
      uint32_t seq = 0;
      if (!r.u32(seq) || !member_at(peer)) break;
      // The lower number wins between two hosts. If 2 and 4 both claim the role, 4 steps down on
      // hearing 2, and 2 answers the claim of 4 with its own. A machine that is not host just
      // records the number.
      if (g.is_host && seq < g.own_seq) step_down(seq);
      else if (g.is_host && seq > g.own_seq) send(peer, Writer().u8(kHostIs).u32(g.own_seq));
      else if (!g.is_host) g.host_seq = seq;
      break;
    }
    default:
      break;
  }
}

void on_state(int peer, const std::vector<uint8_t>& data) {
  Member* m = member_at(peer);
  if (!m || data.size() < kFrameHeader) return;
  uint32_t layout = 0;
  std::memcpy(&layout, data.data() + 1, 4);
  const size_t size = std::min(data.size() - kFrameHeader, kMessageBytes);
  const int machine = receive(data.data() + kFrameHeader, size, (data[0] & 1) != 0, layout);
  // A negative result leaves the number learned earlier in place.
  if (machine >= 0) m->machine = machine;
}

void on_left(int peer) {
  if (peer == g.join_peer && !g.welcomed) g.join_lost = true;
  // Clearing the purpose also ends the wait in join_session() for a member that could not be
  // reached.
  if (peer >= 0 && peer < 256) g.purpose[peer] = Purpose::none;
  const auto it = std::find_if(g.members.begin(), g.members.end(),
                               [peer](const Member& m) { return m.peer == peer; });
  if (it == g.members.end()) return;
  const Member gone = *it;
  // Erased before the election below, so that the leaver cannot be picked; the copy keeps its
  // numbers.
  g.members.erase(it);
  // Another connection may carry the same machine number; the machine counts as left once no
  // member has it.
  const bool shared = std::any_of(g.members.begin(), g.members.end(),
                                  [&](const Member& m) { return m.machine == gone.machine; });
  if (gone.machine >= 0 && !shared) machine_left(gone.machine);
  if (!g.is_host && gone.seq == g.host_seq) elect_host();
}

void handle(const NetEvent& e) {
  switch (e.kind) {
    case NetEvent::Kind::connected: {
      const Purpose p = e.peer >= 0 && e.peer < 256 ? g.purpose[e.peer] : Purpose::none;
      if (p == Purpose::join) {
        send(e.peer, Writer().u8(kJoin).u32(g.settings.layout));
      } else if (p == Purpose::mesh) {
        // The accepting side learns this machine's number from the message; this side knows the
        // other's from the welcome.
        send(e.peer, Writer().u8(kMesh).u32(g.session_id).u32(g.own_seq));
        if (!member_at(e.peer))
          g.members.push_back(Member{e.peer, g.mesh_seq[e.peer], g.host->address(e.peer)});
      }
      break;
    }
    case NetEvent::Kind::disconnected:
      on_left(e.peer);
      break;
    case NetEvent::Kind::received:
      if (e.channel == platform::kReliableChannel) on_control(e.peer, e.data);
      else if (e.channel == platform::kStateChannel) on_state(e.peer, e.data);
      break;
  }
}

void answer_queries() {
  if (!g.discovery) return;
  std::vector<uint8_t> bytes;
  NetAddress from;
  while (g.discovery->receive(bytes, from)) {
    if (bytes.size() < kQueryBytes || std::memcmp(bytes.data(), kQuery, 4) != 0) continue;
    Writer w;
    // The fixed fields take 12 bytes; the name comes last because its length is not sent.
    w.text(std::string(kAnswer, kAnswer + 4))
        .u32(g.session_id)
        .u16(g.host->port())
        .u16(uint16_t(g.members.size() + 1))
        .text(g.name.substr(0, kMaxName));
    g.discovery->send_to(from, w.bytes.data(), w.bytes.size());
  }
}

bool open_host(uint16_t port, const TransportSettings& settings) {
  g.reset();
  g.settings = settings;
  g.host = platform::make_enet_host();
  g.host->set_peer_timeout(settings.peer_timeout_ms);
  if (!g.host->open(port, 128, kApplicationMagic)) {
    g.host.reset();
    return false;
  }
  return true;
}

}  // namespace

bool host_session(const std::string& name, const TransportSettings& settings) {
  if (!open_host(settings.port, settings)) {
    g.error = "Could not host session!";
    return false;
  }
  g.name = name.substr(0, kMaxName);
  g.session_id = random_id();
  // The opener holds 0 and joiners count from 1, so it has the lowest number while it stays.
  g.own_seq = g.host_seq = 0;
  g.next_seq = 1;
  start_session(true);
  become_host();
  set_sender(send_state_part);
  platform::set_pump_service(service);
  return true;
}

// Blocks through two waits, for the welcome and then for the mesh, and polls the host itself
// because service() is installed only at the end.
JoinResult join_session(const NetAddress& to, const TransportSettings& settings) {
  if (!open_host(0, settings)) {
    g.error = "Could not join session!";
    return JoinResult::failed;
  }
  g.join_peer = g.host->connect(to, kJoinTimeoutMs);
  if (g.join_peer < 0 || g.join_peer >= 256) {
    close_session();
    g.error = "Could not join session!";
    return JoinResult::failed;
  }
  g.purpose[g.join_peer] = Purpose::join;
  NetEvent e;
  // The welcome: the connection times out by itself when nobody answers.
  const uint64_t until = core::timer_now() + 4500 * uint64_t(kJoinTimeoutMs + 1000) / 1000;
  // The timer runs at 4500 ticks a second, so the deadline is 4500 * 21000 / 1000 = 94500 ticks,
  // one second past the connection's own time-out.
  while (!g.welcomed && !g.refused && !g.join_lost && core::timer_now() < until) {
    if (g.host->poll(e)) handle(e);
    else sleep_ms(2);
  }
  if (!g.welcomed) {
    // Copied first, because close_session() resets it.
    const int why = g.refused;
    close_session();
    if (why == kRefusedLayout) {
      g.error = "Could not join session!|The host plays a different project: its elements' "
                "sync flags or its network globals differ from this one's.";
      return JoinResult::refused_layout;
    }
    g.error = why == kRefusedFull ? "Could not join session!|The session has 100 players already."
                                  : "Could not join session!";
    return why ? JoinResult::refused : JoinResult::no_answer;
  }
  // Connections to the other members: each ends connected or refused within the time-out.
  const uint64_t mesh_until = core::timer_now() + 4500 * uint64_t(kJoinTimeoutMs + 1000) / 1000;
  // A mesh connection is settled once its peer is a member or on_left() has cleared its purpose.
  auto pending = [] {
    for (int p = 0; p < 256; ++p)
      if (g.purpose[p] == Purpose::mesh && !member_at(p)) return true;
    return false;
  };
  // Members still unsettled at the deadline do not make the join fail.
  while (pending() && core::timer_now() < mesh_until) {
    if (g.host->poll(e)) handle(e);
    else sleep_ms(2);
  }
  start_session(false);
  set_sender(send_state_part);
  platform::set_pump_service(service);
  return JoinResult::joined;
}

std::vector<SessionInfo> find_sessions(const TransportSettings& settings, int wait_ms,
                                       bool* failed) {
  std::vector<SessionInfo> found;
  auto seeker = platform::make_discovery();
  const bool opened = seeker->open_seeker();
  if (failed) *failed = !opened;
  if (!opened) return found;
  const uint64_t start = core::timer_now();
  const uint64_t until = start + 4500 * uint64_t(wait_ms) / 1000;
  uint64_t next_query = start;
  std::vector<uint8_t> bytes;
  NetAddress from;
  while (core::timer_now() < until) {
    if (core::timer_now() >= next_query) {
      uint8_t query[kQueryBytes] = {};
      std::memcpy(query, kQuery, sizeof kQuery);
      seeker->broadcast(settings.discovery_port, query, sizeof query);
      // A quarter second, 1125 ticks, counted from the planned time so that delays do not add up.
      // A wait of 1000 ms plans queries at 0, 1125, 2250 and 3375 ticks.
      next_query += 4500 / 4;
    }
    bool any = false;
    while (seeker->receive(bytes, from)) {
      any = true;
      ByteReader r(bytes, 4);
      SessionInfo s;
      uint16_t port = 0, players = 0;
      if (bytes.size() < 4 || std::memcmp(bytes.data(), kAnswer, 4) != 0 || !r.u32(s.id) ||
          !r.u16(port) || !r.u16(players))
        continue;
      s.name = r.rest().substr(0, kMaxName);
      // The address comes from the datagram but the port from the answer, as joins go to the
      // session port, not the discovery port.
      s.address = NetAddress{from.ip, port};
      s.players = players;
      // A host answers repeated queries, so later answers with a known session id are dropped.
      const bool known = std::any_of(found.begin(), found.end(),
                                     [&](const SessionInfo& f) { return f.id == s.id; });
      if (!known) found.push_back(s);
    }
    service();
    if (!any) sleep_ms(5);
  }
  return found;
}

void service() {
  if (!g.host) return;
  NetEvent e;
  while (g.host->poll(e)) handle(e);
  answer_queries();
}

void close_session() {
  if (g.host) {
    for (const Member& m : g.members) g.host->disconnect(m.peer, false);
    g.host->flush();
    // The others hear of the leave at once; wait a moment for their acknowledgements.
    const uint64_t until = core::timer_now() + 4500 / 5;
    NetEvent e;
    // Waits until the members have confirmed, at most 900 ticks or 0.2 seconds. Events bypass
    // handle() here, because on_left() could start a host election while this machine is leaving.
    while (!g.members.empty() && core::timer_now() < until) {
      if (g.host->poll(e)) {
        if (e.kind == NetEvent::Kind::disconnected)
          std::erase_if(g.members, [&](const Member& m) { return m.peer == e.peer; });
      } else {
        sleep_ms(2);
      }
    }
  }
  platform::set_pump_service(nullptr);
  set_sender(nullptr);
  // The reset would clear the text that last_error() returns after a failed join.
  const std::string error = g.error;
  g.reset();
  g.error = error;
  end_session();
}

bool session_open() { return g.host != nullptr; }
int member_count() { return int(g.members.size()); }
uint32_t join_sequence() { return g.own_seq; }
std::string last_error() { return g.error; }

}  // namespace net
