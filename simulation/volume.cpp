// The volume test and the volume functions: eight probes around an element, bouncing off and
// sliding along the walls of the current volume.
#include "simulation/volume.h"

#include <cstdlib>

#include "core/arena.h"
#include "project/element.h"
#include "simulation/boundary_map.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"

namespace sim {

namespace w = project::word;

namespace {

// Tests whether an element touches the current volume and changes its motion when it does. The
// rebound and slide functions place eight probes around the element, ask inside_volume_at about
// each, and turn the hits into a mean heading or contact point that says where the wall lies. Both
// write velocity into the element's state, and the slide writes position too. They share g_volume,
// so nothing is inside and nothing reacts until a volume is set.
int g_volume = -1;
constexpr int kProbes = 8;
constexpr int32_t kProbeStep = 23040;  // 45 degrees

int32_t abs32(int32_t v) { return v < 0 ? core::wrap_neg(v) : v; }

struct Probes {
  int32_t x[kProbes], z[kProbes];  // offsets from the element, position units
};

// Mode 0 takes the probes from the element's box, turned by its heading; another mode is the
// radius of a circle in position units. Probe k lies towards k times 45 degrees in both cases,
// which mean_heading relies on.
Probes probes(const uint32_t* s, int32_t mode) {
  Probes p;
  if (mode == 0) {
    const int32_t mx = at(s, w::box_max_x), mz = at(s, w::box_max_z);
    const int32_t nx = at(s, w::box_min_x), nz = at(s, w::box_min_z);
    const int32_t ox[8] = {0, nx, nx, nx, 0, mx, mx, mx};
    const int32_t oz[8] = {mz, mz, 0, nz, nz, nz, 0, mz};
    int32_t outline_x[8], outline_z[8];
    const int32_t heading = core::normalise(at(s, w::rotation_y));
    for (int i = 0; i < 8; ++i) {
      outline_x[i] = core::wrap_mul(ox[i], 512);
      outline_z[i] = core::wrap_mul(oz[i], 512);
      core::rotate_step(outline_x[i], outline_z[i], heading);
    }
    const int32_t r = core::wrap_mul(at(s, w::radius), 512);
    for (int k = 0; k < kProbes; ++k) {
      int32_t tx = 0, tz = r;
      core::rotate_step(tx, tz, kProbeStep * k);
      const int64_t goal_x = 2 * int64_t(tx), goal_z = 2 * int64_t(tz);
      int best = 0;
      int64_t best_d = INT64_MAX;
      for (int i = 0; i < 8; ++i) {
        // Picks the outline point nearest to a goal two radii out. With box sides at -10 and 10,
        // radius 10 and heading 0, probe 0 aims at (0, 10240) and takes (0, 5120). One point may
        // serve several probes.
        const int64_t d = std::llabs(outline_x[i] - goal_x) + std::llabs(outline_z[i] - goal_z);
        if (d < best_d) best_d = d, best = i;
      }
      p.x[k] = outline_x[best];
      p.z[k] = outline_z[best];
    }
  } else {
    for (int k = 0; k < kProbes; ++k) {
      p.x[k] = 0;
      p.z[k] = mode;
      core::rotate_step(p.x[k], p.z[k], kProbeStep * k);
    }
  }
  return p;
}

// Which probes lie inside the volume.
int inside_probes(const uint32_t* s, const Probes& p, int32_t up, int32_t down, bool inside[kProbes]) {
  int count = 0;
  const int32_t x = at(s, w::position_x), y = at(s, w::position_y), z = at(s, w::position_z);
  for (int k = 0; k < kProbes; ++k) {
    inside[k] = inside_volume_at(core::wrap_add(x, p.x[k]), y, core::wrap_add(z, p.z[k]), up, down);
    count += inside[k];
  }
  return count;
}

// Mean heading of the inside probes (headings past 180 degrees counted negative when the
// heading-0 probe is inside).
int32_t mean_heading(const bool inside[kProbes], int count) {
  // Needs count above 0. With probes 0 and 7 inside, 315 degrees counts as -45, so the mean is
  // -22.5, normalised to 337.5; a plain mean would give 157.5, almost the opposite side.
  int64_t sum = 0;
  for (int k = 0; k < kProbes; ++k) {
    if (!inside[k]) continue;
    int64_t h = int64_t(kProbeStep) * k;
    if (inside[0] && h >= core::kHalfTurn) h -= core::kFullTurn;
    sum += h;
  }
  return core::normalise(int32_t(sum / count));
}

// sqrt of the coarse horizontal speed squares (32-bit wrapping sum), times 512.
int32_t horizontal_speed(const uint32_t* s) {
  const uint32_t vx = uint32_t(core::coarse(at(s, w::velocity_x))), vz = uint32_t(core::coarse(at(s, w::velocity_z)));
  return core::wrap_mul(int32_t(core::table_sqrt(vx * vx + vz * vz)), 512);
}

}  // namespace

int current_volume() { return g_volume; }
void set_current_volume(int element) { g_volume = element; }

bool inside_volume_at(int32_t x, int32_t y, int32_t z, int32_t up, int32_t down) {
  if (g_volume < 0) return false;
  const MapView map = element_map(arena::state_of(g_volume));
  const int32_t X = core::coarse(x), Z = core::coarse(z);
  int row, col, count;
  uint32_t first;
  if (!map.cell_of(X, Z, row, col) || !map.cell_list(row, col, first, count)) return false;
  bool have_above = false, have_below = false, above_up = false, below_up = false;
  int64_t above_d = 0, below_d = 0;
  MapTriangle t;
  for (int k = 0; k < count; ++k) {
    if (!map.triangle(map.list_offset(first, k), t) || !point_in_triangle(t, X, Z, 1.0)) continue;
    const float c = float(double(float(int64_t(t.z1) - t.z0)) * float(int64_t(t.x2) - t.x0) -
                          double(float(int64_t(t.x1) - t.x0)) * float(int64_t(t.z2) - t.z0));
    // A triangle seen edge-on from above faces neither up nor down, so it has no say in the test.
    if (c == 0) continue;
    const bool faces_up = c > 0;
    const int64_t h = triangle_height(t, X, Z);
    if (y < h) {
      const int64_t d = h - y;
      if (d <= up) return true;
      if (!have_above || d < above_d) have_above = true, above_d = d, above_up = faces_up;
    } else {
      const int64_t d = y - h;
      // With down = -1000, a triangle 600 below decides at once, since 600 < 1000. With down = 0
      // this never holds, because d is at least 0 here.
      if (d < -int64_t(down)) return true;
      if (!have_below || d < below_d) have_below = true, below_d = d, below_up = faces_up;
    }
  }
  // Under a triangle that faces up, or over one that does not, the point is within the mesh.
  // Either side is enough.
  return (have_above && above_up) || (have_below && !below_up);
}

void volume_set(uint32_t e) {
  const int i = arena::element_index(e);
  if (i >= 0) g_volume = i;
}

int32_t inside_volume(uint32_t e) {
  const uint32_t* s = arena::element_state(e);
  if (!s) return 0;
  return inside_volume_at(at(s, w::position_x), at(s, w::position_y), at(s, w::position_z), 0, 0) ? -1 : 0;
}

int32_t volume_rebound(uint32_t e, int32_t mode, int32_t up, int32_t down) {
  uint32_t* s = arena::element_state(e);
  if (!s || current_volume() < 0) return 0;
  bool inside[kProbes];
  const int count = inside_probes(s, probes(s, mode), up, down, inside);
  if (count == 0) return 0;
  const int32_t m = mean_heading(inside, count);
  put(s, w::velocity_y, core::wrap_neg(at(s, w::velocity_y)));
  // The old horizontal direction is discarded: the speed is kept but pointed away from the mean
  // heading of the hits. With probe 0 alone inside, m is 0 and the velocity becomes (0, -speed).
  int32_t vx = 0, vz = core::wrap_neg(horizontal_speed(s));
  core::rotate_step(vx, vz, m);
  put(s, w::velocity_x, vx);
  put(s, w::velocity_z, vz);
  return -1;
}

int32_t volume_slide(uint32_t e, int32_t mode, int32_t up, int32_t down, int32_t n) {
  uint32_t* s = arena::element_state(e);
  if (!s || current_volume() < 0) return 0;
  const Probes p = probes(s, mode);
  bool inside[kProbes];
  const int count = inside_probes(s, p, up, down, inside);
  if (count == 0) return 0;
  const int32_t x = at(s, w::position_x), y = at(s, w::position_y), z = at(s, w::position_z);

  if (n == -1) {
    int64_t sx = 0, sz = 0;
    for (int k = 0; k < kProbes; ++k)
      if (inside[k]) sx += core::coarse(core::wrap_add(x, p.x[k])), sz += core::coarse(core::wrap_add(z, p.z[k]));
    put(s, w::velocity_y, core::wrap_neg(at(s, w::velocity_y)));
    const int32_t ax = core::wrap_mul(int32_t(sx / count), 512), az = core::wrap_mul(int32_t(sz / count), 512);
    // The search below needs a contact point inside and a centre outside, so that the wall lies
    // between them.
    if (!inside_volume_at(ax, y, az, up, down) || inside_volume_at(x, y, z, up, down))
      return volume_rebound(e, mode, up, down);
    int32_t dx = core::wrap_sub(x, ax), dz = core::wrap_sub(z, az);
    do {
      // Shrinks the vector from contact point to centre by 500/512 per step until its tip falls
      // inside, which leaves roughly the push needed to reach the wall. The shift rounds down, so
      // a negative component sticks at -42; the limit of 5000 still ends the loop.
      dx = int32_t((int64_t(dx) * 500) >> 9);
      dz = int32_t((int64_t(dz) * 500) >> 9);
    } while (!inside_volume_at(core::wrap_add(ax, dx), y, core::wrap_add(az, dz), up, down) &&
             int64_t(abs32(dx)) + abs32(dz) > 5000);
    const int64_t before = int64_t(abs32(at(s, w::velocity_x))) + abs32(at(s, w::velocity_z));
    const int32_t vx = at(s, w::velocity_x), vz = at(s, w::velocity_z);
    put(s, w::position_x, core::wrap_add(x, dx));
    put(s, w::position_z, core::wrap_add(z, dz));
    put(s, w::velocity_x, core::wrap_add(vx, dx));
    put(s, w::velocity_z, core::wrap_add(vz, dz));
    // A push that would add speed is undone completely, so the rebound starts from the old
    // position and horizontal velocity.
    if (int64_t(abs32(at(s, w::velocity_x))) + abs32(at(s, w::velocity_z)) > before) {
      put(s, w::position_x, x);
      put(s, w::position_z, z);
      put(s, w::velocity_x, vx);
      put(s, w::velocity_z, vz);
      return volume_rebound(e, mode, up, down);
    }
    return -1;
  }

  const int32_t m = mean_heading(inside, count);
  put(s, w::velocity_y, core::wrap_neg(at(s, w::velocity_y)));
  int32_t px = 0, pz = core::wrap_neg(horizontal_speed(s));
  core::rotate_step(px, pz, m);
  // Shift 0 for n = 0, else 2^(n-1), both counts taken modulo 32 as the processor does.
  const int shift = n == 0 ? 0 : int((1u << ((n - 1) & 31)) & 31);
  // n = 1, 2, 3, 4, 5 gives shifts 1, 2, 4, 8, 16, a quickly weakening push; n = 6 gives 32, which
  // wraps to 0 and pushes fully again.
  put(s, w::position_x, core::wrap_add(x, px >> shift));
  put(s, w::position_z, core::wrap_add(z, pz >> shift));
  int32_t vx = at(s, w::velocity_x), vz = at(s, w::velocity_z);
  // Turns the velocity so that z points at the wall and x runs along it. There (1000, 1600)
  // becomes (1200, -100): faster along the wall, with a sixteenth of the approach speed sent back.
  // The last rotation restores the world axes.
  core::rotate_step(vx, vz, core::normalise(core::wrap_neg(m)));
  vx = int32_t(int64_t(vx) * 120 / 100);
  vz = core::wrap_neg(vz >> 4);
  core::rotate_step(vx, vz, m);
  put(s, w::velocity_x, vx);
  put(s, w::velocity_z, vz);
  return -1;
}

}  // namespace sim
