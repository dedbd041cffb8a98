// Brain files: header lines and signatures, parameter lists and descriptions, private copies,
// and the state and globals files.
#include "project/brainfile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/files.h"
#include "project/element.h"
#include "core/config.h"
#include "project/project_file.h"

namespace project {
namespace {

// The private brain names: the counter of names handed out and the names made since the engine
// started.
struct PrivateCopies {
  uint32_t counter = 0;
  std::vector<std::string> made;
  void reset() { *this = PrivateCopies{}; }
};
constinit PrivateCopies g_private;

inline uint32_t rotl(uint32_t v, unsigned k) {
  k &= 31;
  return k ? (v << k) | (v >> (32 - k)) : v;
}

inline bool starts_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

std::string_view trim_view(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads the brain file at path line by line on the brain slot; each(raw line) returns false
// to stop. False when the file cannot be opened.
template <class Each>
bool for_each_line(std::string_view path, Each each) {
  if (!core::open_read(kBrainSlot, path)) return false;
  core::select_read(kBrainSlot);
  core::Temp line;
  while (true) {
    core::assign(*line, core::read_line());
    const bool end = core::end_flag() != 0;
    if (!each(line.view())) break;
    if (end) break;
  }
  core::unselect_read();
  core::close_slot(kBrainSlot);
  return true;
}

// Value text as it may stand in the parameter list: '/' and '|' would split the list or the
// element line, so they become blanks.
void list_safe(core::Str& s) {
  for (int i = 0; i < s.len; ++i)
    if (s.text[i] == '/' || s.text[i] == '|') s.text[i] = ' ';
}

using core::base_folder;

// Lexical normal form of an absolute path ("." and ".." folded, repeated '/' dropped); empty
// when ".." would climb above the root.
std::string normal_form(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string_view part(path.data() + i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      const size_t cut = out.rfind('/');
      if (cut == std::string::npos) return {};
      out.resize(cut);
    } else {
      out += '/';
      out += part;
    }
    i = j;
  }
  return out.empty() ? "/" : out;
}

// The real path of the deepest existing folder on the way to path.
std::string real_existing_prefix(std::string p) {
  while (true) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf)) return buf;
    const size_t cut = p.rfind('/');
    if (cut == std::string::npos || p == "/") return {};
    p = cut == 0 ? "/" : p.substr(0, cut);
  }
}

bool under(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder || (starts_with(path, folder) && path[folder.size()] == '/');
}

}  // namespace

// ---- Source lines and declarations -----------------------------------------------------------

const core::Str& source_line(std::string_view raw) {
  core::Temp line(core::to_lower(raw));
  const size_t semi = line.view().find(';');
  return core::trim(semi == std::string_view::npos ? line.view() : line.view().substr(0, semi));
}

bool is_header_line(std::string_view line) {
  return starts_with(line, "var ") || starts_with(line, "user");
}

Declaration declaration_of(std::string_view line) {
  Declaration d;
  std::string_view rest;
  if (starts_with(line, "var ")) {
    d.declares = true;
    d.symbol_kind = 0;
    d.list_kind = kKindVar;
    rest = line.substr(4);
  } else if (starts_with(line, "user")) {
    static constexpr std::string_view kWords[] = {"ele ", "int ", "met ", "deg ", "vel ", "spi "};
    const std::string_view word = line.substr(4, 4);
    for (int k = 0; k < 6; ++k)
      if (word == kWords[k]) {
        d.declares = true;
        d.symbol_kind = d.list_kind = k + 1;
      }
    rest = line.size() > 8 ? line.substr(8) : std::string_view();
    if (!d.declares) rest = line.substr(4);
  } else {
    return d;
  }
  const size_t eq = rest.find('=');
  d.name = trim_view(rest.substr(0, eq));
  if (eq != std::string_view::npos) {
    std::string_view v = rest.substr(eq + 1);
    const size_t eq2 = v.find('=');
    if (eq2 != std::string_view::npos) v = v.substr(0, eq2);
    d.value = trim_view(v);
  }
  return d;
}

// ---- Signature -------------------------------------------------------------------------------

