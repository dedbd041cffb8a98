// Collision detection and ground queries: one detection pass over 4045 enabled pairs of
// elements that all lie close together (every per-axis test passes, so each pair costs the
// square root too; the box variant adds the footprint test), and boundary height queries on a
// 20,000-triangle terrain map. Time per iteration is one tick of detection (microseconds) or
// one height query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/objects.h"
#include "simulation/boundary_map.h"
#include "simulation/collision.h"
#include "simulation/ground.h"

namespace {

namespace w = project::word;
namespace flag = project::flag;
// Also the side of the triangular loop in setup_pairs; the map is indexed as i * 256 + j, so an
// element count above 256 would run one row into the next.
constexpr int kElements = 91;  // 91 * 90 / 2 = 4095 possible pairs; the first 4045 are enabled

// Builds a crowd in which the pairs are near each other: the farthest two are 90 * 40 = 3600 apart
// in x and at most 6 * 30 = 180 in z, against a radius sum of 5000. Positions carry a factor of
// 512 that the radius does not.
void setup_pairs(bool boxes) {
  arena::init();
  core::strings_init();
  core::load_math_tables(ZUVEL_BENCH_BASE "data/");
  project::pool_reset();
  project::elements().last = kElements - 1;
  uint8_t* map = project::collision_map();
  std::memset(map, 0, 65536);
  int enabled = 0;
  for (int i = 0; i < kElements; ++i) {
    uint32_t* s = arena::state_of(i);
    std::memset(s, 0, arena::kStateBytes);
    s[w::flags] = flag::on | flag::collisions | (boxes ? flag::box_collisions : 0);
    s[w::position_x] = uint32_t(i * 40 * 512);
    s[w::position_z] = uint32_t((i % 7) * 30 * 512);
    s[w::rotation_y] = uint32_t(i * 1000);
    s[w::radius] = 2500;
    // The modulo keeps the shift below the 32-bit width, so ids repeat: elements 0, 32 and 64
    // share bit 0.
    s[w::id] = 1u << (i % 32);
    // Order matters here: the three maxima come first, then the three minima, because the next
    // loop copies them into six consecutive state words starting at box_max_x.
    const int32_t box[6] = {2000, 500, 1000, -2000, -500, -1000};
    for (int a = 0; a < 6; ++a) s[w::box_max_x + a] = uint32_t(box[a]);
    // Only cells with j > i are filled, so a pair is entered once. The stored value runs from 1 to
    // 11 and is never 0, which is what the cleared cells hold: i = 5, j = 6 gives 1 + 11 % 11 = 1.
    for (int j = i + 1; j < kElements && enabled < sim::kMaxPairs; ++j, ++enabled)
      map[i * 256 + j] = uint8_t(1 + (i + j) % 11);
  }
  // Comes after the map and states are complete, and outside the timed loop, so the cost of
  // building the table is not measured.
  sim::build_pair_table();
}

void BM_DetectCollisions(benchmark::State& state) {
  const bool boxes = state.range(0) != 0;
  setup_pairs(boxes);
  for (auto _ : state) sim::detect_collisions();
  int collided = 0;
  // Walks the table up to its sentinel entry after timing has ended, so the count describes the
  // results left by the last pass.
  for (const sim::Pair* p = sim::pair_table(); p->a != sim::kPairSentinel; ++p) collided += p->result != 0;
  state.counters["pairs"] = sim::pair_count();
  state.counters["collided"] = collided;
  state.SetItemsProcessed(int64_t(state.iterations()) * sim::pair_count());
}
BENCHMARK(BM_DetectCollisions)->Arg(0)->Arg(1)->ArgName("boxes")->Unit(benchmark::kMicrosecond);

// A 100 x 100 quad terrain 100 m across: 20,000 triangles of rolling hills.
std::vector<sim::MapTriangle> terrain() {
  constexpr int n = 100;
  constexpr int32_t cell = 1000, half = n * cell / 2;
  // Height depends only on the corner's coordinates, so neighbouring cells compute the same value
  // for a shared corner and the surface has no cracks.
  auto height = [](int32_t x, int32_t z) {
    return int32_t(3000 * std::sin(x / 7000.0) * std::cos(z / 5000.0));
  };
  std::vector<sim::MapTriangle> t;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int32_t x0 = -half + c * cell, z0 = -half + r * cell, x1 = x0 + cell, z1 = z0 + cell;
      // The two triangles of a cell share the diagonal from (x1, z0) to (x0, z1) and list their
      // corners in the same turning direction.
      t.push_back({x0, height(x0, z0), z0, x0, height(x0, z1), z1, x1, height(x1, z0), z0});
      t.push_back({x1, height(x1, z1), z1, x1, height(x1, z0), z0, x0, height(x0, z1), z1});
    }
  return t;
}

void BM_BoundaryHeight(benchmark::State& state) {
  arena::init();
  core::strings_init();
  project::pool_reset();
  project::elements().last = 0;
  const std::vector<uint8_t> bytes = sim::encode_map(terrain(), 0);
  uint32_t* s = arena::state_of(0);
  std::memset(s, 0, arena::kStateBytes);
  // Must follow the memset, which would otherwise clear the link to object 0.
  s[w::current_aspect] = project::object_address(0);
  sim::load_map_bytes(bytes.data(), bytes.size(), 0);
  sim::set_current_boundary(0);
  uint32_t seed = 12345;
  int64_t sum = 0;
  for (auto _ : state) {
    // Unsigned arithmetic wraps, giving a cheap repeatable sequence. The remainder is below
    // 51,200,000, so after the subtraction x and z lie from -25,600,000 to 25,599,999, which is
    // the terrain's -50000 to 50000 scaled by 512. Multiplying the seed again for z keeps it from
    // simply equalling x.
    seed = seed * 1664525u + 1013904223u;
    const int32_t x = int32_t(seed % (100000u * 512u)) - 50000 * 512;
    const int32_t z = int32_t((seed * 2654435761u) % (100000u * 512u)) - 50000 * 512;
    sum += sim::boundary_height(x, z, 0, 2000);
  }
  // Consuming the sum keeps the height queries from being dropped as unused work.
  benchmark::DoNotOptimize(sum);
  state.counters["triangles"] = 20000;
  state.counters["map_bytes"] = double(bytes.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoundaryHeight);

void BM_BuildTerrainMap(benchmark::State& state) {
  // The triangles are made once, so an iteration covers the encoding and the release of its result
  // but not the sines of the terrain.
  const std::vector<sim::MapTriangle> t = terrain();
  for (auto _ : state) benchmark::DoNotOptimize(sim::encode_map(t, 0).size());
}
BENCHMARK(BM_BuildTerrainMap)->Unit(benchmark::kMillisecond);

}  // namespace
