// The flat views: element crosses and the edges of shape and visual models, placed by the
// element and drawn on the canvas at the view zoom.
#include "shell/flat_view.h"

#include <algorithm>
#include <cstdint>

#include "core/arena.h"
#include "core/geometry.h"
#include "overlay/canvas.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "project/objects.h"

namespace shell {
namespace {

// Axes (horizontal, vertical) of the position for each view mode.
constexpr int kAxes[4][2] = {{0, 2}, {0, 2}, {0, 1}, {2, 1}};

int32_t saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

struct EdgeContext {
  int mode;
  const int32_t* centre;
  int32_t zoom;
  int colour;
};

void draw_edge(const EdgeContext& c, const int32_t a[3], const int32_t b[3]) {
  int ax, ay, bx, by;
  flat_view_point(c.mode, a, c.centre, c.zoom, ax, ay);
  flat_view_point(c.mode, b, c.centre, c.zoom, bx, by);
  overlay::draw_line(ax, ay, bx, by, c.colour);
}

// A negative object number means there is no object to look up; the result is then 0.
uint32_t tag_of(const uint32_t* state) {
  const int n = project::object_number(state[project::word::current_aspect]);
  return n < 0 ? 0 : project::object(n)[0];
}

// A model corner in world position units: scaled by the element's scale words (1/1000), turned
// by its rotation, placed at its position.
void place_corner(const uint32_t* st, const int32_t v[3], int32_t out[3]) {
  namespace w = project::word;
  core::Vec3i c{int32_t(int64_t(v[0]) * int32_t(st[w::scale_x]) / 1000),
              int32_t(int64_t(v[1]) * int32_t(st[w::scale_y]) / 1000),
              int32_t(int64_t(v[2]) * int32_t(st[w::scale_z]) / 1000)};
  c = core::local_to_world(c, core::normalise(int32_t(st[w::rotation_x])),
                          core::normalise(int32_t(st[w::rotation_y])),
                          core::normalise(int32_t(st[w::rotation_z])));
  const int32_t local[3] = {c.x, c.y, c.z};
  for (int a = 0; a < 3; ++a)
    out[a] = core::wrap_add(int32_t(st[w::position_x + a]), core::wrap_shl(local[a], core::kCoarseShift));
}

// The outline of the element's current model: every edge of every face (a quad's corners go
// round as 0, 1, 3, 2).
void draw_model_edges(const uint32_t* st, const EdgeContext& ctx) {
  const int n = project::object_number(st[project::word::current_aspect]);
  if (n < 0) return;
  int count = 0;
  const project::ShapeFace* faces = project::model_faces(project::object(n), count);
  static constexpr int kQuadRound[4] = {0, 1, 3, 2};
  for (int f = 0; f < count; ++f) {
    const bool quad = faces[f].flags & project::face_flag::quad;
    const int corners = quad ? 4 : 3;
    int32_t p[4][3];
    for (int k = 0; k < corners; ++k) place_corner(st, faces[f].v[quad ? kQuadRound[k] : k], p[k]);
    for (int k = 0; k < corners; ++k) draw_edge(ctx, p[k], p[(k + 1) % corners]);
  }
}

}  // namespace

void flat_view_point(int mode, const int32_t position[3], const int32_t centre[3], int32_t zoom,
                     int& x, int& y) {
  // The mask keeps the index inside the table. At zoom 16384 the scale is 1: a distance of 51200
  // gives 51200 >> 9 = 100, then 100 * 16384 >> 14 = 100, so x is 420.
  const int h = kAxes[mode & 3][0], v = kAxes[mode & 3][1];
  const int32_t dh = (position[h] - centre[h]) >> 9, dv = (position[v] - centre[v]) >> 9;
  x = 320 + (saturate(int64_t(dh) * zoom) >> 14);
  y = 240 - (saturate(int64_t(dv) * zoom) >> 14);
}

void draw_flat_view(int mode, int32_t zoom) {
  overlay::canvas_clear();
  const project::ElementList& list = project::elements();
  const int current = std::clamp(list.current, 0, std::max(list.last, 0));
  const uint32_t* cs = arena::state_of(current);
  const int32_t centre[3] = {int32_t(cs[project::word::position_x]), int32_t(cs[project::word::position_y]),
                             int32_t(cs[project::word::position_z])};
  for (int i = 0; i <= list.last; ++i) {
    const uint32_t* st = arena::state_of(i);
    if (!(st[project::word::flags] & project::flag::on)) continue;
    const int colour = i == current ? 255 : 131;
    const int32_t pos[3] = {int32_t(st[project::word::position_x]), int32_t(st[project::word::position_y]),
                            int32_t(st[project::word::position_z])};
    int x, y;
    flat_view_point(mode, pos, centre, zoom, x, y);
    const uint32_t tag = tag_of(st);
    if (tag == project::kTagCamera || tag == project::kTagFlatShape || tag == project::kTagTrack ||
        tag == project::kTagLight) {
      const int c = colour == 131 ? 218 : colour;
      overlay::draw_line(x - 8, y, x + 7, y, c);
      overlay::draw_line(x, y - 8, x, y + 7, c);
    } else if (tag == project::kTagShape || tag == project::kTagVisual) {
      draw_model_edges(st, EdgeContext{mode, centre, zoom, colour});
      overlay::draw_line(x - 4, y - 4, x + 4, y + 4, 32);
      overlay::draw_line(x - 4, y + 4, x + 4, y - 4, 32);
    }
  }
}

}  // namespace shell
