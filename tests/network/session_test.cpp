// The session layer without a transport: the state message codec, the apply rules around each
// brain, the network globals, the pacing, the receiver's bounds and the network functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/strings.h"
#include "network/codec.h"
#include "network/session.h"
#include "project/element.h"
#include "project/objects.h"

namespace {

namespace w = project::word;
namespace f = project::flag;
using net::Values;
namespace sync = net::sync;

// Looks a brain function up by name in the brain's own function table and runs its handler
// directly, without a brain program. Arguments the caller leaves out are passed as 0.
int32_t call(const char* name, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
  const int i = brain::find_function(name);
  EXPECT_GE(i, 0) << name;
  return brain::function(i).handler(brain::CallRegs{a, b, c, d, 0, 0});
}

// The value by which brain functions refer to element i. A bare index is not accepted in its
// place: a number that refers to no element makes the searches below return 0.
int32_t e(int i) { return int32_t(arena::element_value(i)); }
// Points into the arena itself, so a write through it changes the element that the session sees.
uint32_t* s(int i) { return arena::state_of(i); }

// Held in a function-level static because the sender installed in SetUp captures nothing and must
// still reach it. It outlives each test, so SetUp empties it.
std::vector<std::vector<uint8_t>>& sent() {
  static std::vector<std::vector<uint8_t>> v;
  return v;
}
// Runs parallel to sent(): entry k tells whether message k closed its group. The split-message
// test hands these flags back to receive().
std::vector<bool>& sent_last() {
  static std::vector<bool> v;
  return v;
}

// The arena, the globals and net::state() are shared by the whole process, so each test starts by
// clearing them. Outgoing messages are captured in memory instead of going to a socket.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running on an arena that does not exist.
    ASSERT_TRUE(arena::init());
    core::strings_init();
    std::memset(arena::state_of(0), 0, size_t(arena::kElementCount) * arena::kStateBytes);
    // 2048 globals of four bytes each.
    std::memset(project::globals(), 0, 8192);
    net::install();
    net::state().reset();
    net::state().drop_every = 0;
    sent().clear();
    sent_last().clear();
    net::set_sender([](const uint8_t* b, size_t n, bool last) {
      // Takes a copy, so a test can inspect a message, or feed it back to receive(), after
      // send_state() has returned.
      sent().emplace_back(b, b + n);
      sent_last().push_back(last);
    });
    // Tick 1 is a multiple of neither 64 nor 128, the ticks at which tests below see the mismatch
    // flag cleared and the counters halved. Tests that need those steps set the tick themselves.
    brain::set_tick_counter(1);
  }
  void TearDown() override {
    net::set_sender(nullptr);
    net::state().reset();
  }
  // Elements 0..n-1 on, with the given sync flags and owners; the tables prepared, the
  // session on and the warm-up over.
  void project(const std::vector<uint32_t>& flags, const std::vector<int>& owners,
               const std::string& globals = "") {
    // Holds the index of the last element, not the count, hence the 1 taken off here and in
    // prepare_tables().
    project::elements().last = int(flags.size()) - 1;
    for (size_t i = 0; i < flags.size(); ++i) {
      s(int(i))[w::flags] = f::on | f::shown;
      s(int(i))[w::sync_flags] = flags[i];
      s(int(i))[w::machine] = uint32_t(owners[i]);
      // Id 1 is what mask 1 selects in the element searches; a test that wants an element missed
      // changes its id.
      s(int(i))[w::id] = 1;
    }
    // Flags and the globals list are passed in, while the owners reach the session only through
    // the state words set above.
    net::prepare_tables(flags.data(), int(flags.size()) - 1, globals);
    net::start_session(false);
    // Must follow prepare_tables(), which sets the warm-up to kWarmupPasses again.
    net::state().warmup = 0;
  }
  // One element's visit: snapshot, what the brain does, then record or apply.
  template <class Brain>
  void visit(int i, Brain brain) {
    // The snapshot has to be taken before the brain runs. after_element() measures an own
    // element's change against it, and puts a remote element back to it before applying what
    // arrived.
    net::before_element(i);
    brain(s(i));
    net::after_element(i);
  }
  // A message from machine `from` with one block for element i.
  std::vector<uint8_t> message(uint16_t from, int i, const Values& v) {
    // Starts at the largest message size and is cut to the bytes written, since a block's length
    // depends on the element's flags.
    std::vector<uint8_t> m(net::kMessageBytes);
    size_t n = net::write_header(m.data(), net::state().tag, from);
    // Written with this session's own flags for element i, so the receiver reads the same layout.
    // Parts of v that those flags do not select are not sent.
    n += net::write_block(m.data() + n, i, net::state().sync_flags[i], v);
    m.resize(n);
    return m;
  }
};