uint32_t line_hash(std::string_view line) {
  uint32_t h = 0;
  const size_t n = line.size();
  for (size_t k = 0; k < n; ++k) h += rotl(uint8_t(line[n - 1 - k]), unsigned(k));
  return h;
}

Header header_signature(std::string_view path) {
  Header h;
  unsigned j = 0;
  for_each_line(path, [&](std::string_view raw) {
    const core::Str& line = source_line(raw);
    if (is_header_line(line)) {
      h.signature ^= rotl(line_hash(line), j++);
      if (starts_with(line, "user")) ++h.parameters;
    }
    return true;
  });
  return h;
}

// ---- Parameter list --------------------------------------------------------------------------

int read_declarations(int element) {
  if (element < 0 || element >= project::kLineSlots) return 0;
  core::Temp path(project::line_path(element, project::field::brain));
  project::line_field_set(element, project::field::parameters, "0");
  // Room for the list: the line without its field 35 must stay within 1020 characters.
  const int room = core::kMaxLength - (project::element_line(element).len - 1);
  core::Temp entries;  // "/kind/value/offset" per entry
  int count = 0;
  for_each_line(path.view(), [&](std::string_view raw) {
    core::Temp line(source_line(raw));
    if (!is_header_line(line)) return true;
    const Declaration d = declaration_of(line);
    core::Temp value(d.value);
    list_safe(*value);
    core::Temp entry("/");
    core::append(*entry, core::from_int(d.list_kind));
    core::append(*entry, "/");
    core::append(*entry, value.view());
    core::append(*entry, "/");
    core::append(*entry, core::from_int(project::variable_byte(count)));
    // The count may grow by up to three digits; keep the whole list within the room.
    if (entries->len + entry->len + 3 > room || entries->len + entry->len > core::kMaxLength)
      return false;
    core::append(*entries, entry.view());
    return ++count < kMaxListEntries;
  });
  core::Temp list(core::from_int(count));
  core::append(*list, entries.view());
  project::line_field_set(element, project::field::parameters, list.view());
  return count;
}

const core::Str& parameter_description(int element, int n) {
  core::Temp text;
  if (n < 0 || n >= kDescriptionSearch || element < 0 || element >= project::kLineSlots)
    return core::left(text.view(), 0);
  core::Temp path(project::line_path(element, project::field::brain));
  int users = 0;
  bool collecting = false;
  for_each_line(path.view(), [&](std::string_view raw) {
    if (collecting) {
      const size_t semi = raw.find(';');
      if (semi == std::string_view::npos) return false;
      const std::string_view comment = trim_view(raw.substr(semi + 1));
      if (comment.empty()) return false;
      if (text->len) core::append(*text, " ");
      core::append(*text, comment);
      return true;
    }
    if (!starts_with(source_line(raw), "user")) return true;
    if (users++ == n) collecting = true;
    return users < kDescriptionSearch || collecting;
  });
  return core::left(text.view(), core::kMaxLength);
}

int32_t parameter_word(int kind, std::string_view value, bool* resolved) {
  if (resolved) *resolved = true;
  using project::Unit;
  switch (kind) {
    case kKindElement:
      return int32_t(arena::element_value(0) + uint32_t(core::to_int(value)) * 1024u);
    case kKindMetres: return project::convert_thousandths(Unit::position, core::parse_thousandths(value));
    case kKindDegrees: return project::convert_thousandths(Unit::rotation, core::parse_thousandths(value));
    case kKindVelocity: return project::convert_thousandths(Unit::velocity, core::parse_thousandths(value));
    case kKindSpin: return project::convert_thousandths(Unit::spin, core::parse_thousandths(value));
    case kKindVar:
      if (resolved) *resolved = false;
      return 0;
    default: return core::to_int(value);  // kinds 0 and 2: integer
  }
}

