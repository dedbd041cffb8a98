// Golden pictures of small scenes: lights, fog, translucency, decals, wraps, viewports and
// mesh qualities, rendered off screen and compared with tests/renderer/golden/.
#include "tests/renderer/fixture.h"

namespace scene_test {
namespace {

TexturePtr checker(uint32_t a = 0xE0E0E0, uint32_t b = 0x3050C0) {
  return Texture::create(checker_image(64, a, b));
}

// A textured cube turned so that three faces show.
FramePtr add_cube(RenderRig& rig, TexturePtr tex, Vec3 at = {0, 0, 0}, int div = 1) {
  FramePtr f = Frame::create(rig.scene.get());
  f->set_position(rig.scene.get(), at);
  Quat q = quat_multiply(quat_from_rotation({1, 0, 0}, 0.5f), quat_from_rotation({0, 1, 0}, 0.7f));
  f->set_quaternion(rig.scene.get(), q);
  f->add_visual(make_cube(std::move(tex), 0xFFFFFFFF, div));
  return f;
}

FramePtr add_light(RenderRig& rig, LightType type, Vec3 at, Vec3 dir, float r = 1, float g = 1, float b = 1) {
  FramePtr f = Frame::create(rig.scene.get());
  f->set_position(rig.scene.get(), at);
  f->set_orientation(rig.scene.get(), dir, std::fabs(dir.y) > 0.9f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
  LightPtr l = Light::create(type, r, g, b);
  f->add_light(l);
  return f;
}

struct LightCase {
  const char* name;
  LightType type;
  Vec3 at, dir;
  float linear;  // attenuation 1 / (linear · d); 0: none
};

// Point and spot lights close to the cube fall off over its faces (Gouraud over 8 x 8 quads
// a face); a parallel point light lights each face evenly, from the direction of the cube.
TEST(RenderGolden, TexturedCubeUnderEachLightType) {
  const LightCase cases[] = {
      {"light_ambient", LightType::ambient, {0, 0, 0}, {0, 0, 1}, 0},
      {"light_point", LightType::point, {-1.6f, 1.6f, -2.4f}, {0, 0, 1}, 0.6f},
      {"light_spot", LightType::spot, {-1, 1, -4}, {0.25f, -0.25f, 1}, 0.3f},
      {"light_directional", LightType::directional, {0, 0, 0}, {1, -1, 1}, 0},
      {"light_parallel_point", LightType::parallel_point, {-1.6f, 1.6f, -2.4f}, {0, 0, 1}, 0.35f},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRig rig;
    add_cube(rig, checker(), {0, 0, 0}, 8);
    FramePtr lf = add_light(rig, c.type, c.at, c.dir, 0.9f, 0.85f, 0.8f);
    Light& l = *lf->lights()[0];
    l.set_range(30);
    if (c.type == LightType::spot) l.set_umbra(0.25f), l.set_penumbra(0.45f);
    if (c.linear > 0) l.set_constant_attenuation(0), l.set_linear_attenuation(c.linear), l.set_quadratic_attenuation(0);
    if (c.type != LightType::ambient) add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.15f, 0.15f, 0.15f);
    rig.draw();
    expect_golden(rig, c.name);
  }
}

TEST(RenderGolden, LinearFog) {
  RenderRig rig;
  Color fog = color_rgb(0.55f, 0.6f, 0.7f);
  rig.scene->set_scene_background(fog);
  rig.scene->set_scene_fog_color(fog);
  rig.scene->set_scene_fog_params(6, 22, 0);
  rig.scene->set_scene_fog_enable(true);
  for (int i = 0; i < 5; ++i) add_cube(rig, checker(), {-3.0f + 2.2f * i, -0.5f, 1.0f + 4.0f * i});
  add_light(rig, LightType::directional, {}, {1, -1, 1});
  add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.3f, 0.3f, 0.3f);
  rig.viewport->set_field(0.4f);
  rig.draw();
  expect_golden(rig, "fog");
}

// A half-translucent red square over an opaque green one, blended and screen-door.
TEST(RenderGolden, TranslucentFaceOverOpaqueFace) {
  for (int mode : {1, 0}) {
    RenderRig rig;
    rig.device->set_render_mode(mode);
    rig.scene->set_sort_mode(kSortBackToFront);
    rig.scene->set_scene_background(color_rgb(0.1f, 0.1f, 0.3f));
    FramePtr back = Frame::create(rig.scene.get());
    back->set_position(rig.scene.get(), {-0.5f, 0.3f, 1});
    MeshPtr green = make_quad(2, 2, 0xFF20C020);
    green->set_quality(kQualityUnlitFlat);
    back->add_visual(green);
    FramePtr front = Frame::create(rig.scene.get());
    front->set_position(rig.scene.get(), {0.5f, -0.3f, 0});
    MeshPtr red = make_quad(2, 2, 0x80FF2020);
    red->set_quality(kQualityUnlitFlat);
    front->add_visual(red);
    rig.draw();
    expect_golden(rig, mode == 1 ? "translucent_blend" : "translucent_stipple");
  }
}

// A ring-shaped decal whose palette index 0 is transparent, in front of a textured wall.
TEST(RenderGolden, TransparentDecal) {
  RenderRig rig;
  Image ring = Image::make(32, 32, 8);
  ring.palette[1] = 0xFFC000;
  ring.palette[2] = 0xC00000;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float d = std::hypot(x - 15.5f, y - 15.5f);
      ring.pixels[y * 32 + x] = d < 9 ? 0 : d < 13 ? 1 : d < 16 ? 2 : 0;
    }
  TexturePtr decal = Texture::create(ring);
  decal->set_decal_transparency(true);
  decal->set_decal_transparent_color(0);
  decal->set_decal_size(1.6f, 1.6f);
  decal->set_decal_origin(16, 16);
  FramePtr wall = Frame::create(rig.scene.get());
  wall->set_position(rig.scene.get(), {0, 0, 2});
  MeshPtr quad = make_quad(6, 4, 0xFFFFFFFF, checker());
  quad->set_quality(kQualityUnlitFlat);
  wall->add_visual(quad);
  FramePtr d = Frame::create(rig.scene.get());
  d->set_position(rig.scene.get(), {0.4f, 0.2f, 0});
  d->add_visual(decal);
  // A second decal of fixed pixel size (scale off) nearer the corner.
  TexturePtr small = Texture::create(ring);
  small->set_decal_transparency(true);
  small->set_decal_scale(false);
  small->set_decal_size(32, 32);
  FramePtr d2 = Frame::create(rig.scene.get());
  d2->set_position(rig.scene.get(), {-1.5f, 1, 0});
  d2->add_visual(small);
  rig.draw();
  expect_golden(rig, "decal");
}

