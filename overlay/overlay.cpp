// Frames, counters and sprites drawn into the back buffer each tick, and their picking.
#include "overlay/overlay.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "overlay/image.h"
#include "formats/palette.h"
#include "project/element.h"

namespace overlay {
namespace {

namespace word = project::word;
namespace flag = project::flag;

// The sprite clipping in force and the camera projector the scene installs (reset() keeps it).
struct OverlayState {
  // Goes back to its defaults on reset(), while the projector below is kept.
  SpriteClipping clipping;
  CameraProjector projector = nullptr;
  void reset() { clipping = SpriteClipping{}; }
};
// constinit guarantees initialisation at compile time, so the state is usable even from other
// files' static constructors.
constinit OverlayState g_overlay;

constexpr uint32_t kOnShown = flag::on | flag::shown;

int clamp_last(int last) { return std::clamp(last, -1, arena::kElementCount - 1); }

bool on_and_shown(const uint32_t* state) { return (state[word::flags] & kOnShown) == kOnShown; }

// All four edges are inclusive. 64 bits leave room for a 32-bit position plus a run's column and
// length without overflow.
struct Rect {
  int64_t x1, y1, x2, y2;
};

// The clip rectangle a sprite is drawn and picked in, within the screen.
Rect sprite_clip(const uint32_t* state, int width, int height) {
  Rect r{0, 0, width - 1, height - 1};
  if (g_overlay.clipping.to_element) {
    // The words are read as signed, so a box may begin left of or above the screen. Taking the
    // larger start and smaller end can just shrink the area: -20 to 700 on a 640-wide surface
    // stays 0 to 639. A box entirely outside gives a start beyond its end, and no run passes.
    r.x1 = std::max<int64_t>(r.x1, int32_t(state[word::clip_x1]));
    r.y1 = std::max<int64_t>(r.y1, int32_t(state[word::clip_y1]));
    r.x2 = std::min<int64_t>(r.x2, int32_t(state[word::clip_x2]));
    r.y2 = std::min<int64_t>(r.y2, int32_t(state[word::clip_y2]));
  }
  return r;
}

// Walks a sprite's runs, cut at the clip rectangle: visit(screen y, first x, last x, the run's
// palette indexes starting at first x).
template <class Visit>
void walk_sprite(const uint32_t* state, const Rect& clip, Visit visit) {
  const uint32_t* o = current_aspect(state, project::kTagSprite);
  if (!o) return;
  const uint32_t bytes = o[sprite_word::run_bytes];
  const uint8_t* at = pool_data<const uint8_t>(o[sprite_word::runs], bytes);
  if (!at) return;
  const uint8_t* end = at + bytes;
  const int64_t px = int32_t(state[word::position_x]), py = int32_t(state[word::position_y]);
  // Four bytes are enough to go on because the end word is no longer than that; a full record is
  // checked for below.
  while (end - at >= 4) {
    SpriteRun run;
    std::memcpy(&run.offset, at, 4);
    if (run.offset == kRunListEnd || end - at < int64_t(sizeof run)) return;
    std::memcpy(&run, at, sizeof run);
    const uint8_t* pixels = at + sizeof run;
    // Computed in 64 bits so that a very large count cannot wrap to a small size and pass the next
    // test.
    const int64_t padded = (int64_t(run.count) + 3) & ~int64_t(3);
    if (end - pixels < padded) return;
    // Must advance before the clip tests, since the continue below relies on at already standing
    // at the next record.
    at = pixels + padded;
    const int64_t y = py + run.row;
    if (y < clip.y1 || y > clip.y2) continue;
    const int64_t x0 = px + run.column;
    // A run at x0 = -3 with 10 pixels covers -3 to 6. With a clip start of 0 it is visited from 0
    // to 6, and the pixel pointer moves on by 3 to match.
    const int64_t a = std::max(x0, clip.x1), b = std::min<int64_t>(x0 + run.count - 1, clip.x2);
    if (a <= b) visit(int(y), int(a), int(b), pixels + (a - x0));
  }
}

// Lays a counter out as it is drawn: place(glyph, pen x) for each glyph that fits.
template <class Place>
void layout_counter(const uint32_t* state, const GlyphTable& g, Place place) {
  // The place word is the weight of the first digit and is divided by 10 each round. With value
  // 123, place 100 and decimal place 10 the output is 1, 2, point, 3. Drawing and picking both use
  // this layout, which keeps clicks in line with what is seen.
  int64_t v = int32_t(state[word::credits]);
  int64_t e = int32_t(state[word::counter_place]);
  int64_t m = int32_t(state[word::counter_decimal_place]);
  int64_t pen = state[word::position_x];
  auto put = [&](int glyph) {
    const int64_t w = g.glyph_width[glyph];
    // A glyph must end before column 640: at pen 630 a width of 9 is placed and a width of 10 is
    // not. The pen advances either way, so once one glyph misses, the ones after it miss too.
    if (pen + w < platform::kScreenWidth) place(glyph, int(pen));
    pen += w;
  };
  if (state[word::counter_sign]) put(v >= 0 ? kGlyphPlus : kGlyphMinus);
  // Without the sign option a negative value shows its digits only.
  if (v < 0) v = -v;
  if (e <= 0) return;  // no digit places
  for (;;) {
    const int64_t digit = v / e;
    // A value too large for its places gives a first quotient above 9. The cap keeps the index
    // inside the 13 glyphs: 999 with place 10 gives 99, shown as 9, and then the remainder 9.
    put(digit > 12 ? 9 : int(digit));
    if (e == m) {
      put(kGlyphPoint);
      m = 0;
    }
    if (e / 10 == 0) return;
    v %= e;
    e /= 10;
  }
}

// A counter's glyph table and screen table, when it can be drawn at its place at all.
struct CounterView {
  // Null means the counter cannot be drawn or picked. The fields are set together, so callers need
  // to test just this one.
  const GlyphTable* glyphs = nullptr;
  const uint16_t* table = nullptr;
  int y = 0;
};
CounterView counter_view(const uint32_t* state) {
  CounterView v;
  const uint32_t* o = current_aspect(state, project::kTagCounter);
  if (!o) return v;
  const GlyphTable* g = pool_data<const GlyphTable>(o[counter_word::glyph_table]);
  const uint16_t* t = pool_data<const uint16_t>(o[counter_word::screen_table], 512);
  if (!g || !t) return v;
  const uint32_t x = state[word::position_x], y = state[word::position_y];
  // The comparison is unsigned, so a negative position becomes a huge number and is refused. The
  // bottom test uses a 64-bit sum to avoid wrapping: at y = 460 a height of 19 passes and 20 does
  // not.
  if (x >= uint32_t(platform::kScreenWidth) || y >= uint32_t(platform::kScreenHeight) ||
      uint64_t(y) + g->height >= uint64_t(platform::kScreenHeight))
    return v;
  v.glyphs = g;
  v.table = t;
  v.y = int(y);
  return v;
}

const uint8_t* glyph_pixels(const GlyphTable& g, int glyph) {
  const uint32_t w = g.glyph_width[glyph];
  if (w == 0 || g.height == 0) return nullptr;
  // The last row needs just the glyph's own width, not a full strip row. In a strip 90 wide and 13
  // high, an 8-wide glyph needs 12 * 90 + 8 = 1088 bytes from its start.
  return pool_data<const uint8_t>(g.start[glyph], size_t(g.height - 1) * g.width + w);
}

}  // namespace

void set_sprite_clipping(const SpriteClipping& c) { g_overlay.clipping = c; }
const SpriteClipping& sprite_clipping() { return g_overlay.clipping; }

void draw_frames(platform::Surface& s, int last) {
  // decode_frame() writes the full 640 x 480 without clipping, so a smaller surface is turned away
  // here.
  if (s.width < kFrameWidth || s.height < kFrameHeight || !s.pixels) return;
  for (int i = 0; i <= clamp_last(last); ++i) {
    uint32_t* o = current_aspect(arena::state_of(i), project::kTagFrame);
    if (!o || int32_t(o[frame_word::redraw]) <= 0) continue;
    const uint32_t bytes = o[frame_word::encoded_bytes];
    const uint8_t* data = pool_data<const uint8_t>(o[frame_word::encoded], bytes);
    const uint16_t* table = pool_data<const uint16_t>(o[frame_word::screen_table], 512);
    if (data && table) decode_frame(data, bytes, table, s.pixels, s.pitch);
    // Each call uses up one redraw, even if the data was not available. After frame_refresh() a
    // frame is thus drawn by the next four calls and then left alone.
    o[frame_word::redraw] -= 1;
  }
}

// The shown flag is tested here and not in draw_frames(), so a frame hidden after a refresh still
// uses up its remaining redraws.
void frame_refresh(uint32_t element) {
  const uint32_t* state = arena::element_state(element);
  if (!state || !(state[word::flags] & flag::shown)) return;
  if (uint32_t* o = current_aspect(state, project::kTagFrame)) o[frame_word::redraw] = kFrameRedraws;
}

void frame_refresh_all(int last) {
  for (int i = 0; i <= clamp_last(last); ++i) frame_refresh(arena::element_value(i));
}

void draw_sprite(platform::Surface& s, const uint32_t* state) {
  const uint32_t* o = current_aspect(state, project::kTagSprite);
  if (!o || !s.pixels) return;
  const uint16_t* table = pool_data<const uint16_t>(o[sprite_word::screen_table], 512);
  if (!table) return;
  // The outline goes to the canvas, not to s, and follows the element's own clip box whether or
  // not clipping to it is switched on.
  if (g_overlay.clipping.outline_on_canvas)
    outline_rect(int32_t(state[word::clip_x1]), int32_t(state[word::clip_y1]),
                 int32_t(state[word::clip_x2]), int32_t(state[word::clip_y2]), 255);
  const bool translucent = state[word::flags] & flag::translucent;
  walk_sprite(state, sprite_clip(state, s.width, s.height),
              [&](int y, int a, int b, const uint8_t* px) {
                uint16_t* dst = s.row(y);
                // Blending mixes with what the surface already holds, so the result depends on
                // what was drawn before.
                if (translucent)
                  for (int x = a; x <= b; ++x) dst[x] = formats::blend50(table[*px++], dst[x]);
                else
                  for (int x = a; x <= b; ++x) dst[x] = table[*px++];
              });
}

void draw_counter(platform::Surface& s, const uint32_t* state) {
  const CounterView v = counter_view(state);
  // counter_view() checks the place against the screen size, not the surface, so the surface must
  // be at least that large for the writes below to stay inside it.
  if (!v.glyphs || !s.pixels || s.width < platform::kScreenWidth ||
      s.height < platform::kScreenHeight)
    return;
  const GlyphTable& g = *v.glyphs;
  const bool translucent = state[word::flags] & flag::translucent;
  layout_counter(state, g, [&](int glyph, int pen) {
    const uint8_t* src = glyph_pixels(g, glyph);
    if (!src) return;
    for (uint32_t r = 0; r < g.height; ++r) {
      const uint8_t* row = src + size_t(r) * g.width;
      uint16_t* dst = s.row(v.y + int(r)) + pen;
      for (uint32_t x = 0; x < g.glyph_width[glyph]; ++x) {
        // Colour 0 is transparent, as in sprites.
        if (!row[x]) continue;
        const uint16_t p = v.table[row[x]];
        dst[x] = translucent ? formats::blend50(p, dst[x]) : p;
      }
    }
  });
}

// Elements are drawn in ascending order, so a higher number ends up on top. Both drawing calls can
// be made for each element because an aspect object has one tag and at most one of them matches.
void draw_sprites_and_counters(platform::Surface& s, int last) {
  for (int i = 0; i <= clamp_last(last); ++i) {
    const uint32_t* state = arena::state_of(i);
    if (!on_and_shown(state)) continue;
    draw_sprite(s, state);
    draw_counter(s, state);
  }
}

// Searches from the highest number down, the reverse of the drawing order, so the topmost sprite
// wins. Testing against the runs means that a point on a transparent pixel falls through to the
// sprite below.
int sprite_under(int x, int y, int last) {
  for (int i = clamp_last(last); i >= 0; --i) {
    const uint32_t* state = arena::state_of(i);
    if (!on_and_shown(state)) continue;
    bool hit = false;
    walk_sprite(state, sprite_clip(state, platform::kScreenWidth, platform::kScreenHeight),
                [&](int ry, int a, int b, const uint8_t*) {
                  if (ry == y && x >= a && x <= b) hit = true;
                });
    if (hit) return i;
  }
  return -1;
}

int counter_under(int x, int y, int last) {
  for (int i = clamp_last(last); i >= 0; --i) {
    const uint32_t* state = arena::state_of(i);
    if (!on_and_shown(state)) continue;
    const CounterView v = counter_view(state);
    if (!v.glyphs) continue;
    const GlyphTable& g = *v.glyphs;
    // Besides skipping counters on other rows, this keeps y - v.y between 0 and height - 1, which
    // the pixel index below depends on.
    if (y < v.y || y >= v.y + int(g.height)) continue;
    bool hit = false;
    layout_counter(state, g, [&](int glyph, int pen) {
      const uint8_t* src = glyph_pixels(g, glyph);
      // Needs a non-zero pixel under the point, so gaps within a digit do not count as a hit.
      if (src && x >= pen && x < pen + int(g.glyph_width[glyph]) &&
          src[size_t(y - v.y) * g.width + size_t(x - pen)])
        hit = true;
    });
    if (hit) return i;
  }
  return -1;
}

void set_camera_projector(CameraProjector projector) { g_overlay.projector = projector; }

// Restores the drawing state of this module, the canvas, the font and the presentation. Aspect
// objects and their pool data are not touched here.
void reset() {
  g_overlay.reset();
  canvas_reset();
  font_reset();
  present_reset();
}
CameraProjector camera_projector() { return g_overlay.projector; }

}  // namespace overlay
