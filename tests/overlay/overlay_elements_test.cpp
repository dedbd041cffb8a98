// The 2D element types: sprite runs, clipping, translucency and picking; counters with their
// glyph strips; frames and their redraw counters; backgrounds; flat-shape images; the brain
// functions of the family, sprite_3d_pos included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "platform/platform.h"
#include "overlay/canvas.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "overlay/overlay_env.h"
#include "overlay/overlay_functions.h"
#include "formats/palette.h"
#include "formats/pcx.h"
#include "project/element.h"
#include "project/objects.h"
#include "tests/overlay/overlay_golden.h"
#include "tests/support/scratch.h"

namespace {

using namespace overlay;
namespace word = project::word;
namespace flag = project::flag;
using Bytes = std::vector<uint8_t>;

// Palette of the fixtures: entry i is (i, 255 - i, 2 i).
struct Palette {
  uint8_t rgb[768];
  Palette() {
    for (int i = 0; i < 256; ++i) rgb[3 * i] = uint8_t(i), rgb[3 * i + 1] = uint8_t(255 - i), rgb[3 * i + 2] = uint8_t(2 * i);
  }
  uint16_t screen(int i) const { return formats::pixel16(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]); }
};
const Palette kPal;

class OverlayElements : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay_test::use_test_base();
    project::pool_reset();
    std::memset(arena::block(arena::Block::aspect_objects), 0, 4096 * 64);
    std::memset(arena::block(arena::Block::element_states), 0, 256 * 1024);
    project::elements().last = 3;
    set_sprite_clipping({});
    dir_ = testing_support::scratch_base("zuvel-overlay-").string() + "/";
    core::config().base = dir_;  // the fixtures' pictures lie in the base folder
  }
  std::string pcx(const std::string& name, int w, int h, const Bytes& pixels) {
    const std::string path = dir_ + name;
    EXPECT_TRUE(formats::write_pcx(path, w, h, pixels.data(), kPal.rgb));
    return path;
  }
  uint32_t* state(int i) { return arena::state_of(i); }
  int32_t value(int i) { return int32_t(arena::element_value(i)); }
  // Element i shows aspect object `object`, on and shown, at (x, y).
  void show(int i, int object, int x, int y, uint32_t extra_flags = 0) {
    uint32_t* s = state(i);
    s[word::current_aspect] = s[word::first_aspect] = arena::address32(aspect_object(object));
    s[word::flags] = flag::on | flag::shown | extra_flags;
    s[word::position_x] = uint32_t(x);
    s[word::position_y] = uint32_t(y);
  }
  void clip(int i, int x1, int y1, int x2, int y2) {
    fn_sprite_clip_set(value(i), x1, x2, y1, y2);
  }
  std::string dir_;
  overlay_test::OwnSurface out_;
  platform::Surface& s_ = out_.surface;
};

// 4 x 3 sprite: row 0 "1 2 0 3", row 1 empty, row 2 "4 4 4 4".
const Bytes kSpritePixels = {1, 2, 0, 3, 0, 0, 0, 0, 4, 4, 4, 4};

TEST_F(OverlayElements, SpriteRunListFromItsPixels) {
  Bytes runs(sprite_run_bytes(kSpritePixels.data(), 4, 3));
  EXPECT_EQ(runs.size(), 3 * 16 + 4 + 4 + 4 + 4u);  // three runs, pixels padded, end word
  build_sprite_runs(kSpritePixels.data(), 4, 3, 1280, runs.data());
  auto w = [&](size_t i) {
    uint32_t v;
    std::memcpy(&v, runs.data() + 4 * i, 4);
    return v;
  };
  EXPECT_EQ(w(0), 0u + 2 * 0);  // row 0, column 0
  EXPECT_EQ(w(1), 2u);          // two pixels
  EXPECT_EQ(runs[16], 1);
  EXPECT_EQ(runs[17], 2);
  EXPECT_EQ(w(5), 6u);          // second run at column 3
  EXPECT_EQ(w(10), 2u * 1280);  // third run: row 2 offset, column 0
  EXPECT_EQ(w(11), 4u);
  EXPECT_EQ(w(runs.size() / 4 - 1), kRunListEnd);
}

