// Project and collision files: reading element lines with the path rule, the project line, the
// brain sections after the '@' lines, and writing all of it back.
#include "project/project_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "core/arena.h"
#include "core/files.h"
#include "project/element.h"
#include "core/config.h"

namespace project {
namespace {

constexpr int kProjectSlot = 0;

void no_notice(std::string_view) {}

// The project in force and the engine's loading notice (installed by the toolkit; reset()
// keeps it).
struct ProjectState {
  Project project;
  Notice notice = no_notice;
  void reset() {
    const Notice kept = notice;
    *this = ProjectState{};
    notice = kept;
  }
};
constinit ProjectState g_state;

using core::base_folder;

bool exists_at_all(std::string_view path) {
  if (path.empty()) return false;
  struct stat st;
  return stat(core::resolve_path(path).c_str(), &st) == 0;
}

void put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads a file through the project file buffer, one window of 737,280 bytes at a time, so a
// project of any size is scanned whole without growing memory.
class Scanner {
 public:
  explicit Scanner(std::string_view path) : path_(path) {
    buffer_ = arena::block(arena::Block::project_file);
    size_ = core::file_size(path);
    if (size_ < 0) size_ = 0;
  }
  int64_t size() const { return size_; }
  // Byte at offset (0..size-1).
  uint8_t at(int64_t offset) {
    if (offset < start_ || offset >= start_ + length_) load(offset);
    return buffer_[offset - start_];
  }
  // First offset >= from where text starts, -1 when none.
  int64_t find(int64_t from, std::string_view text) {
    for (int64_t p = from; p + int64_t(text.size()) <= size_; ++p) {
      size_t k = 0;
      while (k < text.size() && at(p + int64_t(k)) == uint8_t(text[k])) ++k;
      if (k == text.size()) return p;
    }
    return -1;
  }
  // The brain section marker: the line "@0" (ended by CR LF or a lone LF).
  int64_t find_marker() {
    for (int64_t p = find(0, "@0"); p >= 0; p = find(p + 1, "@0")) {
      if (p > 0 && at(p - 1) != core::kLineFeed) continue;
      int64_t end = p + 2;
      if (end < size_ && at(end) == core::kCarriageReturn) ++end;
      if (end < size_ && at(end) == core::kLineFeed) return p;
    }
    return -1;
  }
  // Writes bytes from..to-1 to the current write file.
  void copy_out(int64_t from, int64_t to) {
    while (from < to) {
      at(from);
      const int64_t end = start_ + length_ < to ? start_ + length_ : to;
      core::write_bytes(buffer_ + (from - start_), int(end - from));
      from = end;
    }
  }

 private:
  void load(int64_t offset) {
    start_ = offset;
    const int64_t want = size_ - offset < kProjectBufferBytes ? size_ - offset : kProjectBufferBytes;
    length_ = 0;
    if (want > 0 && core::read_block(path_, offset, want, buffer_) == 0) length_ = want;
    if (length_ == 0) {  // the file changed under us: read as zero bytes
      std::memset(buffer_, 0, size_t(want > 0 ? want : 1));
      length_ = want > 0 ? want : 1;
    }
  }

