// The 3D aspect files: the 3DS chunk walk and its fallback, shape files (tag, vertex scale,
// vertex 3, pooling, texture reuse and sharing), visual files (frames, parts, texture modes,
// quality, faces flip, morphing, dominant view), camera settings and lights.
#include "tests/scene/fixture.h"

#include <unistd.h>

#include "core/files.h"
#include "overlay/image.h"
#include "simulation/boundary_map.h"
#include "simulation/track.h"

namespace scene_test {
namespace {

using namespace renderer;
using namespace scene;
using Bytes = std::vector<uint8_t>;

// Low byte first, the byte order of 3DS files. Bits above the sixteenth are dropped.
void put16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(Bytes& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }
// Copies the bits of the float instead of converting its value, so a coordinate comes back
// exactly, and the round trip test can compare with ==.
void putf(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  put32(b, u);
}
// A chunk with its children's bytes.
Bytes chunk(uint16_t id, const Bytes& body) {
  // The length counts the six header bytes as well: an empty body gives 6, and a smaller length
  // can't belong to a real chunk.
  Bytes b;
  put16(b, id);
  put32(b, uint32_t(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bytes vertex_list(std::initializer_list<std::array<float, 3>> v) {
  Bytes b;
  put16(b, uint32_t(v.size()));
  for (const auto& p : v) putf(b, p[0]), putf(b, p[1]), putf(b, p[2]);
  return chunk(formats::chunk3ds::kVertices, b);
}
Bytes face_list(std::initializer_list<std::array<int, 3>> f) {
  // Each face takes four words, three indexes and a flag word of 0, thus 8 bytes. A reader that
  // took only three would be out of step from the second face on.
  Bytes b;
  put16(b, uint32_t(f.size()));
  for (const auto& p : f) put16(b, uint32_t(p[0])), put16(b, uint32_t(p[1])), put16(b, uint32_t(p[2])), put16(b, 0);
  return chunk(formats::chunk3ds::kFaces, b);
}
Bytes object(const Bytes& mesh_body) {
  // The name ends with a zero byte and stands before the mesh chunk, so the walk must step over it
  // to find the child.
  Bytes name = {'o', 'b', 0};
  return chunk(formats::chunk3ds::kObject, cat({name, chunk(formats::chunk3ds::kMesh, mesh_body)}));
}
Bytes model(const Bytes& editor_body) {
  return chunk(formats::chunk3ds::kMain, chunk(formats::chunk3ds::kEditor, editor_body));
}

formats::TriangleList walk(const Bytes& b, formats::Read3ds* r = nullptr) {
  // The list and the report are separate: broken input can still give triangles, so tests that
  // care about the report pass r and the others leave it null.
  formats::TriangleList t;
  const formats::Read3ds read = walk_3ds(b.data(), b.size(), t);
  if (r) *r = read;
  return t;
}

// ---- 3DS ------------------------------------------------------------------------------------------

TEST(Scene3ds, VerticesComeInTheOrderXZYOfTheFile) {
  const Bytes b = model(object(cat({vertex_list({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), face_list({{0, 1, 2}, {2, 0, 1}})})));
  formats::Read3ds r;
  const formats::TriangleList t = walk(b, &r);
  EXPECT_TRUE(r.usable());
  // The file nests six chunks (main, editor, object, mesh, vertices, faces) and 5 is expected, so
  // one of them isn't counted. Without the face list the count is 4, as the test of the short main
  // chunk shows.
  EXPECT_EQ(r.chunks_met, 5);
  ASSERT_EQ(t.size(), 2u);
  // The second and third coordinates change places: (1, 2, 3) in the file is read as (1, 3, 2).
  EXPECT_EQ(t[0].v[0], core::Vec3(1, 3, 2));
  EXPECT_EQ(t[0].v[1], core::Vec3(4, 6, 5));
  EXPECT_EQ(t[0].v[2], core::Vec3(7, 9, 8));
  // The second face is {2, 0, 1}, so it must begin with vertex 2; the order of the corners is kept
  // because it decides which side is the front.
  EXPECT_EQ(t[1].v[0], core::Vec3(7, 9, 8));
}

TEST(Scene3ds, AFaceListUsesTheVertexListMetLast) {
  // Both objects number their vertices from 0. If the second face list still used the first vertex
  // list, both triangles would lie at the origin.
  const Bytes b = model(cat({object(cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), face_list({{0, 1, 2}})})),
                             object(cat({vertex_list({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}), face_list({{0, 1, 2}})}))}));
  const formats::TriangleList t = walk(b);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].v[0], core::Vec3(0, 0, 0));
  EXPECT_EQ(t[1].v[0], core::Vec3(5, 5, 5));
}

class Scene3dsFiles : public SceneTest {};

TEST_F(Scene3dsFiles, FewerThanFiveMeshChunksFallBackToTheDefaultModel) {
  const Bytes vertices = vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  struct Case {
    const char* name;
    Bytes file;
    bool usable;
  } cases[] = {
      {"no mesh chunks", model({}), false},
      {"object without mesh", model(chunk(formats::chunk3ds::kObject, Bytes{'a', 0})), false},
      {"mesh without faces", model(object(vertices)), false},
      {"not a 3DS file", Bytes{'M', 'Z', 0, 0, 0, 0, 0, 0}, false},
      {"whole mesh", model(object(cat({vertices, face_list({{0, 1, 2}})}))), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    formats::Read3ds r;
    walk(c.file, &r);
    EXPECT_EQ(r.usable(), c.usable);
    const std::string p = path("case.3ds");
    write_bytes(p, c.file);
    bool fell_back = false;
    const formats::TriangleList t = formats::read_3ds(p, &fell_back);
    EXPECT_EQ(fell_back, !c.usable);
    EXPECT_EQ(t.size(), c.usable ? 1u : 12u);  // the default model is a box of 12 triangles
  }
}

TEST(Scene3ds, BadIndexesCountsAndLengthsLoadWhatIsValid) {
  // Face 2 names vertex 7 of a three-vertex list; the face count claims 5 faces.
  Bytes faces;
  // The count says 5, but only two faces follow: {0, 1, 2} is good, and {0, 1, 7} names a vertex
  // that doesn't exist and is skipped. One triangle remains.
  put16(faces, 5);
  for (int v : {0, 1, 2, 0, 0, 1, 7, 0}) put16(faces, uint32_t(v));
  const Bytes b = model(object(cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), chunk(formats::chunk3ds::kFaces, faces)})));
  formats::Read3ds r;
  EXPECT_EQ(walk(b, &r).size(), 1u);
  EXPECT_GT(r.faces_skipped, 0);

  // A chunk of length 0 would hold the walk in place: the walk ends there.
  Bytes stuck = model(object(cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), face_list({{0, 1, 2}})})));
  const Bytes zero = {0x34, 0x12, 0, 0, 0, 0};
  // Offset 12 lies just behind the headers of the main and editor chunks, 6 bytes each, so the
  // zero-length chunk becomes the editor's first child. Nothing is compared afterwards: the test
  // passes if the walk returns at all.
  stuck.insert(stuck.begin() + 12, zero.begin(), zero.end());
  walk(stuck);

  // Every prefix of a good file, and lengths pointing far past the end, read safely.
  const Bytes good = model(object(cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), face_list({{0, 1, 2}, {2, 1, 0}})})));
  // These walks have no expected result either; a read past the end shows up as a crash or under a
  // memory checker. The first round passes an empty buffer, whose data pointer may be null.
  for (size_t n = 0; n <= good.size(); ++n) walk(Bytes(good.begin(), good.begin() + long(n)));
  Bytes huge = good;
  // Offsets 2 and 8 hold the lengths of the main and editor chunks, and their top byte is the
  // fourth. With 0x7F there the length is over two thousand million but still positive as a signed
  // number, so a test for negative lengths alone wouldn't catch it.
  for (size_t at : {size_t(2), size_t(8)}) huge[at + 3] = 0x7F;
  walk(huge);
}