TEST_F(OverlayElements, SpriteIsCutAtItsClipRectangle) {
  load_sprite(pcx("s.pcx", 4, 3, kSpritePixels), 0);
  show(0, 0, 100, 50);
  EXPECT_EQ(fn_sprite_dim_x(value(0)), 4);
  EXPECT_EQ(fn_sprite_dim_y(value(0)), 3);
  clip(0, 101, 50, 639, 51);  // cuts column 100 and row 52
  draw_sprites_and_counters(s_, 3);
  EXPECT_EQ(s_.row(50)[100], 0);  // outside the clip rectangle
  EXPECT_EQ(s_.row(50)[101], kPal.screen(2));
  EXPECT_EQ(s_.row(50)[102], 0);  // transparent pixel
  EXPECT_EQ(s_.row(50)[103], kPal.screen(3));
  EXPECT_EQ(s_.row(52)[101], 0);  // row 2 lies below the rectangle
  EXPECT_EQ(fn_sprite_clip_x1(value(0)), 101);
  EXPECT_EQ(fn_sprite_clip_x2(value(0)), 639);
  EXPECT_EQ(fn_sprite_clip_y1(value(0)), 50);
  EXPECT_EQ(fn_sprite_clip_y2(value(0)), 51);
  // The editor's unclipped mode draws against the whole screen and outlines the rectangle.
  canvas_clear();
  set_sprite_clipping({false, true});
  draw_sprites_and_counters(s_, 3);
  EXPECT_EQ(s_.row(52)[100], kPal.screen(4));
  EXPECT_EQ(read_pixel(101, 50), 255);
  // Partly off the screen: cut at its edges.
  set_sprite_clipping({});
  clip(0, -100, -100, 1000, 1000);
  show(0, 0, 638, -2);
  draw_sprites_and_counters(s_, 3);
  EXPECT_EQ(s_.row(0)[638], kPal.screen(4));
  EXPECT_EQ(s_.row(0)[639], kPal.screen(4));
}

TEST_F(OverlayElements, TranslucentSpriteBlendsHalfAndHalf) {
  load_sprite(pcx("s.pcx", 4, 3, kSpritePixels), 0);
  show(0, 0, 10, 10, flag::translucent);
  clip(0, 0, 0, 639, 479);
  const uint16_t under = formats::pixel16(200, 100, 40);
  for (int x = 0; x < 20; ++x) s_.row(10)[x] = under;
  draw_sprites_and_counters(s_, 3);
  EXPECT_EQ(s_.row(10)[10], formats::blend50(kPal.screen(1), under));
  EXPECT_EQ(s_.row(10)[12], under);
}

TEST_F(OverlayElements, ElementsShowingOneFileShareItsRunList) {
  const std::string path = pcx("s.pcx", 4, 3, kSpritePixels);
  load_sprite(path, 0);
  load_sprite(path, 1);
  load_sprite(pcx("t.pcx", 4, 3, kSpritePixels), 2);
  EXPECT_EQ(aspect_object(0)[sprite_word::runs], aspect_object(1)[sprite_word::runs]);
  EXPECT_NE(aspect_object(0)[sprite_word::runs], aspect_object(2)[sprite_word::runs]);
  // A missing file falls back to the default sprite.
  load_sprite(dir_ + "missing.pcx", 3);
  EXPECT_EQ(aspect_object(3)[sprite_word::width], 32u);
}

