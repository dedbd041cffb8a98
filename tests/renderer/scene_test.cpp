// Renderer behaviour that pictures alone do not pin down: fill rule, sorting, threads,
// clipping, projection round trips, picking, frames, meshes and animations.
#include <random>

#include "tests/renderer/fixture.h"

namespace scene_test {
namespace {

// A mesh of many triangles that exactly tiles the square [−s, s]² at z = 0 (a jittered grid
// cut into triangles), facing the camera.
MeshPtr tiled_square(float s, int n, Color colour, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-0.35f, 0.35f);
  std::vector<Vec3> p((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -s + 2 * s * i / n, y = s - 2 * s * j / n;
      if (i > 0 && i < n) x += jitter(rng) * 2 * s / n;
      if (j > 0 && j < n) y += jitter(rng) * 2 * s / n;
      p[j * (n + 1) + i] = {x, y, 0};
    }
  MeshPtr m = Mesh::create();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      // Clockwise seen from −z: a (top left), b (top right), c (bottom right), d.
      for (int t = 0; t < 2; ++t) {
        Face f;
        if ((i + j) % 2) {
          if (t == 0) f.add_vertex(p[a]), f.add_vertex(p[b]), f.add_vertex(p[c]);
          else f.add_vertex(p[a]), f.add_vertex(p[c]), f.add_vertex(p[d]);
        } else {
          if (t == 0) f.add_vertex(p[a]), f.add_vertex(p[b]), f.add_vertex(p[d]);
          else f.add_vertex(p[b]), f.add_vertex(p[c]), f.add_vertex(p[d]);
        }
        f.set_color(colour);
        m->add_face(f);
      }
    }
  m->set_quality(kQualityUnlitFlat);
  return m;
}

// Every pixel inside a tiled square is drawn exactly once: with 50 % white blended over
// black, a gap would stay black and a pixel drawn twice would come out brighter.
TEST(RenderRaster, SharedEdgesHaveNoGapsAndNoDoubleDraws) {
  for (unsigned seed : {1u, 2u, 3u}) {
    RenderRig rig(200, 200);
    rig.viewport->set_field(0.25f);
    FramePtr f = Frame::create(rig.scene.get());
    // Slightly turned so that edges run at arbitrary angles and vertices at subpixels.
    f->set_quaternion(rig.scene.get(), quat_from_rotation({0, 0, 1}, 0.1f * seed));
    f->add_visual(tiled_square(2.0f, 11, 0x80FFFFFF, seed));
    rig.draw();
    // 50 % of white over black, packed to 565.
    int once = 0, other = 0, inside = 0;
    const uint16_t half = rig.at(100, 100);
    for (int y = 0; y < rig.height; ++y)
      for (int x = 0; x < rig.width; ++x) {
        uint16_t c = rig.at(x, y);
        if (c == half) ++once;
        else if (c != 0) ++other;
      }
    // The middle of the square (160 pixels wide) must be entirely "once".
    for (int y = 60; y < 140; ++y)
      for (int x = 60; x < 140; ++x) inside += rig.at(x, y) == half;
    EXPECT_EQ(other, 0) << "seed " << seed;
    EXPECT_EQ(inside, 80 * 80) << "seed " << seed;
    EXPECT_GT(once, 20000);
  }
}

// A small scene of interpenetrating cubes drawn with both sort orders, on one thread and on
// as many as the work is worth (bands of other heights), gives one picture when the depth
// buffer is on, in 16 and in 32 bits.
TEST(RenderRaster, SortOrderAndThreadsDoNotChangeThePicture) {
  for (bool deep : {false, true}) {
  std::vector<uint8_t> first;
  for (int threads : {1, 3, 15}) {
    for (int sort : {kSortFrontToBack, kSortBackToFront, kSortNone}) {
      RenderRig rig(640, 480, deep);
      rig.device->set_threads(threads);
      rig.device->set_dither(true);
      rig.scene->set_sort_mode(sort);
      TexturePtr tex = Texture::create(checker_image(32, 0xFFFFFF, 0x208040));
      for (int i = 0; i < 4; ++i) {
        FramePtr f = Frame::create(rig.scene.get());
        f->set_position(rig.scene.get(), {-1.2f + 0.8f * i, 0.3f * (i % 2), 0.6f * i});
        f->set_quaternion(rig.scene.get(), quat_from_rotation({1, 1, 0}, 0.4f * i));
        f->add_visual(make_cube(tex));
      }
      // A large mesh (split between threads in the geometry stage) cutting through them.
      FramePtr wall = Frame::create(rig.scene.get());
      wall->set_position(rig.scene.get(), {0, 0, 0.8f});
      wall->set_orientation(rig.scene.get(), {0.3f, 0, 1}, {0, 1, 0});
      MeshPtr big = tiled_square(2.5f, 40, 0xFFC08040, 7);
      big->set_quality(kQualityGouraud);
      big->generate_normals(0);
      wall->add_visual(big);
      FramePtr l = Frame::create(rig.scene.get());
      l->set_orientation(rig.scene.get(), {1, -1, 1}, {0, 1, 0});
      l->add_light(Light::create(LightType::directional, 1, 1, 1));
      rig.draw();
      RenderStats st = rig.device->update();
      EXPECT_GT(st.pixels, 1000u);
      if (first.empty()) first = rig.picture().rgb;
      else EXPECT_TRUE(first == rig.picture().rgb) << "threads " << threads << " sort " << sort << " deep " << deep;
    }
  }
  }
}

// The 8-wide spans (where the processor has them) draw exactly what the plain spans draw:
// textured with and without perspective, untextured, fogged, translucent, over each other.
TEST(RenderRaster, WideSpansDrawTheSamePixels) {
  for (bool deep : {false, true})
  for (int quality : {0, 1}) {
  std::vector<uint8_t> plain;
  for (bool wide : {false, true}) {
    RenderRig rig(203, 157, deep);  // odd sizes: groups of 8 meet the row ends
    rig.device->set_wide_spans(wide);
    rig.device->set_texture_quality(quality);
    rig.device->set_dither(true);
    rig.scene->set_scene_fog_enable(true);
    rig.scene->set_scene_fog_params(4, 9, 0);
    rig.scene->set_scene_fog_color(color_rgb(0.3f, 0.4f, 0.5f));
    TexturePtr tex = Texture::create(checker_image(64, 0xF0C080, 0x304060));
    for (int i = 0; i < 6; ++i) {
      FramePtr f = Frame::create(rig.scene.get());
      f->set_position(rig.scene.get(), {-2.0f + 0.8f * i, 0.5f * (i % 3) - 0.5f, 0.7f * i});
      f->set_quaternion(rig.scene.get(), quat_from_rotation({1, 0.5f, 0.2f}, 0.5f * i));
      MeshPtr m = make_cube(i % 3 == 2 ? nullptr : tex, i == 4 ? 0x80FFFFFF : 0xFFFFFFFF, 3);
      m->set_perspective(i % 3 != 1);
      f->add_visual(m);
    }
    // A decal with transparent texels, and a face drawn without the depth buffer.
    Image ring = checker_image(16, 0xFF0000, 0x00FF00);
    for (int i = 0; i < 16 * 16; i += 3) ring.pixels[i] = 0;
    TexturePtr decal = Texture::create(ring);
    decal->set_decal_transparency(true);
    FramePtr d = Frame::create(rig.scene.get());
    d->set_position(rig.scene.get(), {0.5f, 0.3f, -1});
    d->add_visual(decal);
    FramePtr over = Frame::create(rig.scene.get());
    over->set_position(rig.scene.get(), {-1, -1, 3});
    over->set_zbuffer_mode(kZbufferDisable);
    over->add_visual(make_quad(1.5f, 1.5f, 0xFFFFFFFF, tex));
    // A face close to the camera: magnified texels, read from one pair of rows by most
    // groups of 8, and across the texture's wrap by some.
    FramePtr near = Frame::create(rig.scene.get());
    near->set_position(rig.scene.get(), {-0.4f, 0.3f, -3.5f});
    near->set_quaternion(rig.scene.get(), quat_from_rotation({0.3f, 1, 0}, 0.4f));
    near->add_visual(make_quad(0.6f, 0.45f, 0xFFFFFFFF, Texture::create(checker_image(16, 0x20E040, 0xE02040))));
    FramePtr l = Frame::create(rig.scene.get());
    l->set_orientation(rig.scene.get(), {1, -1, 1}, {0, 1, 0});
    l->add_light(Light::create(LightType::directional, 1, 1, 1));
    rig.draw();
    if (!wide) plain = rig.picture().rgb;
    else EXPECT_TRUE(plain == rig.picture().rgb) << "texture quality " << quality << " deep " << deep;
  }
  }
}

// A floor that passes under and behind the camera is clipped at the front plane and still
// fills the lower half of the picture up to its horizon.
TEST(RenderRaster, NearPlaneClipping) {
  RenderRig rig(160, 120);
  rig.viewport->set_front(0.1f);
  rig.viewport->set_back(50);
  FramePtr floor = Frame::create(rig.scene.get());
  MeshPtr m = Mesh::create();
  Face f;  // facing up, clockwise seen from above
  f.add_vertex({-40, -1, -40});
  f.add_vertex({-40, -1, 40});
  f.add_vertex({40, -1, 40});
  f.add_vertex({40, -1, -40});
  f.set_color(0xFFFF0000);
  m->add_face(f);
  m->set_quality(kQualityUnlitFlat);
  floor->add_visual(m);
  rig.draw();
  for (int x = 0; x < rig.width; ++x) {
    EXPECT_EQ(rig.at(x, rig.height - 1), 0xF800) << x;
    EXPECT_EQ(rig.at(x, 0), 0) << x;
  }
  // Vertices that are not numbers draw nothing and break nothing, in every fill mode.
  for (int q : {int{kQualityUnlitFlat}, int{kQualityWireframe}, int{kFillPoints}}) {
    MeshPtr bad = make_quad(1, 1, 0xFF00FF00);
    bad->set_vertex(0, {std::nanf(""), 0, 0});
    bad->set_vertex(1, {1e30f, -1e30f, 0.5f});
    bad->set_quality(q);
    FramePtr bf = Frame::create(rig.scene.get());
    bf->add_visual(bad);
    rig.draw();
    rig.scene->delete_child(bf.get());
  }
  // A face entirely behind the camera draws nothing.
  floor->set_position(rig.scene.get(), {0, 0, -100});
  rig.draw();
  EXPECT_EQ(rig.at(80, 119), 0);
}

TEST(RenderViewport, TransformAndInverseTransformRoundTrip) {
  RenderRig rig(320, 240);
  rig.viewport = Viewport::create(*rig.device, rig.camera, 40, 20, 200, 150);
  ASSERT_TRUE(rig.viewport->set_back(80));
  ASSERT_TRUE(rig.viewport->set_front(0.75f));
  ASSERT_TRUE(rig.viewport->set_field(0.6f));
  EXPECT_FALSE(rig.viewport->set_front(0));   // refused: keeps 0.75
  EXPECT_FALSE(rig.viewport->set_back(0.5f));
  rig.camera->set_orientation(rig.scene.get(), {0.3f, -0.2f, 1}, {0, 1, 0});
  const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-4, 1, 20}, {0.2f, 0.1f, 60}};
  for (Vec3 p : points) {
    Vec4 s = rig.viewport->transform(p);
    ASSERT_GT(s.w, 0);
    Vec3 back = rig.viewport->inverse_transform(s);
    EXPECT_NEAR(back.x, p.x, 1e-3f * (1 + std::fabs(s.w)));
    EXPECT_NEAR(back.y, p.y, 1e-3f * (1 + std::fabs(s.w)));
    EXPECT_NEAR(back.z, p.z, 1e-3f * (1 + std::fabs(s.w)));
  }
  // The camera's axis meets the viewport's centre; the front plane has depth 0, the back 1;
  // w is the distance in front of the camera.
  rig.camera->set_orientation(rig.scene.get(), {0, 0, 1}, {0, 1, 0});
  Vec4 c = rig.viewport->transform({0, 0, -5 + 0.75f});
  EXPECT_NEAR(c.x / c.w, 140, 1e-3);
  EXPECT_NEAR(c.y / c.w, 95, 1e-3);
  EXPECT_NEAR(c.z / c.w, 0, 1e-5);
  EXPECT_NEAR(c.w, 0.75f, 1e-5);
  Vec4 far = rig.viewport->transform({0, 0, 75});
  EXPECT_NEAR(far.z / far.w, 1, 1e-5);
  // The field is the half-width (longer side) of the window at the front plane.
  Vec4 edge = rig.viewport->transform({0.6f, 0, -5 + 0.75f});
  EXPECT_NEAR(edge.x / edge.w, 240, 1e-2);
  // The mouse point (x, y, 0, 1) lies on the front plane.
  Vec3 m = rig.viewport->inverse_transform({140, 95, 0, 1});
  EXPECT_NEAR(m.z, -5 + 0.75f, 1e-4);
}