TEST(Scene3ds, TheWalkStopsAtTheMainChunksLength) {
  Bytes b = model(object(cat({vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), face_list({{0, 1, 2}})})));
  // Claim a main chunk that ends before the face list.
  const uint32_t short_len = uint32_t(b.size() - 20);
  for (int i = 0; i < 4; ++i) b[size_t(2 + i)] = uint8_t(short_len >> (8 * i));
  formats::Read3ds r;
  // The faces are still in the buffer, but beyond the claimed length, so they must not be read.
  EXPECT_TRUE(walk(b, &r).empty());
  EXPECT_EQ(r.chunks_met, 4);
}

TEST(Scene3ds, TheWriterRoundTrips) {
  // Three different half sides make a swapped axis visible, which a cube would hide. The writer
  // has to undo the exchange of coordinates that the reader makes.
  formats::TriangleList t = box_model(1, 2, 3);
  const Bytes b = formats::encode_3ds(t);
  const formats::TriangleList back = walk(b);
  ASSERT_EQ(back.size(), t.size());
  for (size_t i = 0; i < t.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back[i].v[k], t[i].v[k]);
}

// ---- Shapes -----------------------------------------------------------------------------------------

struct ShapeFile {
  int32_t header[16] = {};
  std::vector<project::ShapeFace> faces;
  std::vector<uint8_t> texture;
  // The tests set neither the tag nor the face count, and the files still parse, so encode_shape
  // fills in both.
  Bytes bytes() const { return project::encode_shape(header, faces, texture); }
};

