// libpng wrappers for the golden pictures.
#include "tests/support/png_io.h"

#include "tests/support/golden.h"

#include <png.h>

#include <cstdio>

namespace scene_test {

// The pitch counts pixels, not bytes, and may exceed the width; the result is packed without gaps
// between rows.
Picture from_rgb565(const uint16_t* pixels, int width, int height, int pitch) {
  Picture p;
  p.width = width, p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t c = pixels[static_cast<size_t>(y) * pitch + x];
      unsigned r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
      uint8_t* o = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The top bits are repeated in the low ones so that the full range is reached: 31 gives 248
      // + 7 = 255, 16 gives 128 + 4 = 132, and 0 stays 0.
      o[0] = static_cast<uint8_t>(r << 3 | r >> 2);
      o[1] = static_cast<uint8_t>(g << 2 | g >> 4);
      o[2] = static_cast<uint8_t>(b << 3 | b >> 2);
    }
  return p;
}

bool write_png_rgb565(const std::string& path, const uint16_t* pixels, int width, int height, int pitch) {
  Picture pic = from_rgb565(pixels, width, height, pitch);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Errors in the later libpng calls jump back here, so the structures and the file are released
  // on that path too.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // Rows step by width * 3 because the converted picture no longer has the source's pitch.
  for (int y = 0; y < height; ++y) png_write_row(png, &pic.rgb[static_cast<size_t>(y) * width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

// On failure the width and height may already have been overwritten, so the picture is usable only
// after true.
bool read_png(const std::string& path, Picture& out) {
  return test_support::read_png_rgb(path, out.width, out.height, out.rgb);
}

}  // namespace scene_test
