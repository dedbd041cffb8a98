// The 3D models of the demo race and the gallery: the textured ground grid of the circuit (the
// ground shape, flagged so), the start line, the two hover racers, the barrels, the checkpoint
// gates, the grandstand, the gallery's floor and its animated crystal visual, and the rival's
// racing line as a track file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/demo_assets.h"
#include "assets/demo_track.h"
#include "assets/generators.h"
#include "project/aspect3d.h"
#include "formats/file3ds.h"
#include "formats/palette.h"

namespace assets::demo {
namespace {

using project::ShapeFace;
namespace face_flag = project::face_flag;

constexpr double kPi = 3.14159265358979323846;

// A point in metres.
struct P {
  double x = 0, y = 0, z = 0;
  P operator+(P b) const { return {x + b.x, y + b.y, z + b.z}; }
  P operator-(P b) const { return {x - b.x, y - b.y, z - b.z}; }
  P operator*(double s) const { return {x * s, y * s, z * s}; }
};
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

int entry(int r, int g, int b) { return formats::nearest_entry(r, g, b); }
int32_t plain(int palette_index) { return face_flag::plain | (palette_index << 16); }

// Builds the faces of a shape. Every face is turned so that its front side (the side its
// edges' cross product points to) faces away from the given inside point.
class Shape {
 public:
  // Triangle a, b, c.
  void tri(P a, P b, P c, int32_t flags, P inside, int32_t texture = 0) {
    if (dot(cross(b - a, c - a), (a + b + c) * (1.0 / 3) - inside) < 0) std::swap(b, c);
    add(flags, texture, a, b, c);
  }
  // Parallelogram with corners a, b, c and b + c - a.
  void quad(P a, P b, P c, int32_t flags, P inside, int32_t texture = 0) {
    if (dot(cross(b - a, c - a), (b + c) * 0.5 - inside) < 0) std::swap(b, c);
    add(flags | face_flag::quad, texture, a, b, c);
  }
  // Any convex four-cornered face a, b, c, d in order round its edge, as two triangles.
  void four(P a, P b, P c, P d, int32_t flags, P inside) {
    tri(a, b, c, flags, inside);
    tri(a, c, d, flags, inside);
  }
  void box(P lo, P hi, int32_t flags) { box(lo, hi, flags, flags, flags); }
  // A box with its own flags for the top, the bottom and the four sides.
  void box(P lo, P hi, int32_t top, int32_t bottom, int32_t sides) {
    const P c = (lo + hi) * 0.5;
    quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, top, c);
    quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, bottom, c);
    quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, sides, c);
    quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, sides, c);
    quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, sides, c);
    quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, sides, c);
  }
  // The faces in the order they were added, vertices in 1/1000 m.
  const std::vector<ShapeFace>& faces() const { return faces_; }

  std::vector<uint8_t> encode(int tile = 0, std::vector<uint8_t> texture = {},
                              int32_t shape_flags = 0) const {
    int32_t header[16] = {};
    header[project::shape_word::texture_flag] = 0;
    header[project::shape_word::tile] = tile > 0 ? tile : 16;
    header[project::shape_word::vertex_scale] = 256;
    header[9] = shape_flags;  // offset 36 of the file: bit 0 marks the ground shape
    texture.resize(project::shape_texture_bytes(faces_, header[project::shape_word::tile]), 0);
    return project::encode_shape(header, faces_, texture);
  }

 private:
  static int32_t mm(double metres) { return int32_t(std::lround(metres * 1000)); }
  void add(int32_t flags, int32_t texture, P a, P b, P c) {
    ShapeFace f{};
    f.flags = flags;
    f.texture = texture;
    const P v[4] = {a, b, c, b + c - a};
    for (int k = 0; k < 4; ++k) {
      f.v[k][0] = mm(v[k].x);
      f.v[k][1] = mm(v[k].y);
      f.v[k][2] = mm(v[k].z);
    }
    faces_.push_back(f);
  }
  std::vector<ShapeFace> faces_;
};

