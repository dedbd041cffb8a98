// The 3DS reader of the visuals: the chunk walk over a 3DS model file that gives a list of
// triangles, three vertices each, every vertex three floats in metres in the order (x, z, y)
// of the file's values, so that the second coordinate is the height.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/vecmath.h"

namespace formats {

struct Triangle {
  core::Vec3 v[3];
};
using TriangleList = std::vector<Triangle>;

// Chunk identifiers the walk knows.
namespace chunk3ds {
constexpr uint16_t kMain = 0x4D4D;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kObject = 0x4000;
constexpr uint16_t kMesh = 0x4100;
constexpr uint16_t kVertices = 0x4110;
constexpr uint16_t kFaces = 0x4120;
}  // namespace chunk3ds

// A file that meets fewer than this many of the five chunks above (3D3D, 4000, 4100, 4110,
// 4120, counted together) is replaced by the default model.
constexpr int kRequired3dsChunks = 5;

struct Read3ds {
  bool main_chunk = false;  // the file starts with 0x4D4D
  int chunks_met = 0;       // chunks 3D3D, 4000, 4100, 4110, 4120 met, in total
  int faces_skipped = 0;    // faces whose vertexes lie outside their vertex list
  // The file passes the rule that keeps it (otherwise the default model is read instead).
  bool usable() const { return main_chunk && chunks_met >= kRequired3dsChunks; }
};

// Walks a 3DS file held in memory and appends its triangles. A face list uses the vertex list
// met most recently before it; faces whose indexes lie beyond that list, and lists cut short
// by the end of the file, give only the faces that are whole. Never reads outside the buffer.
// Stand-alone runs read the visual's own files through the distribution: the mapper returns
// the path to read instead. A stand-alone folder keeps the visual file itself plain and its
// parts (3DS models, textures) scrambled, so the mapper is told which of the two it maps.
enum class VisualFileKind { visual, part };
using FileMapper = std::string (*)(const std::string& path, VisualFileKind kind);
void set_visual_file_mapper(FileMapper mapper);
std::string map_visual_file(const std::string& path, VisualFileKind kind);

Read3ds walk_3ds(const uint8_t* data, size_t size, TriangleList& out);

// Reads the triangle list of a 3DS file: a file that cannot be read or fails the chunk rule is
// replaced by "3dsfiles/default_.3ds" under the base folder (read once, without a further
// fallback). *fell_back tells whether the default model was used.
TriangleList read_3ds(const std::string& path, bool* fell_back = nullptr);

// Little-endian values appended as 3DS chunks hold them.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void put_float(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

// Writes triangles as a 3DS file: one object per 21845 triangles (the 16-bit vertex count), each
// triangle with its own three vertices, coordinates written back in the file's (x, y, z) order.
std::vector<uint8_t> encode_3ds(const TriangleList& triangles, const std::string& name = "object");

// Path of the default 3DS model (base folder + "3dsfiles/default_.3ds").
std::string default_3ds_path();

}  // namespace formats
