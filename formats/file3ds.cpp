// The 3DS chunk walk: editor, object and mesh chunks are entered, vertex lists remembered, face
// lists turned into triangles; everything else is skipped by its length. And the 3DS writer.
#include "formats/file3ds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/files.h"
#include "core/config.h"

namespace formats {
namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

float f32(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return std::isfinite(f) ? f : 0.0f;  // a damaged value must not poison boxes and normals
}

// The vertex list met last: its chunk start and the end of its bytes inside the buffer.
struct VertexList {
  const uint8_t* chunk = nullptr;
  size_t end = 0;     // offset past the last byte of the chunk that lies in the buffer
  uint32_t count = 0;
};

bool vertex_at(const uint8_t* data, const VertexList& list, size_t chunk_at, uint32_t index, core::Vec3& out) {
  if (!list.chunk || index >= list.count) return false;
  const size_t at = chunk_at + 8 + size_t(index) * 12;
  if (at + 12 > list.end) return false;
  const uint8_t* p = data + at;
  out = {f32(p), f32(p + 8), f32(p + 4)};  // the file's (x, y, z) as (x, z, y)
  return true;
}

}  // namespace

Read3ds walk_3ds(const uint8_t* data, size_t size, TriangleList& out) {
  Read3ds r;
  if (!data || size < 6 || u16(data) != chunk3ds::kMain) return r;
  r.main_chunk = true;
  // The walk goes on while the position does not pass the main chunk's length - 2.
  const int64_t limit = int64_t(u32(data + 2)) - 2;
  VertexList vertices;
  size_t vertices_at = 0;
  size_t pos = 6;
  while (int64_t(pos) <= limit && pos + 6 <= size) {
    const uint16_t id = u16(data + pos);
    const uint32_t length = u32(data + pos + 2);
    const size_t chunk_end = length > size - pos ? size : pos + length;
    switch (id) {
      case chunk3ds::kEditor:
      case chunk3ds::kMesh:
        ++r.chunks_met;
        pos += 6;
        continue;
      case chunk3ds::kObject:
        ++r.chunks_met;
        pos += 6;
        while (pos < size && data[pos] != 0) ++pos;
        ++pos;  // the name's NUL
        continue;
      case chunk3ds::kVertices:
        ++r.chunks_met;
        vertices.chunk = data + pos;
        vertices.end = chunk_end;
        vertices.count = pos + 8 <= chunk_end ? u16(data + pos + 6) : 0;
        vertices_at = pos;
        break;
      case chunk3ds::kFaces: {
        ++r.chunks_met;
        const uint32_t count = pos + 8 <= chunk_end ? u16(data + pos + 6) : 0;
        for (uint32_t f = 0; f < count; ++f) {
          const size_t at = pos + 8 + size_t(f) * 8;
          if (at + 8 > chunk_end) {
            r.faces_skipped += int(count - f);
            break;
          }
          Triangle t;
          bool whole = true;
          for (int k = 0; k < 3; ++k)
            whole = whole && vertex_at(data, vertices, vertices_at, u16(data + at + 2 * k), t.v[k]);
          if (whole) out.push_back(t);
          else ++r.faces_skipped;
        }
        break;
      }
      default: break;
    }
    // A chunk shorter than its own header would hold the walk in place: the file ends here.
    if (length < 6) break;
    pos += length;
  }
  return r;
}

namespace {
FileMapper g_mapper = nullptr;

// Opens a chunk; returns where its length goes.
size_t open_chunk(std::vector<uint8_t>& b, uint16_t id) {
  put16(b, id);
  put32(b, 0);
  return b.size() - 6;
}
void close_chunk(std::vector<uint8_t>& b, size_t at) { set32(b, at + 2, uint32_t(b.size() - at)); }

}  // namespace

void set_visual_file_mapper(FileMapper mapper) { g_mapper = mapper; }
std::string map_visual_file(const std::string& path, VisualFileKind kind) {
  return g_mapper ? g_mapper(path, kind) : path;
}

std::string default_3ds_path() { return core::base_folder() + "3dsfiles/default_.3ds"; }

TriangleList read_3ds(const std::string& path, bool* fell_back) {
  TriangleList list;
  std::string bytes;
  if (core::read_resource(map_visual_file(path, VisualFileKind::part), bytes)) {
    const Read3ds r = walk_3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), list);
    if (r.usable()) {
      if (fell_back) *fell_back = false;
      return list;
    }
  }
  if (fell_back) *fell_back = true;
  list.clear();
  if (core::read_resource(map_visual_file(default_3ds_path(), VisualFileKind::part), bytes)) {
    TriangleList fallback;
    if (walk_3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fallback).usable())
      list = std::move(fallback);
  }
  return list;
}

std::vector<uint8_t> encode_3ds(const TriangleList& triangles, const std::string& name) {
  std::vector<uint8_t> b;
  const size_t main = open_chunk(b, chunk3ds::kMain);
  const size_t editor = open_chunk(b, chunk3ds::kEditor);
  constexpr size_t kPerObject = 21845;
  size_t first = 0;
  int index = 0;
  do {
    const size_t count = std::min(kPerObject, triangles.size() - first);
    const size_t object = open_chunk(b, chunk3ds::kObject);
    const std::string object_name = index ? name + std::to_string(index) : name;
    b.insert(b.end(), object_name.begin(), object_name.end());
    b.push_back(0);
    const size_t mesh = open_chunk(b, chunk3ds::kMesh);
    const size_t vertices = open_chunk(b, chunk3ds::kVertices);
    put16(b, uint32_t(count * 3));
    for (size_t t = first; t < first + count; ++t)
      for (const core::Vec3& v : triangles[t].v) put_float(b, v.x), put_float(b, v.z), put_float(b, v.y);
    close_chunk(b, vertices);
    const size_t faces = open_chunk(b, chunk3ds::kFaces);
    put16(b, uint32_t(count));
    for (size_t t = 0; t < count; ++t) {
      put16(b, uint32_t(3 * t)), put16(b, uint32_t(3 * t + 1)), put16(b, uint32_t(3 * t + 2));
      put16(b, 7);
    }
    close_chunk(b, faces);
    close_chunk(b, mesh);
    close_chunk(b, object);
    first += count;
    ++index;
  } while (first < triangles.size());
  close_chunk(b, editor);
  close_chunk(b, main);
  return b;
}

}  // namespace formats