template <class Bytes>
bool write(const std::filesystem::path& path, const Bytes& bytes) {
  return write_file(path, bytes.data(), bytes.size());
}

// A small repeatable noise in -1..1 (no state, so the pictures come out the same every build).
double noise(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xFFFF) / 32767.5 - 1.0;
}

// ---- The ground grid ---------------------------------------------------------------------------

constexpr int kTile = 32;  // texels per side of a cell's tile

// Tiles of the ground texture: each distinct look of a cell gets one tile of the texture.
class GroundTexture {
 public:
  // The tile for a cell of the given kind; kind encodes road or grass and, for grass, which
  // neighbours are road (their kerbs are painted along those edges).
  int32_t tile_of(int kind) {
    auto it = tiles_.find(kind);
    if (it != tiles_.end()) return it->second;
    const int n = int(tiles_.size());
    const int32_t offset = (n / 8) * kTile * 256 + (n % 8) * kTile;
    tiles_[kind] = offset;
    draw(kind, offset, n);
    return offset;
  }
  std::vector<uint8_t> texels() const { return texels_; }

  // Kinds: 0 road; 1 + bits of grass: bit 0..3 road to the north, east, south, west; bits 4..7
  // road only diagonally to the north-east, south-east, south-west, north-west.
  static constexpr int kRoad = 0;

 private:
  void put(int32_t offset, int row, int col, int r, int g, int b) {
    const size_t at = size_t(offset) + size_t(row) * 256 + size_t(col);
    if (texels_.size() < at + 1) texels_.resize((at / (256 * kTile) + 1) * 256 * kTile, 0);
    texels_[at] = uint8_t(entry(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
  }
  // Texel (row, col) of a tile lies at x = row / kTile and z = col / kTile of the cell (the
  // shape's quads put the tile's columns along +z and its rows along +x).
  void draw(int kind, int32_t offset, int seed) {
    for (int row = 0; row < kTile; ++row)
      for (int col = 0; col < kTile; ++col) {
        const int x = row, z = col;  // cell-local texel coordinates, east and north
        const double n = noise(x, z, seed * 7 + 1), n2 = noise(x / 4, z / 4, 3);
        if (kind == kRoad) {
          // Dark asphalt with a few pale grains and darker patches (greys of the palette).
          const int v = n > 0.94 ? 144 : (n2 < -0.55 && n < -0.3) ? 60 : 80;
          put(offset, row, col, v, v, v);
          continue;
        }
        // Grass with a mowing stripe pattern, and kerbs along the edges next to the road.
        const int bits = kind - 1;
        const bool stripe = ((x / 8) & 1) != 0;
        int r = int(40 + 18 * n), g = int(118 + 30 * n + (stripe ? 14 : 0)), b = int(24 + 10 * n);
        constexpr int kKerb = 9;  // texels of kerb, about 1.4 m
        const bool north = (bits & 1) && z >= kTile - kKerb, east = (bits & 2) && x >= kTile - kKerb;
        const bool south = (bits & 4) && z < kKerb, west = (bits & 8) && x < kKerb;
        const bool ne = (bits & 16) && x >= kTile - kKerb && z >= kTile - kKerb;
        const bool se = (bits & 32) && x >= kTile - kKerb && z < kKerb;
        const bool sw = (bits & 64) && x < kKerb && z < kKerb;
        const bool nw = (bits & 128) && x < kKerb && z >= kTile - kKerb;
        if (north || east || south || west || ne || se || sw || nw) {
          // Red and white blocks of 8 texels along the edge.
          const int along = (north || south) ? x : z;
          const bool red = ((along / 8) & 1) != 0;
          r = red ? 208 + int(16 * n) : 236 + int(10 * n);
          g = red ? 30 + int(10 * n) : 236 + int(10 * n);
          b = red ? 30 + int(10 * n) : 236 + int(10 * n);
        }
        put(offset, row, col, r, g, b);
      }
  }
  std::map<int, int32_t> tiles_;
  std::vector<uint8_t> texels_;
};

int cell_kind(int i, int j) {
  if (is_road(i, j)) return GroundTexture::kRoad;
  int bits = 0;
  if (is_road(i, j + 1)) bits |= 1;
  if (is_road(i + 1, j)) bits |= 2;
  if (is_road(i, j - 1)) bits |= 4;
  if (is_road(i - 1, j)) bits |= 8;
  if (!(bits & 3) && is_road(i + 1, j + 1)) bits |= 16;
  if (!(bits & 6) && is_road(i + 1, j - 1)) bits |= 32;
  if (!(bits & 12) && is_road(i - 1, j - 1)) bits |= 64;
  if (!(bits & 9) && is_road(i - 1, j + 1)) bits |= 128;
  return 1 + bits;
}

// The ground: one textured quad per cell, flat at height 0, in rows from the south edge
// (j = 0) northwards and in each row from the west edge. Vertex 0 of a cell is its south-west
// corner, vertex 1 the north-west and vertex 2 the south-east corner, so the first face gives
// the grid's cell size (z of vertex 1 - z of vertex 0) and its cells per side
// (-2 z / size of vertex 0). The ground flag is set.
std::vector<uint8_t> ground_shape() {
  GroundTexture texture;
  Shape s;
  const double cell = kCellMm / 1000.0, half = kHalfMm / 1000.0;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const P sw{-half + i * cell, 0, -half + j * cell};
      const int32_t tile = texture.tile_of(cell_kind(i, j));
      s.quad(sw, sw + P{0, 0, cell}, sw + P{cell, 0, 0}, 0, sw + P{cell / 2, -1, cell / 2}, tile);
    }
  return s.encode(kTile, texture.texels(), int32_t(project::kGroundShape));
}

// ---- Small models --------------------------------------------------------------------------------

// The start line: a chequered strip across the road, two rows of ten squares, a hand's breadth
// above the ground. It lies along z (the road runs east there) and is 1.5 m deep in x.
std::vector<uint8_t> start_line() {
  Shape s;
  const int black = plain(entry(16, 16, 16)), white = plain(entry(240, 240, 240));
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 10; ++k) {
      const P a{-0.75 + row * 0.75, 0.04, -7.5 + k * 1.5};
      s.quad(a, a + P{0.75, 0, 0}, a + P{0, 0, 1.5}, ((row + k) & 1) ? black : white, a + P{0.3, -1, 0.7});
    }
  return s.encode();
}