// Flat, cylinder, sphere and chrome wraps, each on its own mesh.
TEST(RenderGolden, Wraps) {
  struct WrapCase {
    const char* name;
    WrapType type;
  };
  const WrapCase cases[] = {{"wrap_flat", WrapType::flat},
                            {"wrap_cylinder", WrapType::cylinder},
                            {"wrap_sphere", WrapType::sphere},
                            {"wrap_chrome", WrapType::chrome}};
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRig rig;
    TexturePtr tex = checker(0xF0F0F0, 0xC03020);
    MeshPtr m;
    Wrap w;
    w.type = c.type;
    switch (c.type) {
      case WrapType::flat:
        // Projected along z onto a sphere (faces parallel to the projection would sample
        // one column of texels, which makes no stable picture).
        m = make_sphere(1.5f, 24, 12, 0xFFFFFFFF);
        w.direction = {0, 0, 1}, w.up = {0, 1, 0};
        w.u_scale = 0.25f, w.v_scale = -0.25f, w.u_origin = -0.5f, w.v_origin = -0.5f;
        break;
      case WrapType::cylinder:
        m = make_cylinder(1.2f, 2.4f, 24, 0xFFFFFFFF);
        w.direction = {0, 1, 0}, w.up = {0, 0, -1};
        w.u_scale = 2, w.v_scale = -0.4f, w.v_origin = -0.5f;
        break;
      case WrapType::sphere:
        m = make_sphere(1.5f, 24, 12, 0xFFFFFFFF);
        w.direction = {0, 1, 0}, w.up = {0, 0, -1};
        w.u_scale = 2, w.v_scale = 1;
        break;
      case WrapType::chrome:
        m = make_sphere(1.5f, 24, 12, 0xFFFFFFFF);
        w.direction = {0, 0, 1}, w.up = {0, 1, 0};
        break;
    }
    w.apply(*m);
    m->set_texture(tex);
    FramePtr f = Frame::create(rig.scene.get());
    f->set_quaternion(rig.scene.get(), quat_multiply(quat_from_rotation({1, 0, 0}, 0.35f), quat_from_rotation({0, 1, 0}, 0.5f)));
    f->add_visual(m);
    add_light(rig, LightType::directional, {}, {0.5f, -0.5f, 1});
    add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.35f, 0.35f, 0.35f);
    rig.draw();
    expect_golden(rig, c.name);
  }
}

