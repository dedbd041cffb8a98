// The images behind the 2D element types: aspect objects of sprites (.e3d run lists), frames
// (.f3d frame encoding), counters (.h3d glyph strips), backgrounds (.g3d) and flat shapes
// (.b3d 32-bit pixels), their loaders, and the full-screen and tool images.
//
// An aspect object is 64 bytes: a type tag and 32-bit words. Data the loaders make lives in the
// project data pool; the object holds its 32-bit arena addresses.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/arena.h"
#include "formats/pcx.h"
#include "project/element.h"

namespace overlay {

constexpr int kAspectObjects = 4096;
constexpr int kAspectBytes = 64;
constexpr int kCounterGlyphs = 13;  // digits 0-9, sign for v >= 0, sign for v < 0, point
constexpr int kGlyphPlus = 10, kGlyphMinus = 11, kGlyphPoint = 12;
constexpr uint32_t kRunListEnd = 0x7FFFFFFF;
constexpr int kFrameWidth = 640, kFrameHeight = 480;
constexpr int kFrameRedraws = 4;  // redraw counter set by frame_refresh


// Word positions inside the aspect objects.
namespace sprite_word {
constexpr int runs = 1, run_bytes = 2, width = 3, height = 4, screen_table = 5, source = 6;
}
namespace frame_word {
constexpr int encoded = 1, encoded_bytes = 2, screen_table = 3, redraw = 4;
}
namespace counter_word {
constexpr int pixels = 1, screen_table = 2, width = 3, height = 4, glyph_table = 5;
}
namespace background_word {
constexpr int width = 1, height = 2, colour = 3;
}
namespace flat_word {
constexpr int argb = 1, width = 2, height = 3, flags = 4, pixels8 = 5;
}
// Flat-shape flags: the translucency option the element was loaded with.
constexpr uint32_t kFlatNoAutoTranslucency = 1u << 2;

// Counter glyph table (after the strip's pixels): width, height, 13 glyph start addresses,
// 13 glyph widths.
struct GlyphTable {
  uint32_t width;
  uint32_t height;
  uint32_t start[kCounterGlyphs];
  uint32_t glyph_width[kCounterGlyphs];
};

// Sprite run record, followed by `count` palette indexes padded to a multiple of 4 bytes.
struct SpriteRun {
  uint32_t offset;  // row * pitch in bytes + 2 * column, for the back buffer at load time
  uint32_t count;
  uint32_t column;
  uint32_t row;
};

// Aspect object n (0..4095) as words; nullptr for other numbers.
uint32_t* aspect_object(int n);
// The object an element state word names (an arena address), or nullptr when the word is not
// exactly the address of an aspect object.
uint32_t* aspect_at(uint32_t address);
// The current aspect object of an element state with the given tag, or nullptr.
uint32_t* current_aspect(const uint32_t* state, uint32_t tag);

// Pool data named by an object word, or nullptr for 0 / an address outside the arena.
template <class T>
T* pool_data(uint32_t address, size_t bytes = sizeof(T));

// ---- Loaders called by the aspect pass ------------------------------------------------------
// Each fills aspect object `object` from the file at path. A missing file is replaced by its
// type's default under the base folder; a file that cannot be decoded becomes the 1 x 1 image
// of colour 0. When the project data pool is full the object gets an empty image.

void load_sprite(std::string_view path, int object);
void load_frame(std::string_view path, int object);
void load_counter(std::string_view path, int object);
void load_background(std::string_view path, int object);
// refuse_auto_translucency: bit 2 of the element line's option field.
void load_flat_shape(std::string_view path, int object, bool refuse_auto_translucency);

// Installs the loaders above into object initialisation for their element types.
void install_aspect_loaders();

// Default files, relative to the base folder.
inline constexpr const char* kDefaultSprite = "sprites/default_.pcx";
inline constexpr const char* kDefaultFrame = "frames/default_.pcx";
inline constexpr const char* kDefaultCounter = "counters/default_.pcx";
inline constexpr const char* kDefaultBackground = "bckgrnds/default_.pcx";
inline constexpr const char* kDefaultImage = "images/default_.pcx";
inline constexpr const char* kErrorImage = "data/error.pcx";

// ---- Encodings --------------------------------------------------------------------------------

// Bytes of the run list of an image (records, pixels, end word).
size_t sprite_run_bytes(const uint8_t* pixels, int width, int height);
// Writes the run list; returns the bytes written (as sprite_run_bytes).
size_t build_sprite_runs(const uint8_t* pixels, int width, int height, int pitch_bytes,
                         uint8_t* out);
// Frame encoding of a 640 x 480 image: worst case 2 bytes per pixel.
constexpr size_t kFrameEncodingMax = size_t(kFrameWidth) * kFrameHeight * 2;
size_t encode_frame(const uint8_t* pixels640x480, uint8_t* out);
// Decodes one encoded image through a screen table into 480 rows of 16-bit pixels.
void decode_frame(const uint8_t* encoded, size_t bytes, const uint16_t* screen_table,
                  uint16_t* dst, int pitch_pixels);
// Finds the 13 glyphs of a counter strip; false unless the first row holds exactly 13
// separators (value 255) with no two side by side.
bool find_counter_glyphs(const uint8_t* pixels, int width, int starts[kCounterGlyphs],
                         int widths[kCounterGlyphs]);

// ---- Images of the tools ----------------------------------------------------------------------

// Reads a PCX and remaps it to the built-in palette (tool graphics and pictures).
void read_image_remapped(std::string_view path, formats::PcxImage& out);
// A frame element's image as it covers the 640 x 480 screen (its default when path names no
// file), remapped to the built-in palette into screen (640 x 480 palette indexes).
void frame_picture(std::string_view path, uint8_t* screen);

template <class T>
T* pool_data(uint32_t address, size_t bytes) {
  if (address == 0) return nullptr;
  void* p = arena::pointer(address);
  return arena::contains(p, bytes) ? static_cast<T*>(p) : nullptr;
}
}  // namespace overlay
