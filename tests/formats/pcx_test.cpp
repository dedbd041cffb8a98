// The PCX reader: row strides (odd widths stored both ways), runs, the palette, bad files, the
// writer, and the convert command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/palette.h"
#include "formats/pcx.h"
#include "tests/overlay/overlay_golden.h"
#include "tests/support/scratch.h"

namespace {

using namespace formats;
using Bytes = std::vector<uint8_t>;

// A PCX file by hand: header with the given size and bytes-per-line word, the encoded rows as
// given, then (optionally) marker and palette.
Bytes pcx_file(int width, int height, int bytes_per_line, const Bytes& data, bool palette = true) {
  Bytes f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8;
  f[8] = uint8_t(width - 1), f[9] = uint8_t((width - 1) >> 8);
  f[10] = uint8_t(height - 1), f[11] = uint8_t((height - 1) >> 8);
  f[65] = 1;
  f[66] = uint8_t(bytes_per_line), f[67] = uint8_t(bytes_per_line >> 8);
  f.insert(f.end(), data.begin(), data.end());
  if (palette) {
    f.push_back(12);
    for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  }
  return f;
}

PcxImage decode(const Bytes& f) {
  PcxImage image;
  decode_pcx(f.data(), f.size(), image);
  return image;
}

const Bytes kRows3x2 = {1, 2, 3, 4, 5, 6};

TEST(OverlayPcx, OddWidthWithEvenBytesPerLine) {
  // Width 3 stored as the format asks: 4 bytes a row, the pad byte dropped.
  const PcxImage image = decode(pcx_file(3, 2, 4, {1, 2, 3, 99, 4, 5, 6, 99}));
  ASSERT_TRUE(image.valid) << image.error;
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, kRows3x2);
}