struct Livery {
  int body, dark, stripe, glass, glow;
};

// A hover racer 2.5 m wide and 4 m long, nose toward +z, floating 0.05 m above its origin:
// a wedge hull with a stripe, a canopy, side pontoons, a tail fin and two glowing thrusters.
std::vector<uint8_t> hover(const Livery& c) {
  Shape s;
  const P inside{0, 0.5, 0};
  const P bbl{-1.0, 0.25, -1.8}, bbr{1.0, 0.25, -1.8}, btl{-0.9, 0.8, -1.8}, btr{0.9, 0.8, -1.8};
  const P fbl{-0.4, 0.25, 2.0}, fbr{0.4, 0.25, 2.0}, ftl{-0.3, 0.45, 2.0}, ftr{0.3, 0.45, 2.0};
  s.four(btl, btr, ftr, ftl, plain(c.body), inside);   // deck
  s.four(bbl, bbr, fbr, fbl, plain(c.dark), inside);   // belly
  s.four(bbl, btl, ftl, fbl, plain(c.body), inside);   // sides
  s.four(bbr, btr, ftr, fbr, plain(c.body), inside);
  s.four(bbl, bbr, btr, btl, plain(c.dark), inside);   // tail
  s.four(fbl, fbr, ftr, ftl, plain(c.body), inside);   // nose
  // Stripe along the deck, a little above it.
  auto deck_y = [](double z) { return 0.8 + (0.45 - 0.8) * (z + 1.8) / 3.8 + 0.02; };
  s.four({-0.16, deck_y(-1.8), -1.8}, {0.16, deck_y(-1.8), -1.8}, {0.1, deck_y(2.0), 2.0},
         {-0.1, deck_y(2.0), 2.0}, plain(c.stripe), {0, 0, 0});
  // Canopy: a sloped block on the deck.
  const P cb0{-0.45, deck_y(-0.7) - 0.02, -0.7}, cb1{0.45, deck_y(-0.7) - 0.02, -0.7};
  const P cb2{0.42, deck_y(0.7) - 0.02, 0.7}, cb3{-0.42, deck_y(0.7) - 0.02, 0.7};
  const P ct0{-0.28, 1.08, -0.45}, ct1{0.28, 1.08, -0.45}, ct2{0.24, 1.0, 0.25}, ct3{-0.24, 1.0, 0.25};
  const P cin{0, 0.8, -0.2};
  s.four(ct0, ct1, ct2, ct3, plain(c.glass), cin);
  s.four(cb0, cb1, ct1, ct0, plain(c.dark), cin);
  s.four(cb1, cb2, ct2, ct1, plain(c.glass), cin);
  s.four(cb2, cb3, ct3, ct2, plain(c.glass), cin);
  s.four(cb3, cb0, ct0, ct3, plain(c.glass), cin);
  // Pontoons.
  s.box({-1.28, 0.05, -1.9}, {-0.98, 0.45, 1.3}, plain(c.stripe), plain(c.dark), plain(c.dark));
  s.box({0.98, 0.05, -1.9}, {1.28, 0.45, 1.3}, plain(c.stripe), plain(c.dark), plain(c.dark));
  // Tail fin, both sides.
  for (double side : {-1.0, 1.0}) {
    const double x = 0.05 * side;
    s.tri({x, 0.78, -1.8}, {x, 1.75, -1.95}, {x, 0.72, -0.9}, plain(c.body), {-side, 1.0, -1.5});
  }
  // Thrusters with glowing ends.
  for (double side : {-1.0, 1.0}) {
    const double x0 = side < 0 ? -0.8 : 0.4;
    s.box({x0, 0.3, -2.05}, {x0 + 0.4, 0.66, -1.78}, plain(c.dark));
    const P g{x0 + 0.05, 0.35, -2.07};
    s.quad(g, g + P{0.3, 0, 0}, g + P{0, 0.26, 0}, plain(c.glow), g + P{0.15, 0.13, 1});
  }
  return s.encode();
}

