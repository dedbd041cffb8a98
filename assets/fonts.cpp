// The two bitmap fonts of the data folder. "font.fnt" is DejaVu Sans rendered by FreeType as
// one-bit glyphs (proportional widths); "font8.fnt" takes the 8 x 8 cells of a PC console font
// (PSF) of the system's console-setup package. Both use the engine's character set.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "overlay/font.h"
#include "overlay/font_charset.h"

namespace assets {
namespace {

// Builds two font files in memory and writes them only once both have been built. Each maker reads
// a system font, looks up the characters behind the 256 codes with overlay::charset_unicode, and
// fills a FontImage in which the glyphs lie side by side in one wide bitmap. FontImage::encode()
// then turns that into a fixed-size header followed by the bitmap. Any failure along the way ends
// the chain and comes back as false.
constexpr const char* kSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kConsoleFont = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
constexpr int kSansPixels = 11;  // gives 8-pixel capitals in 13 rows

namespace fnt = overlay::fnt;

// Positions are pixel columns in the shared bitmap. Set height and row_bytes and size the bitmap
// before calling set().
struct FontImage {
  int mode = 0, gap = 0, spacing = 0, space_width = 0, height = 0, row_bytes = 0;
  uint8_t widths[256] = {};
  uint16_t positions[256] = {};
  std::vector<uint8_t> bitmap;  // height * row_bytes

  // The leftmost pixel is the top bit: bit_x 10 sets mask 0x20 in byte 1 of the row.
  void set(int bit_x, int y) { bitmap[size_t(y) * row_bytes + bit_x / 8] |= uint8_t(0x80 >> (bit_x % 8)); }