TEST_F(OverlayElements, SpritePickingTakesTheTopmostRunPixel) {
  load_sprite(pcx("s.pcx", 4, 3, kSpritePixels), 0);
  for (int i = 0; i < 3; ++i) {
    show(i, 0, 100 + i, 50);
    clip(i, 0, 0, 639, 479);
  }
  state(2)[word::flags] = flag::on;  // not shown: not pickable
  platform::set_mouse(101, 50);      // element 0 column 1, element 1 column 0
  EXPECT_EQ(fn_sprite_picked(value(1)), -1);
  EXPECT_EQ(fn_sprite_picked(value(0)), 0);  // covered by element 1
  platform::set_mouse(103, 50);  // element 0 column 3 (pixel), element 1 column 2 (transparent)
  EXPECT_EQ(fn_sprite_picked(value(0)), -1);
  EXPECT_EQ(fn_sprite_picked(value(1)), 0);
  clip(0, 0, 0, 102, 479);  // now outside element 0's rectangle
  EXPECT_EQ(fn_sprite_picked(value(0)), 0);
  platform::set_mouse(102, 51);  // the empty row
  EXPECT_EQ(sprite_under(102, 51, 3), -1);
  EXPECT_EQ(fn_sprite_picked(12345), 0);
}

// A strip of 13 glyphs, glyph g being g + 1 pixels wide of value 16 + 16 g, 3 rows high,
// with the separator 255 after each on the first row.
int glyph_value(int g) { return 16 + 16 * g; }
Bytes counter_strip(int& width, int separators = 13, bool adjacent = false) {
  width = 0;
  for (int g = 0; g < 13; ++g) width += g + 2;
  Bytes px(size_t(width) * 3, 0);
  int x = 0;
  for (int g = 0; g < 13; ++g) {
    for (int i = 0; i <= g; ++i, ++x)
      for (int y = 0; y < 3; ++y) px[size_t(y * width + x)] = uint8_t(glyph_value(g));
    if (g < separators && !(adjacent && g == 12)) px[size_t(x)] = 255;
    ++x;
  }
  if (adjacent) px[2] = 255;  // glyph 0 (1 wide) followed by two separators, 13 in all
  return px;
}

class OverlayCounter : public OverlayElements {
 protected:
  void SetUp() override {
    OverlayElements::SetUp();
    int w;
    const Bytes strip = counter_strip(w);
    load_counter(pcx("c.pcx", w, 3, strip), 0);
    show(0, 0, 10, 20);
  }
  void settings(int value, int place, int decimal, int sign) {
    uint32_t* s = state(0);
    s[word::credits] = uint32_t(value);
    s[word::counter_place] = uint32_t(place);
    s[word::counter_decimal_place] = uint32_t(decimal);
    s[word::counter_sign] = uint32_t(sign);
  }
  // The glyphs drawn, read back from the picture's first row by their colours.
  std::vector<int> glyphs() {
    out_.clear();
    draw_sprites_and_counters(s_, 3);
    std::vector<int> seen;
    for (int x = 0; x < 640;) {
      int g = -1;
      for (int c = 0; c < 13; ++c)
        if (s_.row(20)[x] == kPal.screen(glyph_value(c))) g = c;
      if (g < 0) {
        ++x;
        continue;
      }
      seen.push_back(g);
      x += g + 1;
    }
    return seen;
  }
};

TEST_F(OverlayCounter, SignGlyphForZero) {
  settings(0, 100, 0, 1);
  EXPECT_EQ(glyphs(), (std::vector<int>{10, 0, 0, 0}));
  settings(-42, 100, 0, 1);
  EXPECT_EQ(glyphs(), (std::vector<int>{11, 0, 4, 2}));
}

TEST_F(OverlayCounter, TooManyDigitsDrawNine) {
  settings(1000, 10, 0, 0);  // two digits: 1000 div 10 = 100 draws glyph 9, then 0
  EXPECT_EQ(glyphs(), (std::vector<int>{9, 0}));
  settings(123, 100, 10, 0);  // decimal point after the tens
  EXPECT_EQ(glyphs(), (std::vector<int>{1, 2, 12, 3}));
  settings(-7, 10, 0, 0);  // without the sign option a negative value shows its digits
  EXPECT_EQ(glyphs(), (std::vector<int>{0, 7}));
  settings(5, 0, 0, 0);  // no digit places: nothing
  EXPECT_EQ(glyphs(), (std::vector<int>{}));
}