// ---- Codec ---------------------------------------------------------------------------------------

struct Walk {
  // Runs parallel to values: entry k of both comes from the same block.
  std::vector<int> blocks;
  std::vector<Values> values;
  // Pairs of position and value, where the position counts entries of the globals list and is not
  // the global's number. With the list "7(2),9", position 1 means global 9.
  std::vector<std::pair<int, int32_t>> globals;
  // Static, because the reader takes plain callbacks with a context pointer; c is the Walk that
  // read() passed as context. The values are copied into the vector.
  static void block(void* c, int i, const Values& v) {
    static_cast<Walk*>(c)->blocks.push_back(i);
    static_cast<Walk*>(c)->values.push_back(v);
  }
  static void global(void* c, int p, int32_t v) { static_cast<Walk*>(c)->globals.push_back({p, v}); }
};

// Decodes a message with the receiver's own tables. A block holds an index but no length, so the
// flags decide how many bytes it takes, while last and entries bound the indices and positions
// that are accepted.
Walk read(const std::vector<uint8_t>& m, const uint32_t* flags, int last, int entries) {
  Walk out;
  net::Reader r;
  r.sync_flags = flags;
  r.last_element = last;
  r.global_entries = entries;
  r.context = &out;
  r.block = Walk::block;
  r.global = Walk::global;
  net::read_body(m.data(), m.size(), r);
  return out;
}

std::vector<uint8_t> words(std::initializer_list<int32_t> ws) {
  // Six zero bytes take the place of the header, whose contents read_body() does not check.
  std::vector<uint8_t> m(6, 0);
  // Words go out low byte first. The cast to unsigned comes before the shift, so -2 becomes FE FF
  // FF FF.
  for (int32_t x : ws)
    for (int k = 0; k < 4; ++k) m.push_back(uint8_t(uint32_t(x) >> (8 * k)));
  return m;
}

TEST(Codec, BlocksCarryThePartsTheFlagsSelectInOrder) {
  // Index 4, four vectors of three words 48, flags byte 1 and frame 4 make 57 bytes.
  EXPECT_EQ(net::block_bytes(0x733), 4u + 12 * 4 + 1 + 4);
  // The on and shown states share one flags byte, so selecting both costs no more than selecting
  // one: 4 for the index and 1 for the byte.
  EXPECT_EQ(net::block_bytes(sync::on), 5u);
  EXPECT_EQ(net::block_bytes(sync::on | sync::shown), 5u);
  Values v;
  for (int k = 0; k < 3; ++k) {
    v.velocity[k] = 1 + k;
    v.position[k] = -100 - k;
    v.spin[k] = 20 + k;
    v.rotation[k] = 184000 + k;
  }
  v.flags = 0x41;
  v.frame = 3;
  uint8_t buf[128];
  const size_t n = net::write_block(buf, 2, sync::velocity | sync::rotation | sync::frame, v);
  ASSERT_EQ(n, 4u + 12 + 12 + 4);
  // The index comes first, then velocity, rotation and frame. Position and spin are filled in v
  // but not selected, so they leave no gap.
  const int32_t expect[] = {2, 1, 2, 3, 184000, 184001, 184002, 3};
  EXPECT_EQ(std::memcmp(buf, expect, n), 0);

  std::vector<uint8_t> m(buf, buf + 0);
  m.resize(6);
  net::write_header(m.data(), 0x01020304, 7);
  // The tag takes four bytes, low byte first, and the sender's number the next two.
  const uint8_t head[] = {4, 3, 2, 1, 7, 0};
  EXPECT_EQ(std::memcmp(m.data(), head, 6), 0);
  // Elements 0 and 2 select no part and get no block. Since blocks name their element, the message
  // can go straight from 1 to 3.
  const uint32_t flags[4] = {0, 0x733, 12, sync::position};
  uint8_t body[256];
  size_t at = net::write_block(body, 1, 0x733, v);
  at += net::write_block(body + at, 3, sync::position, v);
  at += net::write_globals_start(body + at, 2);
  // Pairs are written out of order on purpose: the reader must deliver them in message order, not
  // sorted by position.
  at += net::write_global_pair(body + at, 1, 55);
  at += net::write_global_pair(body + at, 0, -5);
  m.insert(m.end(), body, body + at);
  const Walk got = read(m, flags, 3, 2);
  ASSERT_EQ(got.blocks, (std::vector<int>{1, 3}));
  EXPECT_EQ(got.values[0].rotation[2], 184002);
  EXPECT_EQ(got.values[0].flags, 0x41);
  EXPECT_EQ(got.values[0].frame, 3);
  EXPECT_EQ(got.values[1].position[0], -100);
  EXPECT_EQ(got.globals, (std::vector<std::pair<int, int32_t>>{{1, 55}, {0, -5}}));

  // Every shorter prefix delivers only whole blocks and pairs.
  for (size_t cut = 0; cut < m.size(); ++cut) {
    std::vector<uint8_t> part(m.begin(), m.begin() + long(cut));
    const Walk w = read(part, flags, 3, 2);
    EXPECT_LE(w.blocks.size(), got.blocks.size()) << cut;
    EXPECT_LE(w.globals.size(), got.globals.size()) << cut;
    // The first block ends at byte 6 + 57 = 63, so a cut anywhere before that must deliver no
    // block at all, not even a partly filled one.
    if (cut < 6 + net::block_bytes(0x733)) {
      EXPECT_TRUE(w.blocks.empty()) << cut;
    }
  }
}

