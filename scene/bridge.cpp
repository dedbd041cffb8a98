// Scene build and release: the device settings from the quality word, the three scene roots,
// fog and backgrounds, the 3D background, then shape meshes, visuals, flat shapes, lights and
// cameras in object order, the sound objects and the animations.
#include "scene/bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "simulation/state_functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "platform/display.h"
#include "project/aspect3d.h"
#include "scene/bridge_internal.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "formats/palette.h"
#include "project/element.h"
#include "project/project_file.h"
#include "core/config.h"

namespace scene {

// Builds frames, meshes, lights and viewports from the project's object records and hands them out
// by object number. install registers the loaders and hooks, among them build_scene and
// find_active_camera. build_scene makes three root frames, then runs a builder for each kind of
// object, and these builders file their frames through add_object_frame. The functions share one
// SceneState; release_scene drops the built objects but keeps the device for the next build.
// Looking up an object by its frame works only after sort_frame_owners has run on the finished
// list.
bool project_through_camera(uint32_t camera, const double world[3], double out[4]);  // bridge_tick.cpp

namespace {

namespace word = project::word;
namespace flag = project::flag;

SceneState g_state;

// The corners of a model's faces for `bottom`: three for a triangle, four for a quad (the
// fourth corner of a triangle record is only the completion of its parallelogram).
int walk_model_vertices(const uint8_t* aspect, sim::VertexVisitor visit, void* context) {
  int count = 0;
  const project::ShapeFace* f = project::model_faces(reinterpret_cast<const uint32_t*>(aspect), count);
  int visited = 0;
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < (f[i].flags & project::face_flag::quad ? 4 : 3); ++c, ++visited)
      visit(context, f[i].v[c][0], f[i].v[c][1], f[i].v[c][2]);
  return visited;
}

float to_unit(int v) { return float(v) / 255.0f; }

// ---- Shapes ---------------------------------------------------------------------------------------

int next_power_of_two(int64_t v) {
  // Values above 8192 also give 8192, so the result may be smaller than v; 300 gives 512.
  int p = 1;
  while (p < v && p < 8192) p <<= 1;
  return p;
}

// The first pass over the faces settles the texture's height and whether it needs transparency,
// because the texture must exist before the second pass can give it to faces.
void build_shape(int n, uint32_t q) {
  SceneState& s = g_state;
  const uint32_t* o = project::object(n);
  int count = 0;
  const project::ShapeFace* faces = project::model_faces(o, count);
  // The tile size is a divisor below, so it must not be zero, and a tile cannot be wider than the
  // 256 texels of a row.
  const int t = std::clamp<int32_t>(int32_t(o[project::shape_word::tile]), 1, 256);

  // Texture height: the smallest power of two holding every textured face's tile.
  int64_t rows = 1;
  bool textured = false, transparent = false;
  for (int i = 0; i < count; ++i) {
    if (faces[i].flags & project::face_flag::transparent) transparent = true;
    if (faces[i].flags & project::face_flag::plain) continue;
    textured = true;
    // A face's texture value is an offset into a sheet 256 texels wide. With t = 64, offset 33000
    // lies in row 128, so 192 rows are needed and H becomes 256.
    rows = std::max<int64_t>(rows, int64_t(std::max(faces[i].texture, 0)) / 256 + t);
  }
  const int H = next_power_of_two(rows);

  // Built on the first call and kept for later shapes; the four-byte entries are packed as
  // 0xRRGGBB.
  static const uint32_t* palette = [] {
    static uint32_t p[256];
    uint8_t rgbf[1024];
    formats::build_renderer_palette(formats::builtin_palette(), rgbf);
    for (int i = 0; i < 256; ++i) p[i] = uint32_t(rgbf[4 * i]) << 16 | uint32_t(rgbf[4 * i + 1]) << 8 | rgbf[4 * i + 2];
    return p;
  }();

  TexturePtr texture;
  if (textured) {
    formats::Image img = formats::Image::make(256, H, 8);
    img.palette.assign(palette, palette + 256);
    const uint32_t bytes = o[project::shape_word::texture_bytes];
    // The copy is limited to the smaller of the stored size and the image, since H comes from the
    // faces and not from the byte count.
    if (const uint8_t* block = project::pool_at(o[project::shape_word::texture], bytes))
      std::memcpy(img.pixels.data(), block, std::min<size_t>(bytes, img.pixels.size()));
    texture = Texture::create(img);
    if (transparent) {
      texture->set_decal_transparency(true);
      // The image is 8-bit, so this 0 means palette index 0, not the colour black.
      texture->set_decal_transparent_color(0);
    }
    texture->set_shades(32);
    // Otherwise the conversion averages anything taller than 256 rows down to 256.
    if (q & quality::high_quality_textures) texture->set_full_resolution(true);
  }

  MeshPtr mesh = Mesh::create();
  int vertices = 0;
  for (int i = 0; i < count; ++i) vertices += faces[i].flags & project::face_flag::quad ? 4 : 3;
  mesh->reserve(vertices, count);
  // Stored coordinates are integers in thousandths: 2500 becomes 2.5.
  auto point = [](const int32_t* v) { return core::Vec3(float(v[0]) / 1000.0f, float(v[1]) / 1000.0f, float(v[2]) / 1000.0f); };
  for (int i = 0; i < count; ++i) {
    const project::ShapeFace& sf = faces[i];
    const int64_t ref = std::max(sf.texture, 0);
    const int64_t row = ref / 256, column = ref % 256;
    // Integer division snaps the offset to the start of its tile. For t = 64, H = 256 and offset
    // 33000, column 232 snaps to 192 and row 128 stays, giving u0 = 0.75 and v0 = 0.5.
    float u0 = float((column / t) * t) / 256.0f, v0 = float((row / t) * t) / float(H);
    float u1 = u0 + float(t) / 256.0f, v1 = v0 + float(t) / float(H);
    // The tile is drawn in by two texels on each side (1/128 is 2/256), which keeps filtering from
    // picking up the neighbouring tile.
    u0 += 1.0f / 128.0f, u1 -= 1.0f / 128.0f, v0 += 2.0f / float(H), v1 -= 2.0f / float(H);
    Face f;
    float uv[4][2];
    if (sf.flags & project::face_flag::quad) {
      // The record's fourth corner lies opposite the first, so 3 comes before 2 to walk round the
      // outline instead of crossing it. The texture corners below follow the same order.
      for (int c : {0, 1, 3, 2}) f.add_vertex(point(sf.v[c]));
      const float corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      std::memcpy(uv, corners, sizeof uv);
    } else {
      for (int c = 0; c < 3; ++c) f.add_vertex(point(sf.v[c]));
      const float plain[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {0, 0}};
      // The same tile turned by half a turn, so that two triangles can share one tile, each using
      // its own half. The fourth pair is only filler.
      const float alt[4][2] = {{u1, v1}, {u0, v1}, {u1, v0}, {0, 0}};
      std::memcpy(uv, sf.flags & project::face_flag::alt_corners ? alt : plain, sizeof uv);
    }
    if (sf.flags & project::face_flag::plain || !texture) {
      const uint32_t c = palette[project::face_palette_index(sf.flags)];
      // Dividing by 256 keeps a full channel just under one: 255 gives about 0.996.
      f.set_color_rgb(float(c >> 16 & 255) / 256.0f, float(c >> 8 & 255) / 256.0f, float(c & 255) / 256.0f);
    } else {
      f.set_color(0xFFFFFFFF);
      for (int c = 0; c < int(f.vertices.size()); ++c) f.set_texture_coordinates(c, uv[c][0], uv[c][1]);
      f.set_texture(texture);
      f.set_texture_topology(false, false);
    }
    mesh->add_face(f);
  }
  // The angle is about 90 degrees in radians. The normals come from the faces, so this waits until
  // the last one is in.
  mesh->generate_normals(1.5708f);
  mesh->set_perspective(true);
  mesh->set_quality(kQualityGouraud);
  FramePtr frame = Frame::create(s.main.get());
  frame->add_visual(mesh);
  s.mesh[n] = mesh;
  add_object_frame(n, frame);
}

// ---- Visuals --------------------------------------------------------------------------------------

std::string pool_string(uint32_t address) {
  const uint8_t* p = project::pool_at(address, 1);
  if (!p) return {};
  // The check above covers only the first byte; the loop tests each further one, so a string
  // without a terminator stops at the end of the arena.
  std::string out;
  while (arena::contains(p, 1) && *p) out += char(*p++);
  return out;
}

// Grows an element's box by one part's box. The six values are the maxima of x, y and z, then the
// minima, in thousandths, and the element's state words use the same order.
void widen_box(int element, const Box& b, std::vector<bool>& started) {
  if (element < 0 || element >= arena::kElementCount) return;
  auto& box = g_state.visual_box[size_t(element)];
  auto coarse = [](float m) {
    // Rounded and limited as a double, because converting a value outside the int32 range would be
    // undefined; 1.25 becomes 1250.
    const double v = std::nearbyint(double(m) * 1000.0);
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
  };
  const int32_t mx[3] = {coarse(b.max.x), coarse(b.max.y), coarse(b.max.z)};
  const int32_t mn[3] = {coarse(b.min.x), coarse(b.min.y), coarse(b.min.z)};
  // The first box replaces the zeros instead of merging with them; otherwise a part reaching from
  // 2 to 3 would give a box from 0 to 3.
  if (!started[size_t(element)]) {
    for (int a = 0; a < 3; ++a) box[size_t(a)] = mx[a], box[size_t(a) + 3] = mn[a];
    started[size_t(element)] = true;
  } else {
    for (int a = 0; a < 3; ++a) {
      box[size_t(a)] = std::max(box[size_t(a)], mx[a]);
      box[size_t(a) + 3] = std::min(box[size_t(a) + 3], mn[a]);
    }
  }
  g_state.has_visual_box[size_t(element)] = true;
  uint32_t* st = arena::state_of(element);
  for (int a = 0; a < 6; ++a) st[word::box_max_x + a] = uint32_t(box[size_t(a)]);
}

// An object that names itself as source owns its meshes. Owners are built in object order, and
// each mesh is added to the frame of the owner and of every object sharing it, so one mesh serves
// several frames.
void build_visuals(uint32_t q) {
  SceneState& s = g_state;
  const int count = project::object_count();
  // Objects that show another one's meshes, by the object they show.
  std::vector<std::vector<int>> sharers(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    const uint32_t* o = project::object(n);
    if (o[0] != project::kTagVisual) continue;
    const uint32_t src = o[project::visual_word::source];
    // A source number past the last object is ignored, which also keeps the index into sharers in
    // range.
    if (src != uint32_t(n) && src < uint32_t(count)) sharers[src].push_back(n);
  }
  std::vector<bool> started(arena::kElementCount, false);
  // The fixed seed gives the parts the same test colours in each build, as long as the parts and
  // their order stay the same.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> half(0.5f, 1.0f);
  PartBuild options;
  options.test_mode = !(q & quality::normal_display);
  options.high_quality = (q & quality::high_quality_textures) != 0;

  std::string file_name;
  bool have_file = false;
  VisualFile file;
  for (int n = 0; n < count; ++n) {
    const uint32_t* o = project::object(n);
    if (o[0] != project::kTagVisual || o[project::visual_word::source] != uint32_t(n)) continue;
    const std::string name = pool_string(o[project::visual_word::file]);
    // Only the last file read is kept, so neighbouring objects with the same name share one read,
    // while a name that returns after another is read again.
    if (!have_file || name != file_name) {
      have_file = true;
      file_name = name;
      read_visual(name, file);
    }
    const int frame_number = int(o[project::visual_word::frame]);
    std::vector<int> group{n};
    group.insert(group.end(), sharers[size_t(n)].begin(), sharers[size_t(n)].end());
    // Parts are numbered from 1, and the first missing number ends the list.
    for (int k = 1;; ++k) {
      const VisualPart* part = visual_part(file, frame_number, k);
      if (!part) break;
      // The first part alone decides between the sorted and the main root; later parts join the
      // same frame. A visual without parts gets no frame.
      if (k == 1)
        for (int m : group) add_object_frame(m, Frame::create(part->translucent ? s.sorted.get() : s.main.get()));
      if (options.test_mode) {
        // Separate initialisers fix the order of the three draws, which function arguments would
        // not. Values from 0.5 up keep the colours bright: 0.5 gives 127.
        const float r = half(random), g = half(random), b = half(random);
        options.random_colour = uint32_t(r * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(b * 255);
      }
      MeshPtr mesh = build_part_mesh(*part, read_part(*part), options, s.textures);
      // Only objects showing frame 1 widen the box, and sharers pass it on to their own elements.
      if (frame_number == 1)
        for (int m : group) widen_box(int(project::object(m)[project::visual_word::element]), mesh->box(), started);
      // add_object_frame ignores a number outside its table, so the slot can still be empty here.
      for (int m : group)
        if (s.frame[size_t(m)]) s.frame[size_t(m)]->add_visual(mesh);
    }
  }
}

// ---- Flat shapes, lights, cameras -------------------------------------------------------------------

void build_flat(int n) {
  SceneState& s = g_state;
  const uint32_t* o = project::object(n);
  // The limit is applied while the value is unsigned, so a huge stored width becomes 8192 and not
  // a negative int.
  const int w = int(std::min<uint32_t>(o[overlay::flat_word::width], 8192));
  const int h = int(std::min<uint32_t>(o[overlay::flat_word::height], 8192));
  if (w <= 0) return;
  // The image is taken as a square of its width.
  formats::Image img = formats::Image::make(w, w, 32);
  img.red_mask = 0xFF0000, img.green_mask = 0xFF00, img.blue_mask = 0xFF, img.alpha_mask = 0;
  // With w = 100 and h = 40, 40 rows are copied into a square of 100; with h = 300 only the first
  // 100 rows are used.
  const int rows = std::min(w, h);
  if (const uint8_t* argb = project::pool_at(o[overlay::flat_word::argb], size_t(w) * size_t(h) * 4))
    std::memcpy(img.pixels.data(), argb, size_t(w) * size_t(rows) * 4);
  TexturePtr t = Texture::create(img);
  t->set_decal_size(3.2f, 3.2f);
  // The origin is the middle of the square, so the picture is centred on its frame's position.
  t->set_decal_origin(w / 2, w / 2);
  t->set_decal_scale(true);
  t->set_decal_transparency(true);
  // For a 32-bit image the key is a colour, so black pixels are the transparent ones.
  t->set_decal_transparent_color(0);
  FramePtr frame = Frame::create(s.sorted.get());
  frame->add_visual(t);
  s.decal[size_t(n)] = t;
  add_object_frame(n, frame);
}

void build_light(int n, LightType& previous) {
  SceneState& s = g_state;
  const uint32_t* o = project::object(n);
  const uint32_t type = o[project::light_word::type];
  // A type outside 0..4 repeats the type of the light built before.
  const LightType lt = type <= 4 ? LightType(type) : previous;
  previous = lt;
  const int element = project::object_owner(n);
  // A light that is off, or has no owner, is still created, but black, so object_light can return
  // it and its colour can be set later.
  const bool on = element >= 0 && (arena::state_of(element)[word::flags] & flag::on);
  const uint32_t c = on ? o[project::light_word::colour] : 0;
  LightPtr light = Light::create(lt, to_unit(int(c >> 16 & 255)), to_unit(int(c >> 8 & 255)), to_unit(int(c & 255)));
  light->set_range(30);
  light->set_umbra(0);
  light->set_penumbra(1.5f);
  light->set_constant_attenuation(0);
  // More intensity means less falloff: 0 gives 1.0, 512 gives 0.5. The mask stops at 1023, which
  // leaves about 0.001, so this term stays above zero while the other two are zero.
  light->set_linear_attenuation(1.0f - float(o[project::light_word::intensity] & 1023) / 1024.0f);
  light->set_quadratic_attenuation(0);
  FramePtr frame = Frame::create(s.main.get());
  frame->add_light(light);
  s.light[size_t(n)] = light;
  add_object_frame(n, frame);
}

void build_camera(int n) {
  SceneState& s = g_state;
  const int32_t* r = project::camera_record(project::object(n));
  FramePtr frame = Frame::create(s.main.get());
  // The frame is filed before the early returns, so a camera with no usable rectangle still has a
  // frame but no viewport.
  add_object_frame(n, frame);
  if (!r || !s.device) return;
  using namespace project::camera_field;
  // The rectangle is kept inside the screen.
  const int64_t x1 = std::max<int64_t>(r[left], 0), y1 = std::max<int64_t>(r[top], 0);
  // The sum is 64-bit so that it cannot overflow, and it starts from the unclipped left edge: left
  // -50 with width 200 gives 0 to 150.
  const int64_t x2 = std::min<int64_t>(int64_t(r[left]) + r[width], platform::kScreenWidth);
  const int64_t y2 = std::min<int64_t>(int64_t(r[top]) + r[height], platform::kScreenHeight);
  if (x2 <= x1 || y2 <= y1) return;
  ViewportPtr vp = Viewport::create(*s.device, frame, int(x1), int(y1), int(x2 - x1), int(y2 - y1));
  const float c = float(closeness()) / 100.0f;
  const float d = clipping_distance();
  vp->set_front(c);
  // The back plane must lie beyond the front one. Both can be 1, and the back then becomes 1.001.
  vp->set_back(std::max(d, c * 1.001f));
  const int fov = std::clamp(r[project::camera_field::fov], -30, 30);
  // The field grows with the front distance, so closeness does not change the angle of view. Each
  // step of fov halves it: at c = 1, fov 0 gives 240 and fov 8 gives 0.9375.
  vp->set_field(float(std::ldexp(double(c) * 240.0, -fov)));
  s.viewport[size_t(n)] = vp;
}

// ---- 3D background ---------------------------------------------------------------------------------

void build_hood(uint32_t q) {
  SceneState& s = g_state;
  if (!(q & quality::normal_display) || !(q & quality::background_3d)) return;
  const project::Project& p = project::current_project();
  const std::string image = background_image();
  if (core::file_size(image) == kPlaceholderImageBytes) return;  // the scene has no 3D background

  TexturePtr texture = load_texture_file(image);
  if (!texture) texture = white_texture();
  texture->set_shades(32);
  const project::ViewSettings& v = p.view;
  const float d = clipping_distance();
  const int c = closeness();
  // The hood stays just inside the clipping distance: for d = 1000, closeness 100 gives 999 and
  // closeness 1 gives 900.
  const float m = d - d * float(101 - c) * 0.001f;
  const int n = p.repetitions > 0 ? p.repetitions : 1;
  const int top = v.hood_top;
  // A bottom that is not below the top is replaced by 479, the last line of a 480-line picture.
  const int bottom = v.hood_bottom > v.hood_top ? v.hood_bottom : 479;
  const float A = float(bottom - 238) / 240.0f * m;
  const float B = float(top - 242) / 240.0f * m;
  const int type = std::clamp(v.hood_type, 0, 4);
  const std::string data = core::data_folder();
  for (int i = 0; i < 2; ++i) {
    const std::string path = data + "hood" + std::to_string(type) + (i ? "b.x" : "a.x");
    MeshPtr mesh = Mesh::create();
    // The hood comes in two halves, a and b. One that cannot be loaded is left out, and s.hood is
    // set as soon as either is in place.
    if (!mesh->load(core::resolve_path(path))) continue;
    FramePtr frame = Frame::create(s.backdrop.get());
    frame->set_position(s.backdrop.get(), {0, 0, 0});
    frame->set_orientation(s.backdrop.get(), {0, 0, 1}, {0, 1, 0});
    frame->set_zbuffer_mode(kZbufferDisable);
    // Scaling comes before the wrap, because A and B are already measured in the scaled size.
    mesh->scale(m, m, m);
    mesh->set_color(0xFFFFFFFF);
    mesh->set_quality(kQualityUnlitFlat);
    Wrap w;
    w.type = WrapType::cylinder;
    w.origin = {0, 0, 0};
    w.direction = {0, 1, 0};
    // With more than one repetition the second half starts its wrap on the opposite side; with a
    // single one both halves share the same direction.
    w.up = i == 0 || n == 1 ? core::Vec3{0, 0, -1} : core::Vec3{0, 0, 1};
    w.u_origin = 0;
    w.u_scale = -float(n);
    const float span = A - B;
    // With v as origin plus scale times height, A maps to 0 and B to 1. The span is (bottom - top
    // + 4) / 240 * m, which is zero when the top is 483 and the bottom falls back to 479, hence
    // the test.
    w.v_origin = span != 0 ? A / span : 0;
    w.v_scale = span != 0 ? -1.0f / span : 1;
    w.apply(*mesh);
    mesh->set_texture(texture);
    frame->add_visual(mesh);
    s.hood_frame[i] = frame;
    s.hood_mesh[i] = mesh;
    s.hood = true;
  }
}

}  // namespace

SceneState& state() { return g_state; }

std::string background_image() {
  std::string image(project::current_project().background_image.view());
  // The default picture takes over when the project's own cannot be found, so callers get a name
  // in either case.
  if (!core::resource_exists(image)) image = base_folder() + kDefaultBackgroundImage;
  return image;
}

// ---- View settings -----------------------------------------------------------------------------------

float clipping_distance() {
  const int32_t d = project::current_project().view.clipping;
  // At least 1, which build_camera relies on to keep the back plane ahead of the viewer.
  return d < 1 ? 1.0f : float(d);
}
int closeness() {
  const int32_t c = project::current_project().view.closeness;
  // A value out of range becomes 100 and not the nearest limit, so 0 gives 100 as well.
  return c >= 1 && c <= 100 ? c : 100;
}
uint32_t background_rgb() { return uint32_t(project::current_project().view.background_colour) & 0xFFFFFF; }
uint32_t quality_word() { return core::config().quality; }

uint16_t screen_pixel(uint32_t rgb) { return formats::pixel16(int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)); }

