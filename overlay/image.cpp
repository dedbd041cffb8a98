// Loaders of the 2D aspect objects and the encodings they use.
#include "overlay/image.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/strings.h"
#include "platform/display.h"
#include "overlay/overlay_env.h"
#include "formats/palette.h"
#include "project/objects.h"

namespace overlay {
namespace {

// Rounds up to the next multiple of 4, so 5 becomes 8 while 0 and 8 stay as they are. Run records
// and the counter's glyph table rely on it to keep their 32-bit words at multiples of 4 from the
// start of their block.
size_t pad4(size_t n) { return (n + 3) & ~size_t(3); }

// Callers must test the result: on null the message has been printed, but the object still has to
// be left without an address for this data.
uint8_t* take_or_report(size_t bytes, std::string_view path) {
  uint8_t* p = pool_take(bytes);
  if (!p)
    std::fprintf(stderr, "zuvel: project data pool full, %.*s loaded empty\n", int(path.size()),
                 path.data());
  return p;
}

// Null maps to 0, which pool_data() turns back into null, so 0 in an address word means "no data".
uint32_t addr(const void* p) { return p ? arena::address32(p) : 0; }

// The file to load: path itself, or the type's default under the base folder when path does
// not name a readable file.
std::string pick_file(std::string_view path, const char* fallback) {
  // The fallback is returned without checking that it exists; read_pcx() then has to cope with a
  // missing default.
  if (!path.empty() && file_present(path)) return std::string(path);
  return base_folder() + fallback;
}

// The screen table of a palette, in the pool.
uint32_t pool_screen_table(const uint8_t* palette, std::string_view path) {
  // 512 bytes hold 256 entries of 16 bits, one per palette index; the drawing code asks
  // pool_data() for the same size.
  auto* table = reinterpret_cast<uint16_t*>(take_or_report(512, path));
  if (!table) return 0;
  formats::build_screen_table(palette, table);
  return addr(table);
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. The n > 0 test
// comes first because 0 would otherwise pass.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Upper-case letters are folded in s but not in tail, so tail must be given in lower case. The
// folding covers A to Z.
bool ends_with_nocase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = s[s.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

// Zeroing all 64 bytes makes each address word read as "no data" until a loader fills it. A loader
// that gives up after this call therefore leaves a correctly tagged object that has nothing to
// draw.
void clear_object(uint32_t* o, uint32_t tag) {
  std::memset(o, 0, kAspectBytes);
  o[0] = tag;
}

}  // namespace

// Brings the arena up on first use, unlike aspect_at(), which treats an arena that is not ready as
// having no objects.
uint32_t* aspect_object(int n) {
  if (n < 0 || n >= kAspectObjects) return nullptr;
  if (!arena::ready() && !arena::init()) return nullptr;
  return reinterpret_cast<uint32_t*>(arena::block(arena::Block::aspect_objects) +
                                     size_t(n) * kAspectBytes);
}

uint32_t* aspect_at(uint32_t address) {
  if (!arena::ready()) return nullptr;
  const uint32_t base = arena::address32(arena::block(arena::Block::aspect_objects));
  // Must come before the subtraction, which is unsigned and would wrap to a large offset for an
  // address below the block.
  if (address < base) return nullptr;
  const uint32_t offset = address - base;
  // The offset must lie inside the block and on a 64-byte boundary: 128 is object 2, while 130
  // points into the middle of an object and is refused.
  if (offset >= uint32_t(kAspectObjects * kAspectBytes) || offset % kAspectBytes) return nullptr;
  return static_cast<uint32_t*>(arena::pointer(address));
}

// The tag test lets a caller try an element as a sprite or a counter without knowing its type; a
// mismatch simply gives nullptr.
uint32_t* current_aspect(const uint32_t* state, uint32_t tag) {
  if (!state) return nullptr;
  uint32_t* o = aspect_at(state[project::word::current_aspect]);
  return o && o[0] == tag ? o : nullptr;
}

// ---- Encodings --------------------------------------------------------------------------------

size_t sprite_run_bytes(const uint8_t* pixels, int width, int height) {
  // Starts at 4 for the end word. A one-row image 0 5 5 5 0 7 has runs of 3 and 1 pixels, so it
  // needs 4 + (16 + 4) + (16 + 4) = 44 bytes.
  size_t bytes = 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * width;
    for (int x = 0; x < width;) {
      // Colour 0 is the transparent colour: it gets no record and serves as the gap between runs.
      if (!row[x]) {
        ++x;
        continue;
      }
      int n = 0;
      while (x < width && row[x]) ++x, ++n;
      bytes += sizeof(SpriteRun) + pad4(size_t(n));
    }
  }
  return bytes;
}

// out must have room for sprite_run_bytes() of the same image. The two functions split rows in the
// same way, and a change to one scan needs the same change in the other. A run ends at the row's
// end, so it does not continue on the next row.
size_t build_sprite_runs(const uint8_t* pixels, int width, int height, int pitch_bytes,
                         uint8_t* out) {
  uint8_t* at = out;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * width;
    for (int x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && row[x]) ++x;
      // With a pitch of 1280 bytes, a run at row 2, column 10 gets offset 2 * 1280 + 20 = 2580.
      // The column and row are stored as well, so a reader can place the run without knowing the
      // pitch.
      const SpriteRun run{uint32_t(y * pitch_bytes + 2 * start), uint32_t(x - start),
                          uint32_t(start), uint32_t(y)};
      std::memcpy(at, &run, sizeof run);
      at += sizeof run;
      std::memcpy(at, row + start, size_t(x - start));
      // The padding is zeroed so that the bytes after a run are defined instead of being whatever
      // the block held before.
      std::memset(at + (x - start), 0, pad4(size_t(x - start)) - size_t(x - start));
      at += pad4(size_t(x - start));
    }
  }
  // The end word stands where the next record's offset would be, so a reader can recognise the end
  // from 4 bytes without a whole record being there.
  const uint32_t end = kRunListEnd;
  std::memcpy(at, &end, 4);
  return size_t(at + 4 - out);
}

