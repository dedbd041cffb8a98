// Ground heights, colours and slopes from the current boundary map or the ground grid, and the
// ground family of brain functions.
#include "simulation/ground.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/arena.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "project/objects.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"

namespace sim {

namespace w = project::word;

namespace {

// Answers height, colour and slope queries from one of two sources and moves elements by the
// answers. Initialisation fills the shared state first: build_ground_grids picks and caches the
// ground grid, choose_boundary picks the boundary map. ground_height, slope_push, ground_slope and
// boundary_rebound use the map whenever a boundary is set and the grid otherwise, but colours come
// from the grid alone. boundary_height also records the triangle it chose, and the slope and
// rebound code reads that record straight after its own query, since the next query overwrites it.
struct Grid {
  // Points into the project pool block, just past its 8-byte header; the grid does not own it.
  const GridTriangle* triangles = nullptr;
  int64_t count = 0;
  int32_t cell = 0;   // S
  int32_t side = 0;   // N
  int32_t scale = 0;  // vertex scale L of the shape
  // Supplies the position_y that grid_height adds to its result.
  int element = -1;
};

// The ground state: the ground grid, the current boundary and ground elements, and the map
// triangle met last.
struct GroundState {
  Grid grid;
  int boundary = -1;
  int ground = -1;
  // Tells whether last holds the choice of the latest boundary_height query; last keeps stale data
  // while this is false.
  bool have_last = false;
  MapTriangle last{};
  void reset() { *this = GroundState{}; }
};
constinit GroundState g_ground_state;

int32_t abs32(int32_t v) { return v < 0 ? core::wrap_neg(v) : v; }

int32_t truncate32(double v) {
  // Converting an out-of-range double to int32_t is undefined, so the range is tested first. The
  // negated form also catches NaN, which fails both comparisons.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return int32_t(v);
}

// (p * 256 + 255) / L rounding away from zero, truncating division.
int32_t away_scaled(int32_t p, int32_t scale) {
  // Widened so that p * 256 cannot overflow. With L = 200, p = 1 gives 511 / 200 = 2 and p = -1
  // gives -2. L must not be 0; both callers test it beforehand.
  int64_t v = int64_t(p) * 256;
  v = v >= 0 ? v + 255 : v - 255;
  return int32_t(v / scale);
}

// The grid triangle under (x, z) (position units); nullptr when there is no cell.
const GridTriangle* grid_triangle(int32_t x, int32_t z) {
  const Grid& g = g_ground_state.grid;
  if (!g.triangles || g.cell == 0) return nullptr;
  const int32_t X = core::coarse(x), Z = core::coarse(z);
  // The grid is taken as centred on the origin. With S = 100 and N = 8, half is 400, and a point
  // at exactly 400 or -400 is already outside.
  const int32_t half = core::wrap_mul(g.cell, g.side) >> 1;
  if (uint32_t(abs32(X)) >= uint32_t(half) || uint32_t(abs32(Z)) >= uint32_t(half)) return nullptr;
  const int64_t s = g.cell;
  // Columns count up from X = -half and rows count down from Z = +half. With S = 100 and N = 8,
  // the point (-250, 130) gives gx = 150 and gz = 270, so column 1, row 2.
  const int64_t gx = int64_t(X) + half, gz = int64_t(half) - Z;
  const int64_t col = gx / s, row = gz / s;
  const int64_t fx = gx % s, fz = gz % s;
  // Each cell holds two consecutive triangles, split along its diagonal; a point on the diagonal
  // belongs to the first. In the example above the remainders 50 + 70 exceed 100, so the index is
  // 2 * (2 * 8 + 1) + 1 = 35.
  const int64_t index = 2 * (row * g.side + col) + (fx + fz > s ? 1 : 0);
  // N comes from the first triangle alone, so a shape with fewer faces than N * N cells can
  // produce an index past the end.
  if (index < 0 || index >= g.count) return nullptr;
  return &g.triangles[index];
}

uint32_t* element(uint32_t e) { return arena::element_state(e); }
int32_t radius_of(const uint32_t* s) { return at(s, w::radius); }

// Normal of a map triangle as in the slope push (32-bit float inputs).
void map_normal(const MapTriangle& t, double& nx, double& ny, double& nz) {
  // Differences are taken in 64 bits before rounding to float. The result is the cross product of
  // the edges v0-v1 and v0-v2, so its sign depends on the vertex order.
  const double a = float(int64_t(t.x1) - t.x0), b = float(int64_t(t.x2) - t.x0);
  const double c = float(int64_t(t.z1) - t.z0), d = float(int64_t(t.z2) - t.z0);
  const double p = float(int64_t(t.y1) - t.y0), q = float(int64_t(t.y2) - t.y0);
  nx = p * d - c * q;
  ny = c * b - a * d;
  nz = a * q - p * b;
}

// The triangle the boundary chooses under e; false for none or a flat one.
bool sloped_triangle_under(const uint32_t* s, MapTriangle& t) {
  // Called for its side effect: the returned height is dropped and the recorded triangle is read
  // next.
  boundary_height(at(s, w::position_x), at(s, w::position_z), at(s, w::position_y), radius_of(s));
  if (!last_ground_triangle(t)) return false;
  return !(t.y1 == t.y0 && t.y2 == t.y0);
}

// Turns (vx, vz) into the frame of direction a, makes its second component point away, and
// turns it back.
void reflect(uint32_t* s, int32_t a) {
  int32_t vx = at(s, w::velocity_x), vz = at(s, w::velocity_z);
  core::rotate_step(vx, vz, core::normalise(core::wrap_neg(a)));
  // In the turned frame the second component points along a, so a velocity already moving away
  // keeps its value and an approaching one is reversed.
  vz = core::wrap_neg(abs32(vz));
  core::rotate_step(vx, vz, a);
  put(s, w::velocity_x, vx);
  put(s, w::velocity_z, vz);
}

}  // namespace

int current_boundary() { return g_ground_state.boundary; }
void set_current_boundary(int element) { g_ground_state.boundary = element; }
int current_ground() { return g_ground_state.ground; }

// ---- Ground grid ----------------------------------------------------------------------------------

bool build_grid(int element) {
  // Works in two passes over the faces, one to size the pool block and one to fill it. It also
  // returns false when the aspect is not a shape or the pool gives no block.
  uint32_t* st = arena::state_of(element);
  const int n = project::object_number(st[w::current_aspect]);
  if (n < 0) return false;
  const uint32_t* o = project::object(n);
  if (o[0] != project::kTagShape) return false;
  int faces = 0;
  const project::ShapeFace* f = project::model_faces(o, faces);
  if (!f || faces <= 0) return false;
  int64_t count = 0;
  for (int i = 0; i < faces; ++i) count += (f[i].flags & project::face_flag::quad) ? 2 : 1;
  uint8_t* block = project::pool_alloc(8 + size_t(count) * sizeof(GridTriangle));
  if (!block) return false;
  auto* tris = reinterpret_cast<GridTriangle*>(block + 8);
  int64_t k = 0;
  auto emit = [&](const int32_t* a, const int32_t* b, const int32_t* c, int32_t colour) {
    GridTriangle& t = tris[k++];
    std::memcpy(t.v[0], a, 12);
    std::memcpy(t.v[1], b, 12);
    std::memcpy(t.v[2], c, 12);
    t.colour = colour;
  };
  for (int i = 0; i < faces; ++i) {
    const project::ShapeFace& face = f[i];
    // A plain face carries its colour in the upper 16 bits of its flags; other faces use their
    // texture value.
    const int32_t colour = (face.flags & project::face_flag::plain) ? face.flags >> 16 : face.texture;
    emit(face.v[0], face.v[1], face.v[2], colour);
    if (face.flags & project::face_flag::quad) emit(face.v[3], face.v[2], face.v[1], colour);
  }
  const int32_t z0 = tris[0].v[0][2];
  // A first triangle with z0 = -400 and z1 = -300 gives S = 100 and N = 800 / 100 = 8. When S is
  // 0, N stays 0 and grid_triangle finds nothing.
  const int32_t cell = core::wrap_sub(tris[0].v[1][2], z0);
  int32_t side = 0;
  if (cell != 0) side = int32_t(int64_t(-2) * z0 / cell);
  std::memcpy(block, &cell, 4);
  std::memcpy(block + 4, &side, 4);
  // The element keeps the address of the header (S, then N), not of the first triangle.
  st[w::ground_grid] = arena::address32(block);
  // Only the current ground's grid is cached for queries, so the current ground must be chosen
  // before this runs.
  if (element == g_ground_state.ground) {
    g_ground_state.grid.triangles = tris;
    g_ground_state.grid.count = count;
    g_ground_state.grid.cell = cell;
    g_ground_state.grid.side = side;
    g_ground_state.grid.scale = int32_t(o[project::shape_word::vertex_scale]);
    g_ground_state.grid.element = element;
  }
  return true;
}

// The first pass settles which flagged shape is last, because build_grid compares against it in
// the second. If that shape's grid cannot be built, the cached grid stays empty and grid queries
// return 0.
void build_ground_grids() {
  g_ground_state.grid = Grid{};
  g_ground_state.ground = -1;
  const int last = project::elements().last;
  for (int i = 0; i <= last; ++i) {
    const int n = project::object_number(arena::state_of(i)[w::current_aspect]);
    if (n < 0) continue;
    const uint32_t* o = project::object(n);
    if (o[0] == project::kTagShape && (o[project::shape_word::shape_flags] & project::kGroundShape)) g_ground_state.ground = i;
  }
  for (int i = 0; i <= last; ++i) {
    const int n = project::object_number(arena::state_of(i)[w::current_aspect]);
    if (n < 0) continue;
    const uint32_t* o = project::object(n);
    if (o[0] == project::kTagShape && (o[project::shape_word::shape_flags] & project::kGroundShape)) build_grid(i);
  }
}

void choose_boundary() {
  g_ground_state.boundary = -1;
  // Drops a triangle recorded from an earlier boundary.
  g_ground_state.have_last = false;
  for (int i = 0; i <= project::elements().last; ++i) {
    const int n = project::object_number(arena::state_of(i)[w::current_aspect]);
    if (n >= 0 && project::object(n)[0] == project::kTagMap) g_ground_state.boundary = i;
  }
}

// ---- Queries ------------------------------------------------------------------------------------------

int32_t boundary_height(int32_t x, int32_t z, int32_t y, int32_t h) {
  // Cleared before the early returns, so a failed lookup leaves no triangle for callers to read.
  g_ground_state.have_last = false;
  if (g_ground_state.boundary < 0) return 0;
  const MapView map = element_map(arena::state_of(g_ground_state.boundary));
  const int32_t X = core::coarse(x), Z = core::coarse(z);
  int row, col, count;
  uint32_t first;
  if (!map.cell_of(X, Z, row, col) || !map.cell_list(row, col, first, count)) return 0;
  const int64_t top = int64_t(y) + int64_t(h) * 512;
  int64_t best = INT32_MAX;
  int found = 0;
  int32_t result = 0, only = 0;
  MapTriangle t;
  for (int k = 0; k < count; ++k) {
    if (!map.triangle(map.list_offset(first, k), t) || !point_in_triangle(t, X, Z)) continue;
    const int32_t height = triangle_height(t, X, Z);
    ++found;
    only = height;
    if (height < top) {
      // A surface above y scores its climb, which is below h * 512; one at or below y scores at
      // least h * 512 and so loses to it. With y = 1000 and h = 10, top is 6120, and surfaces at
      // 900, 3000 and 5000 score 5220, 2000 and 4000, so 3000 wins.
      const int64_t distance = height > y ? int64_t(height) - y : top - height;
      if (distance < best) {
        best = distance;
        result = height;
        g_ground_state.last = t;
        g_ground_state.have_last = true;
      }
    }
  }
  // A lone surface at or above top is still returned, but it was not recorded, so have_last stays
  // false for it.
  return found == 1 ? only : result;
}

bool last_ground_triangle(MapTriangle& out) {
  if (g_ground_state.have_last) out = g_ground_state.last;
  return g_ground_state.have_last;
}

int32_t grid_height(int32_t x, int32_t z) {
  const GridTriangle* t = grid_triangle(x, z);
  if (!t) return 0;
  const int32_t* v0 = t->v[0];
  int32_t e1[3], e2[3];
  for (int a = 0; a < 3; ++a) {
    e1[a] = core::wrap_sub(t->v[1][a], v0[a]);
    e2[a] = core::wrap_sub(t->v[2][a], v0[a]);
  }
  // Normal of the triangle's plane, from which the height at (X, Z) is solved. For vertices (0,
  // 10, 0), (0, 10, 100), (100, 30, 0) the normal is (-2000, 10000, 0), and X = 50 gives (100000 +
  // 100000) / 10000 = 20.
  const int32_t nx = core::wrap_sub(core::wrap_mul(e1[1], e2[2]), core::wrap_mul(e1[2], e2[1]));
  const int32_t ny = core::wrap_sub(core::wrap_mul(e1[2], e2[0]), core::wrap_mul(e1[0], e2[2]));
  const int32_t nz = core::wrap_sub(core::wrap_mul(e1[0], e2[1]), core::wrap_mul(e1[1], e2[0]));
  // A plane standing upright has no single height, and the division below needs a nonzero ny.
  if (ny == 0) return 0;
  const int32_t X = core::coarse(x), Z = core::coarse(z);
  // Summed as unsigned because signed overflow is undefined.
  const uint64_t sum = uint64_t(int64_t(nx) * core::wrap_sub(v0[0], X)) + uint64_t(int64_t(ny) * v0[1]) +
                       uint64_t(int64_t(nz) * core::wrap_sub(v0[2], Z));
  const int64_t numerator = int64_t(sum);
  // INT64_MIN / -1 does not fit in 64 bits, so that one case skips the division.
  const int64_t height = (numerator == INT64_MIN && ny == -1) ? numerator : numerator / ny;
  const uint32_t* ground = arena::state_of(g_ground_state.grid.element);
  return core::wrap_add(core::wrap_mul(int32_t(height), 512), at(ground, w::position_y));
}

int32_t grid_colour(int32_t x, int32_t z) {
  const GridTriangle* t = grid_triangle(x, z);
  return t ? t->colour : 0;
}

int32_t ground_height(int32_t x, int32_t z, int32_t y, int32_t h) {
  // With a boundary set, a point off the map gives 0; the grid is not tried as a fallback.
  return g_ground_state.boundary >= 0 ? boundary_height(x, z, y, h) : grid_height(x, z);
}

void slope_push(uint32_t* s, int32_t g) {
  if (!s || g == 0) return;
  if (g_ground_state.boundary >= 0) {
    MapTriangle t;
    if (!sloped_triangle_under(s, t)) return;
    double nx, ny, nz;
    map_normal(t, nx, ny, nz);
    const double length = float(std::sqrt(nx * nx + ny * ny + nz * nz));
    if (length == 0) return;
    // Scales the normal to length g. A normal of (3, 4, 0) with g = 500 has length 5 and k = 100,
    // so velocity_x grows by 300 and velocity_z is unchanged.
    const double k = float(g / length);
    bump(s, w::velocity_x, truncate32(nx * k));
    bump(s, w::velocity_z, truncate32(nz * k));
    return;
  }
  const GridTriangle* t = grid_triangle(at(s, w::position_x), at(s, w::position_z));
  if (!t) return;
  const int32_t p = core::wrap_sub(t->v[1][1], t->v[0][1]), q = core::wrap_sub(t->v[2][1], t->v[0][1]);
  if (core::wrap_add(p, q) == 0 || g_ground_state.grid.scale == 0) return;
  // Rises become 256ths of the vertex scale. With p = 50, scale 1000 and g = 1024, P is 13055 /
  // 1000 = 13 and dx is 13 * 1024 >> 9 = 26.
  const int32_t P = away_scaled(p, g_ground_state.grid.scale), Q = away_scaled(q, g_ground_state.grid.scale);
  const int32_t dx = core::wrap_mul(P, g) >> 9, dz = core::wrap_mul(Q, g) >> 9;
  if (core::wrap_sub(t->v[2][2], t->v[0][2]) < 0) {
    bump(s, w::velocity_x, core::wrap_neg(dx));
    bump(s, w::velocity_z, dz);
  } else {
    bump(s, w::velocity_x, dx);
    bump(s, w::velocity_z, core::wrap_neg(dz));
  }
}

// ---- Brain functions --------------------------------------------------------------------------------

int32_t ground_level(uint32_t e) {
  const uint32_t* s = element(e);
  if (!s) return 0;
  // The radius serves as the climbing window: a radius of 10 lets the element reach surfaces less
  // than 5120 position units above it.
  return ground_height(at(s, w::position_x), at(s, w::position_z), at(s, w::position_y), radius_of(s));
}

int32_t above_ground_level(uint32_t e) {
  const uint32_t* s = element(e);
  return s ? core::wrap_sub(at(s, w::position_y), ground_level(e)) : 0;
}

void over_ground(uint32_t e, int32_t dy) {
  uint32_t* s = element(e);
  if (!s) return;
  put(s, w::velocity_y, 0);
  put(s, w::position_y, core::wrap_add(ground_level(e), dy));
}

void over_ground_g(uint32_t e, int32_t dy, int32_t g) {
  uint32_t* s = element(e);
  if (!s) return;
  put(s, w::velocity_y, 0);
  // Changes velocities only, so the ground_level call below still sees the old position, whose y
  // decides which surface is picked.
  slope_push(s, g);
  put(s, w::position_y, core::wrap_add(ground_level(e), dy));
}

// Samples the ground at four points around the element's box, sets the height to their mean and
// tilts the element to match. Unlike over_ground it leaves velocity_y alone.
void over_ground_slope(uint32_t e, int32_t dy, int32_t g) {
  uint32_t* s = element(e);
  if (!s) return;
  slope_push(s, g);
  // Probes sit at 460/512 of the box, slightly inside its edges: a box_max_x of 100 gives 46000 >>
  // 9 = 89.
  const int32_t xa = core::wrap_mul(at(s, w::box_max_x), 460) >> 9, xb = core::wrap_mul(at(s, w::box_min_x), 460) >> 9;
  const int32_t za = core::wrap_mul(at(s, w::box_max_z), 460) >> 9, zb = core::wrap_mul(at(s, w::box_min_z), 460) >> 9;
  const int32_t xm = core::wrap_add(xa, xb) >> 1, zm = core::wrap_add(za, zb) >> 1;
  const core::Vec3i centre{core::coarse(at(s, w::position_x)), core::coarse(at(s, w::position_y)), core::coarse(at(s, w::position_z))};
  const int32_t rx = at(s, w::rotation_x), ry = at(s, w::rotation_y), rz = at(s, w::rotation_z);
  const int32_t h = radius_of(s);
  auto height_at = [&](int32_t px, int32_t pz) {
    // Probe points turn with the element's rotation as it was on entry, then move to its centre in
    // coarse units and back to position units for the query.
    core::Vec3i p = core::local_to_world({px, 0, pz}, rx, ry, rz);
    p = {core::wrap_add(p.x, centre.x), core::wrap_add(p.y, centre.y), core::wrap_add(p.z, centre.z)};
    return ground_height(core::wrap_mul(p.x, 512), core::wrap_mul(p.z, 512), core::wrap_mul(p.y, 512), h);
  };
  const int32_t front = height_at(xm, za), right = height_at(xa, zm);
  const int32_t back = height_at(xm, zb), left = height_at(xb, zm);
  // Summed in 64 bits so that four large heights cannot overflow.
  const int64_t mean = (int64_t(front) + right + back + left) >> 2;
  put(s, w::position_y, core::wrap_add(dy, int32_t(mean)));
  // A leftover spin would turn the element away from the tilt set below.
  put(s, w::spin_x, 0);
  put(s, w::spin_z, 0);
  put(s, w::rotation_x, core::vector_angle(core::wrap_sub(za, zb), int64_t(core::wrap_sub(back, front) >> 9) * 1024));
  put(s, w::rotation_z, core::vector_angle(core::wrap_sub(xa, xb), int64_t(core::wrap_sub(right, left) >> 9) * 1024));
}

int32_t ground_slope(uint32_t e) {
  const uint32_t* s = element(e);
  if (!s) return 0;
  if (g_ground_state.boundary >= 0) {
    MapTriangle t;
    if (!sloped_triangle_under(s, t)) return 0;
    double nx, ny, nz;
    map_normal(t, nx, ny, nz);
    const double length = float(std::sqrt(nx * nx + ny * ny + nz * nz));
    if (length == 0) return 0;
    // The map result is the horizontal part of the unit normal times 46080. A normal of (3, 4, 0)
    // gives k = 9216 and a slope of 27648; an upright triangle gives 46080.
    const double k = float(46080.0 / length);
    return truncate32(std::sqrt((nx * k) * (nx * k) + (nz * k) * (nz * k)));
  }
  const GridTriangle* t = grid_triangle(at(s, w::position_x), at(s, w::position_z));
  if (!t || g_ground_state.grid.scale == 0) return 0;
  const int32_t rise = core::wrap_add(core::wrap_sub(t->v[1][1], t->v[0][1]), core::wrap_sub(t->v[2][1], t->v[0][1]));
  if (rise == 0) return 0;
  // The grid result is a different measure: the two rises added, in 256ths of the vertex scale.
  // Rises of 30 and 20 with scale 1000 give 13055 / 1000 = 13.
  const int32_t v = away_scaled(rise, g_ground_state.grid.scale);
  return v < 0 ? core::wrap_neg(v) : v;
}

int32_t ground_color(uint32_t e) {
  const uint32_t* s = element(e);
  return s ? grid_colour(at(s, w::position_x), at(s, w::position_z)) : 0;
}

int32_t boundary_rebound(uint32_t e, int32_t margin) {
  uint32_t* s = element(e);
  if (!s) return 0;
  // The sum of both speeds is never shorter than the combined horizontal velocity, barring
  // overflow, so with a margin of 0 or more the probes reach at least that far.
  const int32_t reach = core::wrap_add(core::wrap_add(abs32(at(s, w::velocity_x)), abs32(at(s, w::velocity_z))), margin);
  const int32_t x = at(s, w::position_x), y = at(s, w::position_y), z = at(s, w::position_z);
  const int32_t own = g_ground_state.boundary >= 0 ? 0 : grid_colour(x, z);
  // Tries eight directions in steps of 23040 and stops at the first that is off limits, so one
  // call reflects at most once.
  for (int k = 0; k < 8; ++k) {
    const int32_t a = 23040 * k;
    int32_t ox = 0, oz = reach;
    core::rotate_step(ox, oz, a);
    bool off;
    if (g_ground_state.boundary >= 0) {
      boundary_height(core::wrap_add(x, ox), core::wrap_add(z, oz), y, int32_t(uint32_t(reach) >> 9));
      // No recorded triangle means the probe is off the map or meets only surfaces too high for
      // the window.
      off = !g_ground_state.have_last;
    } else {
      // Without a boundary, any colour other than the one under the element is a barrier; beyond
      // the grid the colour reads as 0.
      off = grid_colour(core::wrap_add(x, ox), core::wrap_add(z, oz)) != own;
    }
    if (off) {
      reflect(s, a);
      return -1;
    }
  }
  return 0;
}

void ground_set(uint32_t e) {
  const int i = arena::element_index(e);
  // A value that is not an element leaves the current boundary in place.
  if (i >= 0) g_ground_state.boundary = i;
}

}  // namespace sim
