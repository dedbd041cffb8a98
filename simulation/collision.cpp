// The pair table, per-tick collision detection, radii and boxes at object initialisation, and
// the collision, visibility and rebound functions.
#include "simulation/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/arena.h"
#include "project/aspect3d.h"
#include "formats/palette.h"
#include "project/element.h"
#include "project/objects.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"
#include "sound/sound.h"

namespace sim {

namespace w = project::word;
namespace flag = project::flag;

namespace {



// Pair entries hold element values; the table lives in the project data pool, which the next
// aspect pass reuses, so its count (kept here) bounds every walk over it.
uint32_t* pair_state(uint32_t value) { return static_cast<uint32_t*>(arena::pointer(value)); }
// Accepts an element value from a caller; callers test the result for null before touching the
// state.
uint32_t* element(uint32_t e) { return arena::element_state(e); }

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Reads the first word of the object behind the current aspect, and gives 0 when that aspect names
// no object.
uint32_t aspect_tag(const uint32_t* s) {
  const int n = project::object_number(s[w::current_aspect]);
  return n < 0 ? 0 : project::object(n)[0];
}

// Horizontal footprint: the box rectangle turned by the heading and placed at the position.
struct Footprint {
  // Corners run round the rectangle: (max x, max z), (min x, max z), (min x, min z), (max x, min
  // z). Corners 1 and 3 are therefore the neighbours of corner 0, which holds() relies on for its
  // two edges.
  double x[4], z[4];
};
Footprint footprint(const uint32_t* s) {
  const int32_t cx[4] = {at(s, w::box_max_x), at(s, w::box_min_x), at(s, w::box_min_x), at(s, w::box_max_x)};
  const int32_t cz[4] = {at(s, w::box_max_z), at(s, w::box_max_z), at(s, w::box_min_z), at(s, w::box_min_z)};
  const int32_t heading = core::normalise(at(s, w::rotation_y));
  // Boxes are in coarse units and positions are finer, so the position is converted before the two
  // are added.
  const int32_t px = core::coarse(at(s, w::position_x)), pz = core::coarse(at(s, w::position_z));
  Footprint f;
  for (int i = 0; i < 4; ++i) {
    int32_t x = cx[i], z = cz[i];
    core::rotate_step(x, z, heading);
    // The cast rounds to 32-bit precision although the field is a double, so coordinates beyond
    // 16777216 lose single units.
    f.x[i] = float(core::wrap_add(x, px));
    f.z[i] = float(core::wrap_add(z, pz));
  }
  return f;
}
// Corner (px, pz) in footprint f: its coordinates along the edges from corner 0 to corners 1
// and 3 both in [0, 1]. A footprint of zero area holds no corner.
bool holds(const Footprint& f, double px, double pz) {
  // Solves d = s * a + t * b by cross products, where a and b are the edges leaving corner 0. For
  // a square of +-1000 at the origin, corner 0 is (1000, 1000), a = (-2000, 0) and b = (0, -2000).
  // The point (0, 500) has d = (-1000, -500) and det = 4000000, so s = 0.5 and t = 0.25: inside.
  const double ax = f.x[1] - f.x[0], az = f.z[1] - f.z[0];
  const double bx = f.x[3] - f.x[0], bz = f.z[3] - f.z[0];
  const double det = float(ax * bz - az * bx);
  if (det == 0) return false;
  const double dx = px - f.x[0], dz = pz - f.z[0];
  const double s = float((dx * bz - dz * bx) / det);
  const double t = float((ax * dz - az * dx) / det);
  return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

// Vertical overlap of the boxes, then any corner of one footprint inside the other.
bool boxes_touch(const uint32_t* a, const Footprint& fa, const uint32_t* b, const Footprint& fb) {
  // One coarse unit is 512 position units. A box top of 1000 at position 5120 lies at 512000 +
  // 5120 = 517120; the 64-bit product cannot overflow.
  auto top = [](const uint32_t* s) { return int64_t(at(s, w::box_max_y)) * 512 + at(s, w::position_y); };
  auto bottom = [](const uint32_t* s) { return int64_t(at(s, w::box_min_y)) * 512 + at(s, w::position_y); };
  // The comparison is strict, so boxes that meet exactly at one height still count as overlapping.
  if (top(a) < bottom(b) || top(b) < bottom(a)) return false;
  // Both directions are needed: when a small footprint lies wholly inside a large one, only the
  // small one's corners are held by the other.
  for (int i = 0; i < 4; ++i)
    if (holds(fb, fa.x[i], fa.z[i])) return true;
  for (int i = 0; i < 4; ++i)
    if (holds(fa, fb.x[i], fb.z[i])) return true;
  return false;
}

// The collision state: the pair table and its count, whether its overflow was reported, the
// rebound factor, the bases of the rebound, and the footprints of one detection pass (made when
// a pair first needs one; positions and headings do not change while the pairs are tested).
struct CollisionState {
  // Null until build_pair_table allocates it; rebuild_pair_table and detect_collisions do nothing
  // while it is null.
  Pair* pairs = nullptr;
  int pair_count = 0;
  bool overflow_reported = false;
  int32_t factor = 250;
  // Per element: the six unscaled box words (max x, y, z, then min x, y, z), then radius and
  // radius_max.
  int32_t base[arena::kElementCount][8] = {};
  Footprint footprints[arena::kElementCount] = {};
  // A cached footprint is valid only while its stamp equals pass. detect_collisions raises pass
  // before testing, which makes every earlier footprint stale without clearing the array.
  uint32_t footprint_pass[arena::kElementCount] = {};
  uint32_t pass = 0;
  void reset() { *this = CollisionState{}; }
};
constinit CollisionState g_collision;
const Footprint& pass_footprint(const uint32_t* s) {
  // The index comes from the byte distance into the state block, so s must point at a state in
  // that block; any other pointer would index outside the arrays.
  const size_t i = size_t(reinterpret_cast<const uint8_t*>(s) - arena::block(arena::Block::element_states)) /
                   arena::kStateBytes;
  if (g_collision.footprint_pass[i] != g_collision.pass) {
    g_collision.footprints[i] = footprint(s);
    g_collision.footprint_pass[i] = g_collision.pass;
  }
  return g_collision.footprints[i];
}

// The pair test; `cached` takes the footprints of this detection pass.
bool touches(const uint32_t* a, const uint32_t* b, bool cached) {
  // Both elements must ask for box collisions; if only one does, the pair is tested as two spheres
  // with the plain radii.
  const bool box = (a[w::flags] & flag::box_collisions) && (b[w::flags] & flag::box_collisions);
  const int64_t reach = box ? core::wrap_add(at(a, w::radius_max), at(b, w::radius_max))
                            : core::wrap_add(at(a, w::radius), at(b, w::radius));
  int64_t d[3];
  for (int axis = 0; axis < 3; ++axis) {
    d[axis] = core::coarse(core::wrap_sub(at(a, w::position_x + axis), at(b, w::position_x + axis)));
    // A cheap exit on one axis. It also rejects any pair whose reach is zero or negative, and it
    // keeps each difference below 2^31, so the squares below fit in 64 bits.
    if (abs64(d[axis]) >= reach) return false;
  }
  uint64_t sum = 0;
  bool far = false;
  // The sum is unsigned because three squares of just under 2^62 each would overflow a signed
  // 64-bit value.
  for (int64_t v : d) {
    const uint64_t square = uint64_t(v * v);
    if (square > 0xFFFFFFFFull) far = true;
    sum += square;
  }
  // The square root takes a 32-bit input, so a distance of 65536 or more is replaced by
  // 2147483647, which exceeds every reach except that same maximum.
  const int64_t distance = far || sum > 0xFFFFFFFFull ? 2147483647 : int64_t(core::table_sqrt(uint32_t(sum)));
  if (distance > reach) return false;
  if (!box) return true;
  // The cache is right only inside a detection pass. Other callers may have moved an element since
  // then, so they compute fresh footprints.
  if (cached) return boxes_touch(a, pass_footprint(a), b, pass_footprint(b));
  return boxes_touch(a, footprint(a), b, footprint(b));
}

// Velocity (vx, vz) of a state turned about Y.
void turn_velocity(uint32_t* s, int32_t angle) {
  int32_t vx = at(s, w::velocity_x), vz = at(s, w::velocity_z);
  core::rotate_step(vx, vz, angle);
  put(s, w::velocity_x, vx);
  put(s, w::velocity_z, vz);
}

// The index is inclusive, so loops over the elements run with <=.
int last_index() { return project::elements().last; }

}  // namespace

// ---- Channels and the pair table --------------------------------------------------------------

void channel_rgb(int k, int& r, int& g, int& b) {
  if (k < 0 || k > 11) k = 0;
  // Three ramps of four steps: red to green, green to blue, blue to red. Channel 5 gives r = 0, g
  // = 255 - 64 = 191, b = 64.
  if (k <= 3) r = 255 - 64 * k, g = 64 * k, b = 0;
  else if (k <= 7) r = 0, g = 255 - 64 * (k - 4), b = 64 * (k - 4);
  else r = 64 * (k - 8), g = 0, b = 255 - 64 * (k - 8);
}

// The channel's RGB is matched to the nearest palette entry and returned as that entry's screen
// value. collision_color compares against these values, so channels that share a nearest entry
// cannot be told apart there.
int32_t channel_colour(int k) {
  int r, g, b;
  channel_rgb(k, r, g, b);
  return formats::builtin_screen_table()[formats::nearest_entry(r, g, b)];
}

const Pair* pair_table() { return g_collision.pairs; }
int pair_count() { return g_collision.pair_count; }

void rebuild_pair_table() {
  // Before the table is allocated a change stays in the map alone; build_pair_table calls this
  // again and picks it up.
  if (!g_collision.pairs) return;
  const uint8_t* map = project::collision_map();
  const int last = last_index();
  int32_t colours[256];
  // A map byte can index any of 256 values; those above 11 take the colour of channel 0 but still
  // enable the pair.
  for (int k = 0; k < 256; ++k) colours[k] = channel_colour(k);
  int n = 0;
  int64_t enabled = 0;
  // Walks the upper triangle only, so a pair appears once. Elements 2 and 5 use row 2, column 5,
  // matching the min/max indexing in collision_map_set.
  for (int r = 0; r <= last; ++r)
    for (int c = r + 1; c <= last; ++c) {
      const uint8_t k = map[r * project::kMapSide + c];
      if (!k) continue;
      // Counting continues past the capacity so that the message can give the true total.
      ++enabled;
      if (n < kMaxPairs) g_collision.pairs[n++] = {arena::element_value(c), arena::element_value(r), colours[k], 0};
    }
  // The sentinel follows the last pair, so the block needs room for kMaxPairs + 1 entries.
  g_collision.pairs[n] = {kPairSentinel, 0, 0, 0};
  g_collision.pair_count = n;
  // Reported once, however often the map changes, until build_pair_table clears the flag.
  if (enabled > kMaxPairs && !g_collision.overflow_reported) {
    g_collision.overflow_reported = true;
    std::fprintf(stderr,
                 "The collision map enables %lld pairs; the pair table holds %d, so the pairs after "
                 "the first %d never collide.\n",
                 static_cast<long long>(enabled), kMaxPairs, kMaxPairs);
  }
}

void detect_collisions() {
  Pair* p = g_collision.pairs;
  if (!p) return;
  const int n = g_collision.pair_count;
  // Every entry is checked to name an element state, so a table that outlived its pool
  // contents can give wrong pairs but never a write elsewhere.
  const uint32_t first = arena::element_value(0);
  // The subtraction is unsigned: a value below the first element wraps to a huge offset and fails
  // the range test. The remainder test rejects addresses in the middle of a state.
  auto named = [first](uint32_t v) {
    const uint32_t off = v - first;
    return off < uint32_t(arena::kElementCount * arena::kStateBytes) && off % arena::kStateBytes == 0;
  };
  // Clearing is a loop of its own because an element can be in several pairs; clearing during the
  // tests would wipe bits set by an earlier pair.
  for (int k = 0; k < n; ++k) {
    if (!named(p[k].a) || !named(p[k].b)) continue;
    pair_state(p[k].a)[w::collision_bits] = 0;
    pair_state(p[k].b)[w::collision_bits] = 0;
    p[k].result = 0;
  }
  constexpr uint32_t kNeeded = flag::on | flag::collisions;
  ++g_collision.pass;
  for (int k = 0; k < n; ++k) {
    Pair& q = p[k];
    if (!named(q.a) || !named(q.b)) continue;
    uint32_t* a = pair_state(q.a);
    uint32_t* b = pair_state(q.b);
    // Both elements must be on and have collisions enabled; otherwise the pair keeps its cleared
    // result.
    if ((a[w::flags] & kNeeded) != kNeeded || (b[w::flags] & kNeeded) != kNeeded) continue;
    if (!touches(a, b, true)) continue;
    // Ids are merged by OR, so an element touching others with ids 1 and 4 ends with 5, and
    // collision() picks bits out with its mask.
    a[w::collision_bits] |= b[w::id];
    b[w::collision_bits] |= a[w::id];
    q.result = q.colour;
  }
}

bool pair_touches(const uint32_t* a, const uint32_t* b) { return touches(a, b, false); }

// Tests the boxes alone, without the radius check or the box flag that pair_touches applies.
bool boxes_touch(const uint32_t* a, const uint32_t* b) { return boxes_touch(a, footprint(a), b, footprint(b)); }

int32_t rebound_yr_factor() { return g_collision.factor; }

// ---- Brain functions ------------------------------------------------------------------------------

int32_t collision(uint32_t e, int32_t mask) {
  const uint32_t* s = element(e);
  return s ? int32_t(s[w::collision_bits] & uint32_t(mask)) : 0;
}

int32_t collision_list(uint32_t first, int32_t count, int32_t step, int32_t mask) {
  const int start = arena::element_index(first);
  if (start < 0 || step == 0) return 0;
  // The end index is included: start 4, count 3, step 2 reads 4, 6, 8 and 10. collision_range
  // depends on this to cover e2 itself.
  const int64_t end = std::min<int64_t>(start + int64_t(count) * step, last_index());
  uint32_t bits = 0;
  // The i >= 0 test ends a walk with a negative step before it leaves the states.
  for (int64_t i = start; i <= end && i >= 0; i += step) bits |= arena::state_of(int(i))[w::collision_bits];
  return int32_t(bits & uint32_t(mask));
}

int32_t collision_range(uint32_t e1, uint32_t e2, int32_t mask) {
  const int i1 = arena::element_index(e1), i2 = arena::element_index(e2);
  if (i1 < 0 || i2 < 0) return 0;
  // If e2 comes before e1 the count is negative, the end lies before the start, and the result is
  // 0.
  return collision_list(e1, i2 - i1, 1, mask);
}

// Takes a screen colour as made by channel_colour, not a channel number, and answers from the last
// detection pass. After a rebuild the results are 0 until the next pass.
int32_t collision_color(int32_t c) {
  for (int k = 0; k < g_collision.pair_count; ++k)
    if (g_collision.pairs[k].result == c) return -1;
  return 0;
}

int32_t collision_check(uint32_t e1, uint32_t e2) {
  const uint32_t* a = element(e1);
  const uint32_t* b = element(e2);
  // Tests the current positions at once and, unlike detect_collisions, does not ask whether the
  // elements are on or have collisions enabled.
  return a && b && pair_touches(a, b) ? -1 : 0;
}

// Generates setters that change one flag bit and ignore a value that names no element.
#define ZUVEL_FLAG_SETTER(name, bit, on)   \
  void name(uint32_t e) {                  \
    if (uint32_t* s = element(e)) {        \
      if (on) s[w::flags] |= (bit);        \
      else s[w::flags] &= ~(bit);          \
    }                                      \
  }
ZUVEL_FLAG_SETTER(collisions_on, flag::collisions, true)
ZUVEL_FLAG_SETTER(collisions_off, flag::collisions, false)
ZUVEL_FLAG_SETTER(box_collisions_on, flag::box_collisions, true)
ZUVEL_FLAG_SETTER(box_collisions_off, flag::box_collisions, false)
ZUVEL_FLAG_SETTER(show, flag::shown, true)
ZUVEL_FLAG_SETTER(hide, flag::shown, false)
#undef ZUVEL_FLAG_SETTER

int32_t collision_map(uint32_t e1, uint32_t e2) {
  const int i = arena::element_index(e1), j = arena::element_index(e2);
  if (i < 0 || j < 0) return 0;
  // The smaller index is the row, so the argument order does not matter.
  return project::collision_map()[std::min(i, j) * project::kMapSide + std::max(i, j)];
}

void collision_map_set(uint32_t e1, uint32_t e2, int32_t k) {
  const int i = arena::element_index(e1), j = arena::element_index(e2);
  if (i < 0 || j < 0 || k < 0 || k > 11) return;
  // Both elements must currently show one of these four aspect kinds; otherwise the map is left
  // unchanged. Channel 0 is accepted and disables the pair.
  for (int n : {i, j}) {
    const uint32_t tag = aspect_tag(arena::state_of(n));
    if (tag != project::kTagVisual && tag != project::kTagShape && tag != project::kTagFlatShape && tag != project::kTagCamera) return;
  }
  project::collision_map()[std::min(i, j) * project::kMapSide + std::max(i, j)] = uint8_t(k);
  rebuild_pair_table();
}

void on(uint32_t e) {
  uint32_t* s = element(e);
  if (!s) return;
  s[w::flags] |= flag::on;
  // Turning an element on also returns it to its first aspect, even if it was already on.
  s[w::current_aspect] = s[w::first_aspect];
  sound::element_on(e);
}

void off(uint32_t e) {
  uint32_t* s = element(e);
  if (!s) return;
  // The sound module is told while the element is still flagged on, the reverse of the order in
  // on().
  sound::element_off(e);
  s[w::flags] &= ~flag::on;
}

int32_t status(uint32_t e) {
  const uint32_t* s = element(e);
  return s && (s[w::flags] & flag::on) ? 1 : 0;
}

int32_t on_list(uint32_t first, int32_t count, int32_t step) {
  // A step or count that is not positive turns nothing on and hands back the first value
  // unchanged.
  if (step <= 0 || int64_t(count) * step <= 0) return int32_t(first);
  const int start = arena::element_index(first);
  if (start < 0) return 0;
  // Here the end excludes the element after the last step: start 10, count 3, step 2 gives end 15
  // and visits 10, 12 and 14. The first one that is off is turned on and returned.
  const int64_t end = std::min<int64_t>(start + int64_t(count) * step - 1, last_index());
  for (int64_t i = start; i <= end; i += step) {
    const uint32_t e = arena::element_value(int(i));
    if (!(arena::state_of(int(i))[w::flags] & flag::on)) {
      on(e);
      return int32_t(e);
    }
  }
  return 0;
}

int32_t on_range(uint32_t e1, uint32_t e2) {
  const int i1 = arena::element_index(e1), i2 = arena::element_index(e2);
  if (i1 < 0 || i2 < 0 || i2 <= i1) return 0;  // an empty range turns nothing on
  // e2 itself is left out: indices 4 and 7 give count 3 and cover 4, 5 and 6.
  return on_list(e1, i2 - i1, 1);
}

void rebound(uint32_t e1, uint32_t e2) {
  uint32_t* a = element(e1);
  uint32_t* b = element(e2);
  if (!a || !b) return;
  const int32_t dx = core::coarse(core::wrap_sub(at(b, w::position_x), at(a, w::position_x)));
  const int32_t dz = core::coarse(core::wrap_sub(at(b, w::position_z), at(a, w::position_z)));
  const int32_t angle = core::vector_angle(dx, int64_t(dz) * 1024);
  // Both velocities are turned so that the line between the centres lies along x. Swapping the x
  // parts then exchanges the motion along that line, as between equal masses, and the turns back
  // restore the sideways parts. With b straight along x, speeds of 300 and 0 become 0 and 300. The
  // direction of travel is not tested, so a second call for the same contact largely undoes the
  // first.
  turn_velocity(a, core::normalise(core::wrap_neg(angle)));
  turn_velocity(b, core::normalise(core::wrap_neg(angle)));
  const int32_t along = at(a, w::velocity_x);
  put(a, w::velocity_x, at(b, w::velocity_x));
  put(b, w::velocity_x, along);
  turn_velocity(a, angle);
  turn_velocity(b, angle);
}

void rebound_yr(uint32_t e1, uint32_t e2) {
  uint32_t* a = element(e1);
  const uint32_t* b = element(e2);
  if (!a || !b) return;
  int32_t dx = core::coarse(core::wrap_sub(at(b, w::position_x), at(a, w::position_x)));
  int32_t dz = core::coarse(core::wrap_sub(at(b, w::position_z), at(a, w::position_z)));
  int32_t wx = core::wrap_sub(at(b, w::velocity_x), at(a, w::velocity_x));
  int32_t wz = core::wrap_sub(at(b, w::velocity_z), at(a, w::velocity_z));
  // Offset and relative velocity are turned by minus a's heading, so the sign test below works in
  // a's own frame. Only a's spin changes.
  const int32_t turn = core::normalise(core::wrap_neg(at(a, w::rotation_y)));
  core::rotate_step(dx, dz, turn);
  core::rotate_step(wx, wz, turn);
  const int64_t speed = int64_t(std::nearbyint(std::sqrt(double(wx) * wx + double(wz) * wz)));
  // A factor of 0 gives no spin from the collision (the divisor is never 0).
  const int32_t s = g_collision.factor == 0 ? 0 : int32_t(speed / g_collision.factor);
  // The low 8 bits are dropped before the change, so 0x1234 becomes 0x1200. With the default
  // factor of 250, a relative speed of 5000 then changes the spin by 20.
  int32_t spin = int32_t(uint32_t(at(a, w::spin_y)) & ~0xFFu);
  // The shift makes sideways speeds of 0 to 511 count as zero, which takes the subtracting branch,
  // while -1 already becomes -1 and keeps its sign.
  spin = core::wrap_mul(wx >> 9, dz) >= 0 ? core::wrap_sub(spin, s) : core::wrap_add(spin, s);
  put(a, w::spin_y, spin);
}

// A negative factor reverses the spin direction; build_pair_table sets the value back to 250.
void rebound_yr_factor_set(int32_t f) { g_collision.factor = f; }

// ---- Object initialisation --------------------------------------------------------------------------

void set_aspect_boxes() {
  // build_pair_table derives the radii from these boxes, so this must run before it.
  for (int i = 0; i <= last_index(); ++i) {
    uint32_t* s = arena::state_of(i);
    const int n = project::object_number(s[w::current_aspect]);
    if (n < 0) continue;
    const uint32_t* o = project::object(n);
    int32_t box[6];
    if (o[0] == project::kTagShape) {
      int count = 0;
      const project::ShapeFace* f = project::model_faces(o, count);
      // A shape without faces keeps the box already in its state.
      if (!f || count == 0) continue;
      // The limits start inverted, so the first corner read replaces both the maximum and the
      // minimum.
      for (int a = 0; a < 3; ++a) box[a] = INT32_MIN, box[a + 3] = INT32_MAX;
      for (int k = 0; k < count; ++k)
        for (int c = 0; c < 4; ++c)
          for (int a = 0; a < 3; ++a) {
            box[a] = std::max(box[a], f[k].v[c][a]);
            box[a + 3] = std::min(box[a + 3], f[k].v[c][a]);
          }
    } else if (o[0] == project::kTagFlatShape) {
      // The depth of +-1 keeps the footprint's area above zero; with no depth, holds() would find
      // a zero determinant and no corner inside.
      const int32_t flat[6] = {1000, 1000, 1, -1000, -1000, -1};
      std::memcpy(box, flat, sizeof box);
    } else if (o[0] == project::kTagCamera) {
      const int32_t camera[6] = {250, 250, 250, -250, -250, -250};
      std::memcpy(box, camera, sizeof box);
    } else {
      continue;
    }
    // Relies on the six box words lying in a row: max x, y, z, then min x, y, z.
    for (int a = 0; a < 6; ++a) put(s, w::box_max_x + a, box[a]);
  }
}

void build_pair_table() {
  g_collision.factor = 250;
  g_collision.overflow_reported = false;
  g_collision.pairs = reinterpret_cast<Pair*>(project::pool_alloc(kPairBlockBytes));
  g_collision.pair_count = 0;
  rebuild_pair_table();
  for (int i = 0; i <= last_index(); ++i) {
    uint32_t* s = arena::state_of(i);
    const int64_t mx = at(s, w::box_max_x), my = at(s, w::box_max_y), mz = at(s, w::box_max_z);
    const int64_t nx = at(s, w::box_min_x), ny = at(s, w::box_min_y), nz = at(s, w::box_min_z);
    // A radius already set is kept. Otherwise it is the mean half side: a box of +-1000, +-1000,
    // +-1 gives 4002 / 6 = 667.
    if (at(s, w::radius) <= 0) put(s, w::radius, int32_t(abs64((mx + my + mz - nx - ny - nz) / 6)));
    // Squared distances of the four horizontal corners from the element's position. Turning by the
    // heading does not change them, so the largest holds for any heading.
    const int64_t squares[4] = {mx * mx + mz * mz, nx * nx + mz * mz, nx * nx + nz * nz, mx * mx + nz * nz};
    int32_t farthest = 0;
    bool too_far = false;
    for (int64_t q : squares) {
      if (q > 1073741823) too_far = true;
      else farthest = std::max(farthest, int32_t(core::table_sqrt(uint32_t(q))));
    }
    // A corner at 32768 coarse units or farther makes radius_max fall back to the plain radius,
    // which must therefore be set first.
    put(s, w::radius_max, too_far ? at(s, w::radius) : farthest);
    s[w::collision_bits] = 0;
  }
}

void keep_base_boxes() {
  for (int i = 0; i <= last_index(); ++i) {
    uint32_t* s = arena::state_of(i);
    if (aspect_tag(s) == project::kTagCounter) continue;
    // The unscaled values are saved before scaling. A second run without set_aspect_boxes in
    // between would save scaled boxes as the base and scale them again.
    for (int a = 0; a < 6; ++a) g_collision.base[i][a] = at(s, w::box_max_x + a);
    g_collision.base[i][6] = at(s, w::radius);
    g_collision.base[i][7] = at(s, w::radius_max);
    const int scale_word[3] = {w::scale_x, w::scale_y, w::scale_z};
    // Scale is in thousandths: a side of 400 at scale 1500 becomes 600. a % 3 gives the max and
    // min of an axis the same scale; the radii are saved but not scaled here.
    for (int a = 0; a < 6; ++a)
      put(s, w::box_max_x + a, int32_t(int64_t(g_collision.base[i][a]) * at(s, scale_word[a % 3]) / 1000));
  }
}

const int32_t* base_box(int i) { return i >= 0 && i < arena::kElementCount ? g_collision.base[i] : nullptr; }

}  // namespace sim