TEST(Codec, ReaderStopsAtWhatItCannotUse) {
  // Element 1 has only smoothing bits, which select no data. Together with last element 2 and two
  // global entries, these are the limits the cases below press against.
  const uint32_t flags[3] = {sync::position, 12, sync::position};
  // An unusable block index ends the reading, even if a good block follows, because the length of
  // the bad one is unknown. A bad global position is merely skipped, since pairs have a fixed
  // size. Positions travel multiplied by 8: with two entries, 16 is position 2 and -8 is position
  // -1, both outside, while 8 is position 1 and is delivered.
  struct Case {
    const char* what;
    std::vector<uint8_t> m;
    std::vector<int> blocks;
    size_t globals;
  } cases[] = {
      {"index below -1", words({-2, 1, 2, 3}), {}, 0},
      {"index above the last element", words({0, 1, 2, 3, 3, 1, 2, 3}), {0}, 0},
      {"flags select nothing", words({1, 1, 2, 3, 2, 1, 2, 3}), {}, 0},
      {"block runs past the end", words({2, 1, 2}), {}, 0},
      {"count 0 ends", words({-1, 0, 0, 9}), {}, 0},
      {"count above 2048 ends", words({-1, 2049, 0, 9}), {}, 0},
      {"positions outside the table skipped", words({-1, 3, 16, 1, -8, 2, 8, 3}), {}, 1},
      {"pairs past the end not read", words({-1, 5, 0, 1, 8}), {}, 1},
  };
  for (const Case& c : cases) {
    const Walk got = read(c.m, flags, 2, 2);
    EXPECT_EQ(got.blocks, c.blocks) << c.what;
    EXPECT_EQ(got.globals.size(), c.globals) << c.what;
  }
}

// ---- Tables --------------------------------------------------------------------------------------

TEST(Tables, GlobalsListTagAndLayout) {
  // No fixture is used here, so the arena and the strings are set up by hand, and the session
  // state is reset at the end.
  ASSERT_TRUE(arena::init());
  core::strings_init();
  net::GlobalEntry g[8];
  ASSERT_EQ(net::parse_globals_list("5,7(2),100(3)", g), 3);
  // The global's index sits in the low 16 bits and its owner above them. An entry without
  // parentheses gets owner 0, so 5 stays plain 5.
  EXPECT_EQ(g[0].word, 5u);
  EXPECT_EQ(g[1].word, 7u | 2u << 16);
  EXPECT_EQ(g[2].index(), 100);
  EXPECT_EQ(g[2].owner(), 3);
  EXPECT_EQ(net::parse_globals_list("", g), 0);
  EXPECT_EQ(net::parse_globals_list("2050", g), 1);
  EXPECT_EQ(g[0].index(), 2);  // AND 2047

  const uint32_t a[3] = {3, 0x20, 12};
  net::prepare_tables(a, 2, "7(2)");
  // The tag is the plain sum of the flags and the packed entries: 47 + 7 + 131072 = 131126. A sum
  // ignores order, which is why the layout is kept beside it.
  EXPECT_EQ(net::state().tag, 3u + 0x20 + 12 + (7u | 2u << 16));
  // Copied, because the next prepare_tables() overwrites it.
  const uint32_t layout = net::state().layout;
  // Swapped flags give the same sum, but not the same layout.
  const uint32_t b[3] = {0x20, 3, 12};
  net::prepare_tables(b, 2, "7(2)");
  EXPECT_EQ(net::state().tag, 3u + 0x20 + 12 + (7u | 2u << 16));
  EXPECT_NE(net::state().layout, layout);
  EXPECT_EQ(net::state().warmup, net::kWarmupPasses);
  net::state().reset();
}

