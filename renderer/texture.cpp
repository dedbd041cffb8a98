// Textures (conversion of images into power-of-two texel stores), materials and lights.
#include <algorithm>

#include "renderer/renderer.h"

namespace renderer {

// Turns a source image into 32-bit ARGB texels whose sides are powers of two, and fills in the
// small material and light records. A texture keeps its source image, so a change of a setting
// that affects the texels converts again from the original pixels and no loss builds up. Source
// pixels are averaged where the image shrinks and picked singly where it grows. Each texel ends up
// with alpha 255 or 0, with nothing in between.
Color color_rgba(float r, float g, float b, float a) {
  // Clamping first keeps a channel from spilling into its neighbour; adding 0.5 rounds to nearest,
  // so 0.5 gives 127.5 + 0.5 = 128.
  auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

TexturePtr Texture::create(const Image& image) {
  auto t = std::make_shared<Texture>();
  t->image_ = image;
  t->convert();
  return t;
}

TexturePtr Texture::load(const std::string& path, std::string* error) {
  Image im;
  if (!load_image(path, im, error)) return nullptr;
  return create(im);
}

void Texture::changed() { convert(); }
void Texture::set_full_resolution(bool on) {
  if (on != full_resolution_) full_resolution_ = on, convert();
}
void Texture::set_decal_transparency(bool on) {
  if (on != transparency_) transparency_ = on, convert();
}
void Texture::set_decal_transparent_color(Color c) {
  if (c != transparent_color_) transparent_color_ = c, convert();
}

static int next_pow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

void Texture::convert() {
  const Image& im = image_;
  int w = std::max(im.width, 1), h = std::max(im.height, 1);
  // The last row needs only its own pixels, not a whole pitch. An image that fails this keeps the
  // opaque white texels assigned below.
  bool valid = im.width > 0 && im.height > 0 &&
               im.pixels.size() >= static_cast<size_t>(im.pitch) * (im.height - 1) +
                                        static_cast<size_t>(im.width) * (im.depth == 8 ? 1 : 4);
  int limit = full_resolution_ ? 8192 : 256;
  // A width of 300 rounds up to 512 and is then cut to 256, unless full resolution is on.
  tw_ = std::min(next_pow2(w), limit);
  th_ = std::min(next_pow2(h), limit);
  tshift_ = __builtin_ctz(tw_);
  texels_.assign(static_cast<size_t>(tw_) * th_, 0xFFFFFFFF);
  any_transparent_ = false;
  if (!valid) return;
  // With 8-bit images the key is a palette index compared with the raw pixel; otherwise it is a
  // 24-bit colour.
  uint32_t key = im.depth == 8 ? transparent_color_ & 0xFF : transparent_color_ & 0xFFFFFF;
  auto transparent = [&](int x, int y) {
    if (!transparency_) return false;
    return im.depth == 8 ? im.raw(x, y) == key : im.rgb(x, y) == key;
  };
  for (int j = 0; j < th_; ++j) {
    // Box filter when shrinking; the source texel under the centre when enlarging.
    int y0 = th_ >= h ? static_cast<int>((2 * static_cast<int64_t>(j) + 1) * h / (2 * th_))
                      : static_cast<int>(static_cast<int64_t>(j) * h / th_);
    // Shrinking 300 rows to 256, texel row 5 covers source rows 5 and 6 (1500 / 256 = 5, 1800 /
    // 256 = 7), and row 6 starts at 7, so no source row is skipped.
    int y1 = th_ >= h ? y0 + 1 : std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(j + 1) * h / th_));
    for (int i = 0; i < tw_; ++i) {
      int x0 = tw_ >= w ? static_cast<int>((2 * static_cast<int64_t>(i) + 1) * w / (2 * tw_))
                        : static_cast<int>(static_cast<int64_t>(i) * w / tw_);
      int x1 = tw_ >= w ? x0 + 1 : std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(i + 1) * w / tw_));
      uint32_t r = 0, g = 0, b = 0, opaque = 0, total = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          ++total;
          if (transparent(x, y)) continue;
          uint32_t c = im.rgb(x, y);
          r += c >> 16 & 255, g += c >> 8 & 255, b += c & 255, ++opaque;
        }
      uint32_t& t = texels_[static_cast<size_t>(j) * tw_ + i];
      // A tie stays opaque: 2 opaque pixels of 4 keep the texel, 1 of 4 does not.
      if (opaque * 2 < total || opaque == 0) {
        t = 0;
        any_transparent_ = true;
      } else {
        t = 0xFF000000 | (r / opaque) << 16 | (g / opaque) << 8 | b / opaque;
      }
    }
  }
  if (!any_transparent_) return;
  // Transparent texels take the mean colour of their opaque neighbours, so that linear
  // filtering does not pull a dark fringe in from them.
  std::vector<uint32_t> src = texels_;
  for (int j = 0; j < th_; ++j)
    for (int i = 0; i < tw_; ++i) {
      if (src[static_cast<size_t>(j) * tw_ + i] >> 24) continue;
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
          // Both sides are powers of two, so the masks wrap: column -1 becomes the last one, as in
          // a tiled texture.
          uint32_t c = src[static_cast<size_t>((j + dj) & (th_ - 1)) * tw_ + ((i + di) & (tw_ - 1))];
          if (!(c >> 24)) continue;
          r += c >> 16 & 255, g += c >> 8 & 255, b += c & 255, ++n;
        }
      // The alpha stays 0, so the texel is still transparent; without an opaque neighbour it stays
      // 0 altogether.
      if (n) texels_[static_cast<size_t>(j) * tw_ + i] = (r / n) << 16 | (g / n) << 8 | b / n;
    }
}

MaterialPtr Material::create(float power) {
  auto m = std::make_shared<Material>();
  m->power_ = power;
  return m;
}

LightPtr Light::create(LightType type, float r, float g, float b) {
  auto l = std::make_shared<Light>();
  l->type_ = type;
  l->colour_ = {r, g, b};
  return l;
}

void Light::set_color_rgb(float r, float g, float b) { colour_ = {r, g, b}; }
void Light::set_color(Color c) {
  colour_ = {(c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, (c & 255) / 255.0f};
}
Color Light::color() const { return renderer::color_rgb(colour_.x, colour_.y, colour_.z); }

}  // namespace renderer
