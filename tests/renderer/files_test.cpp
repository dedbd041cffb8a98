// Readers of the renderer: BMP (palette, true colour, RLE8), PPM and text ".x" meshes, and
// the conversion of images into textures.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/config.h"
#include "tests/renderer/fixture.h"
#include "tests/shell/program.h"

namespace scene_test {
namespace {

// Builds BMP files byte by byte, feeds them and inline PPM and ".x" text to the readers, and
// compares the pixels, texels and mesh data that come out with values worked out by hand. put16
// and put32 append integers low byte first, and make_bmp uses them for the headers and palette in
// front of its pixel rows. Most tests decode from memory; one also renders the loaded mesh through
// RenderRig. The last test writes files to a scratch folder and points the configured base folder
// there while it loads them.
void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 255), b.push_back(v >> 8 & 255); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A BMP of the given depth from rows of pixel values (indexes or 0xRRGGBB), bottom-up.
std::vector<uint8_t> make_bmp(int bits, int w, int h, const std::vector<uint32_t>& px,
                              const std::vector<uint32_t>& palette, int compression = 0,
                              const std::vector<uint8_t>& rle = {}) {
  // px holds the top row first, so the loop below starts at the last row: a BMP with positive
  // height stores its bottom row first. With compression 1, px is not read and rle becomes the
  // pixel data unchanged.
  std::vector<uint8_t> data;
  if (compression == 1) {
    data = rle;
  } else {
    // BMP rows are padded to multiples of 4 bytes. Five pixels of 24 bits make 120 bits, (120 +
    // 31) / 32 = 4 units, so the row takes 16 bytes of which 15 hold pixels.
    size_t row = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::vector<uint8_t> r(row, 0);
      for (int x = 0; x < w; ++x) {
        uint32_t v = px[y * w + x];
        switch (bits) {
          // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0.
          case 1: r[x / 8] |= (v & 1) << (7 - x % 8); break;
          // An even x takes the high half of the byte, an odd x the low half.
          case 4: r[x / 2] |= (v & 15) << (x % 2 ? 0 : 4); break;
          case 8: r[x] = v; break;
          case 24: r[3 * x] = v & 255, r[3 * x + 1] = v >> 8 & 255, r[3 * x + 2] = v >> 16 & 255; break;
          case 32: r[4 * x] = v & 255, r[4 * x + 1] = v >> 8 & 255, r[4 * x + 2] = v >> 16 & 255; break;
        }
      }
      data.insert(data.end(), r.begin(), r.end());
    }
  }
  std::vector<uint8_t> b = {'B', 'M'};
  // Pixel data start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette colour; with four colours that is byte 70.
  uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  put32(b, offset + static_cast<uint32_t>(data.size()));
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  // Width lands at byte 18, height at 22 and, on the next line, the bit count at 28.
  // BadImagesAreRefused patches those positions, so the layout and that test must change together.
  put32(b, w), put32(b, h);
  put16(b, 1), put16(b, bits);
  put32(b, compression), put32(b, static_cast<uint32_t>(data.size()));
  put32(b, 2835), put32(b, 2835);
  put32(b, static_cast<uint32_t>(palette.size())), put32(b, 0);
  // Written low byte first, 0xRRGGBB becomes blue, green, red, zero, which is the byte order of a
  // BMP palette entry.
  for (uint32_t c : palette) put32(b, c);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(RenderFiles, BmpOfEveryDepth) {
  const int w = 5, h = 3;
  std::vector<uint32_t> idx, rgb;
  // With an odd width the alternating indexes give rows 0 and 2 the same pattern, so an
  // upside-down image would still match here. The 15 rgb values all differ, from 0x102030 to
  // 0xF1E2D0, and pin the row order.
  for (int i = 0; i < w * h; ++i) idx.push_back(i % 2), rgb.push_back(0x102030u * (i + 1) & 0xFFFFFF);
  std::vector<uint32_t> pal = {0x000000, 0xFF8040, 0x00FF00, 0x0000FF};
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> file = make_bmp(bits, w, h, idx, pal);
    Image im;
    std::string err;
    ASSERT_TRUE(decode_bmp(file.data(), file.size(), im, &err)) << err;
    // Depths 1 and 4 are widened to one index per byte, so all three palette depths decode to an
    // 8-bit image.
    EXPECT_EQ(im.depth, 8);
    EXPECT_EQ(im.width, w);
    EXPECT_EQ(im.raw(1, 0), 1u);
    EXPECT_EQ(im.raw(0, 0), 0u);
    // Pixel (1, 2) is entry 2 · 5 + 1 = 11, which is odd, so it has index 1 and the second palette
    // colour.
    EXPECT_EQ(im.rgb(1, 2), 0xFF8040u);
  }
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> file = make_bmp(bits, w, h, rgb, {});
    Image im;
    ASSERT_TRUE(decode_bmp(file.data(), file.size(), im, nullptr));
    EXPECT_EQ(im.depth, 32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(im.rgb(x, y), rgb[y * w + x]);
  }
}

