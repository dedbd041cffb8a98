// The multi-project list of the self-executable editor: 500 entries, entry 0 the entry point
// and entry k the sub-project numbered k + 1. Each entry is a field record: loading image |
// load-complete image ("default_.pcx": none) | project path | "1" when compiled | a carried
// field. Paths are held with the base folder in front and written with "./" in its place.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dist {

constexpr int kListEntries = 500;
constexpr int kPageEntries = 20;

namespace entry_field {
constexpr int loading = 1, complete = 2, project = 3, on = 4, carried = 5;
}

struct MultiList {
  std::vector<std::string> entries = std::vector<std::string>(kListEntries);
};

// base + "images/wait_.pcx|" + base + "images/anykey_.pcx|" + base +
// "projects/myprj/default_.prj|0"
std::string default_entry();
// The default entry 500 times, entry 0 switched on.
void list_reset(MultiList& list);

// "data/multilev.ini" and "multilev/" + name + ".mlv" in the base folder.
std::string current_list_path();
std::string named_list_path(std::string_view name);

// Fills the 500 entries from a list file (the current list for an empty path); a missing file
// gives the default list, missing lines the default entry. Lines end with CR LF or LF.
void list_load(MultiList& list, std::string_view path = {});
// Writes the 500 entries (the current list for an empty path). False when it cannot be written.
bool list_save(const MultiList& list, std::string_view path = {});

// Field n of entry k (1-based fields).
std::string list_field(const MultiList& list, int k, int n);
void list_field_set(MultiList& list, int k, int n, std::string_view value);
// Field 4 read as a number with its lowest bit flipped.
void list_toggle(MultiList& list, int k);
bool list_entry_on(const MultiList& list, int k);
// Last entry switched on, -1 when none.
int list_last_on(const MultiList& list);

// The stand-alone title: line 17 of data/curpaths.ini, at most 32 characters.
std::string game_title();
void game_title_set(std::string_view title);

}  // namespace dist