// The nine numbers are x, y, z of corners 0 to 2. The fourth corner stays zero, since for a quad
// the parser computes it.
project::ShapeFace face(int32_t flags, int32_t texture, std::array<int32_t, 9> v) {
  project::ShapeFace f{};
  f.flags = flags;
  f.texture = texture;
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) f.v[c][a] = v[size_t(3 * c + a)];
  return f;
}

TEST(SceneShape, VertexScaleVertexThreeAndPooling) {
  ShapeFile s;
  s.header[project::shape_word::tile] = 16;
  // The scale is in 256ths, so 512 doubles every coordinate and 100 is read as 200.
  s.header[project::shape_word::vertex_scale] = 512;  // x 2
  s.faces = {face(project::face_flag::quad, 0, {0, 0, 0, 100, 0, 0, 0, -100, 0}),
             face(project::face_flag::quad, 16, {100, 0, 0, 100, 0, 100, 100, -100, 0})};
  const Bytes b = s.bytes();
  project::ShapeData d;
  ASSERT_TRUE(project::parse_shape(b.data(), b.size(), d));
  ASSERT_EQ(d.faces.size(), 2u);
  EXPECT_EQ(d.faces[0].v[1][0], 200);
  EXPECT_EQ(d.faces[0].v[2][1], -200);
  // With the scaled corners this is (200, 0, 0) + (0, -200, 0) - (0, 0, 0) = (200, -200, 0), so
  // scaling the corners and completing the quad must fit together.
  EXPECT_EQ(d.faces[0].v[3][0], 200);  // v1 + v2 - v0
  EXPECT_EQ(d.faces[0].v[3][1], -200);
  // 8 corners, 2 shared: (200, 0, 0) and (200, -200, 0).
  EXPECT_EQ(d.vertices.size() / 3, 6u);
  // There are four entries per face, so entry 1 is corner 1 of the first face and entry 4 is
  // corner 0 of the second. Both are (200, 0, 0) and must name the same pooled vertex.
  EXPECT_EQ(d.face_vertices[1], d.face_vertices[4]);
  // Texture: largest offset 16 + 256 x 16 bytes, padded with 0 when the file is short.
  EXPECT_EQ(d.texture_needed, 16u + 256u * 16u);
  // The file carries no texture at all, yet the block has its full 16 + 4096 = 4112 bytes, so a
  // face can't read past its end.
  EXPECT_EQ(d.texture.size(), d.texture_needed);
}

