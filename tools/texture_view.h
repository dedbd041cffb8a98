// The texture view of the model editor and the colour picker of the visibility tool: an image
// shown by the renderer as a 1 x 1 decal 1.1 in front of the camera (field 0.9375, back plane
// 16, under a white ambient light) in the top 640 x 260 pixels of the screen.
//
//   TextureView view;
//   view.show(path);               // loaded again only when the path changes
//   view.render();                 // back buffer cleared, the view rendered into it
//   overlay::overlay_canvas(back); // anything else drawn over it
//   tools::present_picture();      // with the pointer; tools::picture_pixel() reads it back
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "renderer/renderer.h"

namespace tools {

constexpr int kTextureViewWidth = 640, kTextureViewHeight = 260;

class TextureView {
 public:
  TextureView();
  ~TextureView();
  TextureView(const TextureView&) = delete;
  TextureView& operator=(const TextureView&) = delete;

  // Shows this BMP image (paths as the data files write them: "./" is the base folder). An
  // image that cannot be read leaves the view black; false then.
  bool show(const std::string& path);
  bool has_image() const { return texture_ != nullptr; }
  // Clears the back buffer to black and renders the view into its top 640 x 260 pixels.
  // Nothing happens while the display is off.
  void render();

 private:
  std::unique_ptr<renderer::Device> device_;
  renderer::FramePtr scene_, camera_, decal_;
  renderer::ViewportPtr viewport_;
  renderer::TexturePtr texture_;
  std::string path_;
  bool shown_ = false;
};

// The colour swatch of the picker.
constexpr int kSwatchX1 = 100, kSwatchY1 = 300, kSwatchX2 = 539, kSwatchY2 = 470;

// The colour picker: the image in the texture view and below it a swatch of the current colour
// (starting as rgb, 0xRRGGBB). While the left button is down the current colour becomes the
// screen pixel under the pointer. Escape, or the end of all input, ends the picker: the result
// is the picked pixel widened to 8 bits per channel, or rgb itself when nothing was picked.
uint32_t pick_colour(const std::string& image, uint32_t rgb);

}  // namespace tools