TEST_F(OverlayCounter, PlaceAndRightEdge) {
  settings(88, 10, 0, 0);
  show(0, 0, 640 - 9 - 9 + 1, 20);  // the second 8 (9 wide) would reach x = 640
  EXPECT_EQ(glyphs(), (std::vector<int>{8}));
  show(0, 0, 10, 480 - 3);  // y + glyph height must stay below 480
  out_.clear();
  draw_sprites_and_counters(s_, 3);
  EXPECT_EQ(s_.row(477)[10], 0);
  show(0, 0, -5, 20);  // negative x counts as far off-screen
  EXPECT_EQ(glyphs(), (std::vector<int>{}));
}

TEST_F(OverlayCounter, Picking) {
  settings(10, 10, 0, 0);  // glyph 1 (2 wide) at 10, glyph 0 (1 wide) at 12
  platform::set_mouse(11, 21);
  EXPECT_EQ(fn_counter_picked(value(0)), -1);
  platform::set_mouse(13, 21);
  EXPECT_EQ(fn_counter_picked(value(0)), 0);
  show(1, 0, 10, 20);  // a later counter on top
  state(1)[word::credits] = 10;
  state(1)[word::counter_place] = 10;
  platform::set_mouse(11, 21);
  EXPECT_EQ(fn_counter_picked(value(0)), 0);
  EXPECT_EQ(fn_counter_picked(value(1)), -1);
}

TEST_F(OverlayCounter, StripWithoutThirteenSeparatorsTakesTheDefault) {
  const GlyphTable* own = pool_data<const GlyphTable>(aspect_object(0)[counter_word::glyph_table]);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->glyph_width[12], 13u);
  int w;
  for (auto [separators, adjacent] : {std::pair{12, false}, std::pair{13, true}}) {
    load_counter(pcx("bad.pcx", w, 3, counter_strip(w, separators, adjacent)), 1);
    const GlyphTable* g = pool_data<const GlyphTable>(aspect_object(1)[counter_word::glyph_table]);
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->height, 10u) << separators;  // the default strip's glyphs
    for (int i = 0; i < 13; ++i) EXPECT_GT(g->glyph_width[i], 0u);
  }
  int starts[13], widths[13];
  const Bytes fourteen(20, 255);
  EXPECT_FALSE(find_counter_glyphs(fourteen.data(), 20, starts, widths));
}

TEST_F(OverlayElements, FrameDrawsWhileItsRedrawCounterRuns) {
  Bytes px(size_t(8) * 2, 7);
  px[0] = 0;
  load_frame(pcx("f.pcx", 8, 2, px), 0);
  show(0, 0, 0, 0);
  draw_frames(s_, 3);
  EXPECT_EQ(s_.row(0)[1], 0);  // counter 0: not drawn
  frame_refresh(value(0));
  EXPECT_EQ(int32_t(aspect_object(0)[frame_word::redraw]), kFrameRedraws);
  for (int i = 0; i < 4; ++i) draw_frames(s_, 3);
  EXPECT_EQ(aspect_object(0)[frame_word::redraw], 0u);
  EXPECT_EQ(s_.row(0)[1], kPal.screen(7));
  EXPECT_EQ(s_.row(0)[0], kPal.screen(0));  // colour 0 is drawn too
  EXPECT_EQ(s_.row(479)[639], kPal.screen(0));  // padded to the whole screen
  s_.row(0)[1] = 1;
  draw_frames(s_, 3);
  EXPECT_EQ(s_.row(0)[1], 1);
  state(0)[word::flags] = flag::on;  // not shown: refresh leaves it
  frame_refresh_all(3);
  EXPECT_EQ(aspect_object(0)[frame_word::redraw], 0u);
}