// An oil drum, 0.9 m across and 1 m tall, centred on its origin: orange with a white band
// and a grey lid.
std::vector<uint8_t> barrel() {
  Shape s;
  const int orange = plain(entry(240, 112, 16)), white = plain(entry(240, 240, 240));
  const int lid = plain(entry(80, 80, 80)), rim = plain(entry(144, 144, 144));
  constexpr int kSides = 8;
  const double r = 0.45;
  auto ring = [&](int k, double y) {
    const double a = 2 * kPi * (k + 0.5) / kSides;
    return P{r * std::sin(a), y, r * std::cos(a)};
  };
  const double bands[4] = {-0.5, -0.1, 0.1, 0.5};
  for (int band = 0; band < 3; ++band)
    for (int k = 0; k < kSides; ++k) {
      const P a = ring(k, bands[band]), b = ring(k + 1, bands[band]), c = ring(k, bands[band + 1]);
      s.quad(a, b, c, band == 1 ? white : orange, {0, (bands[band] + bands[band + 1]) / 2, 0});
    }
  for (int k = 0; k < kSides; ++k) {
    const P a = ring(k, 0.5), b = ring(k + 1, 0.5);
    const P ia = a * 0.7 + P{0, 0.5 * 0.3, 0}, ib = b * 0.7 + P{0, 0.5 * 0.3, 0};
    s.four(a, b, ib, ia, rim, {0, 0, 0});
    s.tri(ia, ib, {0, 0.5, 0}, lid, {0, 0, 0});
    s.tri(ring(k, -0.5), ring(k + 1, -0.5), {0, -0.5, 0}, lid, {0, 0, 0});
  }
  return s.encode();
}

