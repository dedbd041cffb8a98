// The scene bridge on small projects: the build rules (lights, cameras, 3D background, test
// mode, shared visuals), the update (visibility, orientation, decal size), picking, and the
// brain functions of the scene family.
#include "brain/functions.h"
#include "brain/executor.h"
#include "shell/run_functions.h"
#include "platform/platform.h"
#include "scene/bridge_internal.h"
#include "overlay/font.h"
#include "tests/scene/fixture.h"
#include "core/config.h"

namespace scene_test {
namespace {

using namespace renderer;
using namespace scene;
namespace field = project::field;

// Each test adds its elements first and then calls prepare(), which builds the objects and frames
// that the lookups below rely on. Words changed afterwards through st() reach the frames at the
// next update_scene().
class SceneBridge : public SceneTest {
 protected:
  // Later numbers rest on this crate reaching 0.5 m from its centre: the ray test meets its front
  // at z = -0.5 and the bottom test finds it 0.5 m down.
  std::string crate() const { return core::config().base + "3dshapes/default_.a3d"; }
  // A visual file of one box part (half sides in metres).
  std::string box_visual(const std::string& name, float half, std::initializer_list<std::pair<int, std::string>> f = {}) {
    // The model is written first because the part line names it by path. The caller's fields go
    // after the two defaults, so a field may be given twice, as the wireframe test does with field
    // 4.
    write_bytes(path(name + ".3ds"), encode_3ds(box_model(half, half, half)));
    std::vector<std::pair<int, std::string>> fields{{3, path(name + ".3ds")}, {4, "0"}};
    fields.insert(fields.end(), f.begin(), f.end());
    write_bytes(path(name + ".v3d"), part_line(1, fields));
    return path(name + ".v3d");
  }
  // Looks the frame up anew at each call. An element's frame can be replaced, as visual_rgba_set
  // does, so a pointer kept from before may no longer be the element's.
  Frame* frame_of(int element) { return object_frame(object_of(element)); }
};

TEST_F(SceneBridge, LightTypesRepeatThePreviousOneOutsideZeroToFour) {
  // The order of adding matters here. Type 9 has no light before it and becomes ambient, while
  // type 5 follows the spot and becomes a spot.
  const int first = add_light("9/255-0-0/0");
  const int spot = add_light("2/0-255-0/0");
  const int odd = add_light("5/0-0-255/256");
  const int off = add(project::kLight, "", {{field::type_settings, "1/255-255-255/0"}, {field::options, "0"}});
  prepare();
  EXPECT_EQ(object_light(object_of(first))->type(), LightType::ambient);
  EXPECT_EQ(object_light(object_of(spot))->type(), LightType::spot);
  EXPECT_EQ(object_light(object_of(odd))->type(), LightType::spot);
  EXPECT_EQ(object_light(object_of(odd))->color() & 0xFFFFFF, 0x0000FFu);
  // An intensity of 256 gives 0.75, which agrees with 1 - 256 / 1024; the fallback of the type
  // leaves colour and intensity as the line gave them.
  EXPECT_NEAR(object_light(object_of(odd))->linear_attenuation(), 0.75, 1e-6);
  EXPECT_EQ(object_light(object_of(off))->color() & 0xFFFFFF, 0u);  // not on: black
  const Light& l = *object_light(object_of(spot));
  EXPECT_EQ(l.range(), 30);
  EXPECT_EQ(l.umbra(), 0);
  EXPECT_EQ(l.penumbra(), 1.5f);
  EXPECT_EQ(l.constant_attenuation(), 0);
  EXPECT_EQ(l.quadratic_attenuation(), 0);
}

TEST_F(SceneBridge, ClosenessOutsideOneToHundredIsUsedAsHundred) {
  struct Case {
    int closeness;
    float front;
  } cases[] = {{0, 1.0f}, {150, 1.0f}, {100, 1.0f}, {50, 0.5f}, {1, 0.01f}};
  // The valid cases show front = closeness / 100, so 50 gives 0.5 m and 1 gives 0.01 m. Both 0 and
  // 150 end at the 1.0 of closeness 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeness);
    // The old scene and its elements go before the next closeness is set, so prepare() builds each
    // camera from the new value and the list holds one camera per round.
    release_scene();
    project::elements() = project::ElementList{};
    project::current_project().view.closeness = c.closeness;
    const int cam = add_camera(0, 0, 0, "100/50/419/289");
    prepare();
    const Viewport* vp = object_viewport(object_of(cam));
    ASSERT_NE(vp, nullptr);
    EXPECT_FLOAT_EQ(vp->front(), c.front);
    EXPECT_FLOAT_EQ(vp->back(), 200.0f);
    // The ratio of field to front stays 240 / 128 = 1.875 whatever the closeness: at 50 the front
    // is 0.5 and the field 0.9375.
    EXPECT_FLOAT_EQ(vp->field(), c.front * 240.0f / 128.0f);
    EXPECT_EQ(vp->x(), 100);
    // The setting holds both edges, and the last pixel belongs to the rectangle: 419 - 100 + 1 =
    // 320 wide and 289 - 50 + 1 = 240 high.
    EXPECT_EQ(vp->width(), 320);
    EXPECT_EQ(vp->height(), 240);
  }
}

TEST_F(SceneBridge, AVisualOfScaleThousandIsOrientedLikeAShapeAndScaledOnesMatchIt) {
  const std::string v = box_visual("b", 0.5f);
  const int shape = add(project::kShape3D, crate());
  const int plain = add(project::kVisual, v);
  const int scaled = add(project::kVisual, v, {{field::scale_x, "2"}, {field::scale_y, "1"}, {field::scale_z, "0.5"}});
  prepare();
  // Angles are degrees times 512. The axes are turned one at a time first and then together, so a
  // wrong order of rotation shows up only in the later cases.
  struct Angles {
    int32_t r[3], child[3];
    bool with_child;
  } cases[] = {{{0, 0, 0}, {}, false},
               {{30 * 512, 0, 0}, {}, false},
               {{0, 50 * 512, 0}, {}, false},
               {{0, 0, 70 * 512}, {}, false},
               {{30 * 512, 50 * 512, 70 * 512}, {}, false},
               {{-100 * 512, 200 * 512, 10 * 512}, {15 * 512, -40 * 512, 25 * 512}, true}};
  for (const Angles& a : cases) {
    for (int e : {shape, plain, scaled}) {
      for (int k = 0; k < 3; ++k) {
        // The words are unsigned, so a negative angle such as -100 * 512 is stored as its two's
        // complement.
        st(e)[word::rotation_x + k] = uint32_t(a.r[k]);
        st(e)[word::child_rotation_x + k] = uint32_t(a.child[k]);
      }
      // The bit is cleared and then set from the case, which leaves the element's other flags,
      // shown among them, as they were.
      st(e)[word::flags] = (st(e)[word::flags] & ~flag::child_offset_valid) | (a.with_child ? flag::child_offset_valid : 0);
    }
    update_scene();
    const core::Matrix ms = frame_of(shape)->world(), mp = frame_of(plain)->world(), mq = frame_of(scaled)->world();
    for (int c = 0; c < 3; ++c) {
      // The columns are normalised because the scaled visual's have lengths 2, 1 and 0.5; a dot
      // product of 1 then means equal direction. The tolerance of 1e-4 allows about 0.8 degrees,
      // and 2e-3 about 3.6.
      const core::Vec3 s = normalize(ms.c[c]), p = normalize(mp.c[c]), q = normalize(mq.c[c]);
      EXPECT_NEAR(dot(s, p), 1.0, 1e-4);
      EXPECT_NEAR(dot(s, q), 1.0, 2e-3) << "axis " << c;
    }
    EXPECT_NEAR(length(mq.c[0]), 2.0, 1e-3);  // the pose carries the scale
    EXPECT_NEAR(length(mq.c[2]), 0.5, 1e-3);
    EXPECT_NEAR(length(mp.c[0]), 1.0, 1e-4);
  }
}

TEST_F(SceneBridge, ThreeDimensionalBackgroundNeedsNormalDisplayAndItsBit) {
  write_bytes(path("sky.bmp"), bmp(16, 16, [](int, int) { return 0x4080F0u; }));
  write_bytes(path("placeholder.bmp"), bmp(64, 64, [](int, int) { return 0u; }));
  struct Case {
    uint32_t quality;
    std::string image;
    bool built;
  } cases[] = {
      {quality::normal_display | quality::background_3d, path("sky.bmp"), true},
      {quality::background_3d, path("sky.bmp"), false},      // test mode
      {quality::normal_display, path("sky.bmp"), false},
      {quality::normal_display | quality::background_3d, path("placeholder.bmp"), false},
      {quality::normal_display | quality::background_3d, path("missing.bmp"), false},  // default: placeholder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image + " " + std::to_string(c.quality));
    release_scene();
    project::elements() = project::ElementList{};
    core::config().quality = c.quality;
    core::assign(project::current_project().background_image, c.image);
    add_camera(0, 0, 0);
    prepare();
    EXPECT_EQ(hood_built(), c.built);
  }
  // The placeholder case depends on this: the 64 x 64 image made above must have exactly the size
  // of the placeholder, or the case would test an ordinary image.
  EXPECT_EQ(fs::file_size(path("placeholder.bmp")), uintmax_t(kPlaceholderImageBytes));
}

TEST_F(SceneBridge, TestModeDrawsVisualsAsWireframes) {
  // The part asks for texture mode 1 and quality 3, so the wireframe and the missing texture below
  // can only come from the quality setting of 0.
  const std::string v = box_visual("b", 0.5f, {{4, "1"}, {5, "3"}});
  core::config().quality = 0;
  const int e = add(project::kVisual, v);
  prepare();
  ASSERT_NE(frame_of(e), nullptr);
  ASSERT_EQ(frame_of(e)->meshes().size(), 1u);
  const Mesh& m = *frame_of(e)->meshes()[0];
  EXPECT_EQ(m.quality(), kQualityWireframe);
  const Color c = m.face_color(0);
  // Each of the three colour bytes must reach at least 126 of 255, so the wires are never darker
  // than about a middle grey.
  for (int shift : {0, 8, 16}) EXPECT_GE(int(c >> shift & 255), 126);
  EXPECT_EQ(m.face_texture(0), nullptr);
}

TEST_F(SceneBridge, ElementsWithTheSameVisualShareItsMeshesAndBox) {
  const std::string v = box_visual("b", 0.5f, {{10, "1"}});  // translucent: the sorted scene
  const int a = add(project::kVisual, v);
  const int b = add(project::kVisual, v, {{field::position_x, "3"}});
  prepare();
  ASSERT_NE(frame_of(a), nullptr);
  ASSERT_NE(frame_of(b), nullptr);
  EXPECT_NE(frame_of(a), frame_of(b));
  // Equal pointers mean that one mesh hangs under two frames. The place belongs to the frame, so
  // the elements can stand 3 m apart, but a change to the mesh itself would show on both.
  EXPECT_EQ(frame_of(a)->meshes()[0], frame_of(b)->meshes()[0]);
  EXPECT_EQ(frame_of(a)->parent(), sorted_scene());
  for (int e : {a, b}) {
    // Box words are in thousandths of a metre, so a half side of 0.5 gives 500 and -500.
    EXPECT_EQ(int32_t(st(e)[word::box_max_x]), 500);
    EXPECT_EQ(int32_t(st(e)[word::box_min_y]), -500);
  }
  // scale_set acts on visuals and recomputes the box from the base box.
  fn::scale_set(value(a), 2000, 1000, 500);
  EXPECT_EQ(int32_t(st(a)[word::box_max_x]), 1000);
  EXPECT_EQ(int32_t(st(a)[word::box_min_z]), -250);
  EXPECT_EQ(fn::scale_x(value(a)), 2000);
  EXPECT_EQ(fn::scale_z(value(a)), 500);
}

TEST_F(SceneBridge, OnlyWhatIsOnAndShownIsDrawnAndPlacedInMetres) {
  const int shape = add(project::kShape3D, crate(), {{field::position_x, "1.5"}, {field::position_z, "-2"}});
  const int flat = add(project::kFlatShape, core::config().base + "images/default_.pcx",
                       {{field::scale_x, "0.5"}, {field::scale_y, "0.25"}});
  prepare();
  update_scene();
  EXPECT_EQ(frame_of(shape)->traversal_options(), kTraversalDraw | kTraversalPick);
  EXPECT_EQ(frame_of(shape)->position(main_scene()), core::Vec3(1.5f, 0, -2));
  ASSERT_EQ(frame_of(flat)->decals().size(), 1u);
  EXPECT_FLOAT_EQ(frame_of(flat)->decals()[0]->decal_width(), 0.5f);
  EXPECT_FLOAT_EQ(frame_of(flat)->decals()[0]->decal_height(), 0.25f);
  // This changes the element only; the decal takes its width of 0.75 at the next update_scene(),
  // checked at the end.
  fn::flat_scale_set(value(flat), 750, 1000);
  fn::flat_scale_set(value(shape), 5, 5);  // not a flat shape: ignored
  EXPECT_EQ(fn::scale_x(value(shape)), 1000);
  // Hiding an element clears the pick option along with the draw option, so what can't be seen
  // can't be picked either.
  st(shape)[word::flags] &= ~flag::shown;
  update_scene();
  EXPECT_EQ(frame_of(shape)->traversal_options(), 0);
  EXPECT_FLOAT_EQ(frame_of(flat)->decals()[0]->decal_width(), 0.75f);
}

TEST_F(SceneBridge, PickingFindsTheElementUnderThePointerAndAlongARay) {
  const int cam = add_camera(0, 0, -5);
  // This crate is added before the target but stands 3 m to the side, so returning simply the
  // first crate in the list would fail.
  add(project::kShape3D, crate(), {{field::position_x, "-3"}});
  const int target = add(project::kShape3D, crate());
  const int marker = add(project::kLight, "", {{field::type_settings, "0/0-0-0/0"}});
  prepare();
  update_scene();
  platform::set_mouse(320, 240);
  EXPECT_EQ(fn::visual_picked_get(), value(target));
  platform::set_mouse(5, 5);
  EXPECT_EQ(fn::visual_picked_get(), 0);
  // From the camera along its z axis: the crate's front at z = -0.5.
  EXPECT_EQ(fn::visual_ray(value(cam), value(marker)), value(target));
  // Positions are in 1 / 512000 m, so -0.5 m is stored as -256000. The cast to int32_t must come
  // before the division, or the unsigned word would read as a large positive number. The marker
  // has been moved to the point the ray met.
  EXPECT_NEAR(int32_t(st(marker)[word::position_z]) / 512000.0, -0.5, 1e-3);
  // The camera's word is changed without an update_scene(), and the next ray already follows it.
  st(cam)[word::rotation_y] = uint32_t(90 * 512);  // turned away: nothing ahead
  EXPECT_EQ(fn::visual_ray(value(cam), 0), 0);
  // A value that belongs to no element gives 0, the same answer as a ray that meets nothing.
  EXPECT_EQ(fn::visual_ray(12345, 0), 0);
}

TEST_F(SceneBridge, AnimateStepsWrapsAndReportsAsSpecified) {
  struct Case {
    int frame, first, last, speed, phase;  // current frame and phase before
    int result, frame_after, phase_after;
  } cases[] = {
      {1, 1, 4, 256, 0, 1, 2, 0},        // one step forward
      {4, 1, 4, 256, 0, 4, 1, 0},        // wrap: result is last
      {2, 1, 4, 100, 0, 2, 2, 100},      // no whole step yet
      {2, 1, 4, 200, 100, 2, 3, 44},     // 300: one step, fraction kept
      {3, 4, 1, 256, 0, 3, 2, 0},        // first > last steps backwards
      {1, 4, 1, 256, 0, 1, 4, 0},        // backwards wrap
      {2, 1, 4, -256, 0, 2, 1, 0},       // negative speed swaps first and last
      {1, 1, 4, -256, 0, 1, 4, 0},       // ... wraps, and reports last after the swap
      {1, 3, 4, 256, 0, 1, 2, 0},        // below first: stepped toward the range
      {2, 0, 4, 256, 0, 2, 2, 0},        // first outside: nothing happens
      {2, 1, 5, 256, 0, 2, 2, 0},        // last beyond the frame count
      {1, 1, 4, 256 * 9, 0, 4, 2, 0},    // nine steps: wrapped twice
      {1, 1, 4, 0x10000, 0, 4, 1, 0x10000},  // bits 16..31 of the phase stay
  };
  // The file doesn't exist, and none is needed: the frame count is written into the element's
  // words below, so animate has four frames to count through.
  const int e = add(project::kVisual, path("none.v3d"));
  prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << c.first << ".." << c.last << " speed " << c.speed);
    // animate changes the aspect and the phase, so all three words are set afresh for each case.
    st(e)[word::frame_count] = 4;
    // Frames lie 64 apart in the aspect word and are numbered from 1, so frame 3 is first_aspect +
    // 128.
    st(e)[word::current_aspect] = st(e)[word::first_aspect] + uint32_t(c.frame - 1) * 64;
    st(e)[word::animation_phase] = uint32_t(c.phase);
    EXPECT_EQ(fn::animate(value(e), c.first, c.last, c.speed), c.result);
    EXPECT_EQ(fn::animation_frame(value(e)), c.frame_after);
    EXPECT_EQ(int32_t(st(e)[word::animation_phase]), c.phase_after);
  }
  fn::animation_frame_set(value(e), 3);
  EXPECT_EQ(fn::animation_frame(value(e)), 3);
  // Frame 5 lies beyond the count of 4, so the call is ignored and the element stays on frame 3.
  fn::animation_frame_set(value(e), 5);
  EXPECT_EQ(fn::animation_frame(value(e)), 3);
  EXPECT_EQ(fn::last_animation_frame(value(e)), 4);
  EXPECT_EQ(fn::animate(0, 1, 1, 1), 0);
}