int object_of(uint32_t address) { return project::object_number(address); }
uint32_t* current_object(const uint32_t* st) {
  const int n = st ? object_of(st[word::current_aspect]) : -1;
  return n >= 0 ? project::object(n) : nullptr;
}
int current_object_number(const uint32_t* st) { return st ? object_of(st[word::current_aspect]) : -1; }

// Files a frame under its object number. The pair for the reverse lookup is appended unsorted, and
// replacing a frame leaves the older pair behind until sort_frame_owners removes it.
void add_object_frame(int n, FramePtr frame) {
  SceneState& s = g_state;
  if (n < 0 || n >= project::kObjects) return;
  // Only an empty slot adds the number, so an object whose frame is replaced is not listed twice.
  if (!s.frame[size_t(n)]) s.framed.push_back(n);
  s.frame[size_t(n)] = std::move(frame);
  s.frame_owner.emplace_back(s.frame[size_t(n)].get(), n);
}

void sort_frame_owners() {
  auto& v = g_state.frame_owner;
  // A pair is stale when the object's slot now holds another frame. Left in, it would match an
  // address that may since belong to a different frame.
  std::erase_if(v, [](const auto& e) { return g_state.frame[size_t(e.second)].get() != e.first; });
  std::sort(v.begin(), v.end());
}