// A checkpoint gate across the road: two posts 16 m apart (at x = -8 and +8) and a banner
// between them 4 to 5 m up; the start gate's banner is chequered.
std::vector<uint8_t> gate(bool start) {
  Shape s;
  const int post = plain(entry(240, 208, 16)), base = plain(entry(48, 48, 48));
  const int blue = plain(entry(16, 80, 208)), white = plain(entry(240, 240, 240));
  const int black = plain(entry(16, 16, 16));
  for (double x : {-8.0, 8.0}) {
    s.box({x - 0.35, 0, -0.35}, {x + 0.35, 4.0, 0.35}, post);
    s.box({x - 0.6, 0, -0.6}, {x + 0.6, 0.5, 0.6}, base);
  }
  // Banner: 16 columns by 2 rows of squares on both faces, and a plain top and bottom.
  for (double zf : {-0.15, 0.15})
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < 16; ++k) {
        const P a{-8.0 + k, 4.0 + row * 0.5, zf};
        const bool dark = ((row + k) & 1) != 0;
        const int colour = start ? (dark ? black : white) : (dark || row == 0 ? blue : white);
        s.quad(a, a + P{1.0, 0, 0}, a + P{0, 0.5, 0}, colour, {a.x + 0.5, a.y + 0.25, 0});
      }
  s.quad({-8, 5.0, -0.15}, {8, 5.0, -0.15}, {-8, 5.0, 0.15}, start ? white : blue, {0, 4.5, 0});
  s.quad({-8, 4.0, -0.15}, {8, 4.0, -0.15}, {-8, 4.0, 0.15}, start ? white : blue, {0, 4.5, 0});
  return s.encode();
}

// A grandstand 24 m long facing +z: stepped seats in rows of colours under a roof on posts.
std::vector<uint8_t> grandstand() {
  Shape s;
  const int concrete = plain(entry(144, 144, 144)), roof = plain(entry(208, 16, 16));
  const int post = plain(entry(80, 80, 80));
  const int seats[3] = {plain(entry(16, 80, 208)), plain(entry(240, 240, 240)), plain(entry(240, 208, 16))};
  for (int step = 0; step < 6; ++step) {
    const double z0 = -step * 1.0, y1 = 0.6 * (step + 1);
    s.box({-12, 0, z0 - 1.0}, {12, y1, z0}, seats[step % 3], concrete, concrete);
  }
  for (double x : {-11.5, 0.0, 11.5}) s.box({x - 0.15, 0, -6.3}, {x + 0.15, 6.0, -6.0}, post);
  s.box({-12.5, 6.0, -6.8}, {12.5, 6.3, 0.8}, roof);
  return s.encode();
}

// The gallery's floor: a round plate of rings, 12 m across, alternating two colours.
std::vector<uint8_t> gallery_floor() {
  Shape s;
  const int ca = plain(entry(48, 48, 80)), cb = plain(entry(80, 80, 112)), centre = plain(entry(176, 144, 16));
  constexpr int kAround = 24;
  const double radii[5] = {0.0, 1.2, 2.8, 4.4, 6.0};
  for (int ring = 0; ring < 4; ++ring)
    for (int k = 0; k < kAround; ++k) {
      auto at = [&](double r, int i) {
        const double a = 2 * kPi * i / kAround;
        return P{r * std::sin(a), 0, r * std::cos(a)};
      };
      const int colour = ring == 0 ? centre : ((ring + k) & 1) ? ca : cb;
      const P below{0, -1, 0};
      if (ring == 0) s.tri(at(0, 0), at(radii[1], k), at(radii[1], k + 1), colour, below);
      else s.four(at(radii[ring], k), at(radii[ring + 1], k), at(radii[ring + 1], k + 1), at(radii[ring], k), colour, below);
    }
  return s.encode();
}