// A viewport over the left half of the surface: the right half keeps what was there.
TEST(RenderGolden, ViewportOverHalfTheScreen) {
  RenderRig rig;
  std::fill(rig.pixels.begin(), rig.pixels.end(), 0x4208);  // dark grey
  rig.viewport = Viewport::create(*rig.device, rig.camera, 0, 0, rig.width / 2, rig.height);
  rig.viewport->set_front(0.5f);
  rig.viewport->set_field(0.25f);
  rig.scene->set_scene_background(color_rgb(0.2f, 0.3f, 0.2f));
  add_cube(rig, checker());
  add_light(rig, LightType::ambient, {}, {0, 0, 1});
  rig.draw();
  expect_golden(rig, "viewport_half");
  EXPECT_EQ(rig.at(rig.width - 1, rig.height / 2), 0x4208);
  EXPECT_EQ(rig.at(rig.width / 2, 0), 0x4208);
  EXPECT_NE(rig.at(rig.width / 2 - 1, 0), 0x4208);
}

// Wireframe, unlit flat and lit flat qualities side by side.
TEST(RenderGolden, WireframeAndFlatQuality) {
  RenderRig rig(384, 160);
  rig.viewport->set_field(0.5f);
  const int qualities[3] = {kQualityWireframe, kQualityUnlitFlat, kQualityFlat};
  for (int i = 0; i < 3; ++i) {
    FramePtr f = Frame::create(rig.scene.get());
    f->set_position(rig.scene.get(), {-3.2f + 3.2f * i, 0, 0});
    f->set_quaternion(rig.scene.get(), quat_multiply(quat_from_rotation({1, 0, 0}, 0.4f), quat_from_rotation({0, 1, 0}, 0.6f)));
    MeshPtr m = make_sphere(1.3f, 12, 8, 0xFF60A0F0);
    m->set_quality(qualities[i]);
    f->add_visual(m);
  }
  add_light(rig, LightType::directional, {}, {1, -1, 1});
  add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.2f, 0.2f, 0.2f);
  rig.draw();
  expect_golden(rig, "quality_wire_flat");
}

// A metal sphere: specular highlight of power 5, view-dependent (render mode 17).
TEST(RenderGolden, SpecularMaterial) {
  RenderRig rig;
  rig.device->set_render_mode(17);
  MeshPtr m = make_sphere(1.5f, 32, 16, 0xFF8040C0);
  m->set_material(Material::create(5));
  FramePtr f = Frame::create(rig.scene.get());
  f->add_visual(m);
  FramePtr l = add_light(rig, LightType::point, {-2, 2, -4}, {0, 0, 1});
  l->lights()[0]->set_range(30);
  add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.15f, 0.15f, 0.15f);
  rig.draw();
  expect_golden(rig, "highlight_specular");
}

// A checkered floor receding to the horizon: perspective-correct texturing, linear texel
// filtering and 16-bit ordered dithering, nearest texels without dithering beside it.
TEST(RenderGolden, PerspectiveFloorLinearAndDithered) {
  for (int linear : {1, 0}) {
    RenderRig rig;
    rig.device->set_texture_quality(linear);
    rig.device->set_dither(linear == 1);
    rig.viewport->set_front(0.2f);
    rig.viewport->set_field(0.2f);
    rig.scene->set_scene_background(color_rgb(0.4f, 0.5f, 0.8f));
    rig.camera->set_position(rig.scene.get(), {0, 1, -5});
    rig.camera->set_orientation(rig.scene.get(), {0, -0.25f, 1}, {0, 1, 0});
    MeshPtr m = Mesh::create();
    Face f;  // facing up
    f.add_vertex({-8, 0, -4});
    f.add_vertex({-8, 0, 30});
    f.add_vertex({8, 0, 30});
    f.add_vertex({8, 0, -4});
    f.set_texture_coordinates(0, 0, 8.5f);
    f.set_texture_coordinates(1, 0, 0);
    f.set_texture_coordinates(2, 4, 0);
    f.set_texture_coordinates(3, 4, 8.5f);
    f.set_texture(checker(0xF0E0C0, 0x604020));
    m->add_face(f);
    m->set_perspective(true);
    m->set_quality(kQualityUnlitFlat);
    FramePtr fr = Frame::create(rig.scene.get());
    fr->add_visual(m);
    rig.draw();
    expect_golden(rig, linear ? "floor_linear_dither" : "floor_nearest");
  }
}

