// Brain built-in functions of the scene family, and their handlers in the brain's table.
#include <algorithm>
#include <cmath>

#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "project/aspect3d.h"
#include "scene/bridge.h"
#include "scene/bridge_functions.h"
#include "scene/bridge_internal.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "project/element.h"
#include "project/project_file.h"

namespace scene::fn {
namespace {

namespace word = project::word;
namespace flag = project::flag;

// Brain values are signed 32-bit integers, so the element is converted to unsigned before the
// arena lookup. Callers treat a null result as "no such element" and then do nothing or return 0.
uint32_t* element(int32_t value) { return arena::element_state(uint32_t(value)); }

// The current aspect object of an element when it has the tag, with its number.
uint32_t* shown_object(int32_t elem, uint32_t tag, int& n) {
  // n is written even when the tag does not match, so callers may index a scene table with it only
  // after a non-null result.
  const uint32_t* st = element(elem);
  n = current_object_number(st);
  if (n < 0) return nullptr;
  uint32_t* o = project::object(n);
  return o[0] == tag ? o : nullptr;
}

// A null result covers both an element whose current aspect is not a light and a light object
// whose slot in the scene table is empty, so callers need one test only.
Light* light_of(int32_t elem) {
  int n;
  return shown_object(elem, project::kTagLight, n) ? state().light[size_t(n)].get() : nullptr;
}

Frame* visual_frame(int32_t elem, int& n) {
  return shown_object(elem, project::kTagVisual, n) ? state().frame[size_t(n)].get() : nullptr;
}

// Maps 0..255 to 0..1 without clamping: 510 gives 2.0 and a negative component stays negative.
// Functions that pack a colour word mask to 8 bits instead, so the two kinds treat out-of-range
// values differently.
float unit(int32_t v) { return float(v) / 255.0f; }

// The aspect objects of an element lie one after another, kObjectBytes apart, so the frame follows
// from the distance between two addresses. Equal addresses give frame 1, and a distance of one
// object gives frame 2.
int32_t frame_number(const uint32_t* st) {
  return int32_t(st[word::current_aspect] - st[word::first_aspect]) / project::kObjectBytes + 1;
}

// Inverse of frame_number. It does not check f, so callers must keep it within 1..frame_count or
// the element would point at an object outside its own run.
void show_frame(uint32_t* st, int64_t f) {
  st[word::current_aspect] = st[word::first_aspect] + uint32_t(f - 1) * project::kObjectBytes;
}

}  // namespace

// ---- Lights ---------------------------------------------------------------------------------------

void light_color_set(int32_t elem, int32_t r, int32_t g, int32_t b) {
  if (Light* l = light_of(elem)) l->set_color_rgb(unit(r), unit(g), unit(b));
}
int32_t light_color_red(int32_t elem) {
  const Light* l = light_of(elem);
  // The colour word holds red in bits 16..23, green in 8..15 and blue in 0..7, so 0xFF804020 reads
  // back as 128, 64 and 32. A missing light also reads as 0, the same as black.
  return l ? int32_t(l->color() >> 16 & 255) : 0;
}
int32_t light_color_green(int32_t elem) {
  const Light* l = light_of(elem);
  return l ? int32_t(l->color() >> 8 & 255) : 0;
}
int32_t light_color_blue(int32_t elem) {
  const Light* l = light_of(elem);
  return l ? int32_t(l->color() & 255) : 0;
}
void light_intensity_set(int32_t elem, int32_t i) {
  // Intensity is stored inversely, as linear attenuation. Only the low ten bits count: 0 gives
  // attenuation 1.0, 512 gives 0.5, 1023 gives about 0.001, and 1024 wraps round to 0.
  if (Light* l = light_of(elem)) l->set_linear_attenuation(1.0f - float(i & 1023) / 1024.0f);
}
int32_t light_intensity(int32_t elem) {
  const Light* l = light_of(elem);
  // Undoes the mapping of light_intensity_set: attenuation 0.5 gives (1 - 0.5) * 1024 = 512.
  return l ? int32_t((1.0f - l->linear_attenuation()) * 1024.0f) : 0;
}

// ---- Visual colours ---------------------------------------------------------------------------------

void visual_color_set(int32_t elem, int32_t r, int32_t g, int32_t b) {
  int n;
  Frame* f = visual_frame(elem, n);
  if (!f) return;
  // Red -1 is a command rather than a colour: it hands the look back to the mesh's own materials
  // and ignores green and blue.
  if (r == -1) {
    f->set_material_mode(kMaterialFromMesh);
    return;
  }
  f->set_color_rgb(unit(r), unit(g), unit(b));
  // The frame's colour shows only while materials are taken from the frame, so the mode has to be
  // switched along with it.
  f->set_material_mode(kMaterialFromFrame);
}

void visual_rgba_set(int32_t elem, int32_t r, int32_t g, int32_t b, int32_t a) {
  SceneState& s = state();
  int n;
  Frame* f = visual_frame(elem, n);
  if (!f || !s.sorted) return;
  // This is a reference into the scene table, so creating the mesh below also fills the slot.
  // Later calls find it set and change only the colour.
  MeshPtr& mesh = s.colour_mesh[size_t(n)];
  if (!mesh) {
    // The first call moves the visual into one colour mesh on a frame of the sorted scene.
    mesh = Mesh::create();
    mesh->add_frame(*f);
    // The old frame is switched off and detached only after its content has been gathered into the
    // mesh; otherwise the visual would be drawn both there and by the carrier. Nothing uses f
    // after delete_child, which may drop the last reference to it.
    f->set_traversal_options(0);
    if (Frame* parent = f->parent()) parent->delete_child(f);
    FramePtr carrier = Frame::create(s.sorted.get());
    carrier->add_visual(mesh);
    add_object_frame(n, carrier);
    sort_frame_owners();
  }
  // Each component wraps to 8 bits, with alpha in the top byte: a = 128, r = 255, g = 0, b = 0
  // gives 0x80FF0000.
  mesh->set_color(uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255));
}