// ---- The gallery's crystal ------------------------------------------------------------------------

using formats::Triangle;
using formats::TriangleList;
using core::Vec3;

Triangle outward(Vec3 a, Vec3 b, Vec3 c, Vec3 centre) {
  const Vec3 n = core::cross(b - a, c - a);
  if (core::dot(n, (a + b + c) * (1.0f / 3.0f) - centre) < 0) std::swap(b, c);
  return Triangle{{a, b, c}};
}

// Frame k of 12: a four-sided double pyramid turned by k / 12 of a quarter turn (so the last
// frame leads back into the first) and breathing in size.
TriangleList crystal(int k) {
  const double turn = kPi / 2 * k / 12, grow = 1.0 + 0.08 * std::sin(2 * kPi * k / 12);
  TriangleList t;
  const Vec3 top(0, float(1.6 * grow), 0), bottom(0, float(-1.1 * grow), 0);
  Vec3 ring[4];
  for (int i = 0; i < 4; ++i) {
    const double a = turn + kPi / 2 * i;
    ring[i] = Vec3(float(0.9 * grow * std::sin(a)), 0.2f, float(0.9 * grow * std::cos(a)));
  }
  for (int i = 0; i < 4; ++i) {
    t.push_back(outward(ring[i], ring[(i + 1) % 4], top, Vec3(0, 0.2f, 0)));
    t.push_back(outward(ring[i], ring[(i + 1) % 4], bottom, Vec3(0, 0.2f, 0)));
  }
  return t;
}

// Frame k of 12: eight small cubes circling the crystal the other way, an eighth of a turn
// over the twelve frames.
TriangleList moons(int k) {
  TriangleList t;
  const double turn = -kPi / 4 * k / 12;
  for (int m = 0; m < 8; ++m) {
    const double a = turn + kPi / 4 * m;
    const Vec3 c(float(2.2 * std::sin(a)), float(0.2 + 0.35 * std::sin(a * 2)), float(2.2 * std::cos(a)));
    const float h = 0.16f;
    for (int axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2) {
        Vec3 q[4];
        for (int i = 0; i < 4; ++i) {
          float p[3];
          p[axis] = sign * h;
          p[(axis + 1) % 3] = (i == 1 || i == 2) ? h : -h;
          p[(axis + 2) % 3] = i >= 2 ? h : -h;
          q[i] = c + Vec3(p[0], p[1], p[2]);
        }
        t.push_back(outward(q[0], q[1], q[2], c));
        t.push_back(outward(q[0], q[2], q[3], c));
      }
  }
  return t;
}

// The visual: 12 frames, each the crystal (shiny cyan) and its moons (gold), colour only.
std::string crystal_visual() {
  std::string v;
  for (int k = 1; k <= 12; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "./visuals/demo/crystal%02d.3ds", k);
    v += std::to_string(k) + "|./images/default_.bmp|" + name +
         "|0|3|1|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|64|208|240|0|1|" + name + "|0\r\n";
    std::snprintf(name, sizeof name, "./visuals/demo/moons%02d.3ds", k);
    v += std::to_string(k) + "|./images/default_.bmp|" + name +
         "|0|3|1|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|240|192|48|0|1|" + name + "|0\r\n";
  }
  return v;
}

// ---- The rival's racing line ----------------------------------------------------------------------

// Corners of the racing line (metres), in the order of the lap; the line rounds each corner
// with an arc of the given radius.
struct Corner {
  double x, z, radius;
};
const Corner kLine[] = {
    {43.0, -32.5, 9.5},   // south-east hairpin, first half
    {43.0, -12.5, 9.5},   // second half
    {7.5, -12.5, 6.0},    // into the notch
    {7.5, 12.5, 6.0},     // out of the notch
    {43.0, 12.5, 9.5},    // north-east hairpin
    {43.0, 32.5, 9.5},
    {-42.5, 32.5, 9.0},   // north-west corner
    {-42.5, -32.5, 9.0},  // south-west corner
};