TEST(RenderPick, ViewportPointAndRayFindTheNearestFace) {
  RenderRig rig;
  FramePtr parent = Frame::create(rig.scene.get());
  parent->set_position(rig.scene.get(), {0, 0, 2});
  FramePtr child = Frame::create(parent.get());
  MeshPtr cube = make_cube(nullptr);
  child->add_visual(cube);
  FramePtr behind = Frame::create(rig.scene.get());
  behind->set_position(rig.scene.get(), {0, 0, 8});
  behind->add_visual(make_cube(nullptr));

  PickList hits;
  ASSERT_TRUE(rig.viewport->pick(rig.width / 2, rig.height / 2, hits));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].mesh, cube.get());
  EXPECT_EQ(hits[0].face, 1);  // the −z face, toward the camera
  ASSERT_EQ(hits[0].frames.size(), 3u);
  EXPECT_EQ(hits[0].frames[0], rig.scene.get());
  EXPECT_EQ(hits[0].frames.back(), child.get());
  EXPECT_NEAR(hits[0].position.z, 1, 0.05f);
  EXPECT_LT(hits[0].distance, hits[1].distance);

  // Along a ray from inside the cube: its own faces are seen from behind and not hit.
  ASSERT_TRUE(rig.scene->ray_pick(rig.scene.get(), {0, 0, 2}, {0, 0, 1}, hits));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].frames.back(), behind.get());
  EXPECT_NEAR(hits[0].position.z, 7, 1e-4f);
  // Unpickable frames are skipped.
  behind->set_traversal_options(kTraversalDraw);
  EXPECT_FALSE(rig.scene->ray_pick(nullptr, {0, 0, 2}, {0, 0, 1}, hits));
  // A miss.
  EXPECT_FALSE(rig.viewport->pick(0, 0, hits));
}