// ---- Apply rules -----------------------------------------------------------------------------------

TEST_F(Session, OwnElementRecordsItsChangeOfTheTick) {
  project({sync::velocity | sync::position | sync::spin | sync::rotation | sync::frame}, {1});
  // Matching the element's owner makes after_element() record the brain's change instead of
  // applying received values.
  net::state().machine = 1;
  s(0)[w::position_x] = 1000;
  s(0)[w::rotation_y] = 184000;  // 320 units short of a full turn
  s(0)[w::first_aspect] = project::object_address(10);
  s(0)[w::current_aspect] = project::object_address(12);
  visit(0, [](uint32_t* st) {
    st[w::position_x] += 250;
    st[w::rotation_y] = 100;  // crosses zero
  });
  const Values& r = net::state().recorded[0];
  EXPECT_EQ(r.position[0], 1250);
  EXPECT_EQ(r.velocity[0], 250);
  EXPECT_EQ(r.rotation[1], 100);
  // 100 - 184000 is -183900; adding the full turn of 184320 gives 420, the short way over zero.
  EXPECT_EQ(r.spin[1], 420);
  // The frame is the distance from the first aspect to the current one: object 12 - object 10.
  EXPECT_EQ(r.frame, 2);
  EXPECT_EQ(s(0)[w::position_x], 1250u);  // own state is left as the brain made it
}

// On a remote element the brain's changes do not count: the state goes back to the snapshot, the
// velocity is set from what arrived plus a share of the remaining gap, and the position then moves
// by that velocity.
TEST_F(Session, RemoteElementIsPutBackThenPulledTowardWhatArrived) {
  project({sync::velocity | sync::position | (1u << 2)}, {2});  // position shift 2
  net::state().machine = 1;
  s(0)[w::velocity_x] = 7;
  // Before anything arrives: the brain's change goes back, the element coasts.
  visit(0, [](uint32_t* st) { st[w::position_x] = 5000, st[w::velocity_x] = 99; });
  // Snapshot position 0 plus the old velocity 7; the brain's 5000 and 99 are both dropped.
  EXPECT_EQ(int32_t(s(0)[w::position_x]), 7);
  EXPECT_EQ(int32_t(s(0)[w::velocity_x]), 7);

  Values v;
  v.velocity[0] = 10;
  v.position[0] = 1007;
  // receive() returns the sender's number when it accepts a message. Both temporaries live until
  // the call is over, so the pointer stays valid.
  ASSERT_EQ(net::receive(message(2, 0, v).data(), message(2, 0, v).size()), 2);
  visit(0, [](uint32_t* st) { st[w::position_x] += 1; });
  // The gap is measured from the snapshot at 7, not from the 8 the brain left: 10 + 1000 / 4 =
  // 260. From 8 the result would be 259.
  EXPECT_EQ(int32_t(s(0)[w::velocity_x]), 10 + (1007 - 7) / 4);
  EXPECT_EQ(int32_t(s(0)[w::position_x]), 7 + 260);
  // The slot stays fresh: the same values are applied again on the next tick.
  visit(0, [](uint32_t*) {});
  // The gap has shrunk to 740, so the velocity falls to 10 + 185 = 195.
  EXPECT_EQ(int32_t(s(0)[w::velocity_x]), 10 + (1007 - 267) / 4);
}

