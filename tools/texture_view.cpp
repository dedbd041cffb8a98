// The texture view rendered as a decal, and the colour picker built on it.
#include "tools/texture_view.h"

#include <algorithm>

#include "formats/palette.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "scene/visual.h"
#include "tools/gui.h"

namespace tools {

TextureView::TextureView() : device_(std::make_unique<renderer::Device>(platform::back_buffer())) {
  // Exact texel colours: what is picked from the view is the image's own colour.
  device_->set_dither(false);
  scene_ = renderer::Frame::create();
  scene_->set_scene_background(0xFF000000);
  scene_->add_light(renderer::Light::create(renderer::LightType::ambient, 1, 1, 1));
  camera_ = renderer::Frame::create(scene_.get());
  decal_ = renderer::Frame::create(scene_.get());
  decal_->set_position(scene_.get(), {0, 0, 1.1f});
  viewport_ = renderer::Viewport::create(*device_, camera_, 0, 0, kTextureViewWidth, kTextureViewHeight);
  // The front plane stays at the renderer's 1: a plane at 0 is refused.
  viewport_->set_back(16);
  viewport_->set_field(0.9375f);
}

TextureView::~TextureView() = default;

bool TextureView::show(const std::string& path) {
  if (shown_ && path == path_) return texture_ != nullptr;
  shown_ = true;
  path_ = path;
  if (texture_) decal_->delete_visual(texture_.get());
  texture_ = renderer::Texture::load(scene::normalise_path(path));
  if (!texture_) return false;
  texture_->set_full_resolution(true);
  texture_->set_decal_scale(true);
  texture_->set_decal_size(1, 1);
  // Centred on the view, where the view markers' offsets start.
  texture_->set_decal_origin(texture_->image().width / 2, texture_->image().height / 2);
  decal_->add_visual(texture_);
  return true;
}

void TextureView::render() {
  if (platform::display_lost() && !platform::display_restore()) return;
  platform::Surface& back = platform::back_buffer();
  platform::surface_clear(back);
  device_->set_target(back);
  viewport_->clear(renderer::Viewport::kClearTarget | renderer::Viewport::kClearDepth);
  viewport_->render(*scene_);
  device_->update();
}

uint32_t pick_colour(const std::string& image, uint32_t rgb) {
  TextureView view;
  view.show(image);
  uint16_t current = formats::pixel16(int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255));
  bool picked = false;
  wait_release();  // the click that chose the picker picks nothing
  clear_buttons();
  forget_window();
  reset_presses();
  for (;;) {
    const Pass p = read_pass();
    view.render();
    platform::Surface& back = platform::back_buffer();
    for (int y = kSwatchY1; y <= kSwatchY2; ++y)
      std::fill_n(back.row(y) + kSwatchX1, kSwatchX2 - kSwatchX1 + 1, current);
    present_picture();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    if (p.buttons & 1) {
      current = picture_pixel(p.mouse_x, p.mouse_y);
      picked = true;
    }
  }
  wait_release();
  flush();
  return picked ? formats::widen(current) & 0xFFFFFF : rgb;
}

}  // namespace tools
