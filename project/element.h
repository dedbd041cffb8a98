// Elements: the element line (the persisted '|'-separated record of up to 50 fields), the element
// state (256 words that brains reach by number), the element types, the conversion of line
// fields into state words, and the list operations that keep lines, brain references, the
// collision map and the selection consistent.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/strings.h"

namespace project {

constexpr int kMaxElements = 256;    // indexes 0..255
constexpr int kLineSlots = 257;      // one spare slot after the last element (move scratch)
constexpr int kMapSide = 256;        // collision map: 256 x 256 bytes, pair i < j at i*256+j
constexpr int kLineFields = 50;

// ---- Element types (field 36) ------------------------------------------------------------------

enum ElementType : int {
  kCamera = 0,
  kShape3D = 1,
  kFlatShape = 2,
  kShadow = 3,
  kTypeUnnamed = 4,  // a .d3d aspect, nothing is loaded; not offered by the tools
  kSprite = 5,
  kFrame = 6,
  kBackground = 7,
  kCounter = 8,
  kTrack = 9,
  kLight = 10,
  kVisual = 11,
  kBoundary = 12,
};
constexpr int kTypeCount = 13;

// The system's type-name list; field n+1 names type n.
inline constexpr std::string_view kTypeNames =
    "CAMERA-type element|3D-SHAPE-type element|FLAT-SHAPE-type element|SHADOW-type element||"
    "SPRITE-type element|FRAME-type element|BACKGROUND-type element|COUNTER-type element|"
    "TRACK-type element|LIGHT-type element|VISUAL-type element|BOUNDARY-type element";

// Field n+1 of the type-name list (empty for type 4 and for numbers outside the list).
std::string_view element_type_name(int type);

// SPRITE and COUNTER lines hold plain integers where the other types hold thousandths.
constexpr bool reads_plain_integers(int type) { return type == kSprite || type == kCounter; }

// Aspect objects start with a four-byte type tag: the extension written backwards, read as a
// little-endian word ('.a3d' is the bytes 'd', '3', 'a', '.').
constexpr uint32_t type_tag(const char (&ext)[5]) {
  return uint32_t(uint8_t(ext[3])) | uint32_t(uint8_t(ext[2])) << 8 |
         uint32_t(uint8_t(ext[1])) << 16 | uint32_t(uint8_t(ext[0])) << 24;
}
// The type tags, one per aspect extension, in the order of the kinds `aspect_kind` reports.
constexpr uint32_t kTagCamera = type_tag(".03d");
constexpr uint32_t kTagShape = type_tag(".a3d");
constexpr uint32_t kTagFlatShape = type_tag(".b3d");
constexpr uint32_t kTagSprite = type_tag(".e3d");
constexpr uint32_t kTagFrame = type_tag(".f3d");
constexpr uint32_t kTagBackground = type_tag(".g3d");
constexpr uint32_t kTagCounter = type_tag(".h3d");
constexpr uint32_t kTagTrack = type_tag(".i3d");
constexpr uint32_t kTagLight = type_tag(".l3d");
constexpr uint32_t kTagVisual = type_tag(".v3d");
constexpr uint32_t kTagMap = type_tag(".m3d");
inline constexpr uint32_t kAspectTags[] = {kTagCamera, kTagShape,  kTagFlatShape, kTagSprite,
                                           kTagFrame,  kTagBackground, kTagCounter, kTagTrack,
                                           kTagLight,  kTagVisual, kTagMap};

// Extension of the aspect objects each type makes (".03d" for cameras ...); "" for type 4 and
// unknown types.
std::string_view type_extension(int type);
// Aspect kind reported by the brain function `type`: 0 .03d, 1 .a3d, 2 .b3d, 3 .e3d, 4 .f3d,
// 5 .g3d, 6 .h3d, 7 .i3d, 8 .l3d, 9 .v3d, 10 .m3d, -1 anything else.
int aspect_kind(uint32_t tag);

// ---- Element line fields ------------------------------------------------------------------------

namespace field {
constexpr int name = 1;
constexpr int aspect = 2;
constexpr int sound = 3;               // ending in "null_.wav" means no sound
constexpr int brain = 4;               // "-" means no brain
constexpr int position_x = 5, position_y = 6, position_z = 7;
constexpr int position_spread_x = 8, position_spread_y = 9, position_spread_z = 10;
constexpr int rotation_x = 11, rotation_y = 12, rotation_z = 13;  // degrees
constexpr int rotation_spread_x = 14, rotation_spread_y = 15, rotation_spread_z = 16;
constexpr int velocity_x = 17, velocity_y = 18, velocity_z = 19;
constexpr int velocity_spread_x = 20, velocity_spread_y = 21, velocity_spread_z = 22;
constexpr int spin_x = 23, spin_y = 24, spin_z = 25;
constexpr int spin_spread_x = 26, spin_spread_y = 27, spin_spread_z = 28;
constexpr int credits = 29;
constexpr int credits_spread = 30;
constexpr int id = 31;
constexpr int radius = 32;
constexpr int options = 33;            // bit 0 starts on; bit 2 FLAT-SHAPE: no auto-translucency
constexpr int flip_faces = 34;         // BOUNDARY: 0 = faces flipped
constexpr int parameters = 35;         // brain parameter list n/kind/value/offset/...
constexpr int type = 36;
constexpr int type_settings = 37;      // '/'-separated, by type
constexpr int frames = 38;             // camera option / frame count
constexpr int sound_settings = 39;     // rate/distance/carried/single play/attenuation
constexpr int header_signature = 40;
constexpr int unused = 41;             // carried unchanged
constexpr int scale_x = 42, scale_y = 43, scale_z = 44;  // thousandths, 0 means 1000
constexpr int parameter_entry = 45;    // brain parameter editor position
constexpr int parameter_number = 46;
constexpr int sync_flags = 47;
constexpr int machine = 48;
constexpr int parameter_group = 49;
constexpr int parameter_group_mode = 50;
}  // namespace field

// Option bits of field 33.
namespace option {
constexpr int starts_on = 1 << 0;
constexpr int no_auto_translucency = 1 << 2;
}  // namespace option

// ---- Element state words ------------------------------------------------------------------------
// Word n is the 32-bit word at byte 4n of the 1024-byte state. Brains address words by number
// (`register`), so these positions are fixed.

namespace word {
constexpr int current_aspect = 0;  // aspect object of the frame now shown
constexpr int first_aspect = 1;    // aspect object of frame 1
constexpr int animation_phase = 2; // 256 per frame, low byte the fraction
constexpr int position_x = 3, position_y = 4, position_z = 5;  // sprites, counters: screen x, y
constexpr int rotation_x = 6, rotation_y = 7, rotation_z = 8;  // 1/512 degree
constexpr int velocity_x = 9, velocity_y = 10, velocity_z = 11;
constexpr int spin_x = 12, spin_y = 13, spin_z = 14;
// Type geometry 15..20. 3D types: the bounding box, maxima then minima (coarse units).
constexpr int box_max_x = 15, box_max_y = 16, box_max_z = 17;
constexpr int box_min_x = 18, box_min_y = 19, box_min_z = 20;
// SPRITE, BACKGROUND: field 37 items 1..4 (clip rectangle), then item 5 split at 'x'.
constexpr int clip_x1 = 15, clip_y1 = 16, clip_x2 = 17, clip_y2 = 18;
constexpr int size_w = 19, size_h = 20;
// COUNTER: field 37 items 1..3.
constexpr int counter_place = 15, counter_decimal_place = 16, counter_sign = 17;
constexpr int brain_entry = 21;    // address of the compiled brain
constexpr int flags = 22;          // see namespace flag
constexpr int credits = 23;
constexpr int id = 24;             // channel mask
constexpr int collision_bits = 25; // collisions of this tick
constexpr int radius = 26;
constexpr int sound_index = 28;    // -1 for none
constexpr int sound_playing = 29;  // -1 when not playing
constexpr int radius_max = 30;     // farthest horizontal corner of the box
constexpr int scale_x = 31, scale_y = 32;
constexpr int sound_rate = 33;     // 4096 = as recorded
constexpr int sound_frequency = 34;// recorded frequency in Hz
constexpr int scale_z = 35;
constexpr int track_position = 36; // TRACK: playback position; ground shape: its ground grid
constexpr int ground_grid = 36;
constexpr int sync_flags = 37;
constexpr int machine = 38;
constexpr int child_rotation_x = 39, child_rotation_y = 40, child_rotation_z = 41;
constexpr int frame_count = 42;
constexpr int timer = 43;          // ticks the brain has run
constexpr int signals = 44;
constexpr int pocket_first = 45;   // words 45..127: pocket bytes
constexpr int locals_first = 128;  // words 128..255: `local` n is word 255 - n
constexpr int last = 255;
}  // namespace word

namespace flag {
constexpr uint32_t on = 1u << 0;
constexpr uint32_t brain_disabled = 1u << 1;
constexpr uint32_t child_offset_valid = 1u << 3;
constexpr uint32_t single_play_sound = 1u << 4;
constexpr uint32_t translucent = 1u << 5;   // also the camera option
constexpr uint32_t camera_option = 1u << 5;
constexpr uint32_t shown = 1u << 6;
constexpr uint32_t collisions = 1u << 7;
constexpr uint32_t box_collisions = 1u << 8;
}  // namespace flag

constexpr int kPocketByte = 180;           // `pocket` n is state byte 180 + n
constexpr int kPocketBytes = 332;
constexpr int local_word(int n) { return word::last - n; }
// Byte of brain variable k (declaration k of the header, from 0).
constexpr int variable_byte(int k) { return 1020 - 4 * k; }
// Byte a brain parameter offset names: above 255 a byte position, else 768 + offset.
constexpr int parameter_byte(int offset) { return offset > 255 ? offset : 768 + offset; }

static_assert(word::signals == 44 && kPocketByte == 4 * (word::signals + 1));
static_assert(kPocketByte + kPocketBytes == 4 * word::locals_first);
static_assert(local_word(0) == word::last && variable_byte(0) == 4 * word::last);

// ---- Field conversions --------------------------------------------------------------------------

// The unit a numeric field is converted with.
enum class Unit { none, position, rotation, velocity, spin, count, radius, scale };
Unit field_unit(int field_number);

// Converts a count of thousandths t by unit (divisions truncate toward zero; 32-bit wrap):
// position t*512, rotation t*512/1000, velocity t*17067/1000, spin t*1024/10000,
// count (credits, spread, id) t/1000, radius |t|, scale t.
int32_t convert_thousandths(Unit unit, int32_t t);

// The state value of numeric field 5..32 or 42..44 holding text. Plain-integer types (SPRITE,
// COUNTER) read the text with to_int and store it unchanged; the others read thousandths and
// convert. Scale fields give 1000 for 0. Non-numeric text reads as 0; other fields give 0.
int32_t field_value(int field_number, std::string_view text, bool plain_integers);

// The spread field of fields 5..28 (n + 3) and of credits (30); 0 for fields without one.
int spread_field(int field_number);

// ---- Line text helpers ----------------------------------------------------------------------------

// Field n (from 1) of s, as a view into s; empty when missing. Same rule as core::field_get.
std::string_view field_view(std::string_view s, int n, char sep = '|');

// ---- The element list -----------------------------------------------------------------------------

struct ElementList {
  int last = -1;           // last element index; -1 for an empty list
  int current = 0;         // element an editing tool works on
  int selection_first = 0; // selected range, both inclusive
  int selection_last = 0;
};
ElementList& elements();
inline int element_count() { return elements().last + 1; }
// The current element limited to the last element index (and to 0 from below), as the tools
// use it.
inline int limit_current_element() {
  ElementList& l = elements();
  if (l.current > l.last) l.current = l.last;
  if (l.current < 0) l.current = 0;
  return l.current;
}

// Element line slot i (0..256). Slot last + 1 is the move scratch.
core::Str& element_line(int i);
// Field n of element i's line (a view into the line; valid until the line changes).
std::string_view line_field(int i, int n);
// Sets field n of element i's line. Refused (false, line unchanged) when the line would pass
// 1020 characters or i is not a line slot. A brain name (field 4) that does not fit is kept
// beside the line, which then holds "-" in field 4, and moves with it.
bool line_field_set(int i, int n, std::string_view value);
// The brain of element i as field 4 names it, or the one kept beside its line.
std::string_view brain_reference(int i);
// Empties every line slot.
void element_lines_clear();

// Reports a message the user must see (the tools show it in a message box). Until the GUI
// toolkit installs its own reporter, messages go to standard error.
using Reporter = void (*)(std::string_view text);
void set_reporter(Reporter r);
void report(std::string_view text);
// The message for a save of path that failed (with core::last_write_error's reason), and its
// report.
std::string write_failure_text(std::string_view path);
void report_write_failure(std::string_view path);

inline constexpr std::string_view kListFullMessage =
    "The project already holds 256 elements.|No further element can be added.";

// Inserts a line at index (0..last+1), shifting later lines up; element references j >= index
// become j+1 (unless refs is kKeepReferences); opens an empty collision-map row and column;
// selection bounds above index move up. Returns 1, or 0 when the list is full (with
// kListFullMessage) or index is out of range.
enum References { kRenumberReferences, kKeepReferences };
int element_insert(std::string_view line, int index, References refs = kRenumberReferences);
// Removes the line at index, shifting later lines down; references j+1 become j for j >= index;
// removes the row and column of index from the map; selection bounds above index move down.
int element_delete(int index);
// Moves element from (0..last) to position to (0..last+1, the element before which it lands,
// counted before the move). Lines, references, collision-map pairs and the selection follow.
int element_move(int from, int to);
// Every kind-1 (element) brain parameter whose value is old becomes new.
void renumber_references(int old_index, int new_index);
// In the lines first..last, every kind-1 value v >= from becomes v + delta.
void offset_references(int first, int last, int from, int delta);
// Trimmed text of field 1 before the first '('.
const core::Str& element_base_name(int index);

// The default element: a camera line with the base folder in front of its aspect path.
const core::Str& default_camera_line(std::string_view base);

// Collision map bytes (arena block collision_map); pair i < j is map[i * 256 + j].
uint8_t* collision_map();

// ---- Brain parameter list (field 35: n/kind/value/offset/...) -----------------------------------

struct ParameterEntry {
  int kind = 0;
  std::string_view value;  // view into the list text
  int offset = 0;
};
// Number of entries the list declares, limited to the triples actually present.
int parameter_count(std::string_view list);
// Entry i (from 0); empty entry when i is out of range.
ParameterEntry parameter_entry(std::string_view list, int i);

}  // namespace project