TEST_F(Session, RotationSmoothingTakesTheShortWayRound) {
  // Only rotation is synchronised, so the spin comes from the gap alone, with no received spin
  // added.
  project({sync::rotation | (2u << 6)}, {2});  // rotation shift 3
  s(0)[w::rotation_y] = 184200;
  Values v;
  v.rotation[1] = 40;  // 160 units ahead across the full turn
  const auto m = message(2, 0, v);
  net::receive(m.data(), m.size());
  visit(0, [](uint32_t*) {});
  // 120 units to the full turn plus 40 beyond it make 160, and an eighth of that is 20. A plain
  // difference would turn it backwards by almost a whole turn.
  EXPECT_EQ(int32_t(s(0)[w::spin_y]), 160 >> 3);
  EXPECT_EQ(int32_t(s(0)[w::rotation_y]), 184200 + 20);
}

// An element that was off here has no path worth smoothing. It takes the received position and
// rotation at once, with no motion left over to carry it past them.
TEST_F(Session, SwitchedOnByItsOwnerItJumps) {
  project({sync::velocity | sync::position | sync::rotation | sync::on | sync::frame}, {2});
  s(0)[w::flags] = f::shown;  // off
  s(0)[w::position_x] = 1;
  s(0)[w::velocity_x] = 300;
  s(0)[w::spin_z] = 9;
  s(0)[w::first_aspect] = project::object_address(4);
  s(0)[w::current_aspect] = project::object_address(6);
  s(0)[w::frame_count] = 3;
  s(0)[w::sound_index] = uint32_t(-1);
  Values v;
  v.velocity[0] = 5;
  v.position[0] = 90000;
  v.rotation[2] = 777;
  v.flags = f::on;
  v.frame = 0;
  const auto m = message(2, 0, v);
  net::receive(m.data(), m.size());
  visit(0, [](uint32_t*) {});
  EXPECT_TRUE(s(0)[w::flags] & f::on);
  EXPECT_EQ(int32_t(s(0)[w::position_x]), 90000);
  // Neither the old 300 nor the received 5 remains; either would have shifted the position away
  // from 90000 in this tick.
  EXPECT_EQ(int32_t(s(0)[w::velocity_x]), 0);
  EXPECT_EQ(int32_t(s(0)[w::rotation_z]), 777);
  EXPECT_EQ(int32_t(s(0)[w::spin_z]), 0);
  // Frame 0 counts from the first aspect, so the current one goes from object 6 back to object 4.
  EXPECT_EQ(s(0)[w::current_aspect], project::object_address(4));
}

TEST_F(Session, FramesOutsideTheElementAreIgnored) {
  project({sync::frame}, {2});
  s(0)[w::first_aspect] = project::object_address(4);
  s(0)[w::current_aspect] = project::object_address(4);
  s(0)[w::frame_count] = 3;
  // With three frames the valid numbers are 0 to 2. The valid one comes last and selects object 4
  // + 2 = 6.
  for (int32_t frame : {-1, 3, 2}) {
    Values v;
    v.frame = frame;
    const auto m = message(2, 0, v);
    net::receive(m.data(), m.size());
    visit(0, [](uint32_t*) {});
  }
  EXPECT_EQ(s(0)[w::current_aspect], project::object_address(6));
}

TEST_F(Session, SmoothingBitsAloneNeverSendOrOverwrite) {
  project({12, sync::position}, {0, 0});
  // Elements with owner 0 belong to the host, so both are this machine's to send.
  net::state().host = true;
  s(0)[w::position_x] = 5;
  visit(0, [](uint32_t* st) { st[w::position_x] = 6; });
  visit(1, [](uint32_t* st) { st[w::position_x] = 8; });
  brain::set_tick_counter(1);
  net::send_state();
  ASSERT_EQ(sent().size(), 1u);
  const std::vector<uint8_t> body = words({1, 8, 0, 0});  // only element 1
  ASSERT_EQ(sent()[0].size(), body.size());
  // Comparison starts after the six header bytes, because words() leaves them zero while the sent
  // message carries the real tag and sender.
  EXPECT_TRUE(std::equal(body.begin() + 6, body.end(), sent()[0].begin() + 6));
  EXPECT_EQ(s(0)[w::position_x], 6u);
}

