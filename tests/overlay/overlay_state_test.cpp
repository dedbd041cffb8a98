// The overlay's reset(): what drawing and the tools leave goes, the fonts loaded and the
// projector the scene installs stay.
#include <gtest/gtest.h>

#include "core/files.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay.h"
#include "tests/overlay/overlay_golden.h"

namespace {

// The test compares the installed pointer with this function's address; the result matters less
// than being different from the projector in place before.
bool no_projection(uint32_t, const double[3], double[4]) { return false; }

TEST(OverlayState, ResetGoesBackToTheStartAndKeepsWhatIsLoaded) {
  overlay_test::use_test_base();
  ASSERT_TRUE(overlay::load_font_file(overlay::kFontNormal));
  ASSERT_TRUE(overlay::load_font_file(overlay::kFontSmall));
  overlay::select_font(overlay::kFontNormal);
  const int normal_height = overlay::font_metrics().height;
  // reset() leaves the projector installed, so the earlier one is remembered here and put back by
  // hand at the end, or later tests would inherit no_projection.
  const overlay::CameraProjector kept = overlay::camera_projector();

  overlay::set_camera_projector(no_projection);
  overlay::set_drawing_colour(7);
  // Covers pixel (1, 1) with colour 9, so that the 0 read there after reset() proves the canvas
  // was wiped.
  overlay::fill_rect(0, 0, 3, 3, 9);
  overlay::highlight_on(10, 10, 20, 20);
  overlay::select_font(overlay::kFontSmall);
  ASSERT_NE(core::overlay_font().height, normal_height);  // the two fonts tell apart
  overlay::pen_set(5, 6);
  overlay::set_sprite_clipping({false, true});

  overlay::reset();
  // Colour 7 was set above, so 255 can come only from the reset.
  EXPECT_EQ(overlay::drawing_colour(), 255);
  EXPECT_FALSE(overlay::highlight_shown());
  EXPECT_EQ(overlay::read_pixel(1, 1), 0);
  EXPECT_EQ(overlay::read_pixel(15, 15), 0);
  EXPECT_EQ(overlay::active_font(), overlay::kFontNormal);
  EXPECT_EQ(core::overlay_font().height, normal_height);  // print follows the active font
  EXPECT_TRUE(overlay::font_loaded(overlay::kFontSmall));
  EXPECT_EQ(overlay::pen_x(), 0);
  EXPECT_EQ(overlay::pen_y(), 0);
  EXPECT_TRUE(overlay::sprite_clipping().to_element);
  EXPECT_FALSE(overlay::sprite_clipping().outline_on_canvas);
  EXPECT_EQ(overlay::camera_projector(), &no_projection);

  overlay::set_camera_projector(kept);
}

}  // namespace