TEST(SceneShape, BadTagOrShortFileKeepsWhatIsValid) {
  ShapeFile s;
  s.header[project::shape_word::tile] = 8;
  s.header[project::shape_word::vertex_scale] = 256;
  s.faces = {face(0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}), face(0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0})};
  Bytes b = s.bytes();
  project::ShapeData d;
  Bytes bad = b;
  bad[0] = 'x';
  EXPECT_FALSE(project::parse_shape(bad.data(), bad.size(), d));
  // A face count beyond the file keeps the whole faces.
  b[4] = 200;
  // Header and face take 64 bytes each, so this leaves one whole face and 30 bytes of the next,
  // while the count, whose low byte is at offset 4, claims 200.
  b.resize(64 + 64 + 30);
  ASSERT_TRUE(project::parse_shape(b.data(), b.size(), d));
  EXPECT_EQ(d.faces.size(), 1u);
  // This goes through every length, also those shorter than the header, and d is used again each
  // time. What matters is that nothing is read past n.
  for (size_t n = 0; n <= b.size(); ++n) project::parse_shape(b.data(), n, d);
  // A negative count reads as no face.
  b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF;
  ASSERT_TRUE(project::parse_shape(b.data(), b.size(), d));
  EXPECT_TRUE(d.faces.empty());
}

class SceneShapeLoad : public SceneTest {};

TEST_F(SceneShapeLoad, BadTagLoadsTheDefaultShape) {
  write_bytes(path("bad.a3d"), std::string("not a shape at all, long enough to pass the header size........."));
  project::pool_reset();
  // False reports that the file wasn't used, yet the object is filled all the same. Callers may go
  // on with it, as the face counts below show.
  EXPECT_FALSE(project::load_shape(path("bad.a3d"), 0, 0));
  EXPECT_FALSE(project::load_shape(path("missing.a3d"), 1, 0));
  for (int n : {0, 1}) {
    int count = 0;
    EXPECT_NE(project::model_faces(project::object(n), count), nullptr);
    EXPECT_EQ(count, 6);  // the default crate
    EXPECT_EQ(project::object(n)[0], project::kTagShape);
  }
}

TEST_F(SceneShapeLoad, TextureReuseAndSharing) {
  ShapeFile textured;
  textured.header[project::shape_word::tile] = 16;
  textured.header[project::shape_word::vertex_scale] = 256;
  textured.faces = {face(0, 0, {0, 0, 0, 100, 0, 0, 0, -100, 0})};
  textured.texture.assign(256 * 16, 0);
  // The pattern differs from the zeros used as padding, so a texture that was never read can't
  // pass the comparison at the end.
  for (size_t i = 0; i < textured.texture.size(); ++i) textured.texture[i] = uint8_t(i * 7);
  // The copy has the reuse flag and no texture bytes of its own, so it depends on finding one
  // elsewhere.
  ShapeFile reuse = textured;
  reuse.header[project::shape_word::texture_flag] = project::kReuseTexture;
  reuse.texture.clear();
  write_bytes(path("a.a3d"), textured.bytes());
  write_bytes(path("b.a3d"), textured.bytes());  // byte-identical texture
  write_bytes(path("a.002"), reuse.bytes());     // frame 2: the texture of the shape before
  write_bytes(path("c.002"), reuse.bytes());     // no shape before: texture from c.a3d
  write_bytes(path("c.a3d"), textured.bytes());

  project::pool_reset();
  // Clears the first 16 objects of 64 bytes. A texture word left by an earlier test could
  // otherwise pass for the shape before, and c.002 would never turn to c.a3d.
  std::memset(project::object(0), 0, 16 * 64);
  // The order is part of the test. Object 0 has no shape before it, object 1 brings its own bytes,
  // object 2 borrows from object 1, and object 3 brings the same bytes from another path.
  project::load_shape(path("c.002"), 0, 0);
  project::load_shape(path("a.a3d"), 1, 0);
  project::load_shape(path("a.002"), 2, 0);
  project::load_shape(path("b.a3d"), 3, 1);
  auto tex = [](int n) { return project::object(n)[project::shape_word::texture]; };
  EXPECT_NE(tex(0), 0u);
  EXPECT_EQ(tex(1), tex(0));  // identical bytes are shared
  EXPECT_EQ(tex(2), tex(1));
  EXPECT_EQ(tex(3), tex(1));
  const uint8_t* block = project::pool_at(tex(0), 256 * 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, textured.texture.data(), textured.texture.size()), 0);
}

// ---- Visual files -------------------------------------------------------------------------------------

class SceneVisualFile : public SceneTest {};