// A run is written as 192 + length, then the colour. Length stops at 63 because 192 + 63 = 255
// fills the byte. Runs do not cross rows: a row of 640 equal pixels becomes ten runs of 63 and one
// of 10, 22 bytes in all.
size_t encode_frame(const uint8_t* pixels, uint8_t* out) {
  uint8_t* at = out;
  for (int y = 0; y < kFrameHeight; ++y) {
    const uint8_t* row = pixels + size_t(y) * kFrameWidth;
    for (int x = 0; x < kFrameWidth;) {
      const uint8_t v = row[x];
      int n = 1;
      while (x + n < kFrameWidth && n < 63 && row[x + n] == v) ++n;
      // A lone 0 is stored as itself in one byte. Other single pixels take two, 193 and the
      // colour, which gives the worst case of 2 bytes per pixel that kFrameEncodingMax allows for.
      if (n == 1 && v == 0) {
        *at++ = 0;
      } else {
        *at++ = uint8_t(192 + n);
        *at++ = v;
      }
      x += n;
    }
  }
  return size_t(at - out);
}

// pitch counts 16-bit pixels, not bytes. dst must hold 480 rows of at least 640 pixels, as nothing
// here checks it. When the data ends early, the remaining pixels of dst keep their old contents.
void decode_frame(const uint8_t* encoded, size_t bytes, const uint16_t* table, uint16_t* dst,
                  int pitch) {
  const uint8_t* p = encoded;
  const uint8_t* end = encoded + bytes;
  for (int y = 0; y < kFrameHeight; ++y) {
    uint16_t* row = dst + size_t(y) * pitch;
    int x = 0;
    while (x < kFrameWidth && p < end) {
      int count = 1;
      uint8_t v = *p++;
      // From 192 up a byte is a run length and the colour follows it; a lower byte is a single
      // pixel of that colour.
      if (v >= 192) {
        count = v - 192;
        // A length as the very last byte has no colour after it, so it is dropped rather than read
        // past the end.
        if (p == end) break;
        v = *p++;
      }
      const uint16_t pixel = table[v];
      // The run is cut at the right edge, so an overlong length cannot write beyond the row. A
      // length of 0 draws nothing, but the loop still ends because p has moved on.
      for (const int stop = x + count < kFrameWidth ? x + count : kFrameWidth; x < stop; ++x)
        row[x] = pixel;
    }
  }
}