void hood_color_set(int32_t r, int32_t g, int32_t b) {
  for (const MeshPtr& m : state().hood_mesh)
    if (m) m->set_color_rgb(unit(r), unit(g), unit(b));
}

// ---- Fog, background, clipping ------------------------------------------------------------------------

void fog_set(int32_t start, int32_t end) {
  project::ViewSettings& v = project::current_project().view;
  // Taking the smaller value keeps the start from lying beyond the end: start 800000 with end
  // 512000 stores 512 for both. The division drops the remainder, so fog_start and fog_end return
  // multiples of 1000.
  v.fog_start = std::min(start, end) / 1000;
  v.fog_end = end / 1000;
  SceneState& s = state();
  // The settings above are stored even when no scene exists. Dividing by 512 turns them into scene
  // distances, so a stored 512 becomes 1.0.
  for (Frame* f : {s.main.get(), s.sorted.get()})
    if (f) f->set_scene_fog_params(float(v.fog_start) / 512.0f, float(v.fog_end) / 512.0f, 0);
}
// The product is formed in unsigned arithmetic, where an overflow wraps instead of being
// undefined.
int32_t fog_start() { return int32_t(uint32_t(project::current_project().view.fog_start) * 1000u); }
int32_t fog_end() { return int32_t(uint32_t(project::current_project().view.fog_end) * 1000u); }

void fog_color_set(int32_t r, int32_t g, int32_t b) {
  const uint32_t rgb = uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
  project::current_project().view.background_colour = int32_t(rgb);
  SceneState& s = state();
  // Fog and background get the same colour, so geometry that is fully fogged merges into the
  // background. The backdrop scene takes part here, although fog_set leaves its distances alone.
  for (Frame* f : {s.backdrop.get(), s.main.get(), s.sorted.get()}) {
    if (!f) continue;
    f->set_scene_fog_color(0xFF000000 | rgb);
    f->set_scene_background(0xFF000000 | rgb);
  }
}

// One stored clipping unit is 512000 brain units, so a setting of 4 returns 2048000.
int32_t clip_distance() { return int32_t(uint32_t(project::current_project().view.clipping) * 512000u); }

int32_t camera_fov(int32_t elem) {
  int n;
  const int32_t* r = project::camera_record(shown_object(elem, project::kTagCamera, n));
  return r ? r[project::camera_field::fov] : 0;
}

int32_t background_color(int32_t elem) {
  int n;
  const uint32_t* o = shown_object(elem, project::kTagBackground, n);
  return o ? int32_t(o[overlay::background_word::colour]) : 0;
}

void translucent(int32_t elem, int32_t f) {
  // Only the lowest bit of f counts: 1, 3 and -1 set the flag, while 0 and 2 clear it. The other
  // element flags are preserved.
  if (uint32_t* st = element(elem))
    st[word::flags] = (st[word::flags] & ~flag::translucent) | (f & 1 ? flag::translucent : 0);
}

// ---- Animation frames ---------------------------------------------------------------------------------