TEST(RenderFiles, BmpRle8) {
  // Row 0 (bottom): literal 2, 2, 2 (padded), run of 2 × index 1, end of line; row 1: delta
  // two to the right, run of one index 1, end of picture.
  std::vector<uint8_t> rle = {0, 3, 2, 2, 2, 0, 2, 1, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1};
  std::vector<uint8_t> file = make_bmp(8, 5, 2, {}, {0x000000, 0x111111, 0x222222}, 1, rle);
  Image im;
  std::string err;
  ASSERT_TRUE(decode_bmp(file.data(), file.size(), im, &err)) << err;
  // Bottom-up: file row 0 is image row 1.
  EXPECT_EQ(im.raw(0, 1), 2u);
  EXPECT_EQ(im.raw(2, 1), 2u);
  EXPECT_EQ(im.raw(3, 1), 1u);
  EXPECT_EQ(im.raw(4, 1), 1u);
  EXPECT_EQ(im.raw(2, 0), 1u);
  // Pixels that the delta jumps over or the stream ends before keep index 0.
  EXPECT_EQ(im.raw(0, 0), 0u);
  EXPECT_EQ(im.raw(3, 0), 0u);
  // A run past the row end or a delta past the picture stays inside the image.
  std::vector<uint8_t> wild = {255, 1, 0, 2, 255, 255, 3, 2, 0, 1};
  std::vector<uint8_t> f2 = make_bmp(8, 5, 2, {}, {0, 0x111111, 0x222222}, 1, wild);
  // Such a stream is accepted, not refused: the run of 255 is far longer than the 5-pixel row, and
  // the delta of 255, 255 leaves a 5 x 2 picture.
  EXPECT_TRUE(decode_bmp(f2.data(), f2.size(), im, &err));
}

TEST(RenderFiles, BadImagesAreRefused) {
  std::vector<uint8_t> good = make_bmp(8, 4, 4, std::vector<uint32_t>(16, 1), {0, 0xFFFFFF});
  Image im;
  std::string err;
  // The file is 14 + 40 + 8 + 16 = 78 bytes long. The cuts end inside the file header, inside the
  // info header, and three bytes short of the last pixel.
  for (size_t cut : {size_t(10), size_t(30), good.size() - 3}) {
    EXPECT_FALSE(decode_bmp(good.data(), cut, im, &err)) << cut;
    EXPECT_FALSE(err.empty());
  }
  std::vector<uint8_t> huge = good;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 − 1
  EXPECT_FALSE(decode_bmp(huge.data(), huge.size(), im, &err));
  std::vector<uint8_t> depth = good;
  // Byte 28 is the low byte of the bit count, and 7 is not a BMP depth.
  depth[28] = 7;
  EXPECT_FALSE(decode_bmp(depth.data(), depth.size(), im, &err));
  // In order: one byte where 2 x 2 pixels need 12, a zero width, two samples where one pixel needs
  // three, and a greyscale map, a kind this reader refuses.
  const char* ppm_bad[] = {"P6\n2 2\n255\n\x01", "P6\n0 2\n255\n", "P3\n1 1\n255\n1 2", "P5\n1 1\n255\n\x01"};
  for (const char* p : ppm_bad) EXPECT_FALSE(decode_ppm(reinterpret_cast<const uint8_t*>(p), std::strlen(p), im, &err)) << p;
  EXPECT_FALSE(load_image("/nonexistent/file.bmp", im, &err));
  EXPECT_EQ(Texture::load("/nonexistent/file.bmp"), nullptr);
}