// A glyph spans the columns between two separators. Separators at columns 8 and 15 give glyph 0
// start 0 and width 8, then glyph 1 start 9 and width 6. On false the arrays may be partly filled,
// so callers must not use them as they are.
bool find_counter_glyphs(const uint8_t* pixels, int width, int starts[kCounterGlyphs],
                         int widths[kCounterGlyphs]) {
  int n = 0, start = 0;
  for (int x = 0; x < width; ++x) {
    if (pixels[x] != 255) continue;
    if (n == kCounterGlyphs || x == start) return false;  // a 14th, or a glyph of no width
    starts[n] = start;
    widths[n] = x - start;
    ++n;
    start = x + 1;
  }
  // Columns after the 13th separator belong to no glyph and are ignored.
  return n == kCounterGlyphs;
}

// ---- Loaders ----------------------------------------------------------------------------------

void load_sprite(std::string_view path, int object) {
  uint32_t* o = aspect_object(object);
  if (!o) return;
  const std::string file = pick_file(path, kDefaultSprite);
  // Elements showing the same file share one run list.
  for (int i = 0; i < object; ++i) {
    // The search covers lower-numbered objects, so sharing depends on objects being loaded in
    // ascending order. The compared name is the one after the fallback, which means elements whose
    // files are missing share the default's run list too.
    const uint32_t* q = aspect_object(i);
    if (q[0] != project::kTagSprite) continue;
    const char* source = pool_data<const char>(q[sprite_word::source]);
    if (source && file == source) {
      // The copy takes over the addresses, not the data: both objects then name the same runs,
      // table and name in the pool.
      std::memcpy(o, q, kAspectBytes);
      return;
    }
  }
  clear_object(o, project::kTagSprite);
  formats::PcxImage image;
  formats::read_pcx(file, image);
  // The list is measured before it is built because the pool block is taken at its exact size.
  const size_t bytes = sprite_run_bytes(image.pixels.data(), image.width, image.height);
  uint8_t* runs = take_or_report(bytes, file);
  if (!runs) return;
  build_sprite_runs(image.pixels.data(), image.width, image.height,
                    platform::back_buffer().pitch * 2, runs);
  o[sprite_word::runs] = addr(runs);
  o[sprite_word::run_bytes] = uint32_t(bytes);
  o[sprite_word::width] = uint32_t(image.width);
  o[sprite_word::height] = uint32_t(image.height);
  o[sprite_word::screen_table] = pool_screen_table(image.palette, file);
  // The name is stored with its terminating zero because the search above compares it as a C
  // string. If there is no room for it the sprite still draws, but later objects cannot share it.
  if (uint8_t* name = take_or_report(file.size() + 1, file)) {
    std::memcpy(name, file.c_str(), file.size() + 1);
    o[sprite_word::source] = addr(name);
  }
}

namespace {
// A frame always covers the screen: a smaller image is padded with colour 0, a larger one cut
// at 640 x 480.
void frame_cover(const formats::PcxImage& image, uint8_t* screen) {
  // The image sits at the top left. A 320 x 200 picture leaves columns 320 to 639 and rows 200 to
  // 479 at the 0 written here.
  std::memset(screen, 0, size_t(kFrameWidth) * kFrameHeight);
  for (int y = 0; y < image.height && y < kFrameHeight; ++y)
    std::memcpy(screen + size_t(y) * kFrameWidth, image.pixels.data() + size_t(y) * image.width,
                size_t(image.width < kFrameWidth ? image.width : kFrameWidth));
}
}  // namespace