TEST(RenderFrames, PositionsAndOrientationsRelativeToOtherFrames) {
  FramePtr root = Frame::create();
  FramePtr a = Frame::create(root.get());
  a->set_position(root.get(), {1, 2, 3});
  a->set_orientation(root.get(), {1, 0, 0}, {0, 1, 0});  // a's z axis is the world x axis
  FramePtr b = Frame::create(a.get());
  b->set_position(a.get(), {0, 0, 2});  // two units along a's z
  Vec3 p = b->position(root.get());
  EXPECT_NEAR(p.x, 3, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  EXPECT_NEAR(p.z, 3, 1e-5f);
  b->set_position(root.get(), {0, 0, 0});
  Vec3 q = b->position(a.get());
  EXPECT_NEAR(q.z, -1, 1e-5f);  // world origin is one unit behind a along its z
  b->set_orientation(root.get(), {0, 0, 1}, {0, 1, 0});
  Vec3 dir, up;
  b->orientation(a.get(), dir, up);
  EXPECT_NEAR(dir.x, -1, 1e-5f);  // world z seen from a
  EXPECT_NEAR(up.y, 1, 1e-5f);
  b->orientation(root.get(), dir, up);
  EXPECT_NEAR(dir.z, 1, 1e-5f);
  // The same turn read back as a quaternion: a quarter turn about y relative to a.
  Quat qa = b->quaternion(a.get());
  Vec3 turned = matrix_from_quat(qa).rotate({0, 0, 1});
  EXPECT_NEAR(turned.x, -1, 1e-5f);
  b->set_quaternion(root.get(), quat_from_rotation({0, 1, 0}, 3.14159265f / 2));
  b->orientation(root.get(), dir, up);
  EXPECT_NEAR(dir.x, 1, 1e-5f);
  EXPECT_EQ(b->scene(), root.get());
  // Moving a frame to another parent keeps it in the hierarchy without cycles.
  a->add_child(b);
  root->add_child(a);
  b->add_child(a);  // refused: would make a cycle
  EXPECT_EQ(a->parent(), root.get());
}

TEST(RenderMath, QuaternionFromRotationAndMultiply) {
  Quat qy = quat_from_rotation({0, 1, 0}, 3.14159265f / 2);
  Matrix m = matrix_from_quat(qy);
  Vec3 z = m.rotate({0, 0, 1});
  EXPECT_NEAR(z.x, 1, 1e-6f);  // a quarter turn about y takes z to x
  Quat qx = quat_from_rotation({1, 0, 0}, 3.14159265f / 2);
  // qx·qy rotates by qy first, then qx.
  Vec3 r = matrix_from_quat(quat_multiply(qx, qy)).rotate({0, 0, 1});
  Vec3 e = matrix_from_quat(qx).rotate(matrix_from_quat(qy).rotate({0, 0, 1}));
  EXPECT_NEAR(r.x, e.x, 1e-6f);
  EXPECT_NEAR(r.y, e.y, 1e-6f);
  EXPECT_NEAR(r.z, e.z, 1e-6f);
  Quat back = quat_from_matrix(matrix_from_quat(quat_multiply(qx, qy)));
  Vec3 r2 = matrix_from_quat(back).rotate({0, 0, 1});
  EXPECT_NEAR(r2.x, r.x, 1e-5f);
  EXPECT_NEAR(r2.z, r.z, 1e-5f);
}

TEST(RenderAnimation, InterpolationAtAndBetweenKeys) {
  FramePtr root = Frame::create();
  FramePtr f = Frame::create(root.get());
  AnimationPtr a = Animation::create();
  a->set_frame(f);
  a->add_position_key(0, {0, 0, 0});
  a->add_position_key(10, {10, 0, 0});
  a->add_position_key(20, {10, 10, 0});
  a->add_position_key(30, {0, 0, 0});
  for (int spline = 0; spline < 2; ++spline) {
    a->set_options(Animation::kOpen | Animation::kPosition |
                   (spline ? Animation::kSplinePosition : Animation::kLinearPosition));
    a->set_time(10);
    EXPECT_NEAR(f->position().x, 10, 1e-5f);
    a->set_time(20);
    EXPECT_NEAR(f->position().y, 10, 1e-5f);
    a->set_time(-5);  // open: held at the first key
    EXPECT_NEAR(f->position().x, 0, 1e-5f);
  }
  a->set_options(Animation::kOpen | Animation::kPosition | Animation::kLinearPosition);
  a->set_time(15);
  EXPECT_NEAR(f->position().x, 10, 1e-5f);
  EXPECT_NEAR(f->position().y, 5, 1e-5f);
  // The spline leaves the straight line between keys but stays smooth through them.
  a->set_options(Animation::kOpen | Animation::kPosition | Animation::kSplinePosition);
  Vec3 mid;
  ASSERT_TRUE(a->position_at(5, mid));
  EXPECT_GT(mid.x, 0);
  EXPECT_LT(mid.y, 0);  // swings out before turning up
  Vec3 l, r;
  a->position_at(10 - 1e-3f, l);
  a->position_at(10 + 1e-3f, r);
  EXPECT_NEAR(l.x, r.x, 0.05f);
  EXPECT_NEAR(l.y, r.y, 0.05f);
  // Closed: time wraps round the key range.
  a->set_options(Animation::kClosed | Animation::kPosition | Animation::kLinearPosition);
  a->set_time(45);
  EXPECT_NEAR(f->position().y, 5, 1e-4f);
  // Deleting a key.
  a->delete_key(20);
  EXPECT_EQ(a->position_key_count(), 3);
  a->set_time(20);
  EXPECT_NEAR(f->position().x, 5, 1e-4f);
}

TEST(RenderAnimation, OneKeyAtTimeZeroAppliesTheKey) {
  FramePtr root = Frame::create();
  FramePtr f = Frame::create(root.get());
  f->set_position(root.get(), {7, 7, 7});
  AnimationPtr a = Animation::create();
  a->set_options(Animation::kScaleAndRotation);
  a->add_scale_key(0, {2, 3, 4});
  a->add_rotate_key(0, quat_from_rotation({0, 1, 0}, 3.14159265f / 2));
  a->set_frame(f);
  a->set_time(0);
  a->delete_key(0);
  EXPECT_EQ(f->scale(), (Vec3{2, 3, 4}));
  Vec3 dir, up;
  f->orientation(root.get(), dir, up);
  EXPECT_NEAR(dir.x, 1, 1e-5f);
  EXPECT_NEAR(f->position().x, 7, 1e-6f);  // no position keys: the position stays
  // World axes carry the scale.
  Matrix w = f->world();
  EXPECT_NEAR(length(w.c[2]), 4, 1e-5f);
  // Orienting by vectors resets the scale.
  f->set_orientation(root.get(), {0, 0, 1}, {0, 1, 0});
  EXPECT_EQ(f->scale(), (Vec3{1, 1, 1}));
}

TEST(RenderMesh, NormalsBoxScaleAndVertices) {
  MeshPtr cube = make_cube(nullptr);
  cube->generate_normals(0);  // crease 0: every corner keeps its face normal
  Vec3 n = cube->corner_normal(0, 0);
  EXPECT_NEAR(n.z, 1, 1e-5f);
  cube->generate_normals(3.2f);  // all faces at a corner are averaged
  n = cube->corner_normal(0, 0);
  EXPECT_NEAR(std::fabs(n.x), 0.57735f, 1e-4f);
  EXPECT_NEAR(std::fabs(n.y), 0.57735f, 1e-4f);
  cube->generate_normals(1.5708f);  // 90° edges are creases just inside the limit
  Box b = cube->box();
  EXPECT_EQ(b.min, (Vec3{-1, -1, -1}));
  EXPECT_EQ(b.max, (Vec3{1, 1, 1}));
  cube->scale(2, 1, 0.5f);
  b = cube->box();
  EXPECT_EQ(b.max, (Vec3{2, 1, 0.5f}));
  EXPECT_EQ(cube->face_count(), 6);
  EXPECT_EQ(cube->vertex_count(), 24);
  int v = cube->face_vertex(0, 2);
  cube->set_vertex(v, {5, 5, 5});
  EXPECT_EQ(cube->vertex(v), (Vec3{5, 5, 5}));
  // Mesh-wide colour and texture reach every face.
  cube->set_color(0x80112233);
  EXPECT_EQ(cube->face_color(5), 0x80112233u);
  TexturePtr t = Texture::create(checker_image(8, 0, 0xFFFFFF));
  cube->set_texture(t);
  EXPECT_EQ(cube->face_texture(3), t.get());
  // Faces of fewer than three vertices are refused.
  Face two;
  two.add_vertex({0, 0, 0});
  two.add_vertex({1, 0, 0});
  EXPECT_EQ(cube->add_face(two), -1);
}

TEST(RenderMesh, MergingFramesAndTopology) {
  FramePtr root = Frame::create();
  FramePtr a = Frame::create(root.get());
  a->add_visual(make_quad(2, 2, 0xFFFF0000));
  FramePtr b = Frame::create(a.get());
  b->set_position(a.get(), {10, 0, 0});
  b->add_visual(make_quad(2, 2, 0xFF00FF00));
  MeshPtr merged = Mesh::create();
  merged->add_frame(*a);
  EXPECT_EQ(merged->face_count(), 2);
  Box box = merged->box();
  EXPECT_NEAR(box.max.x, 11, 1e-5f);
  EXPECT_EQ(merged->face_color(1), 0xFF00FF00u);
  // Wrapped texture coordinates take the short way round.
  Face f;
  f.add_vertex({0, 0, 0});
  f.add_vertex({1, 0, 0});
  f.add_vertex({1, -1, 0});
  f.set_texture_coordinates(0, 0.95f, 0);
  f.set_texture_coordinates(1, 0.05f, 0);
  f.set_texture_coordinates(2, 0.05f, 1);
  f.set_texture_topology(true, false);
  int fi = merged->add_face(f);
  float u, v;
  merged->corner_texture_coordinates(fi, 1, u, v);
  EXPECT_NEAR(u, 1.05f, 1e-5f);
  merged->corner_texture_coordinates(fi, 2, u, v);
  EXPECT_NEAR(v, 1, 1e-6f);  // v is not wrapped
}

TEST(RenderWrap, CoordinatesOfEachWrapType) {
  Wrap flat;
  flat.type = WrapType::flat;
  flat.direction = {0, 0, -1}, flat.up = {0, -1, 0};
  flat.u_scale = 0.5f, flat.v_scale = 0.5f, flat.u_origin = -0.25f, flat.v_origin = 0;
  float u, v;
  flat.map({1, 2, 7}, u, v);
  EXPECT_NEAR(u, 0.75f, 1e-6f);  // x along (up × direction) = (1, 0, 0)
  EXPECT_NEAR(v, -1, 1e-6f);     // y along up = (0, −1, 0)
  Wrap cyl;
  cyl.type = WrapType::cylinder;
  cyl.direction = {0, 1, 0}, cyl.up = {0, 0, 1};
  cyl.map({0, 3, 1}, u, v);  // on the up axis: angle 0
  EXPECT_NEAR(u, 0, 1e-6f);
  EXPECT_NEAR(v, 3, 1e-6f);
  cyl.map({0, 0, -1}, u, v);  // opposite: half a turn
  EXPECT_NEAR(u, 0.5f, 1e-6f);
  Wrap sph;
  sph.type = WrapType::sphere;
  sph.direction = {0, 1, 0}, sph.up = {0, 0, 1};
  sph.map({0, 2, 0}, u, v);
  EXPECT_NEAR(v, 0, 1e-6f);
  sph.map({0, 0, 2}, u, v);
  EXPECT_NEAR(v, 0.5f, 1e-6f);
  // A face across the cylinder's seam is unwrapped rather than spanning the whole texture.
  MeshPtr m = make_cylinder(1, 1, 8, 0xFFFFFFFF);
  cyl.apply(*m);
  for (int f = 0; f < m->face_count(); ++f) {
    float u0, u1, vv;
    m->corner_texture_coordinates(f, 0, u0, vv);
    for (int k = 1; k < 4; ++k) {
      m->corner_texture_coordinates(f, k, u1, vv);
      EXPECT_LE(std::fabs(u1 - u0), 0.5f) << f;
    }
  }
}

TEST(RenderDevice, DitherKeepsTheMeanColourOfAFlatArea) {
  uint16_t plain = 0, dithered_mean_source = 0;
  (void)dithered_mean_source;
  for (bool dither : {false, true}) {
    RenderRig rig(64, 64);
    rig.device->set_dither(dither);
    FramePtr f = Frame::create(rig.scene.get());
    MeshPtr q = make_quad(4, 4, color_rgb(0.51f, 0.33f, 0.77f));
    q->set_quality(kQualityUnlitFlat);
    f->add_visual(q);
    rig.draw();
    if (!dither) {
      plain = rig.at(32, 32);
      for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 44; ++x) EXPECT_EQ(rig.at(x, y), plain);
      continue;
    }
    // Dithering mixes neighbouring 565 levels; their mean comes back to the 8-bit colour.
    double r = 0, g = 0, b = 0;
    int distinct = 0;
    for (int y = 20; y < 36; ++y)
      for (int x = 20; x < 36; ++x) {
        uint16_t c = rig.at(x, y);
        distinct += c != plain;
        r += (c >> 11) * 255.0 / 31, g += (c >> 5 & 63) * 255.0 / 63, b += (c & 31) * 255.0 / 31;
      }
    EXPECT_GT(distinct, 0);
    EXPECT_NEAR(r / 256, 0.51 * 255, 4);
    EXPECT_NEAR(g / 256, 0.33 * 255, 3);
    EXPECT_NEAR(b / 256, 0.77 * 255, 4);
  }
}