TEST_F(Session, ADepartedOwnersElementsStop) {
  // The second element synchronises velocity only, so no received position could hold it in place.
  project({sync::velocity | sync::position, sync::velocity}, {3, 3});
  Values v;
  v.velocity[0] = 40;
  v.position[0] = 400;
  auto m = message(3, 0, v);
  net::receive(m.data(), m.size());
  m = message(3, 1, v);
  net::receive(m.data(), m.size());
  EXPECT_EQ(net::state().counters[3], 2);
  net::machine_left(3);
  // Clears the machine's counter at once, so machine_status() reports it gone without waiting for
  // the halving.
  EXPECT_EQ(net::state().counters[3], 0);
  EXPECT_EQ(call("machine_status", 3), 0);
  visit(0, [](uint32_t*) {});
  visit(1, [](uint32_t*) {});
  // More visits show that the rest lasts. If the last received velocity of 40 were still applied,
  // the second element would keep it for good.
  for (int i = 0; i < 3; ++i) {
    visit(0, [](uint32_t*) {});
    visit(1, [](uint32_t*) {});
  }
  EXPECT_EQ(int32_t(s(0)[w::position_x]), 400);
  EXPECT_EQ(int32_t(s(0)[w::velocity_x]), 0);
  EXPECT_EQ(int32_t(s(1)[w::velocity_x]), 0);
}

// ---- Network globals -------------------------------------------------------------------------------

TEST_F(Session, RemoteGlobalsRefreshOnlyOnGlobalSet) {
  // Entry 0 is global 7, owned by machine 2. Entry 1 is global 9 with owner 0, which belongs to
  // the host and so to this machine.
  project({sync::position}, {1}, "7(2),9");
  net::state().machine = 1;
  net::state().host = true;
  project::globals()[7] = 33;
  net::state().warmup = 1;
  net::start_of_pass();  // prepare: the received value of the remote entry is the current one
  net::state().warmup = 0;
  // The call itself stores 5, but the refresh that goes with global_set puts back the received
  // value 33.
  call("global_set", 7, 5);
  EXPECT_EQ(project::globals()[7], 33);
  // global_add triggers no refresh, so its change stays: 33 + 4 = 37.
  call("global_add", 7, 4);
  EXPECT_EQ(project::globals()[7], 37);

  std::vector<uint8_t> m(64);
  size_t n = net::write_header(m.data(), net::state().tag, 2);
  n += net::write_globals_start(m.data() + n, 2);
  n += net::write_global_pair(m.data() + n, 0, 70);
  n += net::write_global_pair(m.data() + n, 1, 90);  // an own entry: stored, never written
  m.resize(n);
  net::receive(m.data(), m.size());
  // Receiving only stores the 70; the brain's view of global 7 does not change in the middle of a
  // pass.
  EXPECT_EQ(project::globals()[7], 37);
  // Setting any global refreshes the remote entries, so writing 9 brings the 70 into global 7.
  // Global 9 is an own entry and keeps the 1, not the received 90.
  call("global_set", 9, 1);
  EXPECT_EQ(project::globals()[7], 70);
  EXPECT_EQ(project::globals()[9], 1);

  // The host sends the owner-0 entry with its current value.
  project::globals()[9] = 12;
  net::send_state();
  ASSERT_EQ(sent().size(), 1u);
  const std::vector<uint8_t>& out = sent()[0];
  // One pair follows the -1 marker: 8 is entry 1 times 8, and 12 its current value. Entry 0 is
  // left out because machine 2 owns it.
  const std::vector<uint8_t> tail = words({-1, 1, 8, 12});
  ASSERT_GE(out.size(), tail.size() - 6);
  // Matched from the end, because the element blocks stand before the globals. The size check
  // above keeps the iterator inside the message.
  EXPECT_TRUE(std::equal(tail.begin() + 6, tail.end(), out.end() - long(tail.size() - 6)));
}

// ---- Pacing and the receiver -----------------------------------------------------------------------

