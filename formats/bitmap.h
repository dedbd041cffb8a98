// Images handed to the renderer: 8-bit palette images and 32-bit masked images, and the
// BMP and PPM file readers that produce them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

struct Image {
  int width = 0;
  int height = 0;
  int depth = 8;   // 8: palette indexes; 32: one little-endian 32-bit word per pixel
  int pitch = 0;   // bytes per row
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;  // 8-bit images: 0x00RRGGBB entries (up to 256)
  // 32-bit images: the bits of each channel inside the pixel word.
  uint32_t red_mask = 0xFF0000, green_mask = 0xFF00, blue_mask = 0xFF, alpha_mask = 0;

  // Colour of pixel (x, y) as 0x00RRGGBB.
  uint32_t rgb(int x, int y) const;
  // Palette index (8-bit) or masked pixel word (32-bit) of (x, y).
  uint32_t raw(int x, int y) const;
  // A blank image of the given size and depth (palette of 256 black entries for depth 8).
  static Image make(int width, int height, int depth);
};

// Largest side accepted from a file; larger images are refused as corrupt.
constexpr int kMaxImageSide = 8192;

// Decoders: false with *error set when the data is not a well-formed image of that kind.
// BMP: 1, 4, 8 bits (palette; 8-bit also RLE8), 16 (5-5-5 or bit fields), 24 and 32 bits.
bool decode_bmp(const uint8_t* data, size_t size, Image& out, std::string* error);
// PPM: binary (P6) and text (P3), maximum value up to 65535.
bool decode_ppm(const uint8_t* data, size_t size, Image& out, std::string* error);
// Reads a BMP or PPM file, chosen by its first bytes.
bool load_image(const std::string& path, Image& out, std::string* error);

// Whole file into memory through the file layer (with its case rule); false when it cannot be
// read or exceeds max_size bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& out, size_t max_size = 256u << 20);

}  // namespace formats