TEST_F(SceneBridge, LightFogAndViewFunctions) {
  const int light = add_light("1/10-20-30/0");
  const int cam = add_camera(0, 0, 0);
  const int shape = add(project::kShape3D, crate());
  prepare();
  fn::light_color_set(value(light), 255, 128, 0);
  EXPECT_EQ(fn::light_color_red(value(light)), 255);
  EXPECT_EQ(fn::light_color_green(value(light)), 128);
  EXPECT_EQ(fn::light_color_blue(value(light)), 0);
  // Only the low ten bits are kept: 1024 + 77 = 1101 comes back as 77. The other values lie within
  // 0..1023 and return unchanged.
  for (int i : {0, 1, 512, 1023, 1024 + 77}) {
    fn::light_intensity_set(value(light), i);
    EXPECT_EQ(fn::light_intensity(value(light)), i & 1023);
  }
  fn::light_color_set(value(shape), 1, 2, 3);  // not a light
  EXPECT_EQ(fn::light_color_red(value(shape)), 0);
  EXPECT_EQ(fn::light_intensity(12345), 0);

  // Distances are thousandths of a metre times 512, so 5000 * 512 reaches the scene as 5.0 m. A
  // start of 20 m is drawn back to the end.
  fn::fog_set(20000 * 512, 5000 * 512);  // start beyond end: the end wins
  EXPECT_EQ(fn::fog_start(), 5000 * 512);
  EXPECT_EQ(fn::fog_end(), 5000 * 512);
  EXPECT_FLOAT_EQ(main_scene()->scene_fog_start(), 5.0f);
  fn::fog_color_set(255, 0, 128);
  // The fog colour is also the background, and it goes both to the sorted scene and to the
  // project's view; the two must stay alike.
  EXPECT_EQ(sorted_scene()->scene_background() & 0xFFFFFF, 0xFF0080u);
  EXPECT_EQ(project::current_project().view.background_colour, 0xFF0080);
  EXPECT_EQ(fn::clip_distance(), 200 * 512000);
  EXPECT_EQ(fn::camera_fov(value(cam)), 7);
  EXPECT_EQ(fn::camera_fov(value(shape)), 0);
  EXPECT_EQ(fn::background_color(value(cam)), 0);

  // Both 3 and 2 are non-zero, yet only 3 sets the flag, so a plain test for non-zero would be
  // wrong here.
  fn::translucent(value(shape), 3);
  EXPECT_TRUE(st(shape)[word::flags] & flag::translucent);
  fn::translucent(value(shape), 2);
  EXPECT_FALSE(st(shape)[word::flags] & flag::translucent);
}