TEST_F(SceneVisualFile, FramesCountChangesOfFrameNumber) {
  VisualFile f;
  // The numbers run 1, 1, 2, 1, which makes three runs and so three frames, although only the
  // numbers 1 and 2 occur.
  parse_visual(part_line(1, {}) + part_line(1, {{4, "2"}}) + part_line(2, {}) + part_line(1, {{4, "3"}}) +
                   "\r\n" + part_line(4, {}),
               f);
  EXPECT_EQ(f.frames, 3);
  EXPECT_EQ(f.lines.size(), 4u);  // the empty line ends the file
  // Parts are looked up by frame number over the whole file: the third part of frame 1 is the line
  // after frame 2. For the same reason frame 3 has no part, even though three frames were counted.
  ASSERT_NE(visual_part(f, 1, 3), nullptr);
  EXPECT_EQ(visual_part(f, 1, 3)->texture_mode, 3);
  EXPECT_EQ(visual_part(f, 2, 1)->frame, 2);
  EXPECT_EQ(visual_part(f, 2, 2), nullptr);
  EXPECT_EQ(visual_part(f, 3, 1), nullptr);
  // Lone LF line ends read alike.
  VisualFile lf;
  // The first line loses its CR LF and gets a lone LF. The second keeps its CR LF, so the LF added
  // after it makes an empty line, and the part of frame 4 is not read.
  parse_visual(part_line(1, {}).substr(0, part_line(1, {}).size() - 2) + "\n" + part_line(2, {}) + "\n" +
                   part_line(4, {}),
               lf);
  EXPECT_EQ(lf.lines.size(), 2u);
  EXPECT_EQ(lf.frames, 2);
  // Every field of the default part line.
  const VisualPart d = parse_part("1" + std::string(kDefaultPartLine));
  EXPECT_EQ(d.texture_mode, 1);
  EXPECT_EQ(d.quality, 3);
  EXPECT_EQ(d.texture_scale, 25000);
  EXPECT_EQ(d.red, 255);
  EXPECT_EQ(d.blue, 255);
  EXPECT_EQ(d.wrap, 1);
  EXPECT_EQ(d.morph, 0);
}

class SceneVisual : public SceneTest {};

TEST_F(SceneVisual, PathsAreNormalised) {
  // Both ways of writing the current folder are replaced by the base folder, and backslashes
  // become slashes, so one file has one spelling. Sharing by path depends on that.
  const VisualPart p = parse_part("1|.\\images\\a.bmp|./x/b.3ds|0");
  EXPECT_EQ(p.texture, core::config().base + "images/a.bmp");
  EXPECT_EQ(p.source, core::config().base + "x/b.3ds");
}

TEST_F(SceneVisual, LoaderMakesOneObjectPerFrameAndSharesByPath) {
  write_bytes(path("m.3ds"), encode_3ds(box_model(0.5f, 0.5f, 0.5f)));
  // Three lines but two frames: the second frame has two parts, which are put together into one
  // object.
  write_bytes(path("v.v3d"), part_line(1, {{3, path("m.3ds")}}) + part_line(2, {{3, path("m.3ds")}}) +
                                 part_line(2, {{3, path("m.3ds")}}));
  project::pool_reset();
  std::memset(project::object(0), 0, 16 * 64);
  // The result is the number of frames and also of objects filled, so the next visual has to start
  // that much further on: 0 and 1 are taken, and the second load starts at 2.
  EXPECT_EQ(load_visual(path("v.v3d"), 0, 0), 2);
  EXPECT_EQ(load_visual(path("v.v3d"), 2, 1), 2);
  EXPECT_EQ(load_visual(path("missing.v3d"), 4, 2), 1);  // the default visual
  // A shared object names the object that was loaded first, frame by frame: object 2 points to 0
  // and object 3 to 1.
  EXPECT_EQ(project::object(2)[project::visual_word::source], 0u);
  EXPECT_EQ(project::object(3)[project::visual_word::source], 1u);
  int count = 0;
  project::model_faces(project::object(1), count);
  EXPECT_EQ(count, 24);  // two parts of 12 triangles
  project::model_faces(project::object(3), count);
  EXPECT_EQ(count, 24);
  const project::ShapeFace* f = project::model_faces(project::object(0), count);
  ASSERT_EQ(count, 12);
  EXPECT_TRUE(f[0].flags & project::face_flag::plain);
  // A triangle repeats its third corner as the fourth, so code that works with four corners can
  // use the same record.
  for (int a = 0; a < 3; ++a) EXPECT_EQ(f[0].v[3][a], f[0].v[2][a]);
  EXPECT_EQ(std::abs(f[0].v[0][0]), 500);
}

