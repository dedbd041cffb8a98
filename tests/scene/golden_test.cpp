// Golden pictures of played projects: a textured shape, a visual in each texture mode, a flat
// shape, two cameras with split viewports, fog and the 3D background, each prepared by the
// aspect and state passes and drawn by the render tick into the headless back buffer.
#include "tests/scene/fixture.h"
#include "core/config.h"

namespace scene_test {
namespace {

using namespace renderer;
using namespace scene;
namespace field = project::field;

class SceneGolden : public SceneTest {
 protected:
  // Soft ambient light and a directional light from the upper left.
  void add_lights() {
    add_light("0/90-90-90/0");
    add(project::kLight, "", {{field::type_settings, "3/255-250-235/0"}, {field::rotation_x, "40"},
                              {field::rotation_y, "30"}});
  }
  int add_shape(const std::string& aspect, float x, float y, float z, float rx, float ry) {
    return add(project::kShape3D, aspect,
               {{field::position_x, num(x)}, {field::position_y, num(y)}, {field::position_z, num(z)},
                {field::rotation_x, num(rx)}, {field::rotation_y, num(ry)}});
  }
  std::string crate() const { return core::config().base + "3dshapes/default_.a3d"; }
};

TEST_F(SceneGolden, TexturedShape) {
  add_camera(0, 0.25f, -2.2f);
  add_shape(crate(), 0, 0, 0, 25, 35);
  add_lights();
  prepare();
  draw();
  expect_golden("scene_shape");
}

TEST_F(SceneGolden, VisualInEachTextureMode) {
  write_bytes(path("ball.3ds"), encode_3ds(box_model(0.45f, 0.45f, 0.45f)));
  const std::string image = core::config().base + "images/default_.bmp";
  add_camera(0, 0, -3.4f);
  for (int mode = 0; mode <= 5; ++mode) {
    const std::string file = path("mode" + std::to_string(mode) + ".v3d");
    write_bytes(file, part_line(1, {{2, image}, {3, path("ball.3ds")}, {4, std::to_string(mode)},
                                    {25, "230"}, {26, "120"}, {27, "40"}, {29, "3"}, {12, "60000"}}));
    add(project::kVisual, file,
        {{field::position_x, num(-2.4f + 1.6f * float(mode % 4))}, {field::position_y, num(mode < 4 ? 0.9f : -0.9f)},
         {field::rotation_x, "20"}, {field::rotation_y, "30"}});
  }
  // The default visual in the last place.
  add(project::kVisual, path("missing.v3d"), {{field::position_x, "1.6"}, {field::position_y, "-0.9"}});
  add_lights();
  prepare();
  draw();
  expect_golden("scene_visual_modes");
}

TEST_F(SceneGolden, FlatShapeBeforeAShape) {
  add_camera(0, 0, -4);
  add_shape(crate(), 0.6f, 0, 1.5f, 0, 30);
  const int flat = add(project::kFlatShape, core::config().base + "images/default_.pcx",
                       {{field::position_x, "-0.8"}, {field::position_z, "-0.5"}, {field::scale_x, "1.5"},
                        {field::scale_y, "1.5"}, {field::options, "5"}});
  add_lights();
  prepare();
  EXPECT_EQ(project::object(object_of(flat))[0], project::kTagFlatShape);
  draw();
  expect_golden("scene_flat");
}

TEST_F(SceneGolden, TwoCamerasWithSplitViewports) {
  add_camera(0, 0.5f, -2.2f, "0/0/319/479");
  const int side = add_camera(-2.2f, 0.5f, 0, "320/0/639/479");
  project::line_field_set(side, field::rotation_y, "-90");
  add_shape(crate(), 0, 0, 0, 0, 20);
  add_lights();
  project::current_project().view.background_colour = 0x304050;
  prepare();
  draw();
  expect_golden("scene_two_cameras");
}

TEST_F(SceneGolden, Fog) {
  core::config().quality |= quality::fog;
  project::current_project().view.fog_start = 3 * 512;
  project::current_project().view.fog_end = 16 * 512;
  project::current_project().view.background_colour = 0x8090A0;
  add_camera(0, 0.6f, -3);
  for (int i = 0; i < 5; ++i) add_shape(crate(), -2.0f + 1.2f * float(i), 0, 1.0f + 3.0f * float(i), 0, 20.0f * float(i));
  add_lights();
  prepare();
  draw();
  expect_golden("scene_fog");
}

TEST_F(SceneGolden, ThreeDimensionalBackground) {
  // A sky: blue at the top fading into a light horizon, a dark ground band with stripes.
  write_bytes(path("sky.bmp"), bmp(128, 64, [](int x, int y) {
                if (y >= 44) return ((x / 8) & 1) ? 0x406030u : 0x305020u;
                const uint32_t t = uint32_t(y * 3);
                return (40 + t) << 16 | (90 + t) << 8 | 230u;
              }));
  core::config().quality |= quality::background_3d;
  project::Project& p = project::current_project();
  core::assign(p.background_image, path("sky.bmp"));
  p.repetitions = 2;
  p.view.hood_type = 2;
  p.view.hood_top = 0;
  p.view.hood_bottom = 479;
  add_camera(0, 0, -3);
  add_shape(crate(), 0, -0.3f, 0, 10, 30);
  add_lights();
  prepare();
  ASSERT_TRUE(hood_built());
  draw();
  expect_golden("scene_hood");
}

}  // namespace
}  // namespace scene_test
