// The settings and utility tools: engine settings (the quality word), visibility settings (the
// project's view settings), the scan-code finder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// The engine-settings menu captions for a quality word, '|'-separated, ten items.
std::string engine_settings_menu(uint32_t quality);
// The quality word after choosing menu item (1..10).
uint32_t engine_settings_choose(uint32_t quality, int item);

// The render-scale item: its caption for the kept choice ("" counts as 1) and the choice after
// it (1, 2, 3, 4, auto, then 1 again).
std::string render_scale_caption(std::string_view kept);
std::string next_render_scale(std::string_view kept);

// Run mode 11: the menu on the process's quality word and the kept render scale until Escape.
void run_engine_settings();
// Run mode 12: the visibility-settings menu on the loaded project's view settings.
void run_visibility_settings();
// Run mode 10: shows the scan code of each key pressed until Escape.
void run_scan_code_finder();

// The settings menu: engine and visibility settings, the resource-limitation and reset-globals
// options (zuvel.ini lines 20 and 14) and the external brain editor (curpaths.ini line 14).
void run_settings_menu();
// "Save recorded track as": data/currtrck.i3d copied into the remembered track folder under a
// short name, which becomes the remembered track path.
void save_recorded_track();

// A click on the hood band at `row`: the nearer edge (the top one on a tie) moves there, or 7
// rows beyond the other edge when it would pass it.
void hood_band_click(int& top, int& bottom, int row);
// Background repetitions: a power of two from 1 to 1024.
bool repetitions_valid(int64_t r);

// The display-area tool: the rectangle (inclusive, screen pixels) shown highlighted over the
// backdrop (640 x 480 palette indexes; a black screen when null), its corners moved by clicks,
// until Escape. The edges stay on the screen and in order.
void display_area_tool(int& left, int& top, int& right, int& bottom, const uint8_t* backdrop = nullptr);
// A click at (x, y): the nearer corner (top-left on a tie) moves to the 8-pixel grid, the
// bottom-right one to a grid line minus 1; an edge that would pass the other goes 7 beyond it.
void display_area_click(int& left, int& top, int& right, int& bottom, int x, int y);

// "A&B" read as two whole numbers; false when either part is not a number.
bool parse_pair(const std::string& text, int64_t& a, int64_t& b);

}  // namespace tools
