// The sound selector of the element panel: picks the WAV file of an element through the list
// browser and writes it into the element's line (field 3).
#pragma once
#include <string>
#include <string_view>

namespace sound {

// The toolkit services the selector uses, installed by the tools: the list browser (start
// path, pattern -> chosen full path, "" when cancelled) and the message box (text with '|'
// line breaks, two button labels -> 1-based button number).
struct SelectorServices {
  std::string (*list_browser)(std::string_view start_path, std::string_view pattern) = nullptr;
  int (*message_box)(std::string_view text, std::string_view button1,
                     std::string_view button2) = nullptr;
};

// Opens the browser on the element's sound path with "*.wav". A chosen path replaces field 3
// (the sound is loaded from it when the project next plays) and true is returned; a cancelled
// browser leaves the line unchanged and shows "File not found". False also without a browser or
// for an index outside the element list.
bool select_sound(int element, const SelectorServices& services);

}  // namespace sound