TEST(RenderDevice, DepthOnlyClearKeepsColoursAndHiddenFramesDrawNothing) {
  RenderRig rig(64, 64);
  FramePtr f = Frame::create(rig.scene.get());
  MeshPtr q = make_quad(4, 4, 0xFF00FF00);
  q->set_quality(kQualityUnlitFlat);
  f->add_visual(q);
  rig.draw();
  uint16_t green = rig.at(32, 32);
  EXPECT_EQ(green, 0x07E0);
  rig.viewport->clear(Viewport::kClearDepth);
  EXPECT_EQ(rig.at(32, 32), green);
  // The same quad again at the same depth, now red: drawn (depth was cleared).
  q->set_color(0xFFFF0000);
  rig.viewport->render(*rig.scene);
  EXPECT_EQ(rig.at(32, 32), 0xF800);
  // Without clearing depth, a farther face is hidden.
  FramePtr farther = Frame::create(rig.scene.get());
  farther->set_position(rig.scene.get(), {0, 0, 3});
  MeshPtr blue = make_quad(8, 8, 0xFF0000FF);
  blue->set_quality(kQualityUnlitFlat);
  farther->add_visual(blue);
  f->set_traversal_options(0);
  rig.viewport->render(*rig.scene);
  EXPECT_EQ(rig.at(32, 32), 0xF800);
  EXPECT_EQ(rig.at(2, 2), 0x001F);
  // Frame colour overrides mesh colours in material mode "frame".
  rig.viewport->clear(Viewport::kClearDepth | Viewport::kClearTarget);
  farther->set_color_rgb(1, 1, 0);
  farther->set_material_mode(kMaterialFromFrame);
  rig.viewport->render(*rig.scene);
  EXPECT_EQ(rig.at(32, 32), 0xFFE0);
  // Depth buffer off for a frame: drawn over nearer pixels.
  farther->set_zbuffer_mode(kZbufferDisable);
  f->set_traversal_options(kTraversalDraw | kTraversalPick);
  rig.viewport->clear(Viewport::kClearDepth | Viewport::kClearTarget);
  rig.scene->set_sort_mode(kSortFrontToBack);  // near quad first, then the far one over it
  rig.viewport->render(*rig.scene);
  EXPECT_EQ(rig.at(32, 32), 0xFFE0);
}