int32_t animate(int32_t elem, int32_t first, int32_t last, int32_t speed) {
  // The phase word counts 1/256 of a frame, so speed 256 advances one frame per call and speed 64
  // one frame in four calls. The playing direction follows from the order of first and last
  // together with the sign of speed.
  uint32_t* st = element(elem);
  if (!st) return 0;
  const int64_t count = int32_t(st[word::frame_count]);
  const int32_t before = frame_number(st);
  // A range outside 1..frame_count changes neither the frame nor the phase.
  if (first < 1 || first > count || last < 1 || last > count) return before;
  // A negative speed plays the range the other way with the ends exchanged. Negating through
  // unsigned keeps the most negative value defined.
  if (speed < 0) {
    std::swap(first, last);
    speed = int32_t(0u - uint32_t(speed));
  }
  // Phase 200 plus speed 100 gives 300: one whole frame is taken below, and 44 stays in the phase
  // word for the next call.
  const uint32_t phase = st[word::animation_phase] + uint32_t(speed);
  bool wrapped = false;
  int64_t f = before;
  if (int32_t(phase) >= 256) {
    const int64_t n = int32_t(phase) / 256;
    if (first <= last) {
      f += n;
      if (f >= first && f > last) {  // wrap back into first..last
        // For the range 3..6, a step of two from frame 6 reaches 8 and wraps to 3 + (8 - 3) % 4 =
        // 4. A frame still below first is not wrapped; it just runs on towards the range.
        f = first + (f - first) % (int64_t(last) - first + 1);
        wrapped = true;
      }
    } else {
      f -= n;
      if (f <= first && f < last) {  // wrap up into last..first
        const int64_t span = int64_t(first) - last + 1;
        // The remainder of a negative number is negative in C++, so span is added before a second
        // remainder. Playing 6 down to 3, a step of two from frame 3 reaches 1: -2 + 4 = 2, which
        // gives frame 5.
        f = last + ((f - last) % span + span) % span;
        wrapped = true;
      }
    }
  }
  st[word::animation_phase] = phase & ~0xFF00u;
  // This fails only when the element's frame number was already outside 1..frame_count; the phase
  // is stored regardless.
  if (f >= 1 && f <= count) show_frame(st, f);
  // A wrap is reported as last, so a brain can see that the range has been completed. Otherwise
  // the result is the frame shown before this step. After a negative speed, last is the caller's
  // first argument because of the swap.
  return wrapped ? last : before;
}

int32_t animation_frame(int32_t elem) {
  const uint32_t* st = element(elem);
  return st ? frame_number(st) : 0;
}
void animation_frame_set(int32_t elem, int32_t n) {
  uint32_t* st = element(elem);
  // A number out of range is ignored. The phase word is kept, so a part-frame left by animate
  // still counts in its next call.
  if (st && n >= 1 && n <= int32_t(st[word::frame_count])) show_frame(st, n);
}
int32_t last_animation_frame(int32_t elem) {
  const uint32_t* st = element(elem);
  return st ? int32_t(st[word::frame_count]) : 0;
}

// ---- Scales ---------------------------------------------------------------------------------------------

void scale_set(int32_t elem, int32_t x, int32_t y, int32_t z) {
  int n;
  if (!shown_object(elem, project::kTagVisual, n)) return;
  uint32_t* st = element(elem);
  // Scales are in thousandths: 1000 is the original size.
  st[word::scale_x] = uint32_t(x);
  st[word::scale_y] = uint32_t(y);
  st[word::scale_z] = uint32_t(z);
  const int i = arena::element_index(uint32_t(elem));
  const SceneState& s = state();
  // The new scale is already stored at this point; an element without a recorded visual box just
  // keeps its box words.
  if (i < 0 || !s.has_visual_box[size_t(i)]) return;
  // Scaling starts from the unscaled box, not from the element's current one, so repeated calls do
  // not multiply up. A base extent of 2000 becomes 3000 at scale 1500 and 2000 again at scale
  // 1000.
  const auto& base = s.visual_box[size_t(i)];
  const int32_t scale[3] = {x, y, z};
  // The six box words run x, y, z for the maximum and then for the second corner, so a % 3 picks
  // the axis. The product is formed in 64 bits because extent times scale can exceed 32.
  for (int a = 0; a < 6; ++a)
    st[word::box_max_x + a] = uint32_t(int32_t(int64_t(base[size_t(a)]) * scale[a % 3] / 1000));
}

void flat_scale_set(int32_t elem, int32_t w, int32_t h) {
  int n;
  // Flat shapes have no depth: scale_z and the box words stay as they are.
  if (!shown_object(elem, project::kTagFlatShape, n)) return;
  uint32_t* st = element(elem);
  st[word::scale_x] = uint32_t(w);
  st[word::scale_y] = uint32_t(h);
}
// The scale readers do not look at the aspect tag, so they serve flat shapes and visuals alike.
int32_t scale_x(int32_t elem) {
  const uint32_t* st = element(elem);
  return st ? int32_t(st[word::scale_x]) : 0;
}
int32_t scale_y(int32_t elem) {
  const uint32_t* st = element(elem);
  return st ? int32_t(st[word::scale_y]) : 0;
}
int32_t scale_z(int32_t elem) {
  const uint32_t* st = element(elem);
  return st ? int32_t(st[word::scale_z]) : 0;
}