struct PathPoint {
  double x, z;
  bool bend;  // on one of the corner arcs
};

// Samples one lap of the racing line about every `step` metres, from the point (x0, z0) on the
// south straight round the circuit back to it (the last sample is not repeated).
std::vector<PathPoint> racing_lap(double x0, double z0, double step) {
  std::vector<PathPoint> out;
  auto straight = [&](double ax, double az, double bx, double bz) {
    const int count = std::max(1, int(std::ceil(std::hypot(bx - ax, bz - az) / step)));
    for (int i = 0; i < count; ++i) out.push_back({ax + (bx - ax) * i / count, az + (bz - az) * i / count, false});
  };
  const int n = int(sizeof kLine / sizeof kLine[0]);
  double px = x0, pz = z0;
  for (int k = 0; k < n; ++k) {
    const Corner& c = kLine[k];
    const Corner& next = kLine[(k + 1) % n];
    const double ul = std::hypot(c.x - px, c.z - pz), vl = std::hypot(next.x - c.x, next.z - c.z);
    const double dx0 = (c.x - px) / ul, dz0 = (c.z - pz) / ul;
    const double dx1 = (next.x - c.x) / vl, dz1 = (next.z - c.z) / vl;
    // A right-angle corner: the arc starts r before the corner and ends r after it, round the
    // centre r to the inside of both legs.
    const double r = c.radius;
    const double sx = c.x - dx0 * r, sz = c.z - dz0 * r, ex = c.x + dx1 * r, ez = c.z + dz1 * r;
    straight(px, pz, sx, sz);
    const double cx = sx + dx1 * r, cz = sz + dz1 * r;
    double a0 = std::atan2(sz - cz, sx - cx), a1 = std::atan2(ez - cz, ex - cx);
    const bool left = dx0 * dz1 - dz0 * dx1 > 0;  // x east, z north: a left turn goes round
    if (left && a1 < a0) a1 += 2 * kPi;            // the centre anticlockwise
    if (!left && a1 > a0) a1 -= 2 * kPi;
    const int count = std::max(1, int(std::ceil(std::abs(a1 - a0) * r / step)));
    for (int i = 0; i < count; ++i) {
      const double a = a0 + (a1 - a0) * i / count;
      out.push_back({cx + r * std::cos(a), cz + r * std::sin(a), true});
    }
    px = ex, pz = ez;
  }
  straight(px, pz, x0, z0);
  return out;
}

