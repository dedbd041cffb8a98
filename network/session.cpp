// The network session state and its reset, the globals table, the layout hash and session tag,
// the per-element steps around each brain and the receiver that applies state messages.
#include "network/session.h"

#include <algorithm>
#include <cstring>

#include "project/brainfile.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "simulation/state_functions.h"
#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/objects.h"
#include "project/project_file.h"

namespace net {
namespace {

namespace word = project::word;
namespace flag = project::flag;

NetState g_state;

void copy3(int32_t (&to)[3], const uint32_t* from) {
  for (int i = 0; i < 3; ++i) to[i] = int32_t(from[i]);
}
void store3(uint32_t* to, const int32_t (&from)[3]) {
  for (int i = 0; i < 3; ++i) to[i] = uint32_t(from[i]);
}
// Subtracts as unsigned, so a difference beyond the int32_t range wraps instead of being
// undefined.
int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// The element's sound starts as the brain function play_sound starts it.
void start_sound(int index) {
  // Looked up on the first call only; later calls reuse the index.
  static const int play = brain::function_index("play_sound");
  const brain::CallRegs regs{int32_t(arena::element_value(index)), 0, 0, 0, 0,
                             arena::element_value(index)};
  brain::function(play).handler(regs);
}

// The index needs no check here: read_body delivers only 0..last_element, and prepare_tables caps
// last_element below kElements. A newer message simply replaces the values of an older one.
void on_block(void* context, int index, const Values& v) {
  ReceiveSlot& slot = static_cast<NetState*>(context)->slots[index];
  slot.values = v;
  slot.fresh = true;
}
// The position is the place in the globals table, not the index of the global. The value is only
// parked here; refresh_remote_globals copies it into the project's globals, and does so only for
// entries this machine does not own.
void on_global(void* context, int position, int32_t value) {
  static_cast<NetState*>(context)->globals[position].received = value;
}

}  // namespace

NetState& state() { return g_state; }

void NetState::reset() {
  const int drop = drop_every;
  const Sender kept = sender;
  *this = NetState{};
  drop_every = drop;
  sender = kept;
}

// Splits at commas, trims spaces and skips empty items. For "5,7(2)" it writes the words 5 and 7 |
// 2 << 16, the first with owner 0, which stands for the host. The caller's array must have room
// for kMaxGlobalEntries entries.
int parse_globals_list(std::string_view list, GlobalEntry* out) {
  int n = 0;
  size_t at = 0;
  while (at <= list.size() && n < kMaxGlobalEntries) {
    size_t comma = list.find(',', at);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(at, comma - at);
    at = comma + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) {
      if (comma == list.size()) break;
      continue;
    }
    int32_t owner = 0;
    const size_t open = item.find('(');
    if (open != std::string_view::npos) owner = core::to_int(item.substr(open + 1));
    const int32_t index = core::to_int(item.substr(0, open));
    out[n++].word = (uint32_t(index) & 2047u) | (uint32_t(owner) << 16);
    if (comma == list.size()) break;
  }
  for (int i = 0; i < n; ++i) out[i].received = 0;
  return n;
}

// 32-bit FNV-1a over the element count, the sync flags, the entry count and the entry words, each
// taken low byte first so that byte order does not matter. Unlike the session tag it depends on
// order.
uint32_t layout_hash(const uint32_t* sync_flags, int last_element, const GlobalEntry* globals,
                     int count) {
  uint32_t h = 2166136261u;
  auto mix = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      h ^= (v >> (8 * k)) & 0xFF;
      h *= 16777619u;
    }
  };
  mix(uint32_t(last_element + 1));
  for (int i = 0; i <= last_element; ++i) mix(sync_flags[i]);
  mix(uint32_t(count));
  for (int i = 0; i < count; ++i) mix(globals[i].word);
  return h;
}

