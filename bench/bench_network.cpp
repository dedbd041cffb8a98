// Network play, per tick of one machine in a session of 256 elements with every sync flag on:
// recording and putting back around each brain, building this machine's state message and
// taking the messages of the other machines, for 2 to 16 machines. The elements are owned
// round-robin by machines 1..N and 64 network globals likewise. Reports the time per tick and
// the bytes this machine sends per second when it answers every tick (the pacing's rate when
// every other machine sends each tick) and receives per tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/strings.h"
#include "network/session.h"
#include "project/element.h"

namespace {

namespace w = project::word;
constexpr int kElements = 256;
constexpr uint32_t kAllFlags = 0x733 | 0xCC;  // every part, every smoothing bit
constexpr int kTicksPerSecond = 30;

struct Messages {
  std::vector<std::vector<uint8_t>> parts;
  std::vector<bool> last;
};

void setup(int machines) {
  arena::init();
  core::strings_init();
  std::vector<uint32_t> flags(kElements, kAllFlags);
  for (int i = 0; i < kElements; ++i) {
    uint32_t* s = arena::state_of(i);
    std::memset(s, 0, arena::kStateBytes);
    s[w::flags] = project::flag::on | project::flag::shown;
    s[w::sync_flags] = kAllFlags;
    s[w::machine] = uint32_t(i % machines + 1);
    s[w::frame_count] = 4;
  }
  project::elements().last = kElements - 1;
  std::string list;
  for (int g = 0; g < 64; ++g)
    list += (g ? "," : "") + std::to_string(100 + g) + "(" + std::to_string(g % machines + 1) + ")";
  net::state().reset();
  net::prepare_tables(flags.data(), kElements - 1, list);
  net::start_session(false);
  net::state().warmup = 0;
}

// One visit of every element: the brain moves and turns it.
void pass() {
  for (int i = 0; i < kElements; ++i) {
    net::before_element(i);
    uint32_t* s = arena::state_of(i);
    s[w::position_x] += 512;
    s[w::rotation_y] += 90;
    net::after_element(i);
  }
}

Messages build_as(int machine) {
  Messages m;
  net::state().machine = machine;
  pass();  // records this machine's own elements
  net::build_state(
      [](void* c, const uint8_t* b, size_t n, bool last) {
        auto* out = static_cast<Messages*>(c);
        out->parts.emplace_back(b, b + n);
        out->last.push_back(last);
      },
      &m);
  return m;
}

void BM_NetworkTick(benchmark::State& state) {
  const int machines = int(state.range(0));
  setup(machines);
  std::vector<Messages> others;
  for (int m = 2; m <= machines; ++m) others.push_back(build_as(m));
  net::state().machine = 1;
  size_t sent = 0, received = 0;
  for (auto _ : state) {
    for (const Messages& m : others)
      for (size_t k = 0; k < m.parts.size(); ++k)
        net::receive(m.parts[k].data(), m.parts[k].size(), m.last[k]);
    pass();
    sent = 0;
    net::build_state([](void* c, const uint8_t*, size_t n, bool) { *static_cast<size_t*>(c) += n; },
                     &sent);
  }
  for (const Messages& m : others)
    for (const auto& p : m.parts) received += p.size();
  state.counters["sent_bytes_per_s"] = double(sent * kTicksPerSecond);
  state.counters["received_bytes_per_tick"] = double(received);
}
BENCHMARK(BM_NetworkTick)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
