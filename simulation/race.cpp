// Checkpoint gates, the racer table and the race functions.
#include "simulation/race.h"

#include <climits>
#include <cstring>

#include "core/arena.h"
#include "project/element.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"

namespace sim {

namespace w = project::word;

namespace {

// The race: its checkpoints and racers.
struct RaceState {
  Checkpoint gates[kCheckpoints] = {};
  int gate_count = 0;
  Racer racers[kMaxRacers + 1] = {};
  int racer_count = 0;
  void reset() { *this = RaceState{}; }
};
constinit RaceState g_race;

// Takes 64 bits because the difference of two int32 coordinates can need 33, and negating it there
// cannot overflow.
int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Linear search over the racers in use. The pointer holds only until race_off, which moves the
// last racer into the freed entry.
Racer* find(uint32_t e) {
  for (int i = 0; i < g_race.racer_count; ++i)
    if (g_race.racers[i].element == e) return &g_race.racers[i];
  return nullptr;
}

// The test along one axis: 0 <= p - a <= d (one unsigned comparison) and |q - b| <= r.
bool within(int32_t p, int32_t a, int32_t d, int32_t q, int32_t b, int32_t r) {
  // A negative p - a turns into a huge unsigned number and fails: p = 5, a = 10 gives 4294967291.
  // This needs d >= 0, so callers turn a gate with negative length around first.
  return uint32_t(core::wrap_sub(p, a)) <= uint32_t(d) && abs64(int64_t(q) - b) <= r;
}

// Midpoint of a racer's next gate and the distance of a state to it (units of 512 coarse).
int32_t distance_to_gate(const uint32_t* s, int next) {
  // race_next_checkpoint_set stores any number, so an index outside the table falls back to gate 0
  // here.
  const Checkpoint& g = g_race.gates[next >= 0 && next < kCheckpoints ? next : 0];
  const int32_t tx = core::wrap_add(g.x1, g.x2) >> 1, tz = core::wrap_add(g.z1, g.z2) >> 1;
  return core::horizontal_distance(core::coarse(at(s, w::position_x)), core::coarse(at(s, w::position_z)), tx, tz);
}

}  // namespace

int checkpoint_count() { return g_race.gate_count; }
const Checkpoint& checkpoint_at(int n) { return g_race.gates[n >= 0 && n < kCheckpoints ? n : 0]; }
int racer_count() { return g_race.racer_count; }
const Racer& racer_at(int i) { return g_race.racers[i >= 0 && i < kMaxRacers ? i : 0]; }

// Moves each racer on by at most one gate per call. With 3 gates, passing gate 2 makes next 3,
// which wraps to 0 and adds a lap. With no gates nobody advances, since an unused gate has equal
// ends and checkpoint() refuses it.
void advance_racers() {
  for (int i = 0; i < g_race.racer_count; ++i) {
    Racer& r = g_race.racers[i];
    if (checkpoint(r.element, r.next) == 0) continue;
    r.next = core::wrap_add(r.next, 1);
    if (r.next >= g_race.gate_count) {
      r.next = 0;
      r.lap = core::wrap_add(r.lap, 1);
    }
  }
}

void checkpoint_add(int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
  if (g_race.gate_count >= kCheckpoints) return;
  // The shift rounds down to whole 512s, so 1023 is kept as 1 and checkpoint() sees that end at
  // 512.
  g_race.gates[g_race.gate_count++] = {x1 >> 9, z1 >> 9, x2 >> 9, z2 >> 9, INT32_MAX, INT32_MIN};
}

void checkpoint_height_set(int32_t top, int32_t bottom) {
  // Applies to the gate added last, so it has to follow that gate's checkpoint_add.
  if (g_race.gate_count == 0) return;
  g_race.gates[g_race.gate_count - 1].top = top >> 9;
  g_race.gates[g_race.gate_count - 1].bottom = bottom >> 9;
}

void checkpoint_reset() {
  // Clears every slot, as checkpoint() accepts any n up to 999 whatever gate_count is; equal ends
  // keep a cleared slot from being passed.
  for (Checkpoint& g : g_race.gates) g = {0, 0, 0, 0, INT32_MAX, INT32_MIN};
  g_race.gate_count = 0;
}

int32_t checkpoint(uint32_t e, int32_t n) {
  const uint32_t* s = arena::element_state(e);
  if (!s || n < 0 || n >= kCheckpoints) return 0;
  const Checkpoint& g = g_race.gates[n];
  const int32_t y = core::coarse(at(s, w::position_y));
  if (y < g.bottom || y > g.top) return 0;
  int32_t ax = core::wrap_mul(g.x1, 512), az = core::wrap_mul(g.z1, 512);
  int32_t dx = core::wrap_sub(core::wrap_mul(g.x2, 512), ax), dz = core::wrap_sub(core::wrap_mul(g.z2, 512), az);
  const int32_t r = core::wrap_mul(at(s, w::radius), 512);
  int32_t px = at(s, w::position_x), pz = at(s, w::position_z);
  if (dx == 0 && dz == 0) return 0;
  if (dx == 0) {
    // Starts from the other end when the gate runs backwards: az = 1000, dz = -300 becomes 700 and
    // 300.
    if (dz < 0) az = core::wrap_add(az, dz), dz = core::wrap_neg(dz);
    return within(pz, az, dz, px, ax, r) ? -1 : 0;
  }
  if (dz != 0) {
    dx >>= 9;
    dz >>= 9;
    // A slanted gate is turned about its first end until it lies along x. The element's offset
    // from that end must turn by the same theta, after which the plain axis test applies.
    const int32_t theta = core::normalise(core::wrap_neg(core::vector_angle(dx, int64_t(dz) * 1024)));
    core::rotate_step(dx, dz, theta);
    dx = core::wrap_shl(dx, 9);
    dz = core::wrap_shl(dz, 9);
    int32_t qx = core::coarse(core::wrap_sub(px, ax)), qz = core::coarse(core::wrap_sub(pz, az));
    core::rotate_step(qx, qz, theta);
    px = core::wrap_add(ax, core::wrap_shl(qx, 9));
    pz = core::wrap_add(az, core::wrap_shl(qz, 9));
  }
  if (dx < 0) ax = core::wrap_add(ax, dx), dx = core::wrap_neg(dx);
  return within(px, ax, dx, pz, az, r) ? -1 : 0;
}

void race_on(uint32_t e) {
  if (!arena::element_state(e) || find(e) || g_race.racer_count >= kMaxRacers) return;
  g_race.racers[g_race.racer_count++] = {e, 0, 0, 0};
}

void race_off(uint32_t e) {
  Racer* r = find(e);
  if (!r) return;
  *r = g_race.racers[--g_race.racer_count];
}

int32_t race_lap(uint32_t e) {
  const Racer* r = find(e);
  if (!r) return -1;
  // The lap counts from crossing gate 0: a new racer reads -1, then 0 once past gate 0, and still
  // 0 after the last gate until gate 0 is crossed again.
  return r->next == 0 ? core::wrap_sub(r->lap, 1) : r->lap;
}

void race_lap_set(uint32_t e, int32_t n) {
  if (Racer* r = find(e)) r->lap = n;
}

int32_t race_next_checkpoint(uint32_t e) {
  const Racer* r = find(e);
  return r ? r->next : -1;
}

void race_next_checkpoint_set(uint32_t e, int32_t n) {
  if (Racer* r = find(e)) r->next = n;
}

int32_t race_position(uint32_t e) {
  const Racer* me = find(e);
  if (!me) return -1;
  const int32_t d = distance_to_gate(arena::element_state(e), me->next);
  int32_t place = 1;
  for (int i = 0; i < g_race.racer_count; ++i) {
    const Racer& r = g_race.racers[i];
    if (&r == me) continue;
    const uint32_t* rs = arena::element_state(r.element);
    // A racer whose element has no state takes no place.
    if (!rs) continue;
    if (r.lap > me->lap || (r.lap == me->lap && r.next > me->next) ||
        (r.lap == me->lap && r.next == me->next && distance_to_gate(rs, me->next) < d))
      ++place;
  }
  return place;
}

void reset_races() {
  checkpoint_reset();
  g_race.racer_count = 0;
}

}  // namespace sim