// Material colours far outside 0..1 (from a file) light to black and to full white, flat and
// smooth, without overflowing the rasterizer's fixed-point colours.
TEST(RenderDevice, EmissiveColoursOutOfRangeAreClamped) {
  const float nan = std::nanf("");
  const struct {
    float emissive;
    uint16_t want;
  } cases[] = {{-1000.0f, 0x0000}, {-130.0f, 0x0000}, {nan, 0x0000}, {1000.0f, 0xFFFF}};
  for (int quality : {kQualityFlat, kQualityGouraud}) {
    for (const auto& c : cases) {
      RenderRig rig(64, 64);
      FramePtr f = Frame::create(rig.scene.get());
      MeshPtr q = make_quad(4, 4, 0xFFFFFFFF);
      q->set_quality(quality);
      MaterialPtr m = Material::create(8);
      m->set_emissive(c.emissive, c.emissive, c.emissive);
      q->set_material(m);
      f->add_visual(q);
      rig.draw();
      EXPECT_EQ(rig.at(32, 32), c.want) << quality << " " << c.emissive;
    }
  }
}


// At render scale 2 a viewport keeps its screen coordinates and fills twice the pixels each
// way of a target twice the size (16 or 32 bits): averaged over 2 x 2 blocks the picture is
// the scale-1 one (a lit cube and a decal sized in screen pixels), and nothing lands outside
// the rectangle.
TEST(RenderDevice, RenderScaleDrawsTheSamePictureLarger) {
  auto build = [](RenderRig& rig) {
    rig.viewport = Viewport::create(*rig.device, rig.camera, 100, 60, 320, 240);
    rig.viewport->set_front(0.5f);
    rig.viewport->set_field(0.25f);
    rig.scene->set_scene_background(0xFF204060);
    FramePtr cube = Frame::create(rig.scene.get());
    cube->set_quaternion(rig.scene.get(), quat_from_rotation({1, 1, 0}, 0.6f));
    cube->add_visual(make_cube(nullptr, 0xFFE0A040));
    FramePtr l = Frame::create(rig.scene.get());
    l->set_orientation(rig.scene.get(), {1, -1, 1}, {0, 1, 0});
    l->add_light(Light::create(LightType::directional, 1, 1, 1));
    TexturePtr dot = Texture::create(checker_image(16, 0xFFFFFF, 0xFF0000));
    dot->set_decal_scale(false);
    dot->set_decal_size(40, 30);  // screen pixels
    FramePtr d = Frame::create(rig.scene.get());
    d->set_position(rig.scene.get(), {1.6f, 1.0f, -1.5f});
    d->add_visual(dot);
  };
  for (bool deep : {false, true}) {
  RenderRig small(640, 480), large(1280, 960, deep);
  large.device->set_render_scale(2);
  EXPECT_EQ(large.device->render_scale(), 2);
  build(small), build(large);
  small.draw(), large.draw();
  const Picture a = small.picture(), b = large.picture();
  int far = 0, covered = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = x >= 100 && x < 420 && y >= 60 && y < 300;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < 4; ++k) sum += b.rgb[((static_cast<size_t>(y) * 2 + k / 2) * 1280 + x * 2 + k % 2) * 3 + c];
        int want = a.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c];
        if (!inside) {
          ASSERT_EQ(sum, 0) << x << "," << y;
          continue;
        }
        if (std::abs(sum / 4 - want) > 24) ++far;
      }
      covered += inside && small.at(x, y) != small.at(101, 61);
    }
  EXPECT_GT(covered, 20000);
  // Only pixels on edges differ (the larger picture has twice the edge detail).
  EXPECT_LT(far, covered / 20) << far << " of " << covered << " deep " << deep;
  }
}

