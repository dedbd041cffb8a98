// Fixture of the toolkit tests: arena, strings, the generated base folder's sheet and font, and
// a display (headless unless asked otherwise) fed by an input script whose pump counts start
// at 1 with the first pump of the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "input/input.h"
#include "platform/platform.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "formats/palette.h"
#include "input/typed_keys.h"
#include "tools/gui.h"
#include "core/config.h"
#include "tests/support/scratch.h"

namespace gui_test {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena::init());
    ASSERT_TRUE(core::strings_init());
    core::config().base = ZUVEL_TEST_BASE;
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
    formats::set_screen_format(11);
    ASSERT_TRUE(overlay::load_panels());
    overlay::select_font(overlay::kFontNormal);
    ASSERT_TRUE(overlay::font_loaded(overlay::kFontNormal));
    open("");
    tools::reset();
    overlay::canvas_clear();
    overlay::clear_screen();
  }
  void TearDown() override {
    drain();
    platform::close();
  }

  // Reopens the display with this input script (empty: none), after feeding what is left of
  // the previous one. Every script first lets go of the mouse buttons.
  bool open(const std::string& script, bool headless = true) {
    drain();
    platform::close();
    core::set_pump_counter(0);
    platform::Options o;
    o.headless = headless;
    if (!script.empty()) {
      script_path_ = (testing_support::scratch_folder("zuvel-gui-") / "input.txt").string();
      std::ofstream(script_path_) << "1 button left up\n1 button right up\n" << script;
      o.input_script = script_path_;
    }
    if (!platform::open(o)) return false;
    platform::set_typed_key_sink(input::queue_typed_key);
    input::reset_typed_keys();
    tools::reset_presses();
    return true;
  }

  // Front buffer centre pixel etc.
  static uint16_t front(int x, int y) { return platform::front_buffer().row(y)[x]; }

  static bool canvas_blank() {
    for (int y = 0; y < overlay::kCanvasHeight; ++y)
      for (int x = 0; x < overlay::kCanvasWidth; ++x)
        if (overlay::canvas_row(y)[x]) return false;
    return true;
  }

 private:
  // Feeds what is left of the script, so that its releases reach the input state.
  static void drain() {
    while (!platform::waiting_is_futile()) platform::pump();
  }
  std::string script_path_;
};

// Script lines that move the pointer to (x, y) at pump p and click the left button.
inline std::string click_at(int p, int x, int y, const char* button = "left") {
  return std::to_string(p) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(p + 1) + " button " + button + " down\n" + std::to_string(p + 2) +
         " button " + button + " up\n";
}
inline std::string key_at(int p, int scan) {
  return std::to_string(p) + " key " + std::to_string(scan) + " down\n" + std::to_string(p + 1) +
         " key " + std::to_string(scan) + " up\n";
}

}  // namespace gui_test