  std::vector<uint8_t> encode() const {
    // The header starts zeroed at exactly kBitmap bytes, so bytes no field fills stay 0 and the
    // appended bitmap begins at that offset.
    std::vector<uint8_t> f(size_t(fnt::kBitmap), 0);
    auto put16 = [&](int at, int v) {
      f[size_t(at)] = uint8_t(v);
      f[size_t(at) + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](int at, int32_t v) {
      for (int i = 0; i < 4; ++i) f[size_t(at + i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    f[fnt::kWidthMode] = uint8_t(mode);
    f[fnt::kLineGap] = uint8_t(gap);
    for (int c = 0; c < 256; ++c) {
      f[size_t(fnt::kWidths + c)] = widths[c];
      put16(fnt::kPositions + 2 * c, positions[c]);
      put32(fnt::kAdvance1 + 4 * c, widths[c]);
      put32(fnt::kAdvance2 + 4 * c, 0);
    }
    put16(fnt::kHeight, height);
    put16(fnt::kRowBytes, row_bytes);
    put16(fnt::kSpacing, spacing);
    put16(fnt::kSpaceWidth, space_width);
    f.insert(f.end(), bitmap.begin(), bitmap.end());
    return f;
  }
};

bool make_sans(std::vector<uint8_t>& out) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib)) return false;
  if (FT_New_Face(lib, kSansFont, 0, &face)) {
    std::fprintf(stderr, "zuvel_assets: cannot open %s (package fonts-dejavu-core)\n", kSansFont);
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, kSansPixels);

  struct Glyph {
    int width = 0, top = 0, rows = 0;
    std::vector<uint8_t> ink;  // rows * width, 0/1
  };
  std::vector<Glyph> glyphs(256);
  int top = 0, bottom = 0;  // ink extent above and below the baseline, ASCII only
  for (int code = 33; code < 256; ++code) {
    // Codes without a character or a glyph (index 0) keep an empty Glyph of width 0.
    const uint32_t u = overlay::charset_unicode(code);
    const FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    Glyph& g = glyphs[size_t(code)];
    g.width = int(b.width);
    g.rows = int(b.rows);
    g.top = face->glyph->bitmap_top;
    // The ink is copied because the next FT_Load_Glyph reuses the face's glyph slot.
    g.ink.assign(size_t(g.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x)
        g.ink[size_t(y) * g.width + x] = (b.buffer[y * b.pitch + x / 8] >> (7 - x % 8)) & 1;
    // Only ASCII sets the line height; taller accented letters lose their excess rows in the copy
    // below.
    if (code < 127) {
      top = std::max(top, g.top);
      bottom = std::max(bottom, g.rows - g.top);
    }
  }
  FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
  // The advance is in 1/64 pixel, rounded to nearest: 224 (3.5 pixels) gives 4. It must be read
  // before the face is released.
  const int space_advance = int((face->glyph->advance.x + 32) >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  FontImage f;
  f.mode = fnt::kModeProportional;
  f.gap = 1;
  f.spacing = 2;
  // A blank plus the glyph spacing on its left gives a word gap of about two letters' room.
  f.space_width = std::max(2, space_advance - 1);
  f.height = top + bottom;
  int total = 0;
  for (int c = 0; c < 256; ++c) {
    f.positions[c] = uint16_t(total);
    f.widths[c] = uint8_t(glyphs[size_t(c)].width);
    total += glyphs[size_t(c)].width;
  }
  // Set after the positions are summed, so the space takes up no bitmap columns.
  f.widths[' '] = uint8_t(f.space_width);
  // Rounds up to whole bytes: 801 columns need 101.
  f.row_bytes = (total + 7) / 8;
  f.bitmap.assign(size_t(f.height) * f.row_bytes, 0);
  for (int c = 0; c < 256; ++c) {
    const Glyph& g = glyphs[size_t(c)];
    for (int y = 0; y < g.rows; ++y) {
      // Aligns baselines: with top 9, a glyph whose g.top is 6 starts in row 3.
      const int row = top - g.top + y;
      if (row < 0 || row >= f.height) continue;
      for (int x = 0; x < g.width; ++x)
        if (g.ink[size_t(y) * g.width + x]) f.set(f.positions[c] + x, row);
    }
  }
  out = f.encode();
  return true;
}

bool read_gz(const char* path, std::vector<uint8_t>& out) {
  gzFile z = gzopen(path, "rb");
  if (!z) return false;
  uint8_t buffer[65536];
  int n;
  while ((n = gzread(z, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  gzclose(z);
  // The loop ends on 0 at the end of the data or on a negative value for a read error, which may
  // leave partial data in out.
  return n == 0;
}

bool make_console(std::vector<uint8_t>& out) {
  std::vector<uint8_t> psf;
  if (!read_gz(kConsoleFont, psf) || psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) {
    std::fprintf(stderr, "zuvel_assets: cannot read %s (package console-setup-linux)\n",
                 kConsoleFont);
    return false;
  }
  const int mode = psf[2], cell = psf[3];
  const size_t count = (mode & 1) ? 512 : 256;
  // Glyphs follow the 4-byte header: 256 cells of 8 bytes put the table at 2052.
  const size_t table = 4 + count * size_t(cell);
  if (cell != 8 || !(mode & 2) || psf.size() < table) {
    std::fprintf(stderr, "zuvel_assets: %s is not an 8 x 8 font with a Unicode table\n",
                 kConsoleFont);
    return false;
  }
  // Unicode table: per glyph, 16-bit characters up to 0xFFFF; after 0xFFFE come sequences.
  std::vector<int> glyph_of(0x10000, -1);
  size_t at = table;
  for (size_t g = 0; g < count && at + 1 < psf.size(); ++g) {
    bool sequence = false;
    for (; at + 1 < psf.size(); at += 2) {
      const int u = psf[at] | psf[at + 1] << 8;
      if (u == 0xFFFF) {
        // Steps past the terminator so the next glyph starts at its own entries.
        at += 2;
        break;
      }
      if (u == 0xFFFE) sequence = true;
      // The first glyph that lists a character keeps it; sequence entries are skipped up to the
      // terminator.
      if (!sequence && glyph_of[size_t(u)] < 0) glyph_of[size_t(u)] = int(g);
    }
  }
  FontImage f;
  f.mode = fnt::kModeFixed;
  f.gap = 2;
  f.spacing = 0;
  f.space_width = 8;
  f.height = 8;
  f.row_bytes = 256;
  f.bitmap.assign(size_t(f.height) * f.row_bytes, 0);
  for (int c = 0; c < 256; ++c) {
    f.widths[c] = 8;
    f.positions[c] = uint16_t(8 * c);
    const uint32_t u = overlay::charset_unicode(c);
    // Blank cells result for the space, unmapped codes and characters the font lacks.
    const int g = u && c != ' ' ? glyph_of[u] : -1;
    if (g < 0) continue;
    // Each cell is one byte wide and byte-aligned, so rows are copied whole without set().
    for (int y = 0; y < 8; ++y) f.bitmap[size_t(y) * 256 + size_t(c)] = psf[4 + size_t(g) * 8 + y];
  }
  out = f.encode();
  return true;
}

}  // namespace

bool generate_fonts(const std::filesystem::path& base) {
  std::vector<uint8_t> sans, console;
  return make_sans(sans) && make_console(console) &&
         write_file(base / "data" / "font.fnt", sans.data(), sans.size()) &&
         write_file(base / "data" / "font8.fnt", console.data(), console.size());
}

}  // namespace assets