void apply_parameters(int element, uint32_t* state, OperandReader read_operand) {
  if (!state || element < 0 || element >= project::kLineSlots) return;
  core::Temp list(project::line_field(element, project::field::parameters));
  const int n = project::parameter_count(list);
  for (int i = 0; i < n; ++i) {
    const project::ParameterEntry e = project::parameter_entry(list, i);
    const int64_t byte = project::parameter_byte(e.offset);
    if (byte < 0 || byte + 4 > arena::kStateBytes) continue;
    bool resolved = true;
    int32_t v = parameter_word(e.kind, e.value, &resolved);
    if (!resolved) v = (read_operand && !e.value.empty()) ? read_operand(e.value) : 0;
    std::memcpy(reinterpret_cast<uint8_t*>(state) + byte, &v, 4);
  }
}

// ---- Private copies --------------------------------------------------------------------------

const core::Str& private_brain_folder() {
  // A stand-alone game may be installed read-only: its copies go to its per-user folder.
  if (core::config().standalone && !core::config().scratch.empty()) return core::left(core::config().scratch, core::kMaxLength);
  core::Temp folder(base_folder());
  if (!core::config().standalone) core::append(*folder, "brains/");
  return core::left(folder.view(), core::kMaxLength);
}

const core::Str& new_private_brain_name() {
  core::Temp folder(private_brain_folder());
  mkdir(core::resolve_path(folder.view()).c_str(), 0755);  // the brains folder, when missing
  core::Temp name;
  // The name is taken by creating the file: another engine in the same folder that wants a
  // name at the same time gets the next one. A folder where nothing can be made ends the
  // search at once (the copy's write then fails and is reported).
  for (uint32_t tries = 0; tries < 0xFFFFFFFFu; ++tries) {
    ++g_private.counter;
    core::assign(*name, folder.view());
    core::append(*name, core::to_hex8(int32_t(g_private.counter)));
    core::append(*name, ".bra");
    if (core::create_new_file(name.view()) != 0) break;
  }
  g_private.made.emplace_back(name.view());
  return core::left(name.view(), core::kMaxLength);
}

void delete_private_copies_made() {
  for (const std::string& name : g_private.made) core::delete_file(name);
  g_private.made.clear();
}

uint32_t private_name_counter() { return g_private.counter; }
void set_private_name_counter(uint32_t n) { g_private.counter = n; }

const core::Str& brain_too_large_message(std::string_view what) {
  core::Temp text(what);
  core::append(*text, " is larger than a brain may be (64 MB): it was left empty");
  return core::left(text.view(), core::kMaxLength);
}

const core::Str& make_private_copy(std::string_view source0) {
  core::Temp source(source0);
  core::Temp target(new_private_brain_name());
  std::string data;
  if (!inside_base(source.view())) {
    // A project's brains come from its base folder: one elsewhere (a private file of the user)
    // never reaches a copy, a saved project or an error box.
    if (core::file_exists(source.view())) {
      core::Temp text("The brain ");
      core::append(*text, source.view());
      core::append(*text, " lies outside the base folder: it is treated as missing");
      project::report(text.view());
    }
  } else if (core::file_size(source.view()) > kMaxBrainBytes) {
    core::Temp what("The brain ");
    core::append(*what, source.view());
    project::report(brain_too_large_message(what.view()).view());
  } else if (!core::read_whole(source.view(), data)) {
    data.clear();
  }
  if (!core::write_whole(target.view(), data.data(), data.size(), core::Flush::to_system))
    project::report_write_failure(target.view());
  return core::left(target.view(), core::kMaxLength);
}

bool is_library_brain(std::string_view path) {
  return path.size() >= 4 && core::compare_nocase(path.substr(path.size() - 4), ".brn") == 0;
}

void make_private_copies(int first, int last) {
  if (first < 0) first = 0;
  if (last > project::elements().last) last = project::elements().last;
  for (int i = first; i <= last; ++i) {
    core::Temp path(project::line_path(i, project::field::brain));
    if (!is_library_brain(path.view())) continue;
    core::Temp copy(make_private_copy(path.view()));
    project::line_field_set(i, project::field::brain, project::path_to_file(copy));
  }
}

