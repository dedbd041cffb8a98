// The per-tick half of the scene bridge: the scene update from the element states (frames,
// background and camera fills, visibility, orientation, placement), the render tick over every
// camera with the overlay and the debug bar, picking, and the camera projection the overlay uses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brain/executor.h"
#include "core/arena.h"
#include "platform/display.h"
#include "project/aspect3d.h"
#include "scene/bridge.h"
#include "scene/bridge_internal.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "overlay/overlay_env.h"
#include "formats/palette.h"
#include "project/element.h"
#include "core/geometry.h"

namespace scene {
namespace {

namespace word = project::word;
namespace flag = project::flag;

constexpr uint32_t kOnShown = flag::on | flag::shown;
constexpr float kUnitsPerMetre = 512000.0f;
constexpr double kRadiansPerAngle = 0.000034088;  // pi / 92160 per 1/512 degree

bool on_and_shown(const uint32_t* st) { return (st[word::flags] & kOnShown) == kOnShown; }

core::Vec3 position_of(const uint32_t* st) {
  return {float(int32_t(st[word::position_x])) / kUnitsPerMetre, float(int32_t(st[word::position_y])) / kUnitsPerMetre,
          float(int32_t(st[word::position_z])) / kUnitsPerMetre};
}

int32_t to_position(float metres) {
  const double v = std::nearbyint(double(metres) * kUnitsPerMetre);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int32_t(v);
}

void fill(platform::Surface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t pixel) {
  x1 = std::max<int64_t>(x1, 0), y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, s.width - 1), y2 = std::min<int64_t>(y2, s.height - 1);
  if (!s.pixels || x1 > x2 || y1 > y2) return;
  for (int64_t y = y1; y <= y2; ++y) std::fill(s.row(int(y)) + x1, s.row(int(y)) + x2 + 1, pixel);
}

core::Quat about(core::Vec3 axis, int32_t angle) { return quat_from_rotation(axis, float(double(angle) * kRadiansPerAngle)); }

// The rotation of the fixed-point orientation (about x, then z, then y) as a renderer
// quaternion. The pose is qx.qz.qy with qx about x by -rx, qy about y by +ry and qz about z by
// -rz in the convention of rotating the coordinate axes; the renderer rotates points, so it
// takes the conjugate: y by -ry, then z by +rz, then x by +rx, applied right to left.
core::Quat pose_of(int32_t rx, int32_t ry, int32_t rz) {
  return quat_multiply(about({0, 1, 0}, int32_t(0u - uint32_t(ry))),
                       quat_multiply(about({0, 0, 1}, rz), about({1, 0, 0}, rx)));
}

void orient(Frame& f, const uint32_t* st, bool scaled_visual) {
  SceneState& s = state();
  const bool child = (st[word::flags] & flag::child_offset_valid) != 0;
  const int32_t rx = int32_t(st[word::rotation_x]), ry = int32_t(st[word::rotation_y]), rz = int32_t(st[word::rotation_z]);
  const int32_t cx = int32_t(st[word::child_rotation_x]), cy = int32_t(st[word::child_rotation_y]),
                cz = int32_t(st[word::child_rotation_z]);
  if (scaled_visual) {
    core::Quat q = pose_of(rx, ry, rz);
    if (child) q = quat_multiply(q, pose_of(cx, cy, cz));  // the offset turns first
    const core::Vec3 scale(float(int32_t(st[word::scale_x])) / 1000.0f, float(int32_t(st[word::scale_y])) / 1000.0f,
                     float(int32_t(st[word::scale_z])) / 1000.0f);
    Animation& pose = *s.pose;
    pose.set_options(Animation::kScaleAndRotation);
    pose.add_scale_key(0, scale);
    pose.add_rotate_key(0, q);
    pose.set_frame(s.frame[size_t(current_object_number(st))]);
    pose.set_time(0);
    pose.delete_key(0);
    return;
  }
  core::Vec3i d{0, 0, 65536}, u{0, 65536, 0};
  if (child) {
    d = core::local_to_world(d, cx, cy, cz);
    u = core::local_to_world(u, cx, cy, cz);
  }
  d = core::local_to_world(d, rx, ry, rz);
  u = core::local_to_world(u, rx, ry, rz);
  f.set_orientation(s.main.get(), {float(d.x) / 65536.0f, float(d.y) / 65536.0f, float(d.z) / 65536.0f},
                    {float(u.x) / 65536.0f, float(u.y) / 65536.0f, float(u.z) / 65536.0f});
}

void draw_debug_bar(platform::Surface& back, int32_t value) {
  fill(back, 0, 470, back.width - 1, 479, formats::builtin_screen_table()[1]);
  char text[96];
  std::snprintf(text, sizeof text, "Debug value: %d (HEX: 0x%08X)", value, uint32_t(value));
  overlay::draw_text_surface(back, 0, 470, text, 255);
}

// The element value of the element that loaded the object whose frame f is; 0 for none.
int32_t element_of_frame(const Frame* f) {
  const int n = frame_object(f);
  const int e = n >= 0 ? project::object_owner(n) : -1;
  return e >= 0 && e <= project::elements().last ? int32_t(arena::element_value(e)) : 0;
}

}  // namespace

