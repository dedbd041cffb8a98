// The session layer of network play, independent of the transport: the engine-wide network
// state, the network globals table, the session tag and layout hash, the per-element steps the
// executor runs around each brain (snapshot, record or put back and apply), the pacing of
// state messages and the receiver.
//
// The transport delivers received state messages to receive() and sends what send_state()
// builds through the sender installed with set_sender(). Everything runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/codec.h"

namespace net {

constexpr int kElements = 256;
constexpr int kSendInterval = 90;  // ticks between messages at most
constexpr int kWarmupPasses = 3;

struct ReceiveSlot {
  bool fresh = false;
  Values values;
};

struct GlobalEntry {
  uint32_t word = 0;      // global index AND 2047 in bits 0-15, owner in bits 16-31
  int32_t received = 0;
  int index() const { return int(word & 0xFFFF); }
  int owner() const { return int(word >> 16); }
};

// Values an element had before its brain ran.
struct Snapshot {
  int32_t position[3], velocity[3], rotation[3], spin[3];
  uint32_t flags;
  uint32_t current_aspect;
};

// The sender of the transport: sends one part to every member, unguaranteed. `last` is false
// for all but the final part of a split message (the receiver counts a message once).
using Sender = void (*)(const uint8_t* bytes, size_t size, bool last);

// The engine-wide network state. reset() keeps the sender and the test setting drop_every.
struct NetState {
  bool mode = false;          // a session was hosted or joined
  bool host = false;
  int32_t machine = 0;        // this machine's number, 0..100
  uint32_t tag = 0;           // session tag of the played project
  uint32_t layout = 0;        // layout hash: sync flags by index and the globals table
  bool mismatch = false;
  int32_t counters[kMaxMachine + 1] = {};
  int active = 0;
  int send_countdown = 0;
  int received = 0;
  int warmup = 0;
  int drop_every = 0;         // test setting: every k-th received message is lost (0: none)
  int drop_count = 0;
  ReceiveSlot slots[kElements];
  Snapshot snapshots[kElements];
  Values recorded[kElements];
  GlobalEntry globals[kMaxGlobalEntries];
  int global_count = 0;
  uint32_t sync_flags[kElements] = {};  // of the played project, for the reader
  int last_element = -1;
  uint64_t messages_sent = 0, bytes_sent = 0;          // state message parts and their bytes
  uint64_t messages_received = 0, bytes_received = 0;  // those taken (tag and machine good)
  Sender sender = nullptr;    // installed by the transport while a session runs
  void reset();
};
NetState& state();

// The network data list ("5,7(2),100(3)") as table entries; returns the number of entries
// (at most kMaxGlobalEntries, later items are ignored).
int parse_globals_list(std::string_view list, GlobalEntry* out);

// Object initialisation (network tables): rebuilds the globals table from the project's
// network data list, recomputes the session tag and layout hash from the element states,
// restarts the warm-up and marks every receive slot not fresh.
void prepare_tables();
// The same from explicit values (tests, benchmarks, the join check).
void prepare_tables(const uint32_t* sync_flags, int last_element, std::string_view globals_list);
// The layout hash of the project in the element lines (before its states exist).
uint32_t layout_of_lines();
uint32_t layout_hash(const uint32_t* sync_flags, int last_element, const GlobalEntry* globals,
                     int count);

// Session start and end (called by the transport).
void start_session(bool host);
void end_session();
void set_host(bool host);  // host migration

// A member left: its message counter drops to 0 and the elements it owned stop moving.
void machine_left(int machine);

bool own_element(int index);
bool own_entry(const GlobalEntry& e);

// Executor steps (installed as the executor's network hooks by install()).
void start_of_pass();
void before_element(int index);
void after_element(int index);
void end_of_pass();
void send_state();
// After every global_set: remote globals take their received values.
void refresh_remote_globals();

// Builds this tick's state message into parts of at most kMessageBytes; calls emit once per
// part, `last` on the final one. Returns the number of parts.
using PartSink = void (*)(void* context, const uint8_t* bytes, size_t size, bool last);
int build_state(PartSink emit, void* context);

// The sender of the transport (in NetState); installs it.
void set_sender(Sender s);

// A state message from the transport. `counts` is false for the leading parts of a split
// message; `layout` is the sender's layout hash when the transport carries it (0: unknown).
// A different session tag or layout hash raises the mismatch flag and drops the message.
// Returns the sender's machine number, or -1 when the message was dropped.
int receive(const uint8_t* bytes, size_t size, bool counts = true, uint32_t layout = 0);

// Installs the executor hooks, the global_set hook and the network tables follow-up step.
void install();

}  // namespace net