int frame_object(const Frame* f) {
  const auto& v = g_state.frame_owner;
  // -1 sorts below every object number, so the search lands on the first pair with this frame, if
  // there is one.
  auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(f, -1));
  return it != v.end() && it->first == f ? it->second : -1;
}

// ---- Build and release ------------------------------------------------------------------------------

void find_active_camera() {
  // Reset first, so that -1 remains when no camera is on. Otherwise the lowest element that is on
  // and currently shows a camera wins.
  g_state.active_camera = -1;
  for (int i = 0; i <= project::elements().last; ++i) {
    const uint32_t* st = arena::state_of(i);
    const uint32_t* o = current_object(st);
    if ((st[word::flags] & flag::on) && o && o[0] == project::kTagCamera) {
      g_state.active_camera = i;
      return;
    }
  }
}
int active_camera() { return g_state.active_camera; }

void build_scene() {
  SceneState& s = g_state;
  // Without the release, the old frames would still fill their slots and s.framed would miss them
  // on the rebuild.
  if (s.built) release_scene();
  const uint32_t q = quality_word();

  // 1. Device settings.
  s.textures.clear();
  // The device outlives release_scene, so threads and row runner are set up once; later builds
  // only point it at the current back buffer.
  if (!s.device) {
    s.device = std::make_unique<Device>(platform::back_buffer());
    // Bands of the picture are drawn on worker threads; the picture is the same for any count.
    // Small pictures wake few of them; the large ones of the render scale gain up to about 8.
    const unsigned cores = std::thread::hardware_concurrency();
    const int chosen = core::config().render_threads;
    // A positive setting wins; otherwise the core count is used within 1 to 8. The count may be
    // reported as 0, which becomes 1.
    s.device->set_threads(chosen > 0 ? chosen : int(std::clamp(cores, 1u, 8u)));
    // The render scale's scaling down and composing share the device's threads.
    platform::set_row_runner([](int rows, int64_t pixels, platform::RowBody body, const void* ctx) {
      // The device is looked up on each call and not captured, so without one the body simply does
      // all the rows on the calling thread.
      if (state().device) state().device->for_rows_raw(0, rows, pixels, body, ctx);
      else body(ctx, 0, rows);
    });
  }
  else s.device->set_target(platform::back_buffer());
  s.device->set_dither((q & quality::dither) != 0);
  s.device->set_texture_quality(q & quality::filtering ? 1 : 0);
  s.device->set_render_mode(q & quality::specular ? 17 : 1);

  // 2. The three scene roots.
  s.backdrop = Frame::create();
  s.main = Frame::create();
  s.sorted = Frame::create();
  s.backdrop->set_sort_mode(kSortFrontToBack);
  s.main->set_sort_mode(kSortFrontToBack);
  s.sorted->set_sort_mode(kSortBackToFront);

  // 3, 4. Fog and backgrounds.
  const project::ViewSettings& v = project::current_project().view;
  for (Frame* f : {s.main.get(), s.sorted.get()}) {
    f->set_scene_fog_mode(0);
    // Fog distances are stored in steps of 1/512: 256 becomes 0.5.
    f->set_scene_fog_params(float(v.fog_start) / 512.0f, float(v.fog_end) / 512.0f, 0);
    f->set_scene_fog_enable((q & quality::fog) != 0);
  }
  const Color bg = 0xFF000000 | background_rgb();
  for (Frame* f : {s.backdrop.get(), s.main.get(), s.sorted.get()}) {
    f->set_scene_fog_color(bg);
    f->set_scene_background(bg);
  }
  s.backdrop->set_scene_fog_enable(false);

  // 5. The 3D background.
  build_hood(q);

  // 6. Shapes, visuals, flat shapes, lights, cameras, each in object order.
  s.visual_box = {};
  s.has_visual_box = {};
  const int count = project::object_count();
  for (int n = 0; n < count; ++n)
    if (project::object(n)[0] == project::kTagShape) build_shape(n, q);
  build_visuals(q);
  for (int n = 0; n < count; ++n)
    if (project::object(n)[0] == project::kTagFlatShape) build_flat(n);
  // Handed from light to light, so an unknown type takes that of the light before it, or ambient
  // if it is the first.
  LightType previous = LightType::ambient;
  for (int n = 0; n < count; ++n)
    if (project::object(n)[0] == project::kTagLight) build_light(n, previous);
  for (int n = 0; n < count; ++n)
    if (project::object(n)[0] == project::kTagCamera) build_camera(n);
  // The builders ran kind by kind, so the numbers were added out of order. Both sorts have to
  // follow the last add_object_frame.
  std::sort(s.framed.begin(), s.framed.end());
  sort_frame_owners();

  // 7. The pose animation and the spline animations, each with its own frame.
  s.pose = Animation::create();
  for (int i = 0; i < kSplineAnimations; ++i) {
    s.spline_frame[size_t(i)] = Frame::create(s.main.get());
    s.spline[size_t(i)] = Animation::create();
    s.spline[size_t(i)]->set_frame(s.spline_frame[size_t(i)]);
  }
  clear_model_cache();
  s.built = true;
}