void update_scene() {
  SceneState& s = state();
  platform::Surface& back = platform::back_buffer();
  const int last = std::min(project::elements().last, arena::kElementCount - 1);

  // 1. Frame elements whose redraw counter runs.
  overlay::draw_frames(back, last);

  // 2. Backgrounds and camera areas.
  const uint16_t background = screen_pixel(background_rgb());
  for (int i = 0; i <= last; ++i) {
    const uint32_t* st = arena::state_of(i);
    const uint32_t* o = current_object(st);
    if (!o || !on_and_shown(st)) continue;
    if (o[0] == project::kTagBackground) {
      const uint16_t pixel = formats::builtin_screen_table()[o[overlay::background_word::colour] & 255];
      fill(back, int32_t(st[word::clip_x1]), int32_t(st[word::clip_y1]), int32_t(st[word::clip_x2]),
           int32_t(st[word::clip_y2]), pixel);
    } else if (o[0] == project::kTagCamera && !s.hood) {
      if (const int32_t* r = project::camera_record(o))
        fill(back, r[project::camera_field::left], r[project::camera_field::top], int64_t(r[project::camera_field::left]) + r[project::camera_field::width] - 1,
             int64_t(r[project::camera_field::top]) + r[project::camera_field::height] - 1, background);
    }
  }
  if (!s.built) return;

  // 3. Every object frame undrawn and unpickable.
  for (int n : s.framed) s.frame[size_t(n)]->set_traversal_options(0);

  // 4. What is on and shown is turned, placed and made drawable.
  for (int i = 0; i <= last; ++i) {
    const uint32_t* st = arena::state_of(i);
    if (!on_and_shown(st)) continue;
    const int n = current_object_number(st);
    if (n < 0 || !s.frame[size_t(n)]) continue;
    Frame& f = *s.frame[size_t(n)];
    const uint32_t tag = project::object(n)[0];
    if (tag == project::kTagFlatShape) {
      if (s.decal[size_t(n)])
        s.decal[size_t(n)]->set_decal_size(float(int32_t(st[word::scale_x])) / 1000.0f,
                                           float(int32_t(st[word::scale_y])) / 1000.0f);
    } else if (tag == project::kTagVisual || tag == project::kTagShape || tag == project::kTagLight || tag == project::kTagCamera) {
      const bool unit = st[word::scale_x] == 1000 && st[word::scale_y] == 1000 && st[word::scale_z] == 1000;
      orient(f, st, tag == project::kTagVisual && !unit);
    } else {
      continue;
    }
    f.set_position(s.main.get(), position_of(st));
    f.set_traversal_options(kTraversalDraw | kTraversalPick);
  }
}

// At render scale n, a camera's area of the large picture starts as the back buffer shows it
// there, each pixel repeated n x n; pixels of the scene's background take the background's
// exact colour, so that fogged faces meet the sky without a seam.
static void fill_large_area(const Viewport& vp, const platform::Surface& back, int n) {
  const core::Surface32& large = platform::large_buffer();
  const Color bg = vp.camera() ? vp.camera()->scene()->scene_background() : 0;
  const bool dither = state().device->dither();
  const int x0 = std::max(vp.x(), 0), y0 = std::max(vp.y(), 0);
  const int x1 = std::min(vp.x() + vp.width(), back.width), y1 = std::min(vp.y() + vp.height(), back.height);
  if (x0 >= x1 || y0 >= y1) return;
  state().device->for_rows(y0, y1, int64_t(y1 - y0) * (x1 - x0) * n * n, [&](int first, int last) {
    const size_t row_bytes = size_t(x1 - x0) * n * sizeof(uint32_t);
    for (int y = first; y < last; ++y) {
      uint16_t sky[4];
      for (int k = 0; k < 4; ++k) sky[k] = pixel565(bg, k, y, dither);
      uint32_t* top = large.row(y * n);
      for (int x = x0; x < x1; ++x) {
        const uint16_t px = back.row(y)[x];
        std::fill_n(top + x * n, n, px == sky[x & 3] ? bg & 0xFFFFFF : core::rgb_of_565(px));
      }
      for (int j = 1; j < n; ++j) std::memcpy(large.row(y * n + j) + x0 * n, top + x0 * n, row_bytes);
    }
  });
}

