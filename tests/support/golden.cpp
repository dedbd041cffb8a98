/*
 * Judges rendered pictures against stored PNGs and reports the outcome as text, where an empty
 * string means a match. A surface is first written as a PNG and then read back through the same
 * reader as the golden file, so both sides are compared as packed 8-bit RGB. Screenshots that
 * already exist as PNGs are turned back into 16-bit surfaces and take the same path.
 */
#include "tests/support/golden.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/scratch.h"

namespace test_support {

bool read_png_rgb(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this point, so a failure in any later read call also
  // lands in this cleanup.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  w = int(png_get_image_width(png, info));
  h = int(png_get_image_height(png, info));
  // The conversions must be requested before png_read_update_info, which recalculates the row size
  // from them.
  png_set_strip_alpha(png);
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_read_update_info(png, info);
  // Greyscale is not expanded, so it fails here: a row 640 pixels wide has 640 bytes instead of
  // 1920.
  const bool ok = png_get_rowbytes(png, info) == size_t(w) * 3;
  if (ok) {
    rgb.resize(size_t(w) * h * 3);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = rgb.data() + size_t(y) * w * 3;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

std::string picture_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  // Only byte counts are compared, so 2 x 3 and 3 x 2 pictures pass this check; compare_golden
  // compares the dimensions itself beforehand.
  if (got.size() != want.size()) return "the size differs";
  size_t off = 0, far = 0;
  for (size_t i = 0; i + 2 < got.size(); i += 3) {
    int d = 0;
    // A pixel is judged by its worst channel, and one that is far off counts in both totals.
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(got[i + k]) - int(want[i + k])));
    off += d > 12;
    far += d > 64;
  }
  const size_t pixels = got.size() / 3;
  // Whole-number form of the limits: of 307200 pixels, 1536 may be off and 307 far off; one more
  // of either fails.
  if (off * 200 > pixels || far * 1000 > pixels)
    return std::to_string(off) + " pixels differ (" + std::to_string(far) + " strongly)";
  return "";
}

std::string compare_golden(const std::string& name, const platform::Surface& s,
                           const std::string& golden_prefix) {
  const std::string actual = (testing_support::scratch_folder("zuvel-pictures-") / (name + ".png")).string();
  const std::string golden = std::string(ZUVEL_SOURCE_DIR) + golden_prefix + name + ".png";
  if (!platform::write_png(actual.c_str(), s)) return "cannot write " + actual;
  // Only a value beginning with 1 updates. The new picture replaces the golden one and counts as a
  // match without being compared.
  if (const char* u = std::getenv("ZUVEL_UPDATE_GOLDEN"); u && *u == '1') {
    std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
    return "";
  }
  int gw, gh, aw, ah;
  std::vector<uint8_t> g, a;
  if (!read_png_rgb(golden, gw, gh, g)) return "no golden picture " + golden;
  if (!read_png_rgb(actual, aw, ah, a)) return "cannot read back " + actual;
  if (gw != aw || gh != ah) return "size differs from " + golden;
  if (std::string d = picture_difference(a, g); !d.empty()) return d + " from " + golden + " (see " + actual + ")";
  return "";
}

std::string compare_screenshot(const std::string& png, const std::string& name,
                               const std::string& golden_prefix) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // The size is checked here because the surface below is given only a pixel pointer, with no
  // dimensions.
  if (!read_png_rgb(png, w, h, rgb) || w != 640 || h != 480) return "no screenshot " + name;
  std::vector<uint16_t> pixels(size_t(w) * h, 0);
  // Packs 5, 6 and 5 bits by dropping the low ones: (255, 128, 0) becomes 31, 32, 0, or 0xFC00.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  platform::Surface s{pixels.data()};
  return compare_golden(name, s, golden_prefix);
}

}  // namespace test_support