TEST(OverlayPcx, OddWidthWithOddBytesPerLine) {
  // Many writers store width 3 as 3 bytes a row: read by the header's bytes per line.
  const PcxImage image = decode(pcx_file(3, 2, 3, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(image.pixels, kRows3x2);
}

TEST(OverlayPcx, UnusableBytesPerLineFallsBackToEvenRows) {
  // A header word below the width: rows of (width + 1) rounded down to even bytes.
  EXPECT_EQ(decode(pcx_file(3, 2, 0, {1, 2, 3, 99, 4, 5, 6, 99})).pixels, kRows3x2);
  EXPECT_EQ(decode(pcx_file(4, 1, 2, {7, 8, 9, 10})).pixels, (Bytes{7, 8, 9, 10}));
}

TEST(OverlayPcx, RunsAndLiteralsAboveTheRunMark) {
  // 0xC3 0x05: three 5s; 0xC1 0xC8: a single 200; a run stops at the end of its row.
  const PcxImage image = decode(pcx_file(4, 2, 4, {0xC3, 5, 0xC1, 200, 0xC6, 7, 1}));
  EXPECT_EQ(image.pixels, (Bytes{5, 5, 5, 200, 7, 7, 7, 7}));
  // The run of six covered row 2 only up to its end; the 1 after it is not read into row 2.
}

TEST(OverlayPcx, PaletteFromTheLast768Bytes) {
  const PcxImage image = decode(pcx_file(2, 1, 2, {0, 0xC1, 255}));
  EXPECT_EQ(image.palette[3 * 255], 255);
  EXPECT_EQ(image.palette[3 * 255 + 1], 0);
  EXPECT_EQ(image.palette[3 * 10 + 2], 5);
  PcxImage remapped = image;
  remap_to_builtin(remapped);
  EXPECT_EQ(remapped.pixels[0], nearest_entry(0, 255, 0));
  EXPECT_EQ(remapped.pixels[1], nearest_entry(255, 0, 127));
  EXPECT_EQ(0, std::memcmp(remapped.palette, builtin_palette(), 768));
}

TEST(OverlayPcx, BadFilesGiveTheFallbackOrTheirDataSoFar) {
  struct Case {
    const char* what;
    Bytes file;
    bool valid;
  };
  Bytes not_pcx = pcx_file(2, 2, 2, {1, 2, 3, 4});
  not_pcx[0] = 11;
  Bytes absurd = pcx_file(1, 1, 0, {});
  absurd[8] = 0xFF, absurd[9] = 0xFF, absurd[10] = 0xFF, absurd[11] = 0xFF;  // 65536 x 65536
  Bytes inverted = pcx_file(4, 4, 4, {});
  inverted[4] = 9;  // xmin beyond xmax
  const Case cases[] = {
      {"first byte not 10", not_pcx, false},
      {"header cut short", Bytes{10, 5, 1, 8, 0, 0}, false},
      {"empty", Bytes{}, false},
      {"absurd size", absurd, false},
      {"negative width", inverted, false},
  };
  for (const Case& c : cases) {
    const PcxImage image = decode(c.file);
    EXPECT_EQ(image.valid, c.valid) << c.what;
    EXPECT_EQ(image.width, 1) << c.what;
    EXPECT_EQ(image.height, 1) << c.what;
    EXPECT_EQ(image.pixels, Bytes{0}) << c.what;
    EXPECT_FALSE(image.error.empty()) << c.what;
  }
  // Pixel data that stops early (a run mark without its value, then nothing): the rest is 0,
  // and without room for a palette the built-in one stands in.
  const PcxImage cut = decode(pcx_file(4, 3, 4, {1, 2, 3, 4, 0xC2, 9, 0xC4}, false));
  EXPECT_TRUE(cut.valid);
  EXPECT_EQ(cut.pixels, (Bytes{1, 2, 3, 4, 9, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(0, std::memcmp(cut.palette, builtin_palette(), 768));
  EXPECT_FALSE(cut.error.empty());
}

TEST(OverlayPcx, WriterRoundTripsOddAndEvenWidths) {
  for (int width : {1, 3, 64, 130}) {
    const int height = 5;
    Bytes pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint8_t(i % 7 == 0 ? 200 + i % 50 : (i / 9) & 255);  // runs and values >= 192
    const Bytes f = encode_pcx(width, height, pixels.data(), builtin_palette());
    EXPECT_EQ(f[66] | f[67] << 8, (width + 1) & ~1) << width;
    const PcxImage image = decode(f);
    EXPECT_EQ(image.pixels, pixels) << width;
    EXPECT_EQ(0, std::memcmp(image.palette, builtin_palette(), 768));
    EXPECT_EQ(f[f.size() - 769], 12);
  }
}

TEST(OverlayPcx, ReadMissingFileAndDescriptor) {
  overlay_test::use_test_base();
  PcxImage image;
  read_pcx(std::string(ZUVEL_TEST_BASE) + "images/no_such_.pcx", image);
  EXPECT_FALSE(image.valid);
  EXPECT_EQ(image.pixels, Bytes{0});
  read_pcx(std::string(ZUVEL_TEST_BASE) + "IMAGES/Default_.PCX", image);  // any case
  EXPECT_TRUE(image.valid);
  EXPECT_EQ(image_descriptor().width, 128);
  EXPECT_EQ(image_descriptor().height, 128);
}

std::string run(const std::string& args) {
  const std::string cmd = std::string(ZUVEL_PROGRAM) + " convert " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? pclose(p) : -1;
  return std::to_string(WEXITSTATUS(status)) + ":" + out;
}

TEST(OverlayPcx, ConvertCommandWritesBinaryPpm) {
  // The program works in its base folder: give it absolute paths.
  const std::string dir = testing_support::scratch_folder("zuvel-convert-").string() + "/";
  const std::string in = dir + "in.pcx";
  const std::string out = dir + "out.ppm";
  {
    const Bytes f = pcx_file(3, 2, 3, {1, 2, 3, 4, 5, 6});
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  }
  EXPECT_EQ(run(in + " " + out), "0:");
  std::ifstream ppm(out, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(ppm)), {});
  std::string expect = "P6\n3 2\n255\n";
  for (int p = 1; p <= 6; ++p) expect += {char(p), char(255 - p), char(p / 2)};
  EXPECT_EQ(got, expect);
  const std::string missing = dir + "no_such_file.pcx";
  EXPECT_EQ(run(missing + " " + out), "1:zuvel convert: cannot read " + missing + "\n");
  {
    std::ofstream(in, std::ios::binary) << "not a picture";
  }
  EXPECT_EQ(run(in + " " + out), "1:zuvel convert: " + in + ": not a PCX image\n");
  EXPECT_EQ(run(in).substr(0, 2), "2:");
}

}  // namespace
