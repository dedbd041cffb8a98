// Writers of the 3D file formats: shape files, camera files, 24-bit BMP images and text .x
// meshes.
#include <cstdio>
#include <cstring>

#include "project/aspect3d.h"
#include "formats/file3ds.h"

namespace {

using formats::put16;
using formats::put32;
using formats::set32;

}  // namespace

namespace project {

// The caller's header supplies only what follows its first eight bytes, since the tag and face
// count are written over them. The texture goes last, with no length recorded here.
std::vector<uint8_t> encode_shape(const int32_t header[16], const std::vector<ShapeFace>& faces,
                                  const std::vector<uint8_t>& texture) {
  std::vector<uint8_t> b(size_t(kShapeHeaderBytes) + faces.size() * sizeof(ShapeFace));
  std::memcpy(b.data(), header, kShapeHeaderBytes);
  std::memcpy(b.data(), "d3a.", 4);
  set32(b, 4, uint32_t(faces.size()));
  // An empty vector may give a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!faces.empty()) std::memcpy(b.data() + kShapeHeaderBytes, faces.data(), faces.size() * sizeof(ShapeFace));
  b.insert(b.end(), texture.begin(), texture.end());
  return b;
}

std::vector<uint8_t> encode_camera(const int32_t record[kCameraRecordWords]) {
  // Zero fill leaves any header bytes beyond the four-byte tag at zero.
  std::vector<uint8_t> b(size_t(kCameraHeaderBytes) + kCameraRecordWords * 4, 0);
  std::memcpy(b.data(), "d30.", 4);
  std::memcpy(b.data() + kCameraHeaderBytes, record, kCameraRecordWords * 4);
  return b;
}

std::vector<uint8_t> encode_bmp24(int width, int height, const uint32_t* rgb) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t data = row * uint32_t(height);
  std::vector<uint8_t> b;
  b.push_back('B'), b.push_back('M');
  // Pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
  put32(b, 54 + data), put32(b, 0), put32(b, 54);
  put32(b, 40), put32(b, uint32_t(width)), put32(b, uint32_t(height));
  put16(b, 1), put16(b, 24), put32(b, 0), put32(b, data);
  put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    const size_t start = b.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgb[size_t(y) * size_t(width) + size_t(x)];
      // BMP stores blue first, so the low byte must hold blue: 0x112233 is written as 33 22 11,
      // and the top byte is dropped.
      b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
    }
    b.resize(start + row, 0);
  }
  return b;
}

// Coordinates and corner indices are taken in threes; an incomplete trailing group is ignored by
// the integer divisions. Indices are written unchecked against the vertex count.
std::string encode_x_mesh(const std::string& name, const std::vector<float>& xyz,
                          const std::vector<int>& triangles) {
  std::string s = "xof 0302txt 0064\r\n\r\nMesh " + name + " {\r\n";
  char line[96];
  const size_t nv = xyz.size() / 3, nf = triangles.size() / 3;
  std::snprintf(line, sizeof line, " %zu;\r\n", nv);
  s += line;
  for (size_t i = 0; i < nv; ++i) {
    // Entries are separated by a comma and the last closes with a semicolon, so two vertices end
    // in ";," and ";;".
    std::snprintf(line, sizeof line, " %.6f;%.6f;%.6f;%s\r\n", xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2],
                  i + 1 < nv ? "," : ";");
    s += line;
  }
  std::snprintf(line, sizeof line, " %zu;\r\n", nf);
  s += line;
  for (size_t f = 0; f < nf; ++f) {
    // The leading 3 is the corner count of each face.
    std::snprintf(line, sizeof line, " 3;%d,%d,%d;%s\r\n", triangles[3 * f], triangles[3 * f + 1],
                  triangles[3 * f + 2], f + 1 < nf ? "," : ";");
    s += line;
  }
  s += "}\r\n";
  return s;
}

}  // namespace project
