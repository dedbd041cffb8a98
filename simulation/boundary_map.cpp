// Boundary maps: the checked view the queries read, the map builder with its cell test and
// source checksum, and the loader of BOUNDARY elements.
#include "simulation/boundary_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "formats/file3ds.h"
#include "project/objects.h"
#include "platform/messages.h"
#include "project/brainfile.h"
#include "core/config.h"

namespace sim {
namespace {

// Turns a model's triangles into a square grid map that lists, for each cell, the triangles
// overlapping it from above, and gives queries a bounds-checked way to read it. load_map first
// lets rebuild_map_if_changed renew the file when the model's checksum differs, unless the runtime
// is standalone, then load_map_bytes puts the header into the object and the rest into the project
// pool. A query takes a MapView from element_map, goes from cell_of to cell_list, then list_offset
// and triangle. encode_map and MapView must agree on the layout: triangles, cell table, lists,
// with offsets counted from the first triangle.
constexpr uint8_t kMagic[4] = {'d', '3', 'm', '.'};
// A map's header becomes the aspect record, the rest goes into the project data pool.
constexpr int64_t kMaxMapFile = kMapHeaderBytes + core::kMaxPoolFile;

// Copies bytes because a map offset need not be a multiple of 4.
int32_t read32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Does not grow the vector; at + 4 must lie within it.
void put32(std::vector<uint8_t>& out, size_t at, int32_t v) { std::memcpy(out.data() + at, &v, 4); }

using core::data_folder;

// Orientation of c against the line a -> b (exact: coordinates are 32-bit).
int orientation(int64_t ax, int64_t az, int64_t bx, int64_t bz, int64_t cx, int64_t cz) {
  // Differences of 32-bit coordinates need 33 bits and their products up to 66, more than int64_t
  // holds.
  const __int128 v = __int128(bx - ax) * (cz - az) - __int128(bz - az) * (cx - ax);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}
// Compares against the segment's box alone, so it is right just for a point already known to lie
// on the line; callers check for orientation 0 first.
bool on_segment(int64_t ax, int64_t az, int64_t bx, int64_t bz, int64_t cx, int64_t cz) {
  return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(az, bz) <= cz &&
         cz <= std::max(az, bz);
}
// Do the closed segments p1-p2 and q1-q2 meet?
bool segments_meet(int64_t p1x, int64_t p1z, int64_t p2x, int64_t p2z, int64_t q1x, int64_t q1z,
                   int64_t q2x, int64_t q2z) {
  const int d1 = orientation(q1x, q1z, q2x, q2z, p1x, p1z);
  const int d2 = orientation(q1x, q1z, q2x, q2z, p2x, p2z);
  const int d3 = orientation(p1x, p1z, p2x, p2z, q1x, q1z);
  const int d4 = orientation(p1x, p1z, p2x, p2z, q2x, q2z);
  // A true crossing: each segment has its ends strictly on both sides of the other. The tests
  // below catch touching ends and segments on one line.
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  if (d1 == 0 && on_segment(q1x, q1z, q2x, q2z, p1x, p1z)) return true;
  if (d2 == 0 && on_segment(q1x, q1z, q2x, q2z, p2x, p2z)) return true;
  if (d3 == 0 && on_segment(p1x, p1z, p2x, p2z, q1x, q1z)) return true;
  if (d4 == 0 && on_segment(p1x, p1z, p2x, p2z, q2x, q2z)) return true;
  return false;
}

// Metres to whole millimetres, 2.5 to 2500. NaN gives 0 and is sorted out before the conversion,
// which is undefined for it; too large values stop at plus or minus 2147483647.
int32_t to_coarse(float metres) {
  const double v = std::nearbyint(double(metres) * 1000.0);
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

// The processor's truncating conversion: values outside 32 bits (and NaN) give 0x80000000.
int32_t truncate32(double v) {
  // Written as a negated range so that NaN, which fails every comparison, also ends here. The
  // lower bound is one further out because -2147483648.5 still truncates to a value that fits.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// ---- The checked view --------------------------------------------------------------------------

int32_t MapView::word_at(uint32_t at) const { return read32(block_ + at); }

// Shifts the centred coordinate by half the width and scales it to 128 cells. With width 1280, x =
// 0 gives (0 + 640) * 128 / 1280 = column 64, and x = 640 gives 128, which is refused.
bool MapView::cell_of(int32_t x, int32_t z, int& row, int& col) const {
  if (!valid()) return false;
  const int64_t half = width_ >> 1;
  const int64_t r = ((int64_t(z) + half) * 128) / width_;
  const int64_t c = ((int64_t(x) + half) * 128) / width_;
  // As unsigned numbers negative cells become huge, so one comparison rejects both sides.
  if (uint64_t(r) > 127 || uint64_t(c) > 127) return false;
  row = int(r);
  col = int(c);
  return true;
}

bool MapView::cell_list(int row, int col, uint32_t& first, int& count) const {
  // The cell table starts right after the triangles, with one 4-byte offset per cell, row by row.
  // Sums are 64-bit so that bad offsets cannot wrap past the checks.
  const uint64_t entry = uint64_t(triangle_bytes_) + 4 * uint64_t(row * kMapSide + col);
  if (entry + 4 > bytes_) return false;
  const int32_t at = word_at(uint32_t(entry));
  // Offset 0 is what encode_map leaves for a cell without triangles.
  if (at <= 0 || uint64_t(at) + 4 > bytes_) return false;
  const int32_t m = word_at(uint32_t(at));
  if (m <= 0) return false;
  // Words left after the count. A larger stored count is cut to it: in 100 bytes with the list at
  // 88, (100 - 88 - 4) / 4 leaves 2 entries.
  const uint64_t room = (uint64_t(bytes_) - uint64_t(at) - 4) / 4;
  count = int(std::min<uint64_t>(uint64_t(m), room));
  first = uint32_t(at) + 4;
  return count > 0;
}

// Has no check of its own: first and a k below count must come from cell_list.
int32_t MapView::list_offset(uint32_t first, int k) const { return word_at(first + 4 * uint32_t(k)); }

bool MapView::triangle(int32_t offset, MapTriangle& out) const {
  // The whole triangle must lie in the triangle part, so an offset cannot make cell table words
  // pass as corners.
  if (offset < 0 || uint64_t(offset) + kMapTriangleBytes > triangle_bytes_) return false;
  std::memcpy(&out, block_ + offset, sizeof out);
  return true;
}

MapView map_view(const uint32_t* object) {
  if (!object || object[map_word::tag] != project::kTagMap) return {};
  const uint8_t* pool = arena::block(arena::Block::project_pool);
  const size_t pool_bytes = arena::block_size(arena::Block::project_pool);
  const uint8_t* block = static_cast<const uint8_t*>(arena::pointer(object[map_word::triangles]));
  const uint32_t bytes = object[map_word::block_bytes];
  const uint32_t tri = object[map_word::triangle_bytes];
  // The order matters: the block's start is known to be in the pool before the remaining room is
  // worked out by subtraction.
  if (block < pool || block > pool + pool_bytes || bytes > size_t(pool + pool_bytes - block)) return {};
  // The table must follow the triangles directly, because cell_list finds it from the triangle
  // size and not from this address.
  if (tri > bytes || object[map_word::cells] != object[map_word::triangles] + tri) return {};
  return MapView(block, bytes, tri, int32_t(object[map_word::width]));
}

// Without a state or a current object the result is an empty view, as for an object that holds no
// map.
MapView element_map(const uint32_t* state) {
  if (!state) return {};
  const int n = project::object_number(state[project::word::current_aspect]);
  return n < 0 ? MapView() : map_view(project::object(n));
}

// ---- Geometry ------------------------------------------------------------------------------------

bool point_in_triangle(const MapTriangle& t, double px, double pz, double limit) {
  // Subtracts in 64 bits, since the difference of two 32-bit coordinates may not fit in 32.
  const double ux = float(int64_t(t.x1) - t.x0), uz = float(int64_t(t.z1) - t.z0);
  const double wx = float(int64_t(t.x2) - t.x0), wz = float(int64_t(t.z2) - t.z0);
  const double o = float(wz * ux - uz * wx);
  // No area seen from above, so the division below has no answer.
  if (o == 0) return false;
  const double r = float(pz - t.z0), m = float(px - t.x0);
  // Solves point = corner 0 + s * u + tt * w. For corners (0,0), (4,0), (0,4) and point (1,1), o
  // is 16 and both tt and s are 0.25.
  const double tt = float((ux * r - uz * m) / o);
  // ux and uz cannot both be 0 here, because o would be 0 then.
  const double s = ux != 0 ? float((m - wx * tt) / ux) : float((r - tt * wz) / uz);
  // With limit 1 the sum test is the edge between corners 1 and 2; a larger limit moves that edge
  // outwards.
  return tt >= 0 && tt <= 1 && s >= 0 && s <= 1 && s + tt <= limit;
}

int32_t triangle_height(const MapTriangle& t, int32_t x, int32_t z) {
  // A level triangle needs no division. The product is unsigned so that a large height wraps
  // instead of overflowing a signed number.
  if (t.y0 == t.y1 && t.y1 == t.y2) return int32_t(uint32_t(t.y0) * 512u);
  const double a = float(int64_t(t.x1) - t.x0), b = float(int64_t(t.x2) - t.x0);
  const double c = float(int64_t(t.y1) - t.y0), d = float(int64_t(t.y2) - t.y0);
  const double e = float(int64_t(t.z1) - t.z0), f = float(int64_t(t.z2) - t.z0);
  const double den = float(e * b - a * f);
  // A triangle standing upright has no single height at a point; it gives 0.
  if (den == 0) return 0;
  const double num = double(float(int64_t(t.x0) - x)) * (c * f - e * d) + double(float(t.y0)) * den +
                     double(float(int64_t(t.z0) - z)) * (a * d - c * b);
  // The fraction is cut before scaling, so heights step by whole millimetres: 1.75 becomes 1, then
  // 512.
  return int32_t(uint32_t(truncate32(num / den)) * 512u);
}

// ---- Building ----------------------------------------------------------------------------------------

uint32_t source_checksum(const std::string& path) {
  // Adds the file's 32-bit words modulo 2^32; one to three bytes left at the end are not counted.
  // The result 0 also stands for a missing or too short file.
  std::string bytes;
  if (!core::read_resource(path, bytes) || bytes.size() < 4) return 0;
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    sum += w;
  }
  return sum;
}

uint32_t stored_checksum(const std::string& map_path) {
  uint32_t v = 0;
  // Offset 16 is where encode_map writes the checksum, so a file must have at least 20 bytes. 0
  // means there is none to compare.
  if (core::file_size(map_path) < 20 || core::read_resource_block(map_path, 16, 4, &v) != 0) return 0;
  return v;
}

// With width 1280, column 64 spans 0 to 10 and column 0 spans -640 to -630. One cell's end is
// computed like the next one's start, so rounding leaves no gap between them.
void cell_bounds(int32_t width, int row, int col, int64_t& x0, int64_t& x1, int64_t& z0, int64_t& z1) {
  x0 = (int64_t(col - 64) * width) >> 7;
  x1 = (int64_t(col - 63) * width) >> 7;
  z0 = (int64_t(row - 64) * width) >> 7;
  z1 = (int64_t(row - 63) * width) >> 7;
}

bool cell_overlaps(const MapTriangle& t, int64_t cx0, int64_t cx1, int64_t cz0, int64_t cz1) {
  const int64_t x[3] = {t.x0, t.x1, t.x2}, z[3] = {t.z0, t.z1, t.z2};
  // Triangles upright or without area are listed in no cell.
  if (__int128(x[1] - x[0]) * (z[2] - z[0]) - __int128(x[2] - x[0]) * (z[1] - z[0]) == 0) return false;
  auto all = [&](auto pred) { return pred(0) && pred(1) && pred(2); };
  // Rejects a triangle wholly on one side of the cell. Touching the border is not rejected.
  if (all([&](int i) { return x[i] < cx0; }) || all([&](int i) { return x[i] > cx1; }) ||
      all([&](int i) { return z[i] < cz0; }) || all([&](int i) { return z[i] > cz1; }))
    return false;
  for (int i = 0; i < 3; ++i)
    if (x[i] >= cx0 && x[i] <= cx1 && z[i] >= cz0 && z[i] <= cz1) return true;
  const int64_t rx[4] = {cx0, cx1, cx1, cx0}, rz[4] = {cz0, cz0, cz1, cz1};
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    for (int k = 0; k < 4; ++k) {
      const int l = (k + 1) % 4;
      if (segments_meet(x[i], z[i], x[j], z[j], rx[k], rz[k], rx[l], rz[l])) return true;
    }
  }
  // What can remain is a triangle that covers the cell without an edge meeting it, which the
  // centre shows. The other four points lie a third of a cell beyond the corners, so a near
  // triangle can be listed too: for a cell 0 to 30 they are at -10 and 40.
  const double w = double((cx1 - cx0) / 3), d = double((cz1 - cz0) / 3);
  const double px[5] = {double((cx0 + cx1) / 2), cx0 - w, cx1 + w, cx1 + w, cx0 - w};
  const double pz[5] = {double((cz0 + cz1) / 2), cz0 - d, cz0 - d, cz1 + d, cz1 + d};
  for (int i = 0; i < 5; ++i)
    if (point_in_triangle(t, px[i], pz[i])) return true;
  return false;
}

std::vector<uint8_t> encode_map(const std::vector<MapTriangle>& triangles, uint32_t checksum) {
  int64_t extent = 0;
  for (const MapTriangle& t : triangles)
    for (int64_t v : {int64_t(t.x0), int64_t(t.z0), int64_t(t.x1), int64_t(t.z1), int64_t(t.x2), int64_t(t.z2)})
      extent = std::max(extent, v < 0 ? -v : v);
  // The grid is centred on the origin, so the farthest x or z sets half its width: 500000 gives
  // 1000000. With no extent the width is 0 and all cells stay empty.
  const int32_t width = int32_t(std::min<int64_t>(2 * extent, INT32_MAX));

  // A map is loaded into the project data pool, so a bigger one could never be used: the
  // build stops as soon as the lists pass what the pool holds.
  const uint64_t limit = arena::block_size(arena::Block::project_pool);
  // Counts what goes into the pool, everything but the header.
  uint64_t bytes = uint64_t(triangles.size()) * kMapTriangleBytes + kCellBlockEntryBytes;
  if (bytes > limit) return {};
  std::vector<std::vector<int32_t>> lists(kMapCells);
  if (width > 0) {
    int64_t lo[kMapSide], hi[kMapSide];  // the same bounds serve rows and columns
    for (int k = 0; k < kMapSide; ++k) {
      int64_t a, b, c, d;
      cell_bounds(width, k, k, a, b, c, d);
      lo[k] = a;
      hi[k] = b;
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
      const MapTriangle& t = triangles[i];
      const int64_t min_x = std::min({t.x0, t.x1, t.x2}), max_x = std::max({t.x0, t.x1, t.x2});
      const int64_t min_z = std::min({t.z0, t.z1, t.z2}), max_z = std::max({t.z0, t.z1, t.z2});
      // Cells outside the triangle's box fail the test's first rejection anyway.
      for (int row = 0; row < kMapSide; ++row) {
        // Bounds are compared inclusively, as in cell_overlaps, so skipping here loses no touching
        // cell.
        if (hi[row] < min_z || lo[row] > max_z) continue;
        for (int col = 0; col < kMapSide; ++col) {
          if (hi[col] < min_x || lo[col] > max_x) continue;
          if (!cell_overlaps(t, lo[col], hi[col], lo[row], hi[row])) continue;
          std::vector<int32_t>& list = lists[size_t(row * kMapSide + col)];
          // A cell's first triangle also needs the count word: three triangles take 8 + 4 + 4 = 16
          // bytes.
          bytes += list.empty() ? 8 : 4;
          if (bytes > limit) return {};
          // Stores a byte offset, not an index, as MapView::triangle expects.
          list.push_back(int32_t(i * kMapTriangleBytes));
        }
      }
    }
  }

  const uint64_t tri_bytes = uint64_t(triangles.size()) * kMapTriangleBytes;
  uint64_t total = kMapHeaderBytes + tri_bytes + kCellBlockEntryBytes;
  for (const auto& l : lists)
    if (!l.empty()) total += 4 + 4 * uint64_t(l.size());
  if (total - kMapHeaderBytes > uint64_t(INT32_MAX)) return {};

  // Zero filling matters: table entries of empty cells are not written later and must read as 0.
  std::vector<uint8_t> out(size_t(total), 0);
  std::memcpy(out.data(), kMagic, 4);
  // These two offsets count from the start of the file; load_map_bytes uses their difference as
  // the size of the triangle part.
  put32(out, 4, kMapHeaderBytes);
  put32(out, 8, int32_t(kMapHeaderBytes + tri_bytes));
  put32(out, 12, width);
  put32(out, 16, int32_t(checksum));
  if (!triangles.empty()) std::memcpy(out.data() + kMapHeaderBytes, triangles.data(), size_t(tri_bytes));
  // List offsets leave out the header, since the loader separates it from the block; the writes
  // below add it back.
  uint64_t list_at = tri_bytes + kCellBlockEntryBytes;  // from the start of the triangle block
  for (int cell = 0; cell < kMapCells; ++cell) {
    const auto& l = lists[size_t(cell)];
    if (l.empty()) continue;
    put32(out, size_t(kMapHeaderBytes + tri_bytes + 4 * uint64_t(cell)), int32_t(list_at));
    put32(out, size_t(kMapHeaderBytes + list_at), int32_t(l.size()));
    for (size_t k = 0; k < l.size(); ++k) put32(out, size_t(kMapHeaderBytes + list_at + 4 + 4 * k), l[k]);
    list_at += 4 + 4 * uint64_t(l.size());
  }
  return out;
}

std::vector<MapTriangle> model_triangles(const std::string& source, bool flip) {
  const formats::TriangleList list = formats::read_3ds(source);
  std::vector<MapTriangle> out;
  out.reserve(list.size());
  for (const formats::Triangle& t : list) {
    // Flipping swaps the second and third corner, which reverses the order they go round.
    const int a = 0, b = flip ? 2 : 1, c = flip ? 1 : 2;
    out.push_back({to_coarse(t.v[a].x), to_coarse(t.v[a].y), to_coarse(t.v[a].z),
                   to_coarse(t.v[b].x), to_coarse(t.v[b].y), to_coarse(t.v[b].z),
                   to_coarse(t.v[c].x), to_coarse(t.v[c].y), to_coarse(t.v[c].z)});
  }
  return out;
}

std::string building_notice(const std::string& map_path) {
  const size_t slash = map_path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? map_path : map_path.substr(slash + 1);
  // The folder is already cut off, so a dot in a folder name cannot shorten the name.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return "Initializing boundary element " + name + "|This is a once-and-for-all operation, please wait...";
}

bool rebuild_map_if_changed(const std::string& aspect, bool flip) {
  if (aspect.size() < 4) return false;
  // Drops the last four characters whatever they are; the path is expected to end in an extension
  // such as .m3d.
  const std::string base = aspect.substr(0, aspect.size() - 4);
  const std::string map = base + ".m3d", source = base + ".3ds";
  const uint32_t stored = stored_checksum(map);
  const uint32_t current = source_checksum(source);
  // Without a readable model the present map stays. A stored checksum of 0 leads to a build even
  // if a map file exists.
  if (current == 0 || (stored != 0 && stored == current)) return false;
  // A map is built only into the base folder: a model elsewhere keeps whatever map it has.
  if (!project::inside_base(map)) {
    std::fprintf(stderr, "The boundary model %s lies outside the base folder; its map is not built.\n",
                 source.c_str());
    return false;
  }
  platform::notice_remove();
  platform::notice(building_notice(map).c_str());
  const std::vector<uint8_t> bytes = encode_map(model_triangles(source, flip), current);
  if (bytes.empty())
    std::fprintf(stderr, "The boundary model %s gives a map larger than the project data pool; it is not built.\n",
                 source.c_str());
  // An empty result is not written, so a model that is too large leaves the earlier map file
  // alone.
  const bool ok = !bytes.empty() && core::write_whole(map, bytes.data(), bytes.size());
  platform::notice_remove();
  platform::notice("Loading data, please wait...");
  return ok;
}

bool load_map_bytes(const uint8_t* data, size_t size, int object) {
  uint32_t* o = project::object(object);
  std::memset(o, 0, kMapHeaderBytes);
  // Data shorter than a header leaves the remaining words at the zeros set above.
  if (data && size) std::memcpy(o, data, std::min<size_t>(size, kMapHeaderBytes));
  const size_t rest = size > size_t(kMapHeaderBytes) ? size - kMapHeaderBytes : 0;
  uint8_t* block = rest <= UINT32_MAX ? project::pool_alloc(rest) : nullptr;
  if (!block) {
    std::fprintf(stderr, "The boundary map (%zu bytes) does not fit the project data pool.\n", size);
    // Clears the fields so that words copied from the file are not taken for addresses or sizes.
    o[map_word::triangles] = o[map_word::cells] = 0;
    o[map_word::triangle_bytes] = o[map_word::block_bytes] = 0;
    return false;
  }
  if (rest) std::memcpy(block, data + kMapHeaderBytes, rest);
  // Must be read before the address words are stored in the same record.
  int64_t tri = int32_t(o[2] - o[1]);  // B - A
  // With an impossible size everything counts as triangles. The cell table then starts at the
  // block's end, so cell_list finds no entry and queries get no triangles.
  if (tri < 0 || uint64_t(tri) > rest) tri = int64_t(rest);
  o[map_word::triangles] = arena::address32(block);
  o[map_word::cells] = arena::address32(block + tri);
  o[map_word::triangle_bytes] = uint32_t(tri);
  o[map_word::block_bytes] = uint32_t(rest);
  return true;
}

std::vector<uint8_t> default_map() {
  // In millimetres: a level square of 1 km a side at height 0, made of two triangles sharing a
  // diagonal.
  constexpr int32_t h = 500000;
  const std::vector<MapTriangle> square = {{-h, 0, -h, -h, 0, h, h, 0, -h}, {h, 0, h, h, 0, -h, -h, 0, h}};
  return encode_map(square, 0);
}

bool load_map(const std::string& path, int object, int element) {
  if (!core::config().standalone) {
    // The result is not needed: whether or not a new map was built, the file now on disk is read
    // below.
    const bool flip = core::to_int(project::line_field(element, project::field::flip_faces)) != 0;
    rebuild_map_if_changed(path, flip);
  }
  auto is_map = [](const std::string& b) { return b.size() >= 4 && std::memcmp(b.data(), kMagic, 4) == 0; };
  std::string bytes;
  const bool found = core::read_resource(path, bytes, kMaxMapFile) && is_map(bytes);
  // Falls back in order: the element's map, the default map file in the data folder, then the
  // built square. A file without the magic bytes counts as missing.
  if (!found && !(core::read_resource(data_folder() + kDefaultMap, bytes, kMaxMapFile) && is_map(bytes))) {
    const std::vector<uint8_t> d = default_map();
    bytes.assign(d.begin(), d.end());
  }
  load_map_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), object);
  // Tells whether the element's own map was read; with either default in its place it is false.
  return found;
}

}  // namespace sim