  std::string path_;
  uint8_t* buffer_ = nullptr;
  int64_t size_ = 0;
  int64_t start_ = 0;
  int64_t length_ = 0;
};

constexpr std::string_view kLineTooLong =
    "is longer than 1020 characters: the rest of it was not read.";
constexpr std::string_view kNoRoomForBrain =
    "leaves no room for the name of its brain: the brain was not loaded.";

// A line of the project file at path that could not be taken whole: "The project P, line N,"
// and what happened to it.
void report_line(std::string_view path, int line_number, std::string_view what) {
  std::string text = "The project ";
  text += path;
  text += ", line " + std::to_string(line_number) + ",|";
  text += what;
  report(text);
}

// Step 6 of loading elements: a private brain for every element of first..last, from its
// section of the project file (field 4 "-") or from the named brain file. line_numbers holds
// the file line of each of these elements.
void load_brain_sections(std::string_view path, int first, int last, const std::vector<int>& line_numbers) {
  Scanner file(path);
  int64_t pos = file.find_marker();
  for (int i = first; i <= last; ++i) {
    core::Temp brain(line_path(i, field::brain));
    core::Temp name;
    if (brain.view() == "-") {
      core::assign(*name, project::new_private_brain_name());
      int64_t from = -1, to = -1;
      if (pos >= 0) {
        const int64_t eol = file.find(pos, "\n");
        if (eol >= 0) {
          from = eol + 1;
          to = file.find(from, "@");
          pos = to;
          if (to < 0) to = file.size();
        } else {
          pos = -1;
        }
      }
      if (from >= 0 && to - from > project::kMaxBrainBytes) {
        core::Temp what("The brain of element ");
        core::append(*what, core::from_int(i));
        core::append(*what, " '");
        core::append(*what, line_field(i, field::name));
        core::append(*what, "'");
        report(project::brain_too_large_message(what.view()).view());
        from = to = -1;
      }
      bool written = core::open_write(project::kBrainSlot, name.view(), core::Flush::to_system);
      if (written) {
        core::select_write(project::kBrainSlot);
        if (from >= 0) file.copy_out(from, to);
        core::unselect_write();
        written = core::close_slot(project::kBrainSlot);
      }
      if (!written) {
        report_write_failure(name.view());
        ++g_state.project.load_faults;
      }
      if (!line_field_set(i, field::brain, path_to_file(name)) && from >= 0 && to > from) {
        report_line(path, line_numbers[size_t(i - first)], kNoRoomForBrain);
        ++g_state.project.load_faults;
      }
    } else {
      core::assign(*name, project::make_private_copy(brain.view()));  // reports a copy not made
      if (!core::file_exists(name.view())) ++g_state.project.load_faults;
      line_field_set(i, field::brain, path_to_file(name));
    }
  }
}

// Copies a brain file into the project file being written: its lines as they are (a last
// line without a line end is kept and ended with CR LF), and '@', which would end the section,
// made a blank.
void write_brain(std::string_view path) {
  if (path.empty() || path == "-") return;
  const int64_t size = core::file_size(path);
  if (size <= 0) return;
  uint8_t* buffer = arena::block(arena::Block::project_file);
  uint8_t last = 0;
  for (int64_t at = 0; at < size;) {
    const int64_t want = size - at < kProjectBufferBytes ? size - at : kProjectBufferBytes;
    if (core::read_block(path, at, want, buffer) != 0) break;
    for (int64_t k = 0; k < want; ++k)
      if (buffer[k] == '@') buffer[k] = ' ';
    core::write_bytes(buffer, int(want));
    last = buffer[want - 1];
    at += want;
  }
  if (last != core::kLineFeed) core::write_bytes("\r\n", 2);
}

// Zeroes the pairs past the last element and puts the view settings into the map, which then
// holds the collision file's bytes.
void collision_prepare() {
  uint8_t* map = collision_map();
  const int last = elements().last;
  for (int r = last + 1; r < kMapSide; ++r)
    std::memset(map + size_t(r) * kMapSide + (last + 1), 0, size_t(kMapSide - (last + 1)));
  uint8_t* w = map + kViewSettingsByte;
  const ViewSettings& v = g_state.project.view;
  put32(w + 0, v.fog_start / 512);
  put32(w + 4, v.fog_end / 512);
  put32(w + 8, v.background_colour);
  put32(w + 12, v.clipping);
  put32(w + 16, v.hood_top);
  put32(w + 20, v.hood_bottom);
  put32(w + 24, v.hood_type);
  put32(w + 28, int32_t(core::config().quality));
  put32(w + 32, v.closeness);
}

// Writes elements first..last as a project file on the project slot; false when it could
// not be stored.
bool write_project_file(std::string_view path, int first, int last, std::string_view description) {
  if (!core::open_write(kProjectSlot, path)) return false;
  core::select_write(kProjectSlot);
  core::Temp line(";");
  core::append(*line, description);
  core::print_line(line);
  core::print_line(core::from_int(last - first + 1));
  for (int i = first; i <= last; ++i) {
    core::assign(*line, path_to_file(element_line(i)));
    core::assign(*line, core::field_set(line, field::brain, "-", '|'));
    core::print_line(line);
  }
  core::assign(*line, path_to_file(g_state.project.background_image));
  core::append(*line, "|");
  core::append(*line, core::from_int(g_state.project.repetitions));
  core::append(*line, "|");
  core::append(*line, g_state.project.network_list);
  core::print_line(line);
  for (int i = first; i <= last; ++i) {
    core::assign(*line, "@");
    core::append(*line, core::from_int(i - first));
    core::print_line(line);
    core::Temp brain(line_path(i, field::brain));
    write_brain(brain.view());
  }
  core::unselect_write();
  return core::close_slot(kProjectSlot);
}

}  // namespace

Project& current_project() { return g_state.project; }

void set_notice(Notice n) { g_state.notice = n ? n : no_notice; }

const core::Str& path_from_file(std::string_view text) {
  core::Temp t(core::replace_all(text, "\\", "/"));
  return core::replace_all(t, "./", base_folder());
}

const core::Str& line_path(int i, int n) {
  core::Temp field(n == field::brain ? brain_reference(i) : line_field(i, n));
  return path_from_file(field.view());
}

const core::Str& path_to_file(std::string_view text) {
  const std::string base = base_folder();
  if (base == "/") return core::left(text, core::kMaxLength);  // every '/' would turn into "./"
  return core::replace_all(text, base, "./");
}

const core::Str& collision_path(std::string_view project_path) {
  core::Temp p(core::drop_right(project_path, 3));
  core::append(*p, "col");
  return core::left(p.view(), core::kMaxLength);
}

const core::Str& elements_load(std::string_view path0, bool whole, BrainCopies copies) {
  core::Temp path(path0);
  core::Temp description;
  g_state.project.load_faults = 0;
  const bool notice = !core::config().standalone;
  if (notice) g_state.notice(kLoadingNotice);

  ElementList& list = elements();
  const int at = list.selection_last < 0 ? 0 : (list.selection_last > list.last + 1 ? list.last + 1 : list.selection_last);
  int inserted = 0;
  bool refused = false;
  std::vector<int> line_numbers;  // file line of each element inserted
  if (core::open_read(kProjectSlot, path.view())) {
    core::select_read(kProjectSlot);
    core::Temp line;
    int number = 0;
    bool end = false;
    const auto next_line = [&] {
      core::assign(*line, core::read_line());
      end = core::end_flag() != 0;
      ++number;
      if (core::line_cut()) {
        report_line(path.view(), number, kLineTooLong);
        ++g_state.project.load_faults;
      }
    };
    // Description lines; the first other line is the count, read and ignored.
    while (true) {
      next_line();
      if (line->len == 0 || line->text[0] != ';') break;
      core::assign(*description, line.view().substr(1));
      if (end) break;
    }
    // Element lines while field 36 is not empty; the line that ends them is the project line.
    bool have_project_line = false;
    while (!end) {
      next_line();
      if (field_view(line.view(), field::type).empty()) {
        have_project_line = true;
        break;
      }
      if (list.last >= kMaxElements - 1) {
        if (!refused) report(kListFullMessage);
        refused = true;
        continue;
      }
      // Paths stay as the file has them ("./" for the base folder) until they are used.
      core::assign(*line, core::replace_all(line.view(), "\\", "/"));
      if (element_insert(line.view(), at + inserted, kKeepReferences)) {
        ++inserted;
        line_numbers.push_back(number);
      }
    }
    if (whole) {
      Project& p = g_state.project;
      if (have_project_line) core::assign(*line, path_from_file(line.view()));
      else core::assign(*line, "");
      core::assign(p.background_image, field_view(line.view(), 1));
      p.repetitions = core::to_int(field_view(line.view(), 2));
      if (p.repetitions == 0) p.repetitions = 1;
      core::assign(p.network_list, field_view(line.view(), 3));
    }
    core::unselect_read();
    core::close_slot(kProjectSlot);
  }

  if (inserted > 0) {
    // References in the loaded lines count from their own first line; the lines already in
    // the list that lay at or after the insertion point moved on by the number loaded.
    offset_references(0, at - 1, at, inserted);
    offset_references(at + inserted, list.last, at, inserted);
    offset_references(at, at + inserted - 1, 0, at);
    list.selection_first = at;
    list.selection_last = at + inserted - 1;
    if (copies == BrainCopies::make) {
      project::make_private_copies(at, at + inserted - 1);
      load_brain_sections(path.view(), at, at + inserted - 1, line_numbers);
    }
  }
  if (notice) g_state.notice("");
  return core::left(description.view(), core::kMaxLength);
}

void project_load(std::string_view path0, BrainCopies copies) {
  core::Temp path(path0);
  ElementList& list = elements();
  g_state.project.view = ViewSettings{};  // until the collision file says otherwise
  if (!exists_at_all(path.view())) {
    std::memset(collision_map(), 0, kMapSide * kMapSide);
    element_lines_clear();
    core::assign(element_line(0), default_camera_line(base_folder()));
    list.last = 0;
    list.current = 0;
  } else {
    element_lines_clear();
    list.last = -1;
    list.selection_first = list.selection_last = 0;
    core::assign(g_state.project.description, elements_load(path.view(), true, copies));
    collision_load(path.view());
  }
  if (copies == BrainCopies::make) project::make_private_copies(0, list.last);
}

int collision_load(std::string_view project_path) {
  core::Temp path(collision_path(project_path));
  if (!core::file_exists(path.view())) return 0;
  uint8_t* map = collision_map();
  std::memset(map, 0, kCollisionFileBytes);  // a short file leaves no stale pairs behind
  if (core::read_block(path.view(), 0, kCollisionFileBytes, map) != 0) return 0;
  const uint8_t* w = map + kViewSettingsByte;
  ViewSettings& v = g_state.project.view;
  v.fog_start = int32_t(uint32_t(get32(w + 0)) * 512u);
  v.fog_end = int32_t(uint32_t(get32(w + 4)) * 512u);
  v.background_colour = get32(w + 8);
  v.clipping = get32(w + 12);
  v.hood_top = get32(w + 16);
  v.hood_bottom = get32(w + 20);
  v.hood_type = get32(w + 24);
  if (const int32_t q = get32(w + 28)) core::config().quality = uint32_t(q);
  v.closeness = get32(w + 32);
  return 1;
}

int collision_save(std::string_view project_path) {
  if (project_path.size() < 4) return 0;
  collision_prepare();
  core::Temp path(collision_path(project_path));
  return core::write_whole(path.view(), collision_map(), kCollisionFileBytes) ? 1 : 0;
}

int project_save(std::string_view path0) {
  if (path0.size() < 4) return 0;  // no project path: nothing to write (and no stray "col")
  core::Temp path(path0);
  ElementList& list = elements();
  const int keep_first = list.selection_first, keep_last = list.selection_last;
  list.selection_first = 0;
  list.selection_last = list.last;

  // The collision file is written first and put in place only after the project file, so a
  // save that fails on the way changes neither file.
  collision_prepare();
  core::SafeSave collision;
  bool ok = collision.open(collision_path(path.view())) &&
            collision.write(collision_map(), kCollisionFileBytes);
  ok = ok && write_project_file(path.view(), 0, list.last, g_state.project.description);
  ok = ok && collision.commit();
  list.selection_first = keep_first;
  list.selection_last = keep_last;
  return ok ? 1 : 0;
}

int elements_save(std::string_view path0, int first, int last, std::string_view description0) {
  const ElementList& list = elements();
  if (path0.empty() || first < 0 || last > list.last || first > last) return 0;
  core::Temp path(path0), description(description0);
  // References inside the range count from its first line in the file, as loading expects.
  std::vector<std::string> kept;
  for (int i = first; i <= last; ++i) kept.emplace_back(element_line(i).view());
  offset_references(first, last, first, -first);
  const bool ok = write_project_file(path.view(), first, last, description.view());
  for (int i = first; i <= last; ++i) core::assign(element_line(i), kept[size_t(i - first)]);
  return ok ? 1 : 0;
}

}  // namespace project
