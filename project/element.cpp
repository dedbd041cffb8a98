// Element lines and the element list: field access, the line-to-state conversions, insert,
// delete and move with brain references, the collision map and the selection kept right.
#include "project/element.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/files.h"

namespace project {
namespace {

// Holds the project's elements as '|'-separated lines and edits them by index, while converting
// numeric fields into state values and reading brain parameter lists. The line texts live in slots
// of the core string pool; the index of the last one, the selection, brain names too long for
// their line and the message callback sit in one shared state object. Insert and delete change the
// lines first, then kind-1 parameter values, then the collision map and the selection, so that
// every index-based structure agrees again. Move does the same through a spare slot and moves the
// selection before the references. The string pool and the map memory are set up on first use.
void default_reporter(std::string_view text) {
  std::string_view rest = text;
  while (true) {
    const size_t bar = rest.find('|');
    std::fprintf(stderr, "zuvel: %.*s\n", int(rest.substr(0, bar).size()), rest.data());
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
}
// The element list, the long brain names beside its lines, and the reporter of its messages
// (replaced by the tools; reset() keeps it).
struct ElementState {
  ElementList list;
  // The brain of element i when its line has no room for the brain's name (field 4 then holds
  // "-"); empty for the others. It moves with its line.
  std::string long_brain[kLineSlots];
  Reporter reporter = default_reporter;
  void reset() {
    // Assigning a fresh state resets the list and the long brains but not the line texts, which
    // live in the string pool; element_lines_clear() empties those.
    const Reporter kept = reporter;
    *this = ElementState{};
    reporter = kept;
  }
};
ElementState g_elements;

// Keeps the low 32 bits: 2560000000 becomes -1734967296.
int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Rewrites the kind-1 values of element i's parameter list through map (old value -> new).
template <class Map>
void remap_line_references(int i, Map map) {
  // This is a view into the line itself, so the new text is built in a separate buffer and the
  // line is written only after the last item has been read.
  const std::string_view list = line_field(i, field::parameters);
  const int n = parameter_count(list);
  if (n == 0) return;
  core::Temp out;
  bool changed = false;
  size_t total = 0;
  // Items: 1 count, then kind/value/offset per entry; entry e's value is item 3e+3.
  int item = 1;
  size_t pos = 0;
  while (true) {
    size_t end = list.find('/', pos);
    const std::string_view text =
        list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // With "2/1/5/0/0/7/300" the values are items 3 and 6, entries 0 and 1. A map that adds 1
    // changes only the 5, because item 5, the kind of entry 1, is 0. Items beyond the n counted
    // entries are copied as they stand.
    const int entry = (item - 3) / 3;
    std::string_view put = text;
    if (item >= 3 && (item - 3) % 3 == 0 && entry < n &&
        core::to_int(field_view(list, item - 1, '/')) == 1) {
      const int old_value = core::to_int(text);
      const int new_value = map(old_value);
      if (new_value != old_value) {
        changed = true;
        put = core::from_int(new_value);
      }
    }
    // The separator counts for every item but the first.
    total += put.size() + (item > 1);
    if (total > size_t(core::kMaxLength)) return;  // would not fit: leave the line as it is
    if (item > 1) core::append(*out, "/");
    core::append(*out, put);
    if (end == std::string_view::npos) break;
    pos = end + 1;
    ++item;
  }
  if (changed) line_field_set(i, field::parameters, out.view());
}

template <class Map>
void remap_references(Map map) {
  for (int i = 0; i <= g_elements.list.last; ++i) remap_line_references(i, map);
}

template <class Map>
void remap_references_in(int first, int last, Map map) {
  if (first < 0) first = 0;
  if (last > g_elements.list.last) last = g_elements.list.last;
  for (int i = first; i <= last; ++i) remap_line_references(i, map);
}

// Row r starts at byte r * 256.
uint8_t* map_row(int r) { return collision_map() + size_t(r) * kMapSide; }

void map_open(int k) {
  // Rows are copied from the bottom up so that each is read before it is overwritten; what stood
  // in the last row and the last column drops out. With k = 2, pair (1,3) at byte 259 moves to
  // (1,4) at 260, and pair (2,3) at 515 to (3,4) at 772.
  for (int r = kMapSide - 1; r > k; --r) std::memcpy(map_row(r), map_row(r - 1), kMapSide);
  std::memset(map_row(k), 0, kMapSide);
  for (int r = 0; r < kMapSide; ++r) {
    uint8_t* row = map_row(r);
    // Source and target overlap within the row, hence memmove; whole rows never overlap and can
    // use memcpy.
    std::memmove(row + k + 1, row + k, size_t(kMapSide - 1 - k));
    row[k] = 0;
  }
}

void map_remove(int k) {
  // The reverse of map_open: rows are copied from the top down, the pairs of k are lost, and the
  // last row and column become zero. With k = 2, pair (1,4) returns to (1,3).
  for (int r = k; r < kMapSide - 1; ++r) std::memcpy(map_row(r), map_row(r + 1), kMapSide);
  std::memset(map_row(kMapSide - 1), 0, kMapSide);
  for (int r = 0; r < kMapSide; ++r) {
    uint8_t* row = map_row(r);
    std::memmove(row + k, row + k + 1, size_t(kMapSide - 1 - k));
    row[kMapSide - 1] = 0;
  }
}

// Lines only: shift slots index..last up by one and store line (with its long brain) at index.
void lines_insert(std::string_view line, int index, std::string long_brain = {}) {
  core::Temp copy(line);  // line may be a view into a slot about to move
  // Runs downwards so that no slot is overwritten before it is copied. Slot last + 1 must exist,
  // which callers ensure by keeping last below 256 after the insert.
  for (int i = g_elements.list.last; i >= index; --i) {
    core::assign(element_line(i + 1), element_line(i));
    g_elements.long_brain[i + 1] = std::move(g_elements.long_brain[i]);
  }
  core::assign(element_line(index), copy.view());
  g_elements.long_brain[index] = std::move(long_brain);
  ++g_elements.list.last;
}

// Expects index in 0..last. Slots are copied upwards from index, then the vacated last slot and
// its long brain are emptied before last drops.
void lines_delete(int index) {
  for (int i = index; i < g_elements.list.last; ++i) {
    core::assign(element_line(i), element_line(i + 1));
    g_elements.long_brain[i] = std::move(g_elements.long_brain[i + 1]);
  }
  core::assign(element_line(g_elements.list.last), "");
  g_elements.long_brain[g_elements.list.last].clear();
  --g_elements.list.last;
}

void selection_after_insert(int index) {
  // A bound equal to index stays. Range 2..4 becomes 2..5 after an insert at 2, so the new line
  // joins the selection.
  if (g_elements.list.selection_first > index) ++g_elements.list.selection_first;
  if (g_elements.list.selection_last > index) ++g_elements.list.selection_last;
}

void selection_after_delete(int index) {
  // Range 2..4 becomes 2..3 when element 3 goes; a bound equal to index keeps its number.
  if (g_elements.list.selection_first > index) --g_elements.list.selection_first;
  if (g_elements.list.selection_last > index) --g_elements.list.selection_last;
}

}  // namespace

// ---- Types -------------------------------------------------------------------------------------

std::string_view element_type_name(int type) {
  if (type < 0 || type >= kTypeCount) return {};
  // Field numbers start at 1, hence the + 1. Type 4 meets the empty field between two adjacent
  // bars.
  return field_view(kTypeNames, type + 1);
}

std::string_view type_extension(int type) {
  static constexpr std::string_view kExt[kTypeCount] = {
      ".03d", ".a3d", ".b3d", ".a3d", "", ".e3d", ".f3d", ".g3d", ".h3d", ".i3d", ".l3d", ".v3d",
      ".m3d"};
  if (type < 0 || type >= kTypeCount) return {};
  return kExt[type];
}

int aspect_kind(uint32_t tag) {
  // The position in kAspectTags is the result, so the order of that table matters. Kinds are not
  // element types: kTagFrame gives 4, while kFrame is 6.
  for (int k = 0; k < int(sizeof(kAspectTags) / sizeof(kAspectTags[0])); ++k)
    if (kAspectTags[k] == tag) return k;
  return -1;
}

// ---- Conversions -------------------------------------------------------------------------------

Unit field_unit(int n) {
  // Each range covers three values and their three spreads, which therefore convert alike.
  if (n >= 5 && n <= 10) return Unit::position;
  if (n >= 11 && n <= 16) return Unit::rotation;
  if (n >= 17 && n <= 22) return Unit::velocity;
  if (n >= 23 && n <= 28) return Unit::spin;
  if (n >= 29 && n <= 31) return Unit::count;
  if (n == 32) return Unit::radius;
  if (n >= 42 && n <= 44) return Unit::scale;
  return Unit::none;
}

int32_t convert_thousandths(Unit unit, int32_t t) {
  // For t = 1500 the results are position 768000, rotation 768, velocity 25600, spin 153 and count
  // 1. Position wraps for t above 4194303.
  const int64_t v = t;  // 64-bit products, truncating division, then 32-bit wrap
  switch (unit) {
    case Unit::position: return wrap32(v * 512);
    case Unit::rotation: return wrap32(v * 512 / 1000);
    case Unit::velocity: return wrap32(v * 17067 / 1000);
    case Unit::spin: return wrap32(v * 1024 / 10000);
    case Unit::count: return wrap32(v / 1000);
    // Negating in 64 bits avoids overflow for the smallest 32-bit value, which then wraps back to
    // itself.
    case Unit::radius: return wrap32(v < 0 ? -v : v);
    case Unit::scale: return t;
    case Unit::none: break;
  }
  return 0;
}

int32_t field_value(int n, std::string_view text, bool plain_integers) {
  const Unit unit = field_unit(n);
  if (unit == Unit::none) return 0;
  int32_t v = plain_integers ? core::to_int(text)
                             : convert_thousandths(unit, core::parse_thousandths(text));
  // Applies to plain integers as well, so no type gets a zero scale.
  if (unit == Unit::scale && v == 0) v = 1000;
  return v;
}

int spread_field(int n) {
  // From field 5 on, each group of six is three values followed by three spreads: field 12 gives
  // 15, while field 8 is itself a spread and gives 0.
  if (n >= 5 && n <= 28 && (n - 5) % 6 < 3) return n + 3;
  if (n == field::credits) return field::credits_spread;
  return 0;
}

// ---- Line text ---------------------------------------------------------------------------------

std::string_view field_view(std::string_view s, int n, char sep) {
  if (n <= 0 || sep == 0 || s.empty()) return {};
  size_t pos = 0;
  // Skips n - 1 separators. After a trailing separator pos equals the size of s, which substr
  // accepts, giving an empty field.
  for (int k = 1; k < n; ++k) {
    const size_t p = s.find(sep, pos);
    if (p == std::string_view::npos) return {};
    pos = p + 1;
  }
  const size_t end = s.find(sep, pos);
  return s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

ElementList& elements() { return g_elements.list; }

core::Str& element_line(int i) {
  if (i < 0 || i >= kLineSlots) {
    std::fprintf(stderr, "zuvel: internal fault: element line %d outside the array\n", i);
    std::abort();
  }
  // The first access to a line creates the string pool, so callers need no setup call.
  if (!core::strings_ready() && !core::strings_init()) {
    std::fprintf(stderr, "zuvel: internal fault: no memory for the string pool\n");
    std::abort();
  }
  return core::element_line(i);
}

std::string_view line_field(int i, int n) {
  // Checked here because element_line() aborts on a bad index, whereas a read should just give an
  // empty field.
  if (i < 0 || i >= kLineSlots) return {};
  return field_view(element_line(i).view(), n);
}

bool line_field_set(int i, int n, std::string_view value) {
  if (i < 0 || i >= kLineSlots || n <= 0) return false;
  core::Str& line = element_line(i);
  // Length of the line with field n replaced, counted before building it.
  const std::string_view s = line.view();
  const std::string_view old = field_view(s, n);
  int seps = 0;
  for (char c : s) seps += (c == '|');
  size_t length = s.size() - old.size() + value.size();
  // When the line has too few fields, the missing separators count too: setting field 4 of "Cam|a"
  // to "xy" gives 5 + 2 + 2 = 9 characters, "Cam|a||xy".
  if (seps < n - 1) length = s.size() + size_t(n - 1 - seps) + value.size();
  if (n == field::brain) {
    // A brain name is kept beside a line that has no room for it; the line says "-".
    if (length <= size_t(core::kMaxLength)) {
      // Drops an earlier long name, which brain_reference() would otherwise still prefer to field
      // 4.
      g_elements.long_brain[i].clear();
    } else {
      // Length with the name replaced by one character. With 1015 characters besides a
      // 10-character name, 1025 is too long but 1016 fits, so the name goes beside the line.
      if (length - value.size() + 1 > size_t(core::kMaxLength)) return false;  // not even "-"
      g_elements.long_brain[i] = std::string(value);  // value may live in the result string
      core::assign(line, core::field_set(line, n, "-", '|'));
      return true;
    }
  }
  if (length > size_t(core::kMaxLength)) return false;
  core::assign(line, core::field_set(line, n, value, '|'));
  return true;
}

std::string_view brain_reference(int i) {
  if (i < 0 || i >= kLineSlots) return {};
  // A long name wins over the "-" in the line. The view lasts only until that name or the line
  // changes.
  return g_elements.long_brain[i].empty() ? line_field(i, field::brain) : std::string_view(g_elements.long_brain[i]);
}

void element_lines_clear() {
  // Covers the spare slot too, but leaves last and the selection as they are.
  for (int i = 0; i < kLineSlots; ++i) {
    core::assign(element_line(i), "");
    g_elements.long_brain[i].clear();
  }
}

// Null brings back the default, so report() can call the pointer unchecked.
void set_reporter(Reporter r) { g_elements.reporter = r ? r : default_reporter; }
void report(std::string_view text) { g_elements.reporter(text); }

std::string write_failure_text(std::string_view path) {
  // The bars separate the lines of the message; the default reporter prints each part on its own
  // line.
  std::string text = "Cannot write the file|";
  text += path;
  text += "|";
  text += core::last_write_error();
  text += "|The file on disk was left as it was.";
  return text;
}

void report_write_failure(std::string_view path) { report(write_failure_text(path)); }

// ---- List operations ---------------------------------------------------------------------------

int element_insert(std::string_view line, int index, References refs) {
  // Full at last = 255, which keeps slot 256 free for element_move().
  if (g_elements.list.last >= kMaxElements - 1) {
    report(kListFullMessage);
    return 0;
  }
  if (index < 0 || index > g_elements.list.last + 1) return 0;
  // The line goes in before the references are renumbered, so its own references shift too:
  // inserted at 3, a line that refers to 5 then refers to 6. It starts without a long brain.
  lines_insert(line, index);
  if (refs == kRenumberReferences) remap_references([index](int j) { return j >= index ? j + 1 : j; });
  map_open(index);
  selection_after_insert(index);
  return 1;
}

int element_delete(int index) {
  if (index < 0 || index > g_elements.list.last) return 0;
  lines_delete(index);
  // Runs after lines_delete(), so the removed line is no longer visited. A reference to index
  // itself keeps its number.
  remap_references([index](int j) { return j > index ? j - 1 : j; });
  map_remove(index);
  selection_after_delete(index);
  return 1;
}

int element_move(int from, int to) {
  const int last = g_elements.list.last;
  if (from < 0 || from > last || to < 0 || to > last + 1) return 0;
  // Taking the line out shifts later positions down by one: from 2 to 5 lands at 4, and from 2 to
  // 3 changes nothing.
  const int dest = to > from ? to - 1 : to;
  if (dest == from) return 1;

  // Where element i lands.
  auto place = [from, dest](int i) {
    // Moving 1 to 4 gives dest 3: element 1 becomes 3, 2 becomes 1, 3 becomes 2, and all others
    // stay.
    if (i == from) return dest;
    if (from < dest && i > from && i <= dest) return i - 1;
    if (dest < from && i >= dest && i < from) return i + 1;
    return i;
  };

  // The line goes through the spare slot after the last element.
  core::assign(element_line(last + 1), element_line(from));
  // Taken out first, because lines_delete() overwrites or clears this entry.
  std::string long_brain = std::move(g_elements.long_brain[from]);
  lines_delete(from);
  // The shift reaches slot last at most, so the copy in slot last + 1 is untouched until it has
  // been read.
  lines_insert(element_line(last + 1).view(), dest, std::move(long_brain));
  core::assign(element_line(last + 1), "");
  selection_after_delete(from);
  selection_after_insert(dest);

  // References to elements of the list follow their elements; references past the list stay.
  remap_references([&](int j) { return j >= 0 && j <= last ? place(j) : j; });

  // Every meaningful pair (i < j) keeps its channel under the new numbering.
  uint8_t* map = collision_map();
  // Static keeps these 65536 bytes off the stack. The copy is needed because the loop writes to
  // cells it has yet to read.
  static uint8_t old_map[kMapSide * kMapSide];
  std::memcpy(old_map, map, sizeof(old_map));
  for (int i = 0; i <= last; ++i)
    for (int j = i + 1; j < kMapSide; ++j) {
      // The order of a pair can flip, and the smaller index must select the row. With 1 moved to
      // 3, pair (1,2) at byte 258 becomes (3,1) and is stored as (1,3) at 259. Indexes past last
      // map to themselves.
      const int a = place(i), b = place(j);
      map[(a < b ? a : b) * kMapSide + (a < b ? b : a)] = old_map[i * kMapSide + j];
    }
  return 1;
}

void renumber_references(int old_index, int new_index) {
  remap_references([=](int j) { return j == old_index ? new_index : j; });
}

void offset_references(int first, int last, int from, int delta) {
  // The sum is taken unsigned so that it wraps instead of overflowing. With from = 0 and delta =
  // 4, a reference to 1 becomes 5.
  remap_references_in(first, last, [=](int j) { return j >= from ? int(uint32_t(j) + uint32_t(delta)) : j; });
}

const core::Str& element_base_name(int index) {
  std::string_view name = line_field(index, field::name);
  const size_t paren = name.find('(');
  // "Guard (2)" gives "Guard" once the trailing space is trimmed.
  if (paren != std::string_view::npos) name = name.substr(0, paren);
  return core::trim(name);
}

const core::Str& default_camera_line(std::string_view base) {
  core::Temp line("Camera|");
  // Nothing is put between base and "cameras/", so a folder must bring its own closing slash.
  core::append(*line, base);
  core::append(*line,
               "cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|"
               "0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|0|"
               "160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378");
  // A very long base costs the line its last fields rather than exceeding the length limit.
  return core::left(*line, core::kMaxLength);
}

uint8_t* collision_map() {
  if (!arena::ready()) arena::init();
  return arena::block(arena::Block::collision_map);
}

// ---- Brain parameter list ----------------------------------------------------------------------

int parameter_count(std::string_view list) {
  if (list.empty()) return 0;
  int items = 1;
  for (char c : list) items += (c == '/');
  // Only whole triples count: "2/1/5/0" declares two entries but has four items, so the result is
  // 1.
  const int present = (items - 1) / 3;
  const int n = core::to_int(field_view(list, 1, '/'));
  if (n <= 0) return 0;
  return n < present ? n : present;
}

ParameterEntry parameter_entry(std::string_view list, int i) {
  ParameterEntry e;
  if (i < 0 || i >= parameter_count(list)) return e;
  // Entry i takes items 3i + 2 to 3i + 4, so entry 1 is items 5, 6 and 7.
  e.kind = core::to_int(field_view(list, 3 * i + 2, '/'));
  e.value = field_view(list, 3 * i + 3, '/');
  e.offset = core::to_int(field_view(list, 3 * i + 4, '/'));
  return e;
}

}  // namespace project