TEST_F(OverlayElements, FrameEncodingRoundTrip) {
  Bytes px(size_t(kFrameWidth) * kFrameHeight);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 70) % 3 == 0 ? 0 : (i * 7 / 100) & 255);
  Bytes enc(kFrameEncodingMax);
  const size_t n = encode_frame(px.data(), enc.data());
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint16_t(i * 3);
  std::vector<uint16_t> out(px.size());
  decode_frame(enc.data(), n, table, out.data(), kFrameWidth);
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(out[i], px[i] * 3) << i;
  // Single pixels: 0 alone, any other value as the pair (193, value).
  Bytes row(kFrameWidth * kFrameHeight, 9);
  row[1] = 0, row[2] = 5;
  EXPECT_EQ(encode_frame(row.data(), enc.data()) > 0, true);
  EXPECT_EQ(enc[0], 193);
  EXPECT_EQ(enc[1], 9);
  EXPECT_EQ(enc[2], 0);
  EXPECT_EQ(enc[3], 193);
  EXPECT_EQ(enc[4], 5);
  EXPECT_EQ(enc[5], 192 + 63);
}

TEST_F(OverlayElements, BackgroundColourAndRecord) {
  Bytes px(6, 50);
  load_background(pcx("b.pcx", 3, 2, px), 0);
  const uint32_t* o = aspect_object(0);
  EXPECT_EQ(o[0], project::kTagBackground);
  EXPECT_EQ(o[background_word::width], 3u);
  EXPECT_EQ(o[background_word::height], 2u);
  EXPECT_EQ(o[background_word::colour], uint32_t(formats::nearest_entry(50, 205, 100)));
  uint32_t record[16] = {0, 40, 30, 77};
  const std::string g3d = dir_ + "b.g3d";
  FILE* f = std::fopen(g3d.c_str(), "wb");
  std::fwrite(record, 1, sizeof record, f);
  std::fclose(f);
  load_background(g3d, 1);
  EXPECT_EQ(aspect_object(1)[0], project::kTagBackground);
  EXPECT_EQ(aspect_object(1)[3], 77u);
}

TEST_F(OverlayElements, FlatShapeImagesNeedPowerOfTwoSides) {
  Bytes px(size_t(4) * 2, 200);
  px[1] = 0;
  load_flat_shape(pcx("p.pcx", 4, 2, px), 0, false);
  const uint32_t* o = aspect_object(0);
  EXPECT_EQ(o[0], project::kTagFlatShape);
  EXPECT_EQ(o[flat_word::width], 4u);
  const uint32_t* argb = pool_data<const uint32_t>(o[flat_word::argb], 32);
  ASSERT_NE(argb, nullptr);
  uint32_t decal[256];
  formats::build_decal_table(kPal.rgb, false, decal);
  EXPECT_EQ(argb[0], decal[200]);
  EXPECT_EQ(argb[1], decal[0]);
  const uint8_t* pixels8 = pool_data<const uint8_t>(o[flat_word::pixels8], 8 + 768);
  EXPECT_EQ(pixels8[0], 200);
  EXPECT_EQ(pixels8[8 + 3 * 200], 200);  // the palette follows the pixels
  load_flat_shape(pcx("q.pcx", 3, 2, Bytes(6, 1)), 1, true);
  EXPECT_EQ(aspect_object(1)[flat_word::width], 64u);  // data/error.pcx instead
  EXPECT_EQ(aspect_object(1)[flat_word::flags], kFlatNoAutoTranslucency);
}