void load_frame(std::string_view path, int object) {
  uint32_t* o = aspect_object(object);
  if (!o) return;
  clear_object(o, project::kTagFrame);
  const std::string file = pick_file(path, kDefaultFrame);
  formats::PcxImage image;
  formats::read_pcx(file, image);
  std::vector<uint8_t> screen(size_t(kFrameWidth) * kFrameHeight, 0);
  frame_cover(image, screen.data());
  // Encoding goes to a temporary buffer of the worst-case size, 614400 bytes, so that the pool
  // gives up just the bytes the result really needs.
  std::vector<uint8_t> encoded(kFrameEncodingMax);
  const size_t bytes = encode_frame(screen.data(), encoded.data());
  const uint32_t table = pool_screen_table(image.palette, file);
  uint8_t* data = take_or_report(bytes, file);
  // Data and table are useless without each other, so the object is filled in when both were
  // obtained. Its redraw word stays 0, and the frame is not drawn until frame_refresh() sets it.
  if (!data || !table) return;
  std::memcpy(data, encoded.data(), bytes);
  o[frame_word::encoded] = addr(data);
  o[frame_word::encoded_bytes] = uint32_t(bytes);
  o[frame_word::screen_table] = table;
}

void load_counter(std::string_view path, int object) {
  uint32_t* o = aspect_object(object);
  if (!o) return;
  clear_object(o, project::kTagCounter);
  std::string file = pick_file(path, kDefaultCounter);
  formats::PcxImage image;
  int starts[kCounterGlyphs] = {}, widths[kCounterGlyphs] = {};
  formats::read_pcx(file, image);
  bool found = find_counter_glyphs(image.pixels.data(), image.width, starts, widths);
  // A strip without exactly 13 glyphs is replaced by the default one, and file changes with it so
  // that later messages name the picture really used.
  if (!found) {
    file = base_folder() + kDefaultCounter;
    formats::read_pcx(file, image);
    found = find_counter_glyphs(image.pixels.data(), image.width, starts, widths);
    if (!found) {
      std::fprintf(stderr, "zuvel: %s is not a strip of 13 glyphs\n", file.c_str());
      // Clears widths left by the failed search. glyph_pixels() returns nullptr for a width of 0,
      // so such a counter draws nothing.
      for (int& w : widths) w = 0;
    }
  }
  // Pixels and glyph table share one block. The padding puts the table on a 4-byte step: 1170
  // pixel bytes are followed by a table at 1172.
  const size_t pixel_bytes = pad4(image.pixels.size());
  uint8_t* data = take_or_report(pixel_bytes + sizeof(GlyphTable), file);
  const uint32_t table = pool_screen_table(image.palette, file);
  if (!data || !table) return;
  std::memcpy(data, image.pixels.data(), image.pixels.size());
  GlyphTable glyphs{};
  glyphs.width = uint32_t(image.width);
  glyphs.height = uint32_t(image.height);
  for (int g = 0; g < kCounterGlyphs; ++g) {
    // A glyph's address is that of its top left pixel within the strip. Its rows are therefore a
    // whole strip width apart, not a glyph width.
    glyphs.start[g] = addr(data + starts[g]);
    glyphs.glyph_width[g] = uint32_t(widths[g]);
  }
  std::memcpy(data + pixel_bytes, &glyphs, sizeof glyphs);
  o[counter_word::pixels] = addr(data);
  o[counter_word::screen_table] = table;
  o[counter_word::width] = uint32_t(image.width);
  o[counter_word::height] = uint32_t(image.height);
  o[counter_word::glyph_table] = addr(data + pixel_bytes);
}

void load_background(std::string_view path, int object) {
  uint32_t* o = aspect_object(object);
  if (!o) return;
  clear_object(o, project::kTagBackground);
  // A .g3d file is the object itself rather than a picture. Up to 64 bytes are copied over the
  // cleared object, so a short file leaves the remaining words 0 and extra bytes are ignored.
  if (ends_with_nocase(path, ".g3d")) {
    std::string bytes;
    if (read_file(path, bytes)) {
      std::memcpy(o, bytes.data(), bytes.size() < size_t(kAspectBytes) ? bytes.size()
                                                                         : size_t(kAspectBytes));
      // The copy has overwritten word 0, and current_aspect() would not find the object without
      // its tag.
      o[0] = project::kTagBackground;
      return;
    }
    path = {};  // missing: the default picture below
  }
  const std::string file = pick_file(path, kDefaultBackground);
  formats::PcxImage image;
  formats::read_pcx(file, image);
  // The colour is drawn through the built-in screen table, so the first pixel's colour is
  // taken as its nearest built-in entry.
  const uint8_t* rgb = image.palette + 3 * image.pixels[0];
  o[background_word::width] = uint32_t(image.width);
  o[background_word::height] = uint32_t(image.height);
  o[background_word::colour] = uint32_t(formats::nearest_entry(rgb[0], rgb[1], rgb[2]));
}

