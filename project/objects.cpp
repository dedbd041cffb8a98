// The object table and the project data pool; the aspect pass with its loaders by element type
// and frames, the follow-up steps, and the state pass.
#include "project/objects.h"

#include <cstdio>
#include <cstring>

#include "project/brainfile.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/math.h"
#include "core/strings.h"
#include "formats/scramble.h"
#include "project/element.h"
#include "project/project_file.h"

namespace project {
namespace {

// The fill of the project data pool, the objects made, the operand reader of the state pass,
// and the loaders, follow-up steps and unpacker the subsystems install (reset() keeps those).
struct ObjectState {
  // Counts bytes from the start of the pool, including the padding pool_alloc puts before a block.
  size_t pool_fill = 0;
  int object_count = 0;
  AspectLoader loaders[kTypeCount] = {};
  VisualLoader visual_loader = nullptr;
  FollowUpStep follow_ups[int(FollowUp::count)] = {};
  ResourceUnpacker unpacker = nullptr;
  // Kept here because read_operand_view is handed on as a plain function and cannot carry the
  // reader with it.
  int32_t (*read_operand)(const char*) = nullptr;
  void reset() {
    pool_fill = 0;
    object_count = 0;
    read_operand = nullptr;
  }
};
// Constant initialisation means a loader installed from another file's static initialiser is not
// wiped by a later construction of this object.
constinit ObjectState g_objects;

uint8_t* objects_base() { return arena::block(arena::Block::aspect_objects); }

int32_t field_int(int i, int f) { return core::to_int(line_field(i, f)); }

// The tag-and-file record of a type whose loader is not installed.
bool record_file(const std::string& path, int n, int element, uint32_t tag) {
  // When the pool is full, word 1 keeps the 0 that load_aspects cleared the table to. The record
  // is written whether or not the file exists; only the result tells the difference.
  uint32_t* o = object(n);
  o[0] = tag;
  if (uint8_t* name = pool_alloc(path.size() + 1)) {
    std::memcpy(name, path.c_str(), path.size() + 1);
    o[1] = arena::address32(name);
  }
  o[2] = uint32_t(element);
  return core::resource_exists(path) != 0;
}

// Loads one aspect object of element i's type; the scrambled file is unpacked first in
// stand-alone runs. Returns false when the table is full.
bool load_one(const InitOptions& opt, int type, const std::string& path, int element) {
  if (g_objects.object_count >= kObjects) return false;
  std::string from = path;
  // An empty name from the unpacker leaves the original path in place, so the loader is still
  // called and can take its default.
  if (opt.standalone && g_objects.unpacker) {
    const std::string unpacked = g_objects.unpacker(path);
    if (!unpacked.empty()) from = unpacked;
  } else if (opt.standalone && !opt.unpack_file.empty()) {
    // A missing resource must not leave the previous one's bytes to be loaded in its place:
    // the loader then sees the missing path and takes its type's default.
    core::delete_file(opt.unpack_file);
    // The result is not enough to go by, since a missing source also counts as success. Only the
    // presence of the unpack file, deleted just before, shows that something was unpacked.
    unscramble_resource(path, opt.unpack_file);
    if (core::file_exists(opt.unpack_file)) from = opt.unpack_file;
  }
  // The number is taken before the loader runs and is not given back if loading fails, so a bad
  // file still occupies its object and the numbers of later frames stay in step.
  const int n = g_objects.object_count++;
  // The loader reads from the unpacked file, but the plain record keeps the resource's own path.
  if (g_objects.loaders[type]) g_objects.loaders[type](from, n, element);
  else record_file(path, n, element, type_tag_of(type));
  return true;
}

// Frames 2, 3, ... while the numbered files exist; returns the last frame number loaded.
int load_frames(const InitOptions& opt, int type, const std::string& aspect, int element) {
  // Frame 1 is the aspect file itself, which the caller has already loaded. With frames 002 and
  // 003 present and 004 missing the result is 3; a gap ends the sequence even if higher numbers
  // exist.
  int n = 1;
  for (int k = 2; k <= 999; ++k) {
    const std::string p = frame_path(aspect, k);
    if (!core::resource_exists(p)) break;
    if (!load_one(opt, type, p, element)) break;
    n = k;
  }
  return n;
}

// Stores the frame count as the second '/' item of the frames field, leaving the other items
// alone. init_states later reads that item into the frame_count word.
void set_frames_item(int i, int n) {
  core::Temp f(line_field(i, field::frames));
  core::Temp updated(core::field_set(f, 2, core::from_int(n), '/'));
  line_field_set(i, field::frames, updated);
}

void run_follow_up(FollowUp s) {
  if (g_objects.follow_ups[int(s)]) g_objects.follow_ups[int(s)]();
}

int32_t read_operand_view(std::string_view text) {
  if (!g_objects.read_operand) return 0;
  // A string_view need not end in a zero byte, and the reader takes a C string.
  const std::string t(text);
  return g_objects.read_operand(t.c_str());
}

}  // namespace

// The first character goes into the highest byte: an extension "abcd" would give 0x61626364. An
// extension of any other length than four gives 0.
uint32_t type_tag_of(int type) {
  const std::string_view ext = type_extension(type);
  if (ext.size() != 4) return 0;
  return uint32_t(uint8_t(ext[3])) | uint32_t(uint8_t(ext[2])) << 8 |
         uint32_t(uint8_t(ext[1])) << 16 | uint32_t(uint8_t(ext[0])) << 24;
}

uint8_t* pool_alloc(size_t bytes) {
  const size_t size = arena::block_size(arena::Block::project_pool);
  // Rounds the fill up to a multiple of 8: a fill of 13 starts the next block at 16, and 5 bytes
  // then leave the fill at 21.
  const size_t at = (g_objects.pool_fill + 7) & ~size_t(7);
  // The first test keeps size - bytes from wrapping around in unsigned arithmetic. A refused
  // request leaves the fill as it was, so a smaller one can still succeed.
  if (bytes > size || at > size - bytes) return nullptr;
  g_objects.pool_fill = at + bytes;
  return arena::block(arena::Block::project_pool) + at;
}
// Blocks handed out earlier are reused from here on, so pointers to them must be dropped. The
// bytes are not cleared.
void pool_reset() { g_objects.pool_fill = 0; }
size_t pool_used() { return g_objects.pool_fill; }

// The number is not checked; it must lie in 0..kObjects - 1.
uint32_t* object(int n) { return reinterpret_cast<uint32_t*>(objects_base() + size_t(n) * kObjectBytes); }
uint32_t object_address(int n) { return arena::address32(objects_base() + size_t(n) * kObjectBytes); }
// Accepts only the exact start of an object: 128 bytes past the first is object 2, 130 bytes past
// it gives -1. Objects not yet loaded also get a number, as object_count is not consulted.
int object_number(uint32_t address) {
  const uint32_t first = object_address(0);
  if (address < first || address >= first + kObjects * kObjectBytes || (address - first) % kObjectBytes)
    return -1;
  return int((address - first) / kObjectBytes);
}
int object_count() { return g_objects.object_count; }

void set_aspect_loader(int type, AspectLoader loader) {
  if (type >= 0 && type < kTypeCount) g_objects.loaders[type] = loader;
}
void set_visual_loader(VisualLoader loader) { g_objects.visual_loader = loader; }
void set_follow_up(FollowUp step, FollowUpStep fn) { g_objects.follow_ups[int(step)] = fn; }
void set_resource_unpacker(ResourceUnpacker unpacker) { g_objects.unpacker = unpacker; }

std::string frame_path(const std::string& aspect, int k) {
  char digits[8];
  // The remainder keeps the number to three digits, so k = 1002 would give "002" again.
  std::snprintf(digits, sizeof digits, "%03d", k % 1000);
  if (aspect.size() < 3) return digits;
  return aspect.substr(0, aspect.size() - 3) + digits;
}

// Must run before init_states, which relies on the first_aspect word and the frame count left
// here.
void load_aspects(const InitOptions& opt) {
  std::memset(objects_base(), 0, arena::block_size(arena::Block::aspect_objects));
  // The pool and the table are emptied together, because objects hold addresses of names in the
  // pool.
  pool_reset();
  g_objects.object_count = 0;
  std::memset(arena::block(arena::Block::element_states), 0,
              arena::block_size(arena::Block::element_states));

  for (int i = 0; i <= elements().last; ++i) {
    uint32_t* st = arena::state_of(i);
    // The table is full: later elements point at the last object rather than past the table.
    const int first = g_objects.object_count < kObjects ? g_objects.object_count : kObjects - 1;
    // Set before loading, when the next free object is the one this element will fill. An element
    // that loads nothing therefore shares its address with the next element that does.
    st[word::current_aspect] = st[word::first_aspect] = object_address(first);
    st[word::animation_phase] = 0;
    const std::string aspect(line_path(i, field::aspect));
    const int type = field_int(i, field::type);
    int n = 0;
    switch (type) {
      case kCamera:
        load_one(opt, type, aspect, i);
        continue;  // field 38 keeps its camera option
      case kShape3D:
      case kShadow:
        load_one(opt, type, aspect, i);
        n = load_frames(opt, type, aspect, i);
        break;
      case kFlatShape:
      case kSprite:
        load_one(opt, type, aspect, i);
        // In editor mode the first frame is loaded but the recorded count is 0.
        n = opt.editor_mode ? 0 : load_frames(opt, type, aspect, i);
        break;
      case kFrame:
      case kBackground:
      case kCounter:
      case kTrack:
      case kBoundary:
        load_one(opt, type, aspect, i);
        n = 1;
        break;
      case kLight:  // made from field 37; no file is read
        load_one(opt, type, "", i);
        n = 1;
        break;
      case kVisual: {
        if (g_objects.visual_loader && g_objects.object_count < kObjects) {
          // The visual loader fills objects from the next free number on but does not advance the
          // count; that is done below, unlike in load_one.
          n = g_objects.visual_loader(aspect, g_objects.object_count, i);
          if (n < 0) n = 0;
          // Keeps the count within the table: with 4090 objects made, a result of 10 is cut to 6.
          if (n > kObjects - g_objects.object_count) n = kObjects - g_objects.object_count;
          g_objects.object_count += n;
        } else if (load_one(opt, type, aspect, i)) {
          n = 1;
        }
        break;
      }
      default: break;  // nothing is loaded
    }
    set_frames_item(i, n);
  }
}

void init_states(const InitOptions& opt, int32_t (*read_operand)(const char* text)) {
  g_objects.read_operand = read_operand;
  const int last = elements().last;
  for (int i = 0; i <= last; ++i) {
    uint32_t* st = arena::state_of(i);
    const int type = field_int(i, field::type);
    const bool plain = reads_plain_integers(type);
    auto value = [&](int f) { return field_value(f, line_field(i, f), plain); };
    // Reads a start value and, in random-start runs, varies it by its spread: a value of 100 with
    // a spread of 20 is drawn between 80 and 120. A spread of zero or less leaves the value
    // unchanged.
    auto spread_value = [&](int f, int target_word) {
      int32_t v = value(f);
      const int sf = spread_field(f);
      if (opt.random_start && sf) {
        const int32_t s = field_value(sf, line_field(i, sf), plain);
        if (s > 0) v = core::random_range(v - s, v + s);
      }
      st[target_word] = uint32_t(v);
    };
    // Four groups of three values. Groups lie 6 fields apart in the line but only 3 words apart in
    // the state: g = 2, a = 1 goes from position_x + 13 to word position_x + 7.
    for (int g = 0; g < 4; ++g)
      for (int a = 0; a < 3; ++a) spread_value(field::position_x + 6 * g + a, word::position_x + 3 * g + a);
    spread_value(field::credits, word::credits);
    st[word::id] = uint32_t(value(field::id));
    st[word::scale_x] = uint32_t(value(field::scale_x));
    st[word::scale_y] = uint32_t(value(field::scale_y));
    st[word::scale_z] = uint32_t(value(field::scale_z));
    st[word::radius] = uint32_t(value(field::radius));

    // Only the on bit is taken from the options field; box_collisions starts cleared, and the
    // other flags stay as they were.
    st[word::flags] = (st[word::flags] & ~flag::box_collisions & ~flag::on) |
                      (uint32_t(field_int(i, field::options)) & flag::on);
    // Runs before the words below are set, so those assignments win over anything a parameter
    // wrote there, and the zero-scale test also sees the scales it leaves.
    project::apply_parameters(i, st, read_operand_view);

    const core::Str& settings_ref = core::trim(line_field(i, field::type_settings));
    core::Temp settings(settings_ref);
    const int items = core::field_count(settings, '/');
    auto item = [&](int n) { return core::to_int(core::field_get(settings, n, '/')); };
    if (type == kCamera) {
      // Resets the field that the camera branch below tests, so a camera without exactly seven
      // settings ends with its option off. This has to come before that test.
      if (items != 7) line_field_set(i, field::frames, "0");
    } else if (type == kSprite || type == kBackground || type == kCounter) {
      for (int n = 0; n < 4; ++n) st[word::clip_x1 + n] = uint32_t(item(n + 1));
      // The fifth item holds both sizes: "640x480" gives size_w 640 and size_h 480.
      core::Temp size(core::field_get(settings, 5, '/'));
      st[word::size_w] = uint32_t(core::to_int(core::field_get(size, 1, 'x')));
      st[word::size_h] = uint32_t(core::to_int(core::field_get(size, 2, 'x')));
    }
    if (type != kCamera) {
      st[word::current_aspect] = st[word::first_aspect];
      st[word::frame_count] = uint32_t(core::to_int(core::field_get(line_field(i, field::frames), 2, '/')));
    } else if (field_int(i, field::frames) & 1) {
      st[word::flags] |= flag::camera_option;
    } else {
      st[word::flags] &= ~flag::camera_option;
    }
    st[word::sync_flags] = uint32_t(field_int(i, field::sync_flags));
    st[word::machine] = uint32_t(field_int(i, field::machine));
    st[word::flags] |= flag::shown | flag::collisions;
    // Each axis is tested by itself, so an empty or zero scale becomes 1000 without touching the
    // other two.
    for (int w : {word::scale_x, word::scale_y, word::scale_z})
      if (st[w] == 0) st[w] = 1000;
  }

  // These four steps come before the copy of the last state, so whatever they change in that state
  // reaches the copies too. The steps after it find the whole state table filled.
  run_follow_up(FollowUp::active_camera);
  run_follow_up(FollowUp::scene);
  run_follow_up(FollowUp::ground_grids);
  run_follow_up(FollowUp::boundary);
  // A reference past the last element reads a copy of it.
  if (last >= 0)
    for (int i = last + 1; i < kMaxElements; ++i)
      std::memcpy(arena::state_of(i), arena::state_of(last), arena::kStateBytes);
  run_follow_up(FollowUp::track_recording);
  run_follow_up(FollowUp::pair_table);
  run_follow_up(FollowUp::base_boxes);
  run_follow_up(FollowUp::race_tables);
  run_follow_up(FollowUp::network_tables);
}

uint32_t unscramble_word(uint32_t w) { return formats::unscramble_word(w); }
uint32_t scramble_word(uint32_t w) { return formats::scramble_word(w); }

static bool transform_file(const std::string& source, const std::string& target,
                           uint32_t (*fn)(uint32_t)) {
  std::string bytes;
  // A missing source counts as success and leaves the target untouched, so a caller that needs the
  // target must check that it exists.
  if (!core::read_whole(source, bytes)) return true;
  // Only whole words are changed: in a 10-byte file the words at 0 and 4 are transformed and the
  // last 2 bytes stay as read.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    w = fn(w);
    std::memcpy(bytes.data() + at, &w, 4);
  }
  return core::write_whole(target, bytes.data(), bytes.size());
}

bool unscramble_resource(const std::string& source, const std::string& target) {
  return transform_file(source, target, formats::unscramble_word);
}
bool scramble_resource(const std::string& source, const std::string& target) {
  return transform_file(source, target, formats::scramble_word);
}

}  // namespace project
