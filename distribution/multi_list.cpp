// Reading, writing and editing the 500-entry multi-project list and the game title it carries.
#include "distribution/multi_list.h"

#include "core/files.h"
#include "core/strings.h"
#include "distribution/program_stamp.h"
#include "distribution/write.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "core/config.h"

namespace dist {
namespace {

// Edits the multi-project list as text records whose fields are parted by a vertical bar, and
// keeps the game title. Loading starts from a full default list and overlays the lines found in
// the file, and saving turns each record back into its file form. Field access goes through one
// bounds-checked pair, list_field and list_field_set, on which the switch functions are built. The
// title lives in the project settings, not in the list.
std::string base() { return core::config().base; }

}  // namespace

std::string default_entry() {
  const std::string b = base();
  return b + "images/wait_.pcx|" + b + "images/anykey_.pcx|" + b + "projects/myprj/default_.prj|0";
}

void list_reset(MultiList& list) {
  list.entries.assign(kListEntries, default_entry());
  list_field_set(list, 0, entry_field::on, "1");
}

std::string current_list_path() { return base() + "data/multilev.ini"; }
std::string named_list_path(std::string_view name) {
  return base() + "multilev/" + std::string(name) + ".mlv";
}

void list_load(MultiList& list, std::string_view path0) {
  const std::string path = path0.empty() ? current_list_path() : std::string(path0);
  // The defaults go in before the file is opened, so the early return and a short file both leave
  // usable entries. Lines past the 500th are ignored.
  list_reset(list);
  std::string text;
  if (!core::read_whole(path, text)) return;
  const std::vector<std::string> lines = text_lines(text);
  for (int k = 0; k < kListEntries && k < int(lines.size()); ++k)
    list.entries[k] = std::string(project::path_from_file(lines[k]).view());
}

bool list_save(const MultiList& list, std::string_view path0) {
  const std::string path = path0.empty() ? current_list_path() : std::string(path0);
  std::vector<std::string> lines;
  for (const std::string& e : list.entries) lines.push_back(std::string(project::path_to_file(e).view()));
  return save_text(path, lines);
}

std::string list_field(const MultiList& list, int k, int n) {
  // An index outside the list reads as an empty field and list_field_set ignores it, so callers
  // may pass a row that has no entry.
  if (k < 0 || k >= int(list.entries.size())) return {};
  return std::string(core::field_get(list.entries[k], n, '|').view());
}

void list_field_set(MultiList& list, int k, int n, std::string_view value) {
  if (k < 0 || k >= int(list.entries.size())) return;
  list.entries[k] = std::string(core::field_set(list.entries[k], n, value, '|').view());
}

void list_toggle(MultiList& list, int k) {
  // Only the lowest bit changes: 0 becomes 1, 1 becomes 0, and 3 becomes 2. list_entry_on compares
  // with the text "1", so neither 3 nor 2 counts as on.
  const int v = core::to_int(list_field(list, k, entry_field::on));
  list_field_set(list, k, entry_field::on, std::string(core::from_int(v ^ 1).view()));
}

bool list_entry_on(const MultiList& list, int k) { return list_field(list, k, entry_field::on) == "1"; }

int list_last_on(const MultiList& list) {
  for (int k = int(list.entries.size()) - 1; k >= 0; --k)
    if (list_entry_on(list, k)) return k;
  return -1;
}

std::string game_title() {
  project::settings_load();
  std::string t(project::browser_path(project::kTitleLine).view());
  if (t.empty()) t = std::string(kDefaultTitle);
  // The cut counts bytes and matches the width of the title field in the program stamp.
  return t.substr(0, kTitleBytes);
}

void game_title_set(std::string_view title) {
  project::settings_load();
  core::assign(project::browser_path(project::kTitleLine), title.substr(0, kTitleBytes));
  project::settings_save();
}

}  // namespace dist