// The tag is a plain sum that wraps at 32 bits, so flags 1 and 2 swapped between two elements
// still give 3; the layout hash tells such projects apart. Receive slots keep their old values but
// lose fresh, which stops after_element from applying them.
void prepare_tables(const uint32_t* sync_flags, int last_element, std::string_view globals_list) {
  NetState& s = g_state;
  if (last_element >= kElements) last_element = kElements - 1;
  s.last_element = last_element;
  std::memset(s.sync_flags, 0, sizeof s.sync_flags);
  uint32_t tag = 0;
  for (int i = 0; i <= last_element; ++i) {
    s.sync_flags[i] = sync_flags[i];
    tag += sync_flags[i];
  }
  s.global_count = parse_globals_list(globals_list, s.globals);
  for (int i = 0; i < s.global_count; ++i) tag += s.globals[i].word;
  s.tag = tag;
  s.layout = layout_hash(s.sync_flags, last_element, s.globals, s.global_count);
  s.warmup = kWarmupPasses;
  for (ReceiveSlot& slot : s.slots) slot.fresh = false;
  for (Values& v : s.recorded) v = Values{};
}

void prepare_tables() {
  uint32_t flags[kElements] = {};
  const int last = project::elements().last;
  for (int i = 0; i <= last && i < kElements; ++i) flags[i] = arena::state_of(i)[word::sync_flags];
  prepare_tables(flags, last, project::current_project().network_list.view());
}

// Hashes the same inputs as prepare_tables, but takes the flags from the project lines. Its result
// can be compared with a layout hash only while both cap the elements at kElements and parse the
// list the same way.
uint32_t layout_of_lines() {
  uint32_t flags[kElements] = {};
  const int last = std::min(project::elements().last, kElements - 1);
  for (int i = 0; i <= last; ++i)
    flags[i] = uint32_t(core::to_int(project::line_field(i, project::field::sync_flags)));
  GlobalEntry entries[kMaxGlobalEntries];
  const int n = parse_globals_list(project::current_project().network_list.view(), entries);
  return layout_hash(flags, last, entries, n);
}

void start_session(bool host) {
  g_state.mode = true;
  g_state.host = host;
  // Zero makes the next send_state send at once, or as soon as the warm-up is over.
  g_state.send_countdown = 0;
}
void end_session() {
  g_state.mode = false;
  g_state.host = false;
}
void set_host(bool host) { g_state.host = host; }

// Owner 0 means whichever machine is host now. Nothing is cached, so a call to set_host moves
// these elements at once.
bool own_element(int index) {
  const int32_t owner = int32_t(arena::state_of(index)[word::machine]);
  return owner == g_state.machine || (owner == 0 && g_state.host);
}
bool own_entry(const GlobalEntry& e) {
  return e.owner() == g_state.machine || (e.owner() == 0 && g_state.host);
}

void machine_left(int machine) {
  NetState& s = g_state;
  if (machine < 0 || machine > kMaxMachine) return;
  s.counters[machine] = 0;
  if (machine == 0) return;  // owner 0 moves to the host, whoever that is now
  for (int i = 0; i <= s.last_element; ++i) {
    uint32_t* st = arena::state_of(i);
    // Elements that this machine owns itself are left alone.
    if (int32_t(st[word::machine]) != machine || own_element(i)) continue;
    Values& v = s.slots[i].values;
    for (int k = 0; k < 3; ++k) {
      // Both copies must be cleared: after_element stores the slot's velocity and spin into the
      // state again on each pass while the slot is fresh.
      v.velocity[k] = v.spin[k] = 0;
      st[word::velocity_x + k] = st[word::spin_x + k] = 0;
    }
    if (s.slots[i].fresh) {
      // Pulled the rest of the way to the last position received, then at rest.
      for (int k = 0; k < 3; ++k) {
        if (s.sync_flags[i] & sync::position) st[word::position_x + k] = uint32_t(v.position[k]);
        if (s.sync_flags[i] & sync::rotation) st[word::rotation_x + k] = uint32_t(v.rotation[k]);
      }
    }
  }
}

// ---- Executor steps ---------------------------------------------------------------------------