// The 32-bit target keeps 8 bits a channel: the background, a flat face and a face blended
// half over it come out exact, never dithered.
TEST(RenderDevice, ThirtyTwoBitTargetKeepsTheChannelsExact) {
  RenderRig rig(64, 64, true);
  rig.device->set_dither(true);
  rig.scene->set_scene_background(0xFF204061);
  FramePtr f = Frame::create(rig.scene.get());
  MeshPtr solid = make_quad(4, 4, 0xFF123457);
  solid->set_quality(kQualityUnlitFlat);
  f->add_visual(solid);
  rig.viewport->clear(Viewport::kClearTarget | Viewport::kClearDepth);
  EXPECT_EQ(rig.at32(5, 7), 0x204061u);
  rig.viewport->render(*rig.scene);
  for (int y = 30; y < 34; ++y)
    for (int x = 30; x < 34; ++x) ASSERT_EQ(rig.at32(x, y), 0x123457u) << x << "," << y;
  EXPECT_EQ(rig.at32(0, 0), 0x204061u);
  solid->set_color(0x80FFFFFF);
  rig.draw();
  // 128/256 of white over the background.
  const uint32_t want = (255 * 128 + 0x20 * 128) >> 8 << 16 | (255 * 128 + 0x40 * 128) >> 8 << 8 | (255 * 128 + 0x61 * 128) >> 8;
  for (int y = 30; y < 34; ++y)
    for (int x = 30; x < 34; ++x) ASSERT_EQ(rig.at32(x, y), want) << x << "," << y;
}

}  // namespace
}  // namespace scene_test