void load_flat_shape(std::string_view path, int object, bool refuse_auto_translucency) {
  uint32_t* o = aspect_object(object);
  if (!o) return;
  clear_object(o, project::kTagFlatShape);
  std::string file = pick_file(path, kDefaultImage);
  formats::PcxImage image;
  formats::read_pcx(file, image);
  // Both sides must be powers of two, though they may differ: 64 x 128 is accepted, 96 x 64 is
  // replaced by the error image.
  if (!is_power_of_two(image.width) || !is_power_of_two(image.height)) {
    file = base_folder() + kErrorImage;
    formats::read_pcx(file, image);
    // The last resort decodes zero bytes, which yields the 1 x 1 image; 1 counts as a power of
    // two, so the rule on the sides still holds.
    if (!is_power_of_two(image.width) || !is_power_of_two(image.height)) {
      std::string empty;
      formats::decode_pcx(reinterpret_cast<const uint8_t*>(empty.data()), 0, image);
    }
  }
  const size_t count = image.pixels.size();
  // The block holds one index per pixel followed directly by the 768 palette bytes, 3 for each of
  // 256 colours. A reader finds the palette at width * height.
  uint8_t* pixels8 = take_or_report(pad4(count + 768), file);
  auto* argb = reinterpret_cast<uint32_t*>(take_or_report(count * 4, file));
  if (!pixels8 || !argb) return;
  std::memcpy(pixels8, image.pixels.data(), count);
  std::memcpy(pixels8 + count, image.palette, 768);
  uint32_t decal[256];
  // The translucency choice is settled once per palette entry, which reduces the conversion of
  // each pixel to a table lookup.
  formats::build_decal_table(image.palette, refuse_auto_translucency, decal);
  for (size_t i = 0; i < count; ++i) argb[i] = decal[image.pixels[i]];
  o[flat_word::argb] = addr(argb);
  o[flat_word::width] = uint32_t(image.width);
  o[flat_word::height] = uint32_t(image.height);
  o[flat_word::flags] = refuse_auto_translucency ? kFlatNoAutoTranslucency : 0;
  o[flat_word::pixels8] = addr(pixels8);
}

// Each loader returns whether the named file itself exists, not whether loading worked. The object
// may have been filled from the default picture even when the result is false.
void install_aspect_loaders() {
  project::set_aspect_loader(project::kSprite, [](const std::string& path, int object, int) {
    load_sprite(path, object);
    return file_present(path);
  });
  project::set_aspect_loader(project::kFrame, [](const std::string& path, int object, int) {
    load_frame(path, object);
    return file_present(path);
  });
  project::set_aspect_loader(project::kCounter, [](const std::string& path, int object, int) {
    load_counter(path, object);
    return file_present(path);
  });
  project::set_aspect_loader(project::kBackground, [](const std::string& path, int object, int) {
    load_background(path, object);
    return file_present(path);
  });
  project::set_aspect_loader(project::kFlatShape, [](const std::string& path, int object,
                                                     int element) {
    // The flat shape is the one type that needs its element number: its option field is read from
    // the element's line, and the translucency bit is passed on as a bool.
    const int options = core::to_int(project::line_field(element, project::field::options));
    load_flat_shape(path, object, options & project::option::no_auto_translucency);
    return file_present(path);
  });
}

void read_image_remapped(std::string_view path, formats::PcxImage& out) {
  formats::read_pcx(path, out);
  formats::remap_to_builtin(out);
}

// screen must hold 307200 bytes. Remapping comes before the padding, so the 0 around a small
// picture is an index into the built-in palette.
void frame_picture(std::string_view path, uint8_t* screen) {
  formats::PcxImage image;
  read_image_remapped(pick_file(path, kDefaultFrame), image);
  frame_cover(image, screen);
}

}  // namespace overlay