TEST_F(Session, PacingHalvesCountersAndAnswersAfterTheActiveCount) {
  project({sync::position}, {1});
  net::state().machine = 1;
  net::NetState& st = net::state();
  st.counters[2] = 5;
  st.counters[3] = 1;
  st.counters[100] = 8;
  st.send_countdown = 3;
  // Tick 128 is a halving tick and 129 is not, so the counters drop once during these calls.
  brain::set_tick_counter(128);
  net::send_state();
  EXPECT_EQ(st.counters[2], 2);
  EXPECT_EQ(st.counters[3], 0);
  EXPECT_EQ(st.counters[100], 8);  // neither halved nor counted
  // Counted after the halving: machine 3 has fallen to 0 and machine 100 is left out, so only
  // machine 2 is active.
  EXPECT_EQ(st.active, 1);
  // The countdown started at 3, so the first two calls send nothing and the third sends and
  // restarts it.
  EXPECT_TRUE(sent().empty());
  brain::set_tick_counter(129);
  net::send_state();
  net::send_state();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(st.send_countdown, net::kSendInterval);
  for (int t = 0; t < net::kSendInterval - 1; ++t) net::send_state();
  EXPECT_EQ(sent().size(), 1u);
  net::send_state();
  EXPECT_EQ(sent().size(), 2u);  // at least every 90 ticks

  // With two active machines it answers after two messages.
  st.active = 2;
  // The tally starts at 0 so that exactly two messages reach the active count; the second sets the
  // countdown to 0 and the next send_state() sends.
  st.received = 0;
  Values v;
  const auto m = message(2, 0, v);
  net::receive(m.data(), m.size());
  EXPECT_EQ(st.send_countdown, net::kSendInterval);
  net::receive(m.data(), m.size());
  EXPECT_EQ(st.send_countdown, 0);
  net::send_state();
  EXPECT_EQ(sent().size(), 3u);
}

TEST_F(Session, ReceiverDropsStrangersAndMismatches) {
  project({sync::position}, {2});
  Values v;
  auto m = message(101, 0, v);
  EXPECT_EQ(net::receive(m.data(), m.size()), -1);
  m = message(65535, 0, v);
  EXPECT_EQ(net::receive(m.data(), m.size()), -1);
  // Refused messages must leave no trace in the slot, or the element would be pulled toward their
  // values.
  EXPECT_FALSE(net::state().slots[0].fresh);
  // 100 is the highest sender number accepted. The message is counted although another machine
  // owns the element.
  m = message(100, 0, v);
  EXPECT_EQ(net::receive(m.data(), m.size()), 100);
  EXPECT_EQ(net::state().counters[100], 1);

  m[0] ^= 1;  // another session tag
  EXPECT_EQ(net::receive(m.data(), m.size()), -1);
  EXPECT_TRUE(net::state().mismatch);
  m[0] ^= 1;
  // The tag is right again, but a layout that differs in one bit is refused too. That catches
  // projects whose flags add up to the same sum in another order.
  EXPECT_EQ(net::receive(m.data(), m.size(), true, net::state().layout ^ 1), -1);
  // Tick 65 lies between two clearing ticks, so the flag from the refused message still shows; -1
  // is true for brains.
  brain::set_tick_counter(65);
  EXPECT_EQ(call("network_mismatch"), -1);
  brain::set_tick_counter(128);
  EXPECT_EQ(call("network_mismatch"), 0);  // cleared on every 64th tick first
  EXPECT_EQ(net::receive(m.data(), 5), -1);  // shorter than a header
}

TEST_F(Session, LargeMessagesAreSplitAndCountedOnce) {
  std::vector<uint32_t> flags(256, 0x733);
  std::vector<int> owners(256, 0);
  std::string list;
  for (int i = 0; i < 2048; ++i) list += (i ? "," : "") + std::to_string(i);
  project(flags, owners, list);
  net::state().host = true;
  // send_state() sends recorded values, so each element needs a visit first.
  for (int i = 0; i < 256; ++i) visit(i, [](uint32_t* st) { st[w::position_y] += 3; });
  net::send_state();
  // 14592 bytes of blocks and 16392 of globals make 30984 in all.
  ASSERT_EQ(sent().size(), 2u);  // 256 x 57 + 8 + 2048 x 8 bytes do not fit one message
  EXPECT_FALSE(sent_last()[0]);
  EXPECT_TRUE(sent_last()[1]);
  for (const auto& part : sent()) EXPECT_LE(part.size(), net::kMessageBytes);
  EXPECT_EQ(net::state().messages_sent, 2u);

  // Received by another machine: every element and global arrives, counted once.
  net::state().host = false;
  // The same session state now plays the receiver: as machine 5 and no longer host, it treats the
  // owner-0 elements as remote.
  net::state().machine = 5;
  for (size_t k = 0; k < sent().size(); ++k)
    EXPECT_EQ(net::receive(sent()[k].data(), sent()[k].size(), sent_last()[k]), 0);
  // Only the part flagged last adds to the counter. Counting both parts would make the host look
  // twice as active and upset the pacing.
  EXPECT_EQ(net::state().counters[0], 1);
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(net::state().slots[i].fresh) << i;
}

// ---- Functions -------------------------------------------------------------------------------------