void render_tick(bool present) {
  SceneState& s = state();
  if (platform::display_lost() && !platform::display_restore()) return;
  platform::Surface& back = platform::back_buffer();
  const int scale = platform::render_scale();
  if (s.device) {
    if (scale > 1) s.device->set_target(platform::large_buffer());
    else s.device->set_target(back);
    s.device->set_render_scale(scale);
  }
  update_scene();
  const int last = std::min(project::elements().last, arena::kElementCount - 1);
  if (s.built) {
    for (int i = 0; i <= last; ++i) {
      const uint32_t* st = arena::state_of(i);
      if (!on_and_shown(st)) continue;
      const int n = current_object_number(st);
      if (n < 0 || project::object(n)[0] != project::kTagCamera || !s.viewport[size_t(n)]) continue;
      Viewport& vp = *s.viewport[size_t(n)];
      vp.clear(Viewport::kClearDepth);
      if (scale > 1) fill_large_area(vp, back, scale);
      if (s.hood) {
        const core::Vec3 at = s.frame[size_t(n)]->position(s.main.get());
        for (const FramePtr& h : s.hood_frame)
          if (h) h->set_position(s.main.get(), at);
        vp.render(*s.backdrop);
      }
      vp.render(*s.main);
      vp.render(*s.sorted);
      if (scale > 1) platform::keep_large_area(vp.x(), vp.y(), vp.width(), vp.height());
    }
  }
  overlay::draw_sprites_and_counters(back, last);
  if (brain::debug_bar().shown) draw_debug_bar(back, brain::debug_bar().value);
  if (s.device) s.device->update();
  if (present) platform::display_flip();
}

// ---- Picking ------------------------------------------------------------------------------------

int32_t picked_element() {
  SceneState& s = state();
  if (!s.built) return 0;
  int mx = 0, my = 0;
  overlay::pointer_position(mx, my);
  const int last = std::min(project::elements().last, arena::kElementCount - 1);
  for (int i = 0; i <= last; ++i) {
    const uint32_t* st = arena::state_of(i);
    if (!on_and_shown(st)) continue;
    const int n = current_object_number(st);
    if (n < 0 || project::object(n)[0] != project::kTagCamera || !s.viewport[size_t(n)]) continue;
    const Viewport& vp = *s.viewport[size_t(n)];
    Frame& camera = *s.frame[size_t(n)];
    const core::Vec3 origin = camera.position(s.main.get());
    const core::Vec3 through = vp.inverse_transform({float(mx), float(my), 0, 1});
    const core::Vec3 direction = through - origin;
    if (length(direction) <= 0) continue;
    s.picks.clear();
    camera.scene()->ray_pick(nullptr, origin, direction, s.picks);
    if (s.picks.empty() || s.picks.front().frames.empty()) continue;
    if (const int32_t e = element_of_frame(s.picks.front().frames.back())) return e;
  }
  return 0;
}

int32_t cast_visual_ray(int32_t element, int32_t target) {
  SceneState& s = state();
  const uint32_t* st = arena::element_state(uint32_t(element));
  if (!st || !s.built) return 0;
  int32_t ax = int32_t(st[word::rotation_x]), ay = int32_t(st[word::rotation_y]), az = int32_t(st[word::rotation_z]);
  if (st[word::flags] & flag::child_offset_valid) {
    ax = core::wrap_add(ax, int32_t(st[word::child_rotation_x]));
    ay = core::wrap_add(ay, int32_t(st[word::child_rotation_y]));
    az = core::wrap_add(az, int32_t(st[word::child_rotation_z]));
  }
  const core::Vec3i d = core::local_to_world({0, 0, 65536}, ax, ay, az);
  const core::Vec3 direction(float(d.x) / 65536.0f, float(d.y) / 65536.0f, float(d.z) / 65536.0f);
  s.picks.clear();
  s.main->ray_pick(nullptr, position_of(st), direction, s.picks);
  if (s.picks.empty()) return 0;
  const PickHit& hit = s.picks.front();
  if (uint32_t* t = arena::element_state(uint32_t(target))) {
    t[word::position_x] = uint32_t(to_position(hit.position.x));
    t[word::position_y] = uint32_t(to_position(hit.position.y));
    t[word::position_z] = uint32_t(to_position(hit.position.z));
  }
  return hit.frames.empty() ? 0 : element_of_frame(hit.frames.back());
}

// The overlay's projection for sprite_3d_pos: a world point (metres) through a camera element's
// viewport, as homogeneous screen coordinates.
bool project_through_camera(uint32_t camera, const double world[3], double out[4]) {
  const Viewport* vp = camera_viewport(camera);
  if (!vp) return false;
  const Vec4 h = vp->transform({float(world[0]), float(world[1]), float(world[2])});
  out[0] = h.x, out[1] = h.y, out[2] = h.z, out[3] = h.w;
  return true;
}

}  // namespace scene