// Takes things down roughly in reverse: animations, then what hangs on the frames, then the
// frames, and the three roots after them.
void release_scene() {
  SceneState& s = g_state;
  for (int i = kSplineAnimations - 1; i >= 0; --i) {
    s.spline[size_t(i)].reset();
    s.spline_frame[size_t(i)].reset();
  }
  s.pose.reset();
  for (auto* table : {&s.viewport}) std::fill(table->begin(), table->end(), nullptr);
  std::fill(s.light.begin(), s.light.end(), nullptr);
  std::fill(s.decal.begin(), s.decal.end(), nullptr);
  std::fill(s.colour_mesh.begin(), s.colour_mesh.end(), nullptr);
  std::fill(s.frame.begin(), s.frame.end(), nullptr);
  std::fill(s.mesh.begin(), s.mesh.end(), nullptr);
  // This list must be emptied together with s.frame, because add_object_frame takes an empty slot
  // to mean that the number is not listed yet.
  s.framed.clear();
  s.frame_owner.clear();
  s.sorted.reset();
  s.main.reset();
  s.backdrop.reset();
  for (int i = 1; i >= 0; --i) {
    s.hood_frame[i].reset();
    s.hood_mesh[i].reset();
  }
  s.hood = false;
  s.textures.clear();
  s.picks.clear();
  s.built = false;
}