TEST_F(Session, MachineFunctions) {
  project({sync::position, 0, 0}, {2, 0, 7});
  EXPECT_EQ(call("network_mode"), -1);
  EXPECT_EQ(call("host"), 0);
  net::set_host(true);
  EXPECT_EQ(call("host"), -1);
  call("machine_number_set", 250);
  // Machine numbers are held within 0 to 100: 250 becomes 100 and -4 becomes 0.
  EXPECT_EQ(call("machine_number"), 100);
  call("machine_number_set", -4);
  EXPECT_EQ(call("machine_number"), 0);
  call("machine_number_set", 3);
  EXPECT_EQ(call("machine_status", 0), 0);
  EXPECT_EQ(call("machine_status", -1), 0);
  // For its own number a machine reports 1 while nothing arrives under it, and 2 once another
  // machine uses the same number. Other numbers give their message counter.
  EXPECT_EQ(call("machine_status", 3), 1);
  net::state().counters[3] = 4;  // messages carrying this machine's number came from elsewhere
  EXPECT_EQ(call("machine_status", 3), 2);
  net::state().counters[100] = 6;
  // The argument is limited like a machine number, so 250 reads the counter of machine 100.
  EXPECT_EQ(call("machine_status", 250), 6);
  net::state().counters[2] = 9;
  EXPECT_EQ(call("machine_status", 2), 9);
  EXPECT_EQ(call("machine_element", e(2)), 7);
  // A value that refers to no element gives 0, which reads the same as owner 0.
  EXPECT_EQ(call("machine_element", 12345), 0);
  call("disable", e(1));
  EXPECT_TRUE(s(1)[w::flags] & f::brain_disabled);
  call("enable", e(1));
  EXPECT_FALSE(s(1)[w::flags] & f::brain_disabled);
}

TEST_F(Session, ElementSearches) {
  // Owner 2 holds elements 1, 2, 4 and 5. Element 2 is then switched off and element 3 given id 2,
  // so the searches can be told apart by state, id and owner.
  project(std::vector<uint32_t>(6, 0), {0, 2, 2, 0, 2, 2});
  s(2)[w::flags] = 0;  // off
  s(3)[w::id] = 2;
  // The sign of kind gives the direction and its size the choice: 1 takes elements on or off, 2
  // only those off, 3 only those on; 0 and 4 find nothing. From element 0 with mask 1, kind 1
  // meets 1, 2 and 4, while kind 3 passes over 2, so its second hit is 4.
  struct Case {
    int from, mask, count, kind, expect;  // expect: element index, -1 for 0
  } cases[] = {
      {0, 1, 1, 1, 1},   {0, 1, 2, 1, 2},   {0, 1, 3, 1, 4},
      {0, 1, 4, 1, -1},  // element 5 is the last: never found upward
      {0, 1, 1, 2, 2},   {0, 1, 2, 3, 4},   {5, 1, 1, -1, 4},  {5, 1, 3, -1, 1},
      {5, 1, 4, -1, -1},  // element 0 is never found downward
      {5, 1, 1, -2, 2},  {0, 2, 1, 1, 3},   {0, 1, 1, 0, -1},  {0, 1, 1, 4, -1},
      {3, 1, 0, 1, 3},   // count <= 0 gives e itself
  };
  for (const Case& c : cases) {
    // Brains see a failed search as 0, while the table uses -1 because 0 is a valid index there.
    const int32_t want = c.expect < 0 ? 0 : e(c.expect);
    EXPECT_EQ(call("element_find", e(c.from), c.mask, c.count, c.kind), want)
        << c.from << " " << c.mask << " " << c.count << " " << c.kind;
  }
  EXPECT_EQ(call("element_find", 77, 1, 1, 1), 0);
  // Here the third argument is the owning machine, not a count, and the nearest match in the
  // direction of kind is returned.
  EXPECT_EQ(call("machine_element_find", e(0), 1, 2, 1), e(1));
  EXPECT_EQ(call("machine_element_find", e(0), 1, 2, 2), e(2));
  EXPECT_EQ(call("machine_element_find", e(0), 1, 0, 1), 0);  // element 3's id misses mask 1
  EXPECT_EQ(call("machine_element_find", e(0), 2, 0, 1), e(3));
  EXPECT_EQ(call("machine_element_find", e(5), 1, 2, -2), e(2));
  EXPECT_EQ(call("machine_element_find", e(0), 1, 2, 0), 0);
}

}  // namespace