TEST(RenderFiles, Ppm) {
  // The maximum here is 15, so samples must be scaled up: 15 becomes 255. The comment line inside
  // the header has to be skipped.
  const char text[] = "P3\n# comment\n2 1\n15\n15 0 0  0 15 15\n";
  Image im;
  std::string err;
  ASSERT_TRUE(decode_ppm(reinterpret_cast<const uint8_t*>(text), sizeof text - 1, im, &err)) << err;
  EXPECT_EQ(im.rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(im.rgb(1, 0), 0x00FFFFu);
  std::string bin = "P6\n1 2\n255\n";
  // The explicit length takes exactly six bytes, two pixels. The image is one wide and two high,
  // so the second triple is the lower pixel.
  bin += std::string("\x10\x20\x30\x40\x50\x60", 6);
  ASSERT_TRUE(decode_ppm(reinterpret_cast<const uint8_t*>(bin.data()), bin.size(), im, &err));
  EXPECT_EQ(im.rgb(0, 1), 0x405060u);
}

TEST(RenderTexture, ConversionResamplesAndMarksTransparentTexels) {
  Image im = Image::make(3, 5, 8);  // not powers of two: becomes 4 x 8
  im.palette[1] = 0xFF0000;
  for (int i = 0; i < 15; ++i) im.pixels[i] = i % 3 == 0 ? 0 : 1;
  TexturePtr t = Texture::create(im);
  EXPECT_EQ(t->texel_width(), 4);
  EXPECT_EQ(t->texel_height(), 8);
  EXPECT_FALSE(t->has_transparent_texels());
  // Transparency is switched on after the texture was created, so the texels asked for next must
  // reflect the new setting.
  t->set_decal_transparency(true);
  t->set_decal_transparent_color(0);
  EXPECT_TRUE(t->has_transparent_texels());
  EXPECT_EQ(t->texels()[0] >> 24, 0u);            // column 0 is index 0: transparent
  // The centre of texel 1 falls at 1.5 · 3 / 4 = 1.125, in source column 1. Its left edge, at
  // 0.75, is still in column 0, so sampling from edges would fail here.
  EXPECT_EQ(t->texels()[1], 0xFFFF0000u);         // column 1 is red
  EXPECT_EQ(t->texels()[0] & 0xFFFFFF, 0xFF0000u);  // transparent texels take neighbour colour
  // Large images are limited to 256 texels a side unless full resolution is kept.
  Image big = Image::make(600, 300, 32);
  TexturePtr b = Texture::create(big);
  EXPECT_EQ(b->texel_width(), 256);
  // The limit is lifted on the same texture, which must then grow from 256 texels to the next
  // powers of two: 600 becomes 1024 and 300 becomes 512.
  b->set_full_resolution(true);
  EXPECT_EQ(b->texel_width(), 1024);
  EXPECT_EQ(b->texel_height(), 512);
}

// Face 0 is the square and face 1 the triangle above it, whose tip is vertex 4. One material is
// used by name and the other is defined in place; the template block has to be passed over.
const char kCubeX[] = R"(xof 0302txt 0032
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; }
Header { 1; 0; 1; }
// a unit square and a triangle, with normals, coordinates and two materials
Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;; }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Square {
    5;
    0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 0.0; 0.0;, 0.5; 2.0; 0.0;;
    2;
    4; 0, 1, 2, 3;,
    3; 0, 4, 1;;
    MeshNormals { 1; 0.0; 0.0; -1.0;; 2; 4; 0, 0, 0, 0;, 3; 0, 0, 0;; }
    MeshTextureCoords { 5; 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;, 0.5; -1.0;; }
    MeshMaterialList {
      2; 2; 0, 1;;
      { Red }
      Material { 0.0; 0.0; 1.0; 0.5;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
    }
  }
}
)";