void start_of_pass() {
  NetState& s = g_state;
  // Runs in the last warm-up pass only. parse_globals_list left received at 0, so without this
  // step refresh_remote_globals would overwrite remote globals with 0 until their first message
  // arrives.
  if (!s.mode || s.warmup != 1) return;
  const int32_t* g = project::globals();
  for (int i = 0; i < s.global_count; ++i)
    if (!own_entry(s.globals[i])) s.globals[i].received = g[s.globals[i].index()];
}

// Skips on the same conditions as after_element, which relies on this snapshot both for recording
// an own element and for putting a remote one back.
void before_element(int index) {
  NetState& s = g_state;
  if (!s.mode || s.warmup > 0 || index >= kElements || !takes_part(s.sync_flags[index])) return;
  const uint32_t* st = arena::state_of(index);
  Snapshot& n = s.snapshots[index];
  copy3(n.position, st + word::position_x);
  copy3(n.velocity, st + word::velocity_x);
  copy3(n.rotation, st + word::rotation_x);
  copy3(n.spin, st + word::spin_x);
  n.flags = st[word::flags];
  n.current_aspect = st[word::current_aspect];
}

// An own element has its result recorded for build_state. A remote one has the local brain's
// changes to its synchronised parts undone, is steered toward the last values received and is then
// moved by its velocity and spin.
void after_element(int index) {
  NetState& s = g_state;
  if (!s.mode || s.warmup > 0 || index >= kElements) return;
  const uint32_t f = s.sync_flags[index];
  if (!takes_part(f)) return;
  uint32_t* st = arena::state_of(index);
  const Snapshot& n = s.snapshots[index];
  if (own_element(index)) {
    Values& r = s.recorded[index];
    copy3(r.position, st + word::position_x);
    for (int k = 0; k < 3; ++k) {
      // The recorded velocity is the distance actually moved while the brain ran, not the velocity
      // words: from 1000 to 1040 gives 40. Spin is taken from the rotation in the same way.
      r.velocity[k] = wrap_sub(int32_t(st[word::position_x + k]), n.position[k]);
      r.spin[k] = core::angle_difference(int32_t(st[word::rotation_x + k]), n.rotation[k]);
    }
    copy3(r.rotation, st + word::rotation_x);
    r.flags = uint8_t(st[word::flags]);
    // The aspect is held as an address, which means nothing on another machine, so its number
    // counted from the element's first aspect is sent.
    r.frame = int32_t((st[word::current_aspect] - st[word::first_aspect]) /
                      uint32_t(project::kObjectBytes));
    return;
  }

  // Remote: what the local brain changed goes back.
  if (f & sync::position) store3(st + word::position_x, n.position);
  // Parts without a sync flag keep what the local brain did to them.
  if (f & sync::velocity) store3(st + word::velocity_x, n.velocity);
  if (f & sync::rotation) store3(st + word::rotation_x, n.rotation);
  if (f & sync::spin) store3(st + word::spin_x, n.spin);
  // Only this one bit is restored; local changes to the other flag bits stay.
  if (f & sync::on) st[word::flags] = (st[word::flags] & ~flag::on) | (n.flags & flag::on);
  if (f & sync::shown) st[word::flags] = (st[word::flags] & ~flag::shown) | (n.flags & flag::shown);
  if (f & sync::frame) st[word::current_aspect] = n.current_aspect;

  const ReceiveSlot& slot = s.slots[index];
  // fresh is not cleared after use, so the last message keeps pulling the element on each pass
  // until a newer one replaces it.
  if (slot.fresh) {
    const Values& v = slot.values;
    const int ps = position_shift(f), rs = rotation_shift(f);
    if (f & sync::velocity) store3(st + word::velocity_x, v.velocity);
    // Adds a fraction of the remaining distance to the velocity, so the element closes in
    // smoothly. With a shift of 2, a received velocity of 10 and a gap of 64, it becomes 10 + 16 =
    // 26.
    if (f & sync::position)
      for (int k = 0; k < 3; ++k)
        st[word::velocity_x + k] += uint32_t(
            wrap_sub(v.position[k], int32_t(st[word::position_x + k])) >> ps);
    if (f & sync::spin) store3(st + word::spin_x, v.spin);
    if (f & sync::rotation)
      for (int k = 0; k < 3; ++k)
        st[word::spin_x + k] += uint32_t(
            core::angle_difference(v.rotation[k], int32_t(st[word::rotation_x + k])) >> rs);
    // Used when an element turns on or becomes visible, where gliding from its old place would
    // show. Velocity and spin are zeroed because the move at the end would otherwise carry it past
    // the received position.
    auto jump = [&] {
      if (f & sync::position) {
        store3(st + word::position_x, v.position);
        for (int k = 0; k < 3; ++k) st[word::velocity_x + k] = 0;
      }
      if (f & sync::rotation) {
        store3(st + word::rotation_x, v.rotation);
        for (int k = 0; k < 3; ++k) st[word::spin_x + k] = 0;
      }
    };
    if (f & sync::on) {
      // The old bit has to be compared before it is overwritten below, so that the jump and the
      // sound happen only on the change from off to on.
      if ((v.flags & flag::on) && !(st[word::flags] & flag::on)) {
        jump();
        st[word::current_aspect] = st[word::first_aspect];
        start_sound(index);
      }
      st[word::flags] = (st[word::flags] & ~flag::on) | (v.flags & flag::on);
    }
    if (f & sync::shown) {
      if ((v.flags & flag::shown) && !(st[word::flags] & flag::shown)) jump();
      st[word::flags] = (st[word::flags] & ~flag::shown) | (v.flags & flag::shown);
    }
    // The reader passes values through unchecked, so the frame is tested here before it becomes an
    // address. This comes after the reset to the first aspect, so a received frame wins.
    if ((f & sync::frame) && v.frame >= 0 && uint32_t(v.frame) < st[word::frame_count])
      st[word::current_aspect] = st[word::first_aspect] + uint32_t(v.frame) * project::kObjectBytes;
  }
  // Also runs without a fresh slot, so the element coasts on its restored velocity between
  // messages.
  if (f & (sync::velocity | sync::position))
    for (int k = 0; k < 3; ++k) st[word::position_x + k] += st[word::velocity_x + k];
  if (f & (sync::spin | sync::rotation))
    for (int k = 0; k < 3; ++k) st[word::rotation_x + k] += st[word::spin_x + k];
}

