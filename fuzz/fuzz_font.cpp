// Fuzz target: font files, then measuring and drawing text with whatever was accepted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "overlay/canvas.h"
#include "overlay/font.h"

// Bytes that are not accepted as a font end the run here; everything below draws with the font
// just loaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!overlay::load_font(overlay::kFontNormal, data, size)) return 0;
  overlay::select_font(overlay::kFontNormal);
  std::string all;
  for (int c = 1; c < 256; ++c) all += char(c);
  overlay::text_width(all);
  overlay::pen_set(0, 0);
  overlay::draw_text(all);
  overlay::draw_text_centred("Centred text", 320, 240);
  overlay::draw_paragraph(all, 10, 10, 200, 400);
  // Glyph 0, absent from the string above, is covered here; positions run from (630, 470) to (375,
  // 215).
  for (int c = 0; c < 256; ++c) overlay::draw_glyph(630 - c, 470 - c, uint8_t(c));
  return 0;
}
