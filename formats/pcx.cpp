// The PCX decoder (run-length rows, trailing 768-byte palette, the fallback picture for a bad
// file), reading from a path and remapping onto the built-in palette.
#include "formats/pcx.h"

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "formats/palette.h"

namespace formats {
namespace {

ImageDescriptor g_descriptor;

int u16(const uint8_t* p) { return p[0] | p[1] << 8; }

void fallback(PcxImage& out, std::string error) {
  out.width = 1;
  out.height = 1;
  out.pixels.assign(1, 0);
  std::memcpy(out.palette, builtin_palette(), 768);
  out.valid = false;
  out.error = std::move(error);
}

}  // namespace

ImageDescriptor& image_descriptor() { return g_descriptor; }

void decode_pcx(const uint8_t* data, size_t size, PcxImage& out) {
  out.error.clear();
  if (size == 0 || data[0] != 10) return fallback(out, "not a PCX image");
  if (size < size_t(kPcxHeaderBytes)) return fallback(out, "PCX header cut short");
  const int width = u16(data + 8) - u16(data + 4) + 1;
  const int height = u16(data + 10) - u16(data + 6) + 1;
  if (width < 1 || height < 1 || width > kPcxMaxSide || height > kPcxMaxSide ||
      size_t(width) * size_t(height) > kPcxMaxPixels)
    return fallback(out, "PCX size " + std::to_string(width) + " x " + std::to_string(height) +
                             " out of range");
  // Row stride: many writers store odd widths with an odd bytes-per-line, although the format
  // asks for an even one. The header's value is right for both kinds of file whenever it covers
  // the width; only a header without a usable value falls back to the even rounding.
  const int header_stride = u16(data + 66);
  const int stride = header_stride >= width ? header_stride : (width + 1) & ~1;

  out.width = width;
  out.height = height;
  out.valid = true;
  out.pixels.assign(size_t(width) * height, 0);
  const uint8_t* p = data + kPcxHeaderBytes;
  const uint8_t* end = data + size;
  for (int y = 0; y < height && p < end; ++y) {
    uint8_t* row = out.pixels.data() + size_t(y) * width;
    int x = 0;
    while (x < stride && p < end) {
      int count = 1;
      uint8_t value = *p++;
      if (value >= 192) {
        count = value & 63;
        if (p == end) break;
        value = *p++;
      }
      // A run never reaches into the next row: what lies past the row's bytes is dropped.
      const int n = count < stride - x ? count : stride - x;
      if (x < width) std::memset(row + x, value, size_t(n < width - x ? n : width - x));
      x += n;
    }
    if (p >= end && y < height - 1) out.error = "PCX pixel data ends early";
  }
  if (size >= size_t(kPcxHeaderBytes) + 768) {
    std::memcpy(out.palette, end - 768, 768);
  } else {
    std::memcpy(out.palette, builtin_palette(), 768);
    out.error = "PCX without palette";
  }
}

void read_pcx(std::string_view path, PcxImage& out) {
  std::string bytes;
  if (!core::read_resource(path, bytes, core::kMaxPoolFile))
    fallback(out, "cannot read " + std::string(path));
  else
    decode_pcx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  g_descriptor.width = out.width;
  g_descriptor.height = out.height;
}

void remap_to_builtin(PcxImage& image) {
  uint8_t map[256];
  for (int i = 0; i < 256; ++i)
    map[i] = uint8_t(nearest_entry(image.palette[3 * i], image.palette[3 * i + 1],
                                   image.palette[3 * i + 2]));
  for (uint8_t& p : image.pixels) p = map[p];
  std::memcpy(image.palette, builtin_palette(), 768);
}

std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels,
                                const uint8_t* palette) {
  std::vector<uint8_t> f(kPcxHeaderBytes, 0);
  const int stride = (width + 1) & ~1;
  auto put16 = [&](int at, int v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  };
  f[0] = 10;  // manufacturer
  f[1] = 5;   // version with 256-colour palette
  f[2] = 1;   // run-length encoding
  f[3] = 8;   // bits per pixel
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 72);
  put16(14, 72);
  f[65] = 1;  // one plane
  put16(66, stride);
  put16(68, 1);  // colour palette
  std::vector<uint8_t> row(size_t(stride), 0);
  for (int y = 0; y < height; ++y) {
    std::memcpy(row.data(), pixels + size_t(y) * width, size_t(width));
    for (int x = 0; x < stride;) {
      int n = 1;
      while (x + n < stride && n < 63 && row[size_t(x + n)] == row[size_t(x)]) ++n;
      const uint8_t v = row[size_t(x)];
      if (n > 1 || v >= 192) f.push_back(uint8_t(192 | n));
      f.push_back(v);
      x += n;
    }
  }
  f.push_back(12);
  f.insert(f.end(), palette, palette + 768);
  return f;
}

bool write_pcx(const std::string& path, int width, int height, const uint8_t* pixels,
               const uint8_t* palette) {
  const std::vector<uint8_t> f = encode_pcx(width, height, pixels, palette);
  return core::write_whole(path, f.data(), f.size());
}

}  // namespace formats