int assign_brain(int element, std::string_view brain_path) {
  if (element < 0 || element >= project::kLineSlots) return 0;
  core::Temp copy(make_private_copy(brain_path));
  project::line_field_set(element, project::field::brain, project::path_to_file(copy));
  const Header h = header_signature(copy.view());
  const uint32_t stored = uint32_t(core::to_int(project::line_field(element, project::field::header_signature)));
  if (h.signature == stored) return 0;
  project::line_field_set(element, project::field::header_signature, core::from_int(int32_t(h.signature)));
  project::line_field_set(element, project::field::parameter_entry, "0");
  project::line_field_set(element, project::field::parameter_number, "0");
  read_declarations(element);
  return 1;
}

int check_header(int element) {
  if (element < 0 || element >= project::kLineSlots) return 0;
  core::Temp path(project::line_path(element, project::field::brain));
  const Header h = header_signature(path.view());
  const uint32_t stored = uint32_t(core::to_int(project::line_field(element, project::field::header_signature)));
  // Statements edited, declarations not: the element keeps its parameter values (a list never
  // built is built).
  if (h.signature == stored && !project::line_field(element, project::field::parameters).empty()) return 0;
  const int show = h.parameters > 0 ? 1 : 0;
  read_declarations(element);
  project::line_field_set(element, project::field::header_signature, core::from_int(int32_t(h.signature)));
  project::line_field_set(element, project::field::parameter_entry, "0");
  project::line_field_set(element, project::field::parameter_number, "0");
  return show;
}

const core::Str& header_changed_message(int element) {
  core::Temp text("A brain's header modification has occurred, so the|");
  core::append(*text, project::line_field(element, project::field::name));
  core::append(*text,
               "|element configuration (if any) was reset.|To cofigure again the element, enter "
               "the Info panel for it");
  return core::left(text.view(), core::kMaxLength);
}

// ---- State and globals files -----------------------------------------------------------------

int32_t* globals() {
  if (!arena::ready()) arena::init();
  return arena::block_as<int32_t>(arena::Block::globals);
}

bool inside_base(std::string_view path0) {
  if (path0.empty()) return false;
  std::string path(path0);
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::string base = base_folder();
  if (path.front() != '/') path = base + path;
  // The path as the file layer will write it (its folders matched without regard to case).
  const std::string lexical = normal_form(path);
  if (lexical.empty()) return false;
  const std::string p = normal_form(core::resolve_path_for_write(lexical));
  const std::string b = normal_form(base);
  if (p.empty() || b.empty() || !under(p, b) || p == b) return false;
  // Symbolic links of folders on the way must not lead out either.
  const std::string real_base = real_existing_prefix(b);
  const size_t cut = p.rfind('/');
  const std::string real_folder = real_existing_prefix(cut == 0 ? "/" : p.substr(0, cut));
  if (real_base.empty() || real_folder.empty() || !under(real_folder, real_base)) return false;
  // An existing file that is itself a link must point inside too.
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf) && !under(buf, real_base)) return false;
  return true;
}

namespace {

enum class Layout { globals, state };

// Whether a file has the layout a brain writes: a state file of its exact size, or a globals
// file (at most 2048 lines, each a decimal number).
bool has_layout(const std::string& path, Layout layout) {
  if (layout == Layout::state) return core::file_size(path) == kStateFileBytes;
  std::string text;
  if (!core::read_whole(path, text, int64_t(kGlobalCount) * 14)) return false;
  core::TextLines lines(text);
  int count = 0;
  for (std::string_view l; lines.next(l);) {
    if (l.empty() && lines.at_end()) break;
    if (++count > kGlobalCount) return false;
    size_t i = !l.empty() && l[0] == '-' ? 1 : 0;
    if (i == l.size()) return false;
    for (; i < l.size(); ++i)
      if (l[i] < '0' || l[i] > '9') return false;
  }
  return true;
}

// A brain writes only inside the base folder and never into its data folder, and only makes a
// new file or replaces one of the layout it writes: never a link, a folder or another file.
bool brain_may_write(std::string_view path0, Layout layout) {
  if (!inside_base(path0)) return false;
  std::string path(path0);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.front() != '/') path = base_folder() + path;
  const std::string p = normal_form(core::resolve_path_for_write(normal_form(path)));
  const std::string data = normal_form(core::resolve_path(core::data_folder()));
  char real[PATH_MAX];
  const std::string real_data = realpath(data.c_str(), real) ? real : "";  // when data/ exists
  const size_t cut = p.rfind('/');
  const std::string real_folder = real_existing_prefix(cut == 0 ? "/" : p.substr(0, cut));
  // (In a stand-alone game the data folder is the base folder itself.)
  const bool own_data = data != normal_form(base_folder());
  if (own_data && (under(p, data) || (!real_data.empty() && under(real_folder, real_data)))) return false;
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && has_layout(p, layout);
}

}  // namespace

