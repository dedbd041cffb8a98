// The 8-bit drawing surface of the picture generators (lines, PCX output) and the FreeType
// text rasteriser that gives the coverage of a line of text.
#include "assets/bitmap8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

#include "assets/generators.h"
#include "formats/pcx.h"

namespace assets {

// Steps by integer error from one end to the other and draws both end points; set() drops pixels
// outside the surface, so the ends may lie off it.
void Bitmap8::line(int x1, int y1, int x2, int y2, int v) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx - dy;
  for (;;) {
    set(x1, y1, v);
    if (x1 == x2 && y1 == y2) return;
    // Both tests use the error from before the step, so one pass can move in x and y together:
    // from (0,0) to (4,2), err 2 gives (1,0), then err 0 gives (2,1).
    const int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x1 += sx;
    if (e2 < dx) err += dx, y1 += sy;
  }
}

bool Bitmap8::write(const std::filesystem::path& path) const {
  const std::vector<uint8_t> f = formats::encode_pcx(width, height, pixels.data(), palette);
  return write_file(path, f.data(), f.size());
}

TextCoverage render_text(const char* font_file, int pixel_size, const std::string& text) {
  TextCoverage out;
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return out;
  FT_Face face;
  if (FT_New_Face(lib, font_file, 0, &face)) {
    std::fprintf(stderr, "zuvel_assets: cannot open %s (package fonts-dejavu-core)\n", font_file);
    FT_Done_FreeType(lib);
    return out;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size));
  // FreeType metrics are in 1/64 pixel, hence the shifts; the descender is negative below the
  // baseline, so it is negated for the height.
  out.ascent = int(face->size->metrics.ascender >> 6);
  out.height = out.ascent + int(-face->size->metrics.descender >> 6) + 1;
  int pen = 0;
  for (unsigned char c : text) {
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    pen += int(face->glyph->advance.x >> 6);
  }
  // One spare column at each side, which is why the drawing pass starts its pen at 1; an empty
  // text still gets a box two wide.
  out.width = pen + 2;
  out.alpha.assign(size_t(out.width) * out.height, 0);
  pen = 1;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        // bitmap_top counts upwards from the baseline while rows count downwards, so it is
        // subtracted.
        const int px = pen + g->bitmap_left + int(x), py = out.ascent - g->bitmap_top + int(y);
        if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
        uint8_t& a = out.alpha[size_t(py) * out.width + px];
        const uint8_t v = g->bitmap.buffer[int(y) * g->bitmap.pitch + int(x)];
        // Keeps the stronger coverage where neighbouring glyphs overlap.
        if (v > a) a = v;
      }
    pen += int(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

}  // namespace assets