TEST(SceneVisualParts, DominantView) {
  struct Case {
    formats::Triangle t;
    int view;
  } cases[] = {
      {tri({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1},    // normal -z, seen from the back
      {tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 3},
      {tri({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), 2},    // normal along x
      {tri({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), 4},
      {tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 5},    // normal along y
      {tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), 6},
      {tri({0, 0, 0}, {1, 0, 1}, {0, 1, 1}), 3},    // |nx| = |ny| = |nz|: z wins
      {tri({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(dominant_view(c.t), c.view);
}

TEST_F(SceneVisual, FacesFlipAndColourOnlyFaces) {
  write_bytes(path("t.3ds"), formats::encode_3ds({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0})}));
  // The flip exchanges the second and third corners, which reverses the winding and so the side
  // that faces the viewer. Corner 1 is therefore (0, 1, 0) with it and (1, 0, 0) without.
  for (int flip : {0, 1}) {
    const VisualPart p = parse_part(part_line(1, {{3, path("t.3ds")}, {4, "0"}, {7, std::to_string(flip)},
                                                  {10, "1"}, {25, "128"}, {26, "64"}, {27, "0"}}));
    TextureCache cache;
    const MeshPtr m = build_part_mesh(p, read_part(p), {}, cache);
    ASSERT_EQ(m->face_count(), 1);
    EXPECT_EQ(m->vertex(m->face_vertex(0, 1)), flip ? core::Vec3(0, 1, 0) : core::Vec3(1, 0, 0));
    // Components / 256, translucent: alpha 0x80.
    EXPECT_EQ(m->face_color(0) >> 24, 0x80u);
    // The part gives red as 128 of 256, which is 128 * 255 / 256 = 127.5 on the scale of a face
    // colour, so either neighbour is accepted.
    EXPECT_NEAR(double(m->face_color(0) >> 16 & 255), 127.5, 1.0);
  }
  // Models stay cached between calls. Other tests write different models under names such as
  // t.3ds, so each test empties the cache when it is done.
  clear_model_cache();
}

TEST_F(SceneVisual, QualityFlatDiffersFromGouraudOnlyByItsCreaseAngle) {
  write_bytes(path("b.3ds"), encode_3ds(box_model(1, 1, 1)));
  auto mesh = [&](int quality) {
    const VisualPart p = parse_part(part_line(1, {{3, path("b.3ds")}, {4, "0"}, {5, std::to_string(quality)}}));
    TextureCache cache;
    return build_part_mesh(p, read_part(p), {}, cache);
  };
  // Both have the same quality constant, so the difference has to be looked for in the corner
  // normals, which is what the end of the test does.
  const MeshPtr flat = mesh(2), gouraud = mesh(3);
  EXPECT_EQ(flat->quality(), kQualityGouraud);
  EXPECT_EQ(gouraud->quality(), kQualityGouraud);
  EXPECT_EQ(mesh(0)->quality(), kQualityWireframe);
  EXPECT_EQ(mesh(1)->quality(), kQualityUnlitFlat);
  // On a box, flat normals are the face normals; Gouraud normals lean toward the corners.
  const core::Vec3 nf = flat->corner_normal(0, 0), ng = gouraud->corner_normal(0, 0), face = flat->face_normal(0);
  EXPECT_NEAR(dot(nf, face), 1.0, 1e-4);
  // An even mean of the three faces that meet at a corner would give 1 / sqrt(3) = 0.577. The
  // limit of 0.99 asks only for a clear lean, not for a certain weighting.
  EXPECT_LT(dot(ng, face), 0.99);
  clear_model_cache();
}

TEST_F(SceneVisual, TextureModesFourAndFiveReadFromAFileWrapTheWholeMesh) {
  write_bytes(path("t.3ds"), formats::encode_3ds({tri({-0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}, {0.5f, -0.5f, 1})}));
  write_bytes(path("t.bmp"), bmp(8, 8, [](int x, int y) { return uint32_t((x + y) & 1 ? 0xFFFFFF : 0xFF0000); }));
  write_bytes(path("v.v3d"), part_line(1, {{2, path("t.bmp")}, {3, path("t.3ds")}, {4, "4"}, {29, "3"}}) +
                                 part_line(1, {{2, path("t.bmp")}, {3, path("t.3ds")}, {4, "5"}, {29, "3"}}));
  VisualFile f;
  ASSERT_TRUE(read_visual(path("v.v3d"), f));
  TextureCache cache;
  const VisualPart& sphere = *visual_part(f, 1, 1);
  const MeshPtr m = build_part_mesh(sphere, read_part(sphere), {}, cache);
  // The expected wrap is built by hand from the same numbers as the part: view 3, an origin of
  // -127.5 / 256 = -0.498 and a scale of 25000 * -0.000003725 = -0.0931, where 25000 is the
  // default texture scale.
  Wrap w;
  w.type = WrapType::sphere;
  view_vectors(3, true, w.direction, w.up);
  w.v_origin = -(0 + 127.5f) / 256.0f;
  w.v_scale = 25000 * -0.000003725f;
  for (int c = 0; c < 3; ++c) {
    float u, v, wu, wv;
    m->corner_texture_coordinates(0, c, u, v);
    w.map(m->vertex(m->face_vertex(0, c)), wu, wv);
    EXPECT_NEAR(v, wv, 1e-4);
    // Going once round the sphere adds 1 to u, so only the fraction is compared. The 10 keeps the
    // argument of fmod positive.
    EXPECT_NEAR(std::fmod(u - wu + 10.0f, 1.0f), 0.0, 1e-3);
  }
  EXPECT_NE(m->face_texture(0), nullptr);
  EXPECT_EQ(cache.size(), 1);
  const VisualPart& chrome = *visual_part(f, 1, 2);
  EXPECT_EQ(chrome.texture_mode, 5);
  EXPECT_NE(build_part_mesh(chrome, read_part(chrome), {}, cache)->face_texture(0), nullptr);
  EXPECT_EQ(cache.size(), 1);  // the same texture file is loaded once
  clear_model_cache();
}

// The two models have different numbers of triangles on purpose: the second source triangle has no
// partner and must take the last target instead of reading past the end.
TEST_F(SceneVisual, MorphingMovesTheMatchingTriangles) {
  write_bytes(path("s.3ds"), formats::encode_3ds({tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({0, 0, 0}, {0, 0, 1}, {0, 1, 0})}));
  write_bytes(path("t.3ds"), formats::encode_3ds({tri({0, 0, 2}, {1, 0, 2}, {0, 1, 2})}));
  const VisualPart p = parse_part(part_line(1, {{3, path("s.3ds")}, {4, "0"}, {30, path("t.3ds")}, {31, "50"}}));
  TextureCache cache;
  const MeshPtr m = build_part_mesh(p, read_part(p), {}, cache);
  ASSERT_EQ(m->face_count(), 2);
  EXPECT_EQ(m->vertex(m->face_vertex(0, 0)), core::Vec3(0, 0, 1));     // halfway to the target
  // Halfway from (0, 0, 1) to corner 1 of the last target, (1, 0, 2), is (0.5, 0, 1.5).
  EXPECT_EQ(m->vertex(m->face_vertex(1, 1)), core::Vec3(0.5f, 0, 1.5f));  // its target is the last one
  clear_model_cache();
}

// ---- Cameras and lights -------------------------------------------------------------------------------

TEST_F(SceneVisual, CameraRecordFromTheViewportSetting) {
  int32_t r[project::kCameraRecordWords] = {};
  // The last number is missing here, and the setting is refused.
  EXPECT_FALSE(project::camera_from_setting("1/2/3/4/5/6&7", r));
  ASSERT_TRUE(project::camera_from_setting("160/120/479/359/3/20&40/8", r));
  // Each side is stored as size, size - 1 and half: 479 - 160 + 1 = 320 gives 320, 319, 160, and
  // 359 - 120 + 1 = 240 gives 240, 239, 120.
  const int32_t want[] = {160, 120, 320, 319, 160, 240, 239, 120, 479, 359, 3};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(r[i], want[i]) << i;
  EXPECT_EQ(r[project::camera_field::field_divisor], -256);
  EXPECT_EQ(r[project::camera_field::fov], 8);
  // The centre is in screen coordinates, so the left edge is added to half the width: 160 + 160 =
  // 320, and 120 + 120 = 240 downwards.
  EXPECT_EQ(r[project::camera_field::centre_x], 320);
  EXPECT_EQ(r[project::camera_field::centre_y], 240);
  EXPECT_EQ(r[project::camera_field::pair_a], 20);
  EXPECT_EQ(r[project::camera_field::pair_b], 40);
}

TEST_F(SceneVisual, LightsAndCamerasFromTheElementLine) {
  const int light = add_light("3/255-128-7/512");
  const int cam = add(project::kCamera, path("none.03d"), {{project::field::type_settings, "10/20/109/219/0/0&0/6"}});
  project::pool_reset();
  // The path is empty because type, colour and intensity come from the element's line, found
  // through the last argument.
  ASSERT_TRUE(project::load_light("", 0, light));
  const uint32_t* o = project::object(0);
  EXPECT_EQ(o[project::light_word::type], 3u);
  EXPECT_EQ(o[project::light_word::colour], 0xFF8007u);
  EXPECT_EQ(o[project::light_word::intensity], 512u);
  // The missing file makes the call return false, but the viewport is still taken from the
  // element's line: 109 - 10 + 1 = 100 wide and 219 - 20 + 1 = 200 high.
  EXPECT_FALSE(project::load_camera(path("none.03d"), 1, cam));  // missing: the default file
  const int32_t* r = project::camera_record(project::object(1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[project::camera_field::width], 100);
  EXPECT_EQ(r[project::camera_field::height], 200);
  EXPECT_EQ(r[project::camera_field::fov], 6);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// A resource larger than the block it is loaded into is not read: each kind takes its default
// and the file is named once.
class SceneResources : public SceneTest {};

TEST_F(SceneResources, OversizedFilesOfEachKindTakeTheirDefault) {
  // Static, so that the reporter lambda can use it without a capture; it is cleared at the start
  // because it would keep its contents if the test ran twice in one process.
  static std::vector<std::string> told;
  told.clear();
  core::set_file_reporter([](std::string_view t) { told.emplace_back(t); });
  struct Kind {
    const char* name;
    int64_t limit;
    bool (*load)(const std::string& path);
  };
  const Kind kinds[] = {
      {"big.a3d", core::kMaxPoolFile, [](const std::string& p) { return project::load_shape(p, 0, 0); }},
      {"big.i3d", core::kMaxPoolFile, [](const std::string& p) { return sim::load_track(p, 1, 0); }},
      {"big.m3d", core::kMaxPoolFile + sim::kMapHeaderBytes, [](const std::string& p) { return sim::load_map(p, 2, 0); }},
      {"big.pcx", core::kMaxPoolFile, [](const std::string& p) {
         // The sprite loader's outcome is read from the objects: slot 3 gets the oversized file
         // and slot 4 a missing one. Equal objects mean both took the default, and the comparison
         // then gives false like the other loaders. Since one message is expected in all, the
         // missing file must not add another.
         overlay::load_sprite(p, 3);  // the default sprite, as for a missing file
         overlay::load_sprite(core::base_folder() + "sprites/missing.pcx", 4);
         return std::memcmp(project::object(3), project::object(4), 64) != 0;
       }},
  };
  project::pool_reset();
  for (const Kind& k : kinds) {
    const std::string p = path(k.name);
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Sets the size to one byte over the limit without writing any data, the smallest file that
    // must be refused.
    ASSERT_EQ(ftruncate(fileno(f), off_t(k.limit + 1)), 0);
    std::fclose(f);
    told.clear();
    EXPECT_FALSE(k.load(p)) << k.name;
    ASSERT_EQ(told.size(), 1u) << k.name;
    EXPECT_EQ(told[0], "The file " + p + " is larger than the " + std::to_string(k.limit) +
                           " bytes a file of its kind may have: it was not read");
  }
  // The reporter is global, so it is taken out again before other tests load files.
  core::set_file_reporter(nullptr);
}

}  // namespace
}  // namespace scene_test