const core::Str& state_file_path(int32_t slot) {
  core::Temp path(base_folder());
  core::append(*path, "curr");
  core::append(*path, core::from_int(slot));
  core::append(*path, ".dat");
  return core::left(path.view(), core::kMaxLength);
}

int state_file_write(int32_t slot, int32_t level, int32_t hearer) {
  core::Temp path(state_file_path(slot));
  if (!brain_may_write(path.view(), Layout::state)) return 0;
  if (!core::open_write(kBrainSlot, path.view())) return 0;
  core::select_write(kBrainSlot);
  const int32_t head[2] = {level, hearer};
  core::write_bytes(head, 8);
  core::write_bytes(arena::state_of(0), arena::kElementCount * arena::kStateBytes);
  core::write_bytes(globals(), kGlobalCount * 4);
  core::unselect_write();
  return core::close_slot(kBrainSlot) ? 1 : 0;
}

int state_file_header(int32_t slot, int32_t* level, int32_t* hearer) {
  core::Temp path(state_file_path(slot));
  int32_t head[2];
  if (core::file_size(path.view()) < 8 || core::read_block(path.view(), 0, 8, head) != 0) return 0;
  if (level) *level = head[0];
  if (hearer) *hearer = head[1];
  return 1;
}

int state_file_restore(int32_t slot) {
  core::Temp path(state_file_path(slot));
  if (core::file_size(path.view()) < kStateFileBytes) return 0;
  uint32_t entries[arena::kElementCount];
  for (int i = 0; i < arena::kElementCount; ++i) entries[i] = arena::state_of(i)[project::word::brain_entry];
  if (core::read_block(path.view(), 8, arena::kElementCount * arena::kStateBytes, arena::state_of(0)) != 0)
    return 0;
  for (int i = 0; i < arena::kElementCount; ++i) arena::state_of(i)[project::word::brain_entry] = entries[i];
  core::read_block(path.view(), 8 + arena::kElementCount * arena::kStateBytes, kGlobalCount * 4, globals());
  return 1;
}

int globals_save(std::string_view path0, int first, int last) {
  core::Temp path(path0);
  if (!brain_may_write(path.view(), Layout::globals)) return 0;
  core::Temp target(path.view().front() == '/' ? std::string(path.view()) : base_folder() + std::string(path.view()));
  if (!core::open_write(kBrainSlot, target.view())) return 0;
  core::select_write(kBrainSlot);
  first &= kGlobalCount - 1;
  last &= kGlobalCount - 1;
  const int32_t* g = globals();
  for (int i = first; i <= last; ++i) core::print_line(core::from_int(g[i]));
  core::unselect_write();
  return core::close_slot(kBrainSlot) ? 1 : 0;
}

int globals_load(std::string_view path0, int first, int last) {
  core::Temp path(path0);
  if (!inside_base(path.view())) return 0;
  core::Temp source(path.view().front() == '/' ? std::string(path.view()) : base_folder() + std::string(path.view()));
  first &= kGlobalCount - 1;
  last &= kGlobalCount - 1;
  int32_t* g = globals();
  int i = first;
  const bool opened = for_each_line(source.view(), [&](std::string_view line) {
    if (i > last) return false;
    if (line.empty() && core::end_flag() != 0) return false;  // nothing after the last line end
    g[i++] = core::to_int(line);
    return true;
  });
  return opened ? 1 : 0;
}

}  // namespace project
