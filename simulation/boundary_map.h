// Boundary maps (.m3d): a triangle mesh in coarse units indexed by a 128 x 128 grid of cells,
// built once from a 3DS model and cached on disk next to it. The same map format serves the
// boundary (ground heights and the off-limits test) and volumes (solid walls).
//
// File, little-endian: "d3m.", tag A, tag B (B - A = triangle block bytes), width D (coarse
// units), source checksum, 44 reserved bytes; at offset 64 the triangle block (36 bytes per
// triangle: x0 y0 z0 x1 y1 z1 x2 y2 z2), then the cell block: 16384 cell entries in row-major
// order (0 for an empty cell, else the byte offset of its list from the start of the triangle
// block), then the lists (a count m and m triangle offsets from the start of the triangle
// block).
//
// In memory the 64-byte header is the element's aspect object: word 1 the loaded triangle
// block, word 2 the cell block, and two reserved words the checked lengths. Every cell entry
// and list offset read from a map is checked against the loaded block, so a truncated or
// crafted file can give wrong heights but never a read outside the block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project/element.h"

namespace sim {

constexpr int kMapHeaderBytes = 64;
constexpr int kMapSide = 128;
constexpr int kMapCells = kMapSide * kMapSide;
constexpr int kMapTriangleBytes = 36;
constexpr int kCellBlockEntryBytes = kMapCells * 4;
inline constexpr const char* kDefaultMap = "grndmaps/default_.m3d";  // under the data folder

struct MapTriangle {
  int32_t x0, y0, z0, x1, y1, z1, x2, y2, z2;
};
static_assert(sizeof(MapTriangle) == kMapTriangleBytes);

// Words of a map's aspect object.
namespace map_word {
constexpr int tag = 0;
constexpr int triangles = 1;       // address of the loaded triangle block
constexpr int cells = 2;           // address of the loaded cell block
constexpr int width = 3;           // D, coarse units
constexpr int checksum = 4;        // checksum of the source model
constexpr int triangle_bytes = 5;  // checked B - A (at most the block)
constexpr int block_bytes = 6;     // bytes loaded after the header
}  // namespace map_word

// A loaded map as the queries read it. Empty (valid() false) for anything that is not a map
// loaded by load_map.
class MapView {
 public:
  MapView() = default;
  MapView(const uint8_t* block, uint32_t block_bytes, uint32_t triangle_bytes, int32_t width)
      : block_(block), bytes_(block_bytes), triangle_bytes_(triangle_bytes), width_(width) {}
  bool valid() const { return block_ != nullptr && width_ > 0; }
  int32_t width() const { return width_; }

  // Cell of a point in coarse units: row and column 0..127, false outside the map.
  bool cell_of(int32_t x, int32_t z, int& row, int& col) const;
  // The list of a cell: the byte position of its first triangle offset and the number of
  // offsets that lie inside the block. False for an empty cell or a bad entry.
  bool cell_list(int row, int col, uint32_t& first, int& count) const;
  // Offset k of a list; the triangle at a byte offset from the start of the triangle block.
  int32_t list_offset(uint32_t first, int k) const;
  // False when the offset does not name a whole triangle inside the triangle block.
  bool triangle(int32_t offset, MapTriangle& out) const;

 private:
  int32_t word_at(uint32_t at) const;
  const uint8_t* block_ = nullptr;
  uint32_t bytes_ = 0;
  uint32_t triangle_bytes_ = 0;
  int32_t width_ = 0;
};

// The map of an aspect object (checked: tag, block inside the project data pool).
MapView map_view(const uint32_t* object);
// The map of an element's current aspect; empty for a non-element or another aspect.
MapView element_map(const uint32_t* state);

// ---- Geometry on map triangles ------------------------------------------------------------------

// Horizontal point-in-triangle test on x and z, inputs as 32-bit floats: inside when
// 0 <= t <= 1, 0 <= s <= 1 and s + t <= limit (1.01 for heights, 1 for volumes).
constexpr double kEdgeTolerance = 1.01;
bool point_in_triangle(const MapTriangle& t, double px, double pz, double limit = kEdgeTolerance);
// Height of the triangle's plane at (X, Z), coarse units in, position units out; a flat
// triangle gives its y exactly; a vertical one gives 0.
int32_t triangle_height(const MapTriangle& t, int32_t x, int32_t z);

// ---- Building ------------------------------------------------------------------------------------

// 32-bit wrapping sum of the complete 32-bit words of a file; 0 when it is missing or shorter
// than four bytes.
uint32_t source_checksum(const std::string& path);
// The checksum field of an existing map file; 0 when there is none.
uint32_t stored_checksum(const std::string& map_path);

// Cell rectangle of (row, col) for width D: bounds k * D >> 7 in 64 bits.
void cell_bounds(int32_t width, int row, int col, int64_t& x0, int64_t& x1, int64_t& z0, int64_t& z1);
// The cell test: does the triangle overlap the rectangle horizontally?
bool cell_overlaps(const MapTriangle& t, int64_t cx0, int64_t cx1, int64_t cz0, int64_t cz1);

// The file of a map: width D = twice the largest |x| or |z| of the triangles, each cell's list
// of overlapping triangles in triangle order. Empty when the map would not fit the project data
// pool (it could never be loaded).
std::vector<uint8_t> encode_map(const std::vector<MapTriangle>& triangles, uint32_t checksum);
// Triangles of a 3DS model in coarse units (metres x 1000, rounded), second and third corner
// swapped when flip is set.
std::vector<MapTriangle> model_triangles(const std::string& source, bool flip);

// The rebuild of one boundary element's map when its source model changed: map = aspect less
// its extension + ".m3d", source = the same + ".3ds". Shows the two-line notice while building.
// Returns true when the map was written. A map outside the base folder is never written.
bool rebuild_map_if_changed(const std::string& aspect, bool flip);
// The notice shown while a map is built.
std::string building_notice(const std::string& map_path);

// Loader of the aspect pass for BOUNDARY elements: outside stand-alone runs the map is rebuilt
// first when its source changed; a missing file (or one without the map tag) loads the default
// map of the data folder.
bool load_map(const std::string& path, int object, int element);
// Loads map bytes into object n (the header becomes the object, the rest goes to the pool).
bool load_map_bytes(const uint8_t* data, size_t size, int object);

// The default map: one flat square of two triangles at height 0, 500 m from the centre to
// each side.
std::vector<uint8_t> default_map();

}  // namespace sim