TEST_F(OverlayElements, FunctionsIgnoreNonElements) {
  EXPECT_EQ(fn_sprite_clip_set(7, 1, 2, 3, 4), 0);
  EXPECT_EQ(fn_sprite_clip_x1(7), 0);
  EXPECT_EQ(fn_sprite_dim_x(value(0)), 0);  // an element without a sprite
  EXPECT_EQ(fn_sprite_dim_y(-1), 0);
  EXPECT_EQ(fn_counter_picked(0), 0);
  EXPECT_EQ(fn_sprite_3d_pos(value(0), value(1), 0, 0, 99), 0);
}

// A stand-in projector: screen (x, y) = (world x, world y) and w = world z (metres).
bool fake_projector(uint32_t camera, const double world[3], double out[4]) {
  if (!arena::element_state(camera)) return false;
  out[0] = world[0] * world[2];
  out[1] = world[1] * world[2];
  out[2] = 0;
  out[3] = world[2];
  return true;
}

TEST_F(OverlayElements, Sprite3dPosProjectsAndClampsDepth) {
  set_camera_projector(fake_projector);
  uint32_t* source = state(1);
  source[word::position_x] = 100 * 512000;
  source[word::position_y] = uint32_t(-20 * 512000);
  struct Case {
    int64_t z_metres;
    int32_t result;
  } cases[] = {{10, 10 * 512000}, {3906, 3906 * 512000}, {5000, 3906 * 512000},
               {-5000, -3906 * 512000}, {-3906, -3906 * 512000}};
  for (const Case& c : cases) {
    // 5000 m lies beyond the position range: the farthest position (about 4194 m) stands in.
    const int64_t z = std::clamp<int64_t>(c.z_metres * 512000, INT32_MIN, INT32_MAX);
    source[word::position_z] = uint32_t(int32_t(z));
    EXPECT_EQ(fn_sprite_3d_pos(value(1), value(2), 5, -3, value(0)), c.result) << c.z_metres;
    EXPECT_EQ(int32_t(state(2)[word::position_x]), 105);
    EXPECT_EQ(int32_t(state(2)[word::position_y]), -23);
  }
  set_camera_projector(nullptr);
  EXPECT_EQ(fn_sprite_3d_pos(value(1), value(2), 5, -3, value(0)), 0);
}

}  // namespace

namespace {

TEST_F(OverlayElements, AspectPassLoadsSpritesAndCountersThroughTheInstalledLoaders) {
  install_aspect_loaders();
  core::strings_init();
  const std::string base = ZUVEL_TEST_BASE;
  project::elements().last = -1;
  struct Line {
    int type;
    std::string aspect, settings, x, y, credits;
  } lines[] = {{5, base + "sprites/default_.pcx", "0/0/639/479/32x32", "100", "50", "0"},
               {8, base + "counters/default_.pcx", "100/0/1", "10", "400", "42"}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(project::element_insert(project::default_camera_line(base), i), 1);
    project::line_field_set(i, project::field::type, std::to_string(lines[i].type));
    project::line_field_set(i, project::field::aspect, lines[i].aspect);
    project::line_field_set(i, project::field::type_settings, lines[i].settings);
    project::line_field_set(i, project::field::position_x, lines[i].x);
    project::line_field_set(i, project::field::position_y, lines[i].y);
    project::line_field_set(i, project::field::credits, lines[i].credits);
    project::line_field_set(i, project::field::options, "1");
  }
  project::load_aspects({});
  project::init_states({});
  EXPECT_EQ(fn_sprite_dim_x(value(0)), 32);
  EXPECT_EQ(fn_sprite_clip_x2(value(0)), 639);
  draw_sprites_and_counters(s_, project::elements().last);
  EXPECT_NE(s_.row(50 + 16)[100 + 16], 0);  // the ball's middle
  int lit = 0;  // "+042" in the counter's glyphs
  for (int y = 400; y < 430; ++y)
    for (int x = 10; x < 80; ++x) lit += s_.row(y)[x] != 0;
  EXPECT_GT(lit, 100);
  platform::set_mouse(116, 66);
  EXPECT_EQ(fn_sprite_picked(value(0)), -1);
  project::elements().last = 3;
}

}  // namespace
