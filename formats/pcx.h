// PCX images: the reader of 8-bit run-length files with a 768-byte palette at the end, and a
// writer of the same form for the generator and the tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

constexpr int kPcxHeaderBytes = 128;
// Largest image the reader accepts; bigger headers are rejected as unreadable.
constexpr int kPcxMaxSide = 8192;
constexpr size_t kPcxMaxPixels = size_t(4096) * 4096;

// The shared image descriptor: the size of the PCX read last.
struct ImageDescriptor {
  int width = 1;
  int height = 1;
};
ImageDescriptor& image_descriptor();

struct PcxImage {
  int width = 1;
  int height = 1;
  std::vector<uint8_t> pixels;  // width * height palette indexes, row after row
  uint8_t palette[768] = {};
  bool valid = false;           // false: the 1 x 1 black fallback stands in for the file
  std::string error;            // why the file was not taken as it stands ("" when it was)
};

// Decodes a PCX held in memory. Rows advance by the header's bytes per line when that is at
// least the width; otherwise by the rounded-up even width. A file that does not start with 10,
// is shorter than its header, or whose size is zero, negative or beyond the limits yields a
// 1 x 1 image of colour 0 with the built-in palette (valid false, error set). Pixel data that
// ends early leaves the rest 0; a file too short for a palette gets the built-in one (valid
// true, error set). Always returns the image; never reads or writes out of bounds.
void decode_pcx(const uint8_t* data, size_t size, PcxImage& out);

// Reads and decodes a file (through the case-insensitive file layer); a file that cannot be
// read gives the 1 x 1 fallback. Sets the image descriptor.
void read_pcx(std::string_view path, PcxImage& out);

// Remaps the pixels through the nearest-entry rule of their palette into the built-in one.
void remap_to_builtin(PcxImage& image);

// Encodes an 8-bit image with its palette as a PCX file (version 5, run-length, even bytes per
// line, palette marker 12 and the 768 bytes at the end).
std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels,
                                const uint8_t* palette);
bool write_pcx(const std::string& path, int width, int height, const uint8_t* pixels,
               const uint8_t* palette);

}  // namespace formats