void end_of_pass() {
  if (g_state.warmup > 0) --g_state.warmup;
}

void refresh_remote_globals() {
  NetState& s = g_state;
  if (!s.mode || s.warmup > 0) return;
  int32_t* g = project::globals();
  for (int i = 0; i < s.global_count; ++i)
    if (!own_entry(s.globals[i])) g[s.globals[i].index()] = s.globals[i].received;
}

// ---- Sending ------------------------------------------------------------------------------------

int build_state(PartSink emit, void* context) {
  NetState& s = g_state;
  // One buffer serves all parts and is overwritten after each emit, so emit must be finished with
  // the bytes, or have copied them, when it returns.
  static uint8_t buffer[kMessageBytes];
  const uint16_t machine = uint16_t(s.machine);
  size_t used = write_header(buffer, s.tag, machine);
  int parts = 0;
  // Each part begins with its own header, so receive can check and apply it without the others.
  auto flush = [&](bool last) {
    emit(context, buffer, used, last);
    ++parts;
    used = write_header(buffer, s.tag, machine);
  };
  for (int i = 0; i <= s.last_element; ++i) {
    const uint32_t f = s.sync_flags[i];
    if (!takes_part(f) || !own_element(i)) continue;
    const size_t n = block_bytes(f);
    // A block is never split across parts. The largest is 57 bytes, so it always fits after a new
    // header.
    if (used + n > kMessageBytes) flush(false);
    used += write_block(buffer + used, i, f, s.recorded[i]);
  }
  if (s.global_count > 0) {
    int count = 0;
    for (int i = 0; i < s.global_count; ++i) count += own_entry(s.globals[i]) ? 1 : 0;
    // The count and its pairs stay together in one part. Even a full table needs only 8 + 2048 * 8
    // = 16392 bytes, which fits after a header.
    if (used + 8 + size_t(count) * 8 > kMessageBytes) flush(false);
    used += write_globals_start(buffer + used, count);
    const int32_t* g = project::globals();
    for (int i = 0; i < s.global_count; ++i)
      if (own_entry(s.globals[i]))
        used += write_global_pair(buffer + used, i, g[s.globals[i].index()]);
  }
  // Sent even when nothing is owned; a message of just the header still raises this machine's
  // counter at the receivers.
  flush(true);
  return parts;
}

