// The settings and utility tools: engine settings (the quality word), visibility settings (the
// project's view settings), the scan-code finder.
#pragma once
#include <cstdint>
#include <string>

namespace tools {

// The engine-settings menu captions for a quality word, '|'-separated, ten items.
std::string engine_settings_menu(uint32_t quality);
// The quality word after choosing menu item (1..10).
uint32_t engine_settings_choose(uint32_t quality, int item);

// Run mode 11: the menu on the process's quality word until Escape.
void run_engine_settings();
// Run mode 12: the visibility-settings menu on the loaded project's view settings.
void run_visibility_settings();
// Run mode 10: shows the scan code of each key pressed until Escape.
void run_scan_code_finder();

// "A&B" read as two whole numbers; false when either part is not a number.
bool parse_pair(const std::string& text, int64_t& a, int64_t& b);

}  // namespace tools