TEST(RenderFiles, XMeshWithNormalsCoordinatesAndMaterials) {
  MeshPtr m = Mesh::create();
  std::string err;
  ASSERT_TRUE(m->load_x(kCubeX, sizeof kCubeX - 1, &err)) << err;
  EXPECT_EQ(m->face_count(), 2);
  EXPECT_EQ(m->vertex_count(), 5);
  EXPECT_EQ(m->face_vertex_count(0), 4);
  EXPECT_EQ(m->face_color(0), 0xFFFF0000u);
  // Diffuse alpha 0.5 becomes 0x80 in the top byte, over pure blue.
  EXPECT_EQ(m->face_color(1), 0x800000FFu);
  Box b = m->box();
  EXPECT_NEAR(b.min.x, 10, 1e-5f);  // placed by the frame's matrix
  EXPECT_NEAR(b.max.y, 2, 1e-5f);
  float u, v;
  // Corner 1 of the triangle is vertex 4, with coordinates (0.5, −1). A v outside 0 to 1 must come
  // through unclamped.
  m->corner_texture_coordinates(1, 1, u, v);
  EXPECT_NEAR(v, -1, 1e-6f);
  EXPECT_NEAR(m->corner_normal(0, 2).z, -1, 1e-6f);
  // The square faces −z (clockwise seen from −z) and is drawn toward a camera there.
  RenderRig rig(64, 64);
  FramePtr f = Frame::create(rig.scene.get());
  // The loaded square spans x 10 to 11 and y 0 to 1, so this offset centres it in front of the
  // camera, on the middle pixel. Unlit quality gives plain red, 0xF800 in 5-6-5, without a light.
  f->set_position(rig.scene.get(), {-10.5f, -0.5f, 0});
  m->set_quality(kQualityUnlitFlat);
  f->add_visual(m);
  rig.draw();
  EXPECT_EQ(rig.at(32, 32), 0xF800);
}

TEST(RenderFiles, BadXFilesAreRefusedAndLeaveTheMeshAlone) {
  const char* bad[] = {
      "xof 0302bin 0032 binary",
      "not a mesh file at all",
      "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 7;; }",  // index out of range
      "xof 0302txt 0032\nMesh { 1000000; 0;0;0;; }",                            // count beyond data
      "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; ",   // unterminated
      "xof 0302txt 0032\nHeader { 1; 0; 1; }",                                   // no mesh
  };
  for (const char* text : bad) {
    // The mesh starts with one face and four vertices, so a partly applied load would show in the
    // counts below.
    MeshPtr m = make_quad(1, 1, 0xFFFFFFFF);
    std::string err;
    EXPECT_FALSE(m->load_x(text, std::strlen(text), &err)) << text;
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(m->face_count(), 1);
    EXPECT_EQ(m->vertex_count(), 4);
  }
  std::string deep = "xof 0302txt 0032\n";
  // The text ends with all 200 frames still open. The load must return false even with no error
  // string to fill.
  for (int i = 0; i < 200; ++i) deep += "Frame {";
  MeshPtr m = Mesh::create();
  EXPECT_FALSE(m->load_x(deep.data(), deep.size(), nullptr));
  EXPECT_FALSE(m->load("/nonexistent/hood1a.x"));
}

// The texture is found beside the .x file through the file layer, so a name written in another
// case than the file on disk ("RED_.BMP" in a mesh made elsewhere) finds it too.
TEST(RenderFiles, XFileTextureIsLoadedBesideTheFileWhateverTheCaseOfItsName) {
  const std::string dir = testing_support::scratch_folder("zuvel-xfile-").string() + "/";
  const std::string old_base = core::config().base;
  core::config().base = dir;  // a model and its texture come from the base folder
  std::vector<uint8_t> bmp = make_bmp(24, 2, 2, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}, {});
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the mesh looks for it. The .x file below relies on the same.
  std::ofstream(dir + "red_.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  for (const char* name : {"red_.bmp", "RED_.BMP", "Red_.Bmp"}) {
    std::ofstream(dir + "tex_.x") << "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;-1;0;; 1; 3; 0, 1, 2;;\n"
                                     "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                                     "TextureFilename { \"" << name << "\"; } } } }\n";
    MeshPtr m = Mesh::create();
    std::string err;
    ASSERT_TRUE(m->load(dir + "tex_.x", &err)) << err;
    // This stops the test when no texture was found, since the next line dereferences it.
    ASSERT_NE(m->face_texture(0), nullptr) << name;
    EXPECT_EQ(m->face_texture(0)->texels()[0], 0xFFFF0000u) << name;
  }
  core::config().base = old_base;
}

}  // namespace
}  // namespace scene_test
