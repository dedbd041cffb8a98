// Pieces the three browsers share: the folder listing as entries, the erase question, the
// folder part of a path and the parent of a folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools::browser_detail {

struct Entry {
  std::string name;     // lower case, without "(dir) "
  std::string size;     // decimal bytes ("0" for folders)
  bool folder = false;
};

// core::list_folder of folder and pattern as entries (folders first, at most 511).
std::vector<Entry> list_entries(const std::string& folder, std::string_view pattern);

// The folder as the browsers keep it: '\' read as '/', a '/' at the end (empty stays empty).
std::string as_folder(std::string_view path);
// The folder holding the last component of folder ("/a/b/" gives "/a/"); "/" stays "/", a
// relative folder without a parent in its text gets "../" appended.
std::string parent_folder(const std::string& folder);

// "Do you really want to PERMANENTLY ERASE name?" with " NO! " and " YES " (Enter: NO!);
// on " YES " folder + name is erased with its companions. True when it was erased.
bool ask_and_erase(const std::string& folder, const std::string& name);

// Runs one browser screen: mouse released and keys flushed before; canvas, buttons and window
// cleared and input settled again after, so the caller's screen sees no leftover click.
void settle_input();
void leave_screen();
template <class Run>
std::string run_screen(Run run) {
  settle_input();
  const std::string chosen = run();
  leave_screen();
  return chosen;
}

// The text of a file name without its extension.
std::string without_extension(std::string_view name);

}  // namespace tools::browser_detail