// ---- Picking and refresh ---------------------------------------------------------------------------------

int32_t visual_picked(int32_t elem) {
  // True is -1, with all bits set, so the result also works in bitwise expressions. The element
  // must exist as well as match the picking flag.
  return element(elem) && brain::picking_flag() == elem ? -1 : 0;
}
int32_t visual_picked_get() { return picked_element(); }
int32_t visual_ray(int32_t elem, int32_t target) { return cast_visual_ray(elem, target); }

void frame_refresh(int32_t elem) { overlay::frame_refresh(uint32_t(elem)); }
void frame_refresh_all() { overlay::frame_refresh_all(project::elements().last); }

}  // namespace scene::fn

// ---- Handlers of the brain's table ---------------------------------------------------------------------------

namespace brain {

using namespace scene;

// Arguments arrive in the order eax, ebx, ecx, edx, esi. For functions without a result the comma
// operator runs the call and then gives the brain 0.
int32_t fn_light_color_set(const CallRegs& r) { return fn::light_color_set(r.eax, r.ebx, r.ecx, r.edx), 0; }
int32_t fn_light_color_red(const CallRegs& r) { return fn::light_color_red(r.eax); }
int32_t fn_light_color_green(const CallRegs& r) { return fn::light_color_green(r.eax); }
int32_t fn_light_color_blue(const CallRegs& r) { return fn::light_color_blue(r.eax); }
int32_t fn_light_intensity(const CallRegs& r) { return fn::light_intensity(r.eax); }
int32_t fn_light_intensity_set(const CallRegs& r) { return fn::light_intensity_set(r.eax, r.ebx), 0; }
int32_t fn_visual_color_set(const CallRegs& r) { return fn::visual_color_set(r.eax, r.ebx, r.ecx, r.edx), 0; }
int32_t fn_visual_rgba_set(const CallRegs& r) { return fn::visual_rgba_set(r.eax, r.ebx, r.ecx, r.edx, r.esi), 0; }
int32_t fn_3dbg_color_set(const CallRegs& r) { return fn::hood_color_set(r.eax, r.ebx, r.ecx), 0; }
int32_t fn_fog_set(const CallRegs& r) { return fn::fog_set(r.eax, r.ebx), 0; }
int32_t fn_fog_start(const CallRegs&) { return fn::fog_start(); }
int32_t fn_fog_end(const CallRegs&) { return fn::fog_end(); }
int32_t fn_fog_color_set(const CallRegs& r) { return fn::fog_color_set(r.eax, r.ebx, r.ecx), 0; }
int32_t fn_clip_distance(const CallRegs&) { return fn::clip_distance(); }
int32_t fn_camera_fov(const CallRegs& r) { return fn::camera_fov(r.eax); }
int32_t fn_background_color(const CallRegs& r) { return fn::background_color(r.eax); }
int32_t fn_translucent(const CallRegs& r) { return fn::translucent(r.eax, r.ebx), 0; }
int32_t fn_animate(const CallRegs& r) { return fn::animate(r.eax, r.ebx, r.ecx, r.edx); }
int32_t fn_animation_frame(const CallRegs& r) { return fn::animation_frame(r.eax); }
int32_t fn_animation_frame_set(const CallRegs& r) { return fn::animation_frame_set(r.eax, r.ebx), 0; }
int32_t fn_last_animation_frame(const CallRegs& r) { return fn::last_animation_frame(r.eax); }
int32_t fn_scale_set(const CallRegs& r) { return fn::scale_set(r.eax, r.ebx, r.ecx, r.edx), 0; }
int32_t fn_flat_scale_set(const CallRegs& r) { return fn::flat_scale_set(r.eax, r.ebx, r.ecx), 0; }
// Flat shapes and visuals keep their scale in the same element words, so the flat handlers can use
// the common readers.
int32_t fn_flat_scale_x(const CallRegs& r) { return fn::scale_x(r.eax); }
int32_t fn_flat_scale_y(const CallRegs& r) { return fn::scale_y(r.eax); }
int32_t fn_scale_z(const CallRegs& r) { return fn::scale_z(r.eax); }
int32_t fn_visual_picked(const CallRegs& r) { return fn::visual_picked(r.eax); }
int32_t fn_visual_picked_get(const CallRegs&) { return fn::visual_picked_get(); }
int32_t fn_visual_ray(const CallRegs& r) { return fn::visual_ray(r.eax, r.ebx); }
int32_t fn_frame_refresh(const CallRegs& r) { return fn::frame_refresh(r.eax), 0; }
int32_t fn_frame_refresh_all(const CallRegs&) { return fn::frame_refresh_all(), 0; }

}  // namespace brain