bool scene_built() { return g_state.built; }
bool hood_built() { return g_state.hood; }

Animation* spline_animation(int i) { return i >= 0 && i < kSplineAnimations ? g_state.spline[size_t(i)].get() : nullptr; }
Frame* spline_frame(int i) { return i >= 0 && i < kSplineAnimations ? g_state.spline_frame[size_t(i)].get() : nullptr; }
Frame* main_scene() { return g_state.main.get(); }
Frame* sorted_scene() { return g_state.sorted.get(); }
Frame* backdrop_scene() { return g_state.backdrop.get(); }
Device* device() { return g_state.device.get(); }
// Null means either a number out of range or an object without a frame; the light and viewport
// getters below work the same way.
Frame* object_frame(int n) { return n >= 0 && n < project::kObjects ? g_state.frame[size_t(n)].get() : nullptr; }
Light* object_light(int n) { return n >= 0 && n < project::kObjects ? g_state.light[size_t(n)].get() : nullptr; }
Viewport* object_viewport(int n) { return n >= 0 && n < project::kObjects ? g_state.viewport[size_t(n)].get() : nullptr; }
Viewport* camera_viewport(uint32_t element) {
  const uint32_t* st = arena::element_state(element);
  const uint32_t* o = current_object(st);
  // The element must currently show a camera; a null state is caught by current_object.
  if (!o || o[0] != project::kTagCamera) return nullptr;
  return object_viewport(current_object_number(st));
}


// Connects this code to the project, overlay and simulation parts, which call back through these
// hooks. Shapes and shadows share one loader.
void install() {
  project::set_aspect_loader(project::kCamera, project::load_camera);
  project::set_aspect_loader(project::kShape3D, project::load_shape);
  project::set_aspect_loader(project::kShadow, project::load_shape);
  project::set_aspect_loader(project::kLight, project::load_light);
  project::set_visual_loader(load_visual);
  project::set_visual_faces(visual_faces);
  project::set_follow_up(project::FollowUp::active_camera, find_active_camera);
  project::set_follow_up(project::FollowUp::scene, build_scene);
  overlay::set_camera_projector(project_through_camera);
  sim::set_model_vertex_walk(walk_model_vertices);
}

}  // namespace scene