// The three scene roots the engine renders into each camera's viewport, in order: a backdrop
// of an inward-facing ".x" hood with a cylinder-wrapped sky texture and no depth buffer, the
// main scene (a lit shape; its lights also light the other scenes), and a back-to-front sorted
// scene with a recoloured, half-translucent copy of a visual.
TEST(RenderGolden, ThreeSceneRootsOfOneCamera) {
  RenderRig rig(256, 192);
  // Hood: an open cylinder of radius 1 seen from inside (faces wound for the inside).
  std::string x = "xof 0302txt 0032\nMesh hood {\n";
  const int n = 24;
  x += std::to_string(2 * n) + ";\n";
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n; ++i) {
      float a = 6.2831853f * i / n;
      x += std::to_string(std::sin(a)) + ";" + (k ? "-0.4" : "0.8") + ";" + std::to_string(std::cos(a)) + ";" +
           (k == 1 && i == n - 1 ? ";\n" : ",\n");
    }
  x += std::to_string(n) + ";\n";
  for (int i = 0; i < n; ++i) {
    int a = i, b = (i + 1) % n;
    x += "4;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(n + b) + "," + std::to_string(n + a) +
         (i == n - 1 ? ";;\n" : ";,\n");
  }
  x += "}\n";
  MeshPtr hood = Mesh::create();
  std::string err;
  ASSERT_TRUE(hood->load_x(x.data(), x.size(), &err)) << err;
  const float m = 20;
  hood->scale(m, m, m);
  hood->set_color_rgb(1, 1, 1);
  hood->set_quality(kQualityUnlitFlat);
  Wrap w;
  w.type = WrapType::cylinder;
  w.direction = {0, 1, 0}, w.up = {0, 0, -1};
  // The texture's rows between heights A (bottom) and B (top) of the hood.
  float A = -0.2f * m, B = 0.6f * m;
  w.u_scale = -2, w.u_origin = 0;
  w.v_scale = -1 / (B - A), w.v_origin = -B / (B - A);
  w.apply(*hood);
  Image sky = Image::make(64, 32, 8);
  sky.palette[1] = 0x2040A0, sky.palette[2] = 0x80C0FF, sky.palette[3] = 0x406020;
  for (int yy = 0; yy < 32; ++yy)
    for (int xx = 0; xx < 64; ++xx) sky.pixels[yy * 64 + xx] = yy > 24 ? 3 : ((xx / 8 + yy / 8) % 2 ? 1 : 2);
  hood->set_texture(Texture::create(sky));

  FramePtr backdrop = Frame::create(), sorted = Frame::create();
  backdrop->set_sort_mode(kSortFrontToBack);
  rig.scene->set_sort_mode(kSortFrontToBack);
  sorted->set_sort_mode(kSortBackToFront);
  FramePtr hf = Frame::create(backdrop.get());
  hf->set_orientation(backdrop.get(), {0, 0, 1}, {0, 1, 0});
  hf->set_zbuffer_mode(kZbufferDisable);
  hf->add_visual(hood);
  hf->set_position(rig.scene.get(), rig.camera->position(rig.scene.get()));  // follows the camera

  add_cube(rig, checker(), {-0.8f, 0, 1});
  add_light(rig, LightType::directional, {}, {1, -1, 1});
  add_light(rig, LightType::ambient, {}, {0, 0, 1}, 0.3f, 0.3f, 0.3f);
  // Recolouring: the visuals of a frame merged into one mesh, shown in the sorted scene.
  FramePtr original = Frame::create(rig.scene.get());
  original->add_visual(make_sphere(0.9f, 16, 8, 0xFFFFFFFF));
  MeshPtr merged = Mesh::create();
  merged->add_frame(*original);
  original->set_traversal_options(0);
  merged->set_color(0x80FF4000);
  FramePtr rec = Frame::create(sorted.get());
  rec->set_position(rig.scene.get(), {0.9f, 0, 0});
  rec->add_visual(merged);

  rig.viewport->clear(Viewport::kClearDepth);
  rig.viewport->render(*backdrop);
  rig.viewport->render(*rig.scene);
  rig.viewport->render(*sorted);
  expect_golden(rig, "three_scenes");
}

}  // namespace
}  // namespace scene_test