void set_sender(Sender sender) { g_state.sender = sender; }

void send_state() {
  NetState& s = g_state;
  if (!s.mode) return;
  // Every 128 ticks the message counters are halved, so a machine that falls silent fades out: 5,
  // 2, 1, 0. Those still above zero make up active, the number of messages receive waits for
  // before it hastens the next send.
  if ((brain::tick_counter() & 127) == 0) {
    s.active = 0;
    for (int m = 0; m < kMaxMachine; ++m) {
      s.counters[m] /= 2;
      if (s.counters[m] > 0) ++s.active;
    }
  }
  if (--s.send_countdown > 0) return;
  s.send_countdown = kSendInterval;
  // Nothing recorded yet while the project warms up: the first message follows it.
  if (s.warmup > 0) {
    // The next call brings this to 0 and tries again, rather than waiting a whole interval.
    s.send_countdown = 1;
    return;
  }
  build_state(
      [](void*, const uint8_t* bytes, size_t size, bool last) {
        NetState& st = g_state;
        ++st.messages_sent;
        st.bytes_sent += size;
        // The totals above grow even when no sender is installed.
        if (st.sender) st.sender(bytes, size, last);
      },
      nullptr);
}

// ---- Receiving ----------------------------------------------------------------------------------

int receive(const uint8_t* bytes, size_t size, bool counts, uint32_t layout) {
  NetState& s = g_state;
  if (!s.mode) return -1;
  // Comes before the header is looked at, so it behaves like a loss on the way: with 3, the third,
  // sixth and ninth calls are dropped without a trace in the counters.
  if (s.drop_every > 0 && ++s.drop_count % s.drop_every == 0) return -1;
  Header h;
  if (!read_header(bytes, size, h)) return -1;
  // The flag stays raised after this message is dropped; good messages that follow do not clear
  // it.
  if (h.tag != s.tag || (layout != 0 && layout != s.layout)) {
    s.mismatch = true;
    return -1;
  }
  // Keeps the counters index below within its array.
  if (h.machine > kMaxMachine) return -1;
  ++s.messages_received;
  s.bytes_received += size;
  if (counts) s.counters[h.machine] += 1;
  Reader r;
  r.sync_flags = s.sync_flags;
  r.last_element = s.last_element;
  r.global_entries = s.global_count;
  r.context = &s;
  r.block = on_block;
  r.global = on_global;
  read_body(bytes, size, r);
  // Once as many messages have come in as there are active machines, the next send_state sends
  // without waiting out its interval. With active at 2, the second message triggers it. Leading
  // parts of a split message do not count.
  if (counts && ++s.received >= s.active) {
    s.received = 0;
    s.send_countdown = 0;
  }
  return h.machine;
}

// The hooks are plain functions working on the one global state, so they can stay installed
// outside a session; the pass, element and send steps return at once while mode is false.
void install() {
  brain::NetworkHooks hooks;
  hooks.in_session = [] { return g_state.mode; };
  hooks.start_of_pass = start_of_pass;
  hooks.before_element = before_element;
  hooks.after_element = after_element;
  hooks.end_of_pass = end_of_pass;
  hooks.send = send_state;
  brain::set_network_hooks(hooks);
  sim::set_globals_set_hook(refresh_remote_globals);
  project::set_follow_up(project::FollowUp::network_tables, [] { prepare_tables(); });
}

}  // namespace net