TEST_F(SceneBridge, VisualColoursAndRecolouring) {
  const int e = add(project::kVisual, box_visual("b", 0.5f));
  prepare();
  Frame* f = frame_of(e);
  // This colours the frame and leaves the mesh alone, so it can be undone: a red of -1 hands the
  // material back to the mesh.
  fn::visual_color_set(value(e), 255, 0, 0);
  EXPECT_EQ(f->material_mode(), kMaterialFromFrame);
  EXPECT_EQ(f->color() & 0xFFFFFF, 0xFF0000u);
  fn::visual_color_set(value(e), -1, 0, 0);
  EXPECT_EQ(f->material_mode(), kMaterialFromMesh);
  // Alpha needs a mesh of its own in the sorted scene, so the element moves to a new frame, and f
  // is no longer the one it is drawn by. The face colour carries alpha in the top byte: 128 gives
  // 0x80.
  fn::visual_rgba_set(value(e), 0, 255, 0, 128);
  Frame* carrier = frame_of(e);
  EXPECT_NE(carrier, f);
  EXPECT_EQ(carrier->parent(), sorted_scene());
  ASSERT_EQ(carrier->meshes().size(), 1u);
  EXPECT_EQ(carrier->meshes()[0]->face_color(0), 0x8000FF00u);
  fn::visual_rgba_set(value(e), 0, 0, 255, 255);
  // Even a fully opaque colour leaves the element on the frame it was moved to.
  EXPECT_EQ(frame_of(e), carrier);  // later calls only recolour
  EXPECT_EQ(carrier->meshes()[0]->face_color(0), 0xFF0000FFu);
  update_scene();
  EXPECT_EQ(carrier->traversal_options(), kTraversalDraw | kTraversalPick);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

TEST_F(SceneBridge, TableHandlersReachTheSceneBottomAndTheDebugBar) {
  const int shape = add(project::kShape3D, crate(), {{field::rotation_x, "0"}});
  const int light = add_light("1/10-20-30/700");
  add_camera(0, 0, -3);
  prepare();
  auto call = [](const char* name, int32_t a = 0, int32_t b = 0) {
    // Calls go through the function table by name, with arguments in the first two registers, so
    // this also checks that each name is bound to its handler.
    brain::CallRegs r{a, b, 0, 0, 0, 0};
    return brain::function(brain::find_function(name)).handler(r);
  };
  EXPECT_EQ(call("light_intensity", value(light)), 700);
  EXPECT_EQ(call("scale_x", value(shape)), 1000);
  EXPECT_EQ(call("bottom", value(shape)), -500 * 512);  // the crate's lowest corner, 0.5 m down
  // The word is changed without an update_scene(), so bottom must work from the element's words.
  // The lowest edge is 0.5 * sqrt(2) = 0.707 m down, hence -707 in thousandths.
  st(shape)[word::rotation_x] = uint32_t(45 * 512);    // on its edge: sqrt(2) / 2 m down
  EXPECT_NEAR(call("bottom", value(shape)) / 512.0, -707, 2);

  overlay::select_font(overlay::kFontSmall);
  call("debug", 255);
  platform::write_png(path("scene_debug_bar.png").c_str(), draw());
  // The mask keeps the bits that a 5-6-5 screen pixel can hold; white therefore reads back as
  // 0xF8FCF8 in the search below.
  EXPECT_EQ(rgb_at(639, 472), 0x080808u & 0xF8FCF8u);
  bool text = false;
  // One white pixel in the left part of the last ten rows is enough, so the test doesn't depend on
  // the shape of the letters.
  for (int x = 0; x < 200; ++x)
    for (int y = 470; y < 480; ++y) text = text || rgb_at(x, y) == 0xF8FCF8u;
  EXPECT_TRUE(text);
  // The bar outlives the scene of this test, so it is reset for the tests that follow.
  brain::debug_bar_reset();
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// Tiles of 32 texels: a quad at row 64, column 96, a triangle with the alternative corners at
// row 0, column 32, and a plain face of palette index 200.
TEST_F(SceneBridge, ShapeTilesTextureCornersAndPlainFaces) {
  int32_t header[16] = {};
  header[project::shape_word::tile] = 32;
  header[project::shape_word::vertex_scale] = 256;
  // Only three corners are given. For the quad the fourth is v1 + v2 - v0 = (1000, -1000, 0),
  // which is the (1, -1, 0) in metres expected below.
  auto face = [](int32_t flags, int32_t texture) {
    project::ShapeFace f{};
    f.flags = flags;
    f.texture = texture;
    const int32_t v[3][3] = {{0, 0, 0}, {1000, 0, 0}, {0, -1000, 0}};
    std::memcpy(f.v, v, sizeof v);
    return f;
  };
  // A texture offset is row * 256 + column, so 64 * 256 + 96 is row 64, column 96. A plain face
  // keeps its palette index in the flags from bit 16 up.
  const std::vector<project::ShapeFace> faces = {face(project::face_flag::quad | project::face_flag::transparent, 64 * 256 + 96),
                                        face(project::face_flag::alt_corners, 32),
                                        face(project::face_flag::plain | 200 << 16, 0)};
  std::vector<uint8_t> texture(project::shape_texture_bytes(faces, 32), 7);
  write_bytes(path("tiles.a3d"), project::encode_shape(header, faces, texture));
  const int e = add(project::kShape3D, path("tiles.a3d"));
  prepare();
  const Frame* f = frame_of(e);
  ASSERT_NE(f, nullptr);
  const Mesh& m = *f->meshes()[0];
  ASSERT_EQ(m.face_count(), 3);
  const float H = 128;  // rows 64 + 32 = 96, the next power of two
  auto uv = [&](int face, int corner, float u, float v) {
    float gu, gv;
    m.corner_texture_coordinates(face, corner, gu, gv);
    EXPECT_NEAR(gu, u, 1e-5) << face << "/" << corner;
    EXPECT_NEAR(gv, v, 1e-5) << face << "/" << corner;
  };
  // Each tile is drawn in by two texels on every side, so filtering can't pick up the neighbouring
  // tile. Columns 96 to 128 become 98 / 256 to 126 / 256, and rows 64 to 96 become 66 / 128 to 94
  // / 128.
  const float u0 = 96 / 256.0f + 1 / 128.0f, u1 = 128 / 256.0f - 1 / 128.0f;
  const float v0 = 64 / H + 2 / H, v1 = 96 / H - 2 / H;
  uv(0, 0, u0, v0), uv(0, 1, u1, v0), uv(0, 2, u1, v1), uv(0, 3, u0, v1);
  EXPECT_EQ(m.vertex(m.face_vertex(0, 2)), core::Vec3(1, -1, 0));  // v0, v1, v3, v2
  const float t0 = 32 / 256.0f + 1 / 128.0f, t1 = 64 / 256.0f - 1 / 128.0f;
  // The alternative corners use the lower right half of the tile: the first corner lies at the
  // bottom right, the second at the bottom left and the third at the top right.
  uv(1, 0, t1, 32 / H - 2 / H), uv(1, 1, t0, 32 / H - 2 / H), uv(1, 2, t1, 2 / H);
  Texture* tex = m.face_texture(0);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->image().width, 256);
  EXPECT_EQ(tex->image().height, 128);
  EXPECT_TRUE(tex->decal_transparency());
  EXPECT_EQ(tex->shades(), 32);
  EXPECT_EQ(m.face_texture(2), nullptr);
  // The palette has three bytes per entry, so index 200 starts at byte 600. The component is
  // scaled by 255 / 256, and rounding may differ by 1.
  const uint8_t* pal = formats::builtin_palette() + 3 * 200;
  EXPECT_NEAR(int(m.face_color(2) >> 16 & 255), pal[0] * 255 / 256, 1);
  EXPECT_EQ(m.quality(), kQualityGouraud);
}

TEST_F(SceneBridge, BackgroundsAndCamerasFillTheirRectangles) {
  uint8_t record[64] = {'d', '3', 'g', '.'};
  // Byte 12 holds the palette index that fills the background.
  record[12] = 200;
  write_bytes(path("plain.g3d"), record, sizeof record);
  const int bg = add(project::kBackground, path("plain.g3d"), {{field::type_settings, "10/20/109/59/0x0"}});
  add_camera(0, 0, 0, "200/100/399/299");
  prepare();
  EXPECT_EQ(fn::background_color(value(bg)), 200);
  draw();
  EXPECT_EQ(rgb_at(10, 20), formats::widen(formats::builtin_screen_table()[200]) & 0xFFFFFF);
  // The last corner, 109/59, belongs to the rectangle, and the pixel one step beyond it stays
  // black.
  EXPECT_EQ(rgb_at(109, 59), rgb_at(10, 20));
  EXPECT_EQ(rgb_at(110, 60), 0u);
  // The expected colour goes through the 16-bit screen format first, because the low bits lost
  // there are lost on the screen too.
  EXPECT_EQ(rgb_at(300, 200), formats::widen(screen_pixel(0x203040)) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(199, 200), 0u);
}

}  // namespace
}  // namespace scene_test