// The rival's track: one record per tick, the first absolute (start place and heading), the
// others differences. From a standing start behind the start line the rival merges onto the
// racing line and flies `laps` laps and a half at `fast` m/s on the straights and `slow` m/s in
// the bends, braking and accelerating at most 9 m/s per second, and comes to a stop.
std::vector<uint8_t> rival_track(double start_x, double start_z, int laps) {
  constexpr double kStep = 0.05;
  constexpr double kJoinX = -8.0, kJoinZ = -32.5;  // where the start lane meets the line
  std::vector<PathPoint> path;
  const int lead = int(std::ceil(std::hypot(kJoinX - start_x, kJoinZ - start_z) / kStep));
  for (int i = 0; i < lead; ++i)
    path.push_back({start_x + (kJoinX - start_x) * i / lead, start_z + (kJoinZ - start_z) * i / lead, false});
  const std::vector<PathPoint> lap = racing_lap(kJoinX, kJoinZ, kStep);
  for (int k = 0; k < laps; ++k) path.insert(path.end(), lap.begin(), lap.end());
  path.insert(path.end(), lap.begin(), lap.begin() + std::ptrdiff_t(lap.size() / 2));
  const size_t n = path.size();
  // Headings along the path, unwrapped so that they change smoothly.
  auto direction = [&](size_t i) {
    const PathPoint& a = path[std::min(i, n - 2)];
    const PathPoint& b = path[std::min(i, n - 2) + 1];
    return std::atan2(-(b.x - a.x), b.z - a.z);  // 0 toward +z, -90 degrees toward +x
  };
  std::vector<double> heading(n);
  heading[0] = direction(0);
  for (size_t i = 1; i < n; ++i) {
    double d = direction(i) - direction(i - 1);
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    heading[i] = heading[i - 1] + d;
  }
  // Speed: the bend or straight speed, limited by the distances to accelerate and to brake,
  // from a standstill at the start to a standstill at the end.
  constexpr double kFast = 24.0, kSlow = 13.5, kAccel = 9.0;
  std::vector<double> speed(n);
  for (size_t i = 0; i < n; ++i) speed[i] = path[i].bend ? kSlow : kFast;
  speed.front() = speed.back() = 0;
  for (size_t i = 1; i < n; ++i)
    speed[i] = std::min(speed[i], std::sqrt(speed[i - 1] * speed[i - 1] + 2 * kAccel * kStep));
  for (size_t i = n - 1; i-- > 0;)
    speed[i] = std::min(speed[i], std::sqrt(speed[i + 1] * speed[i + 1] + 2 * kAccel * kStep));
  // Tick by tick along the samples (at least a little way each tick, so that it gets going).
  std::vector<int32_t> words;
  int32_t prev[6] = {};
  double at = 0;
  for (bool first = true;; first = false) {
    const size_t i = std::min(size_t(at), n - 1);
    const PathPoint& p = path[i];
    const int32_t now[6] = {int32_t(std::lround(p.x * 512000)), 0, int32_t(std::lround(p.z * 512000)), 0,
                            int32_t(std::lround(heading[i] * 184320 / (2 * kPi))), 0};
    for (int k = 0; k < 6; ++k) words.push_back(first ? now[k] : now[k] - prev[k]);
    std::memcpy(prev, now, sizeof prev);
    if (i == n - 1) break;
    at = std::min(double(n - 1), at + std::max(speed[i], 0.3) / 30.0 / kStep);
  }
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

// Start place of the rival on the south straight (metres), behind the start line at x = -20
// and a little behind the player (at x = -28 on the inside lane); the race has three laps.
constexpr double kRivalStartX = -33.0, kRivalStartZ = -36.0;

bool write_models(const std::filesystem::path& base) {
  const std::filesystem::path shapes = base / "3dshapes/demo";
  bool ok = write(shapes / "ground.a3d", ground_shape());
  ok = ok && write(shapes / "startline.a3d", start_line());
  const Livery red{entry(208, 16, 16), entry(80, 16, 16), entry(240, 240, 240), entry(16, 80, 144),
                   entry(240, 176, 16)};
  const Livery blue{entry(16, 80, 208), entry(16, 16, 80), entry(240, 208, 16), entry(80, 144, 208),
                    entry(80, 208, 240)};
  ok = ok && write(shapes / "hover_red.a3d", hover(red));
  ok = ok && write(shapes / "hover_blue.a3d", hover(blue));
  ok = ok && write(shapes / "barrel.a3d", barrel());
  ok = ok && write(shapes / "gate.a3d", gate(false));
  ok = ok && write(shapes / "gate_start.a3d", gate(true));
  ok = ok && write(shapes / "grandstand.a3d", grandstand());
  ok = ok && write(shapes / "floor.a3d", gallery_floor());
  for (int k = 1; k <= 12; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "crystal%02d.3ds", k);
    ok = ok && write(base / "visuals/demo" / name, formats::encode_3ds(crystal(k), "crystal"));
    std::snprintf(name, sizeof name, "moons%02d.3ds", k);
    ok = ok && write(base / "visuals/demo" / name, formats::encode_3ds(moons(k), "moons"));
  }
  ok = ok && write(base / "visuals/demo/crystal.v3d", crystal_visual());
  ok = ok && write(base / "tracks/demo/rival.i3d", rival_track(kRivalStartX, kRivalStartZ, 3));
  return ok;
}

}  // namespace assets::demo
