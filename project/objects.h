// Object initialisation: the aspect pass (each element's aspect file and animation frames into
// the object table, through the loader of its type) and the state pass (element states from
// the element lines), with the project data pool the loaders fill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace project {

constexpr int kObjects = 4096;
constexpr int kObjectBytes = 64;

// ---- Project data pool ------------------------------------------------------------------------
// Bytes from the pool (8-byte aligned), nullptr when the pool cannot hold them. Reset by each
// aspect pass.
uint8_t* pool_alloc(size_t bytes);
void pool_reset();
size_t pool_used();

// ---- Object table -------------------------------------------------------------------------------
// Aspect object n (0..4095): 16 words, word 0 the type tag. Objects without a loader of their
// own hold the tag, in word 1 the address of their file name (kept in the pool), and in word 2
// the number of the element that loaded them.
uint32_t* object(int n);
uint32_t object_address(int n);  // 32-bit address, as state words 0 and 1 hold it
int object_number(uint32_t address);  // -1 when the address is not an object
int object_count();

// Loader of one aspect object: fills object n from path for element i. Returns false when the
// file could not be used (the loader falls back to its type's default file itself).
using AspectLoader = bool (*)(const std::string& path, int object, int element);
// Visual loader: loads the visual and returns its number of visual frames (objects object ..
// object + frames - 1 are filled); 0 when nothing could be loaded.
using VisualLoader = int (*)(const std::string& path, int object, int element);

// The subsystems that own each type's files install their loaders here; a type without one
// keeps the tag-and-file record above, so frame numbering and the state words are right anyway.
void set_aspect_loader(int type, AspectLoader loader);
void set_visual_loader(VisualLoader loader);

// File name of frame k of an aspect (k >= 2): the last three characters replaced by k in three
// digits ('cars/jeep.a3d' -> 'cars/jeep.002').
std::string frame_path(const std::string& aspect, int k);

// Type tag of the aspect objects a type makes (0 for types without one).
uint32_t type_tag_of(int type);

// ---- Passes ---------------------------------------------------------------------------------------
struct InitOptions {
  bool random_start = false;  // start-value spreads are applied
  bool editor_mode = false;   // flat shapes and sprites load only their first frame
  bool standalone = false;    // resources are stored scrambled
  std::string unpack_file;    // where a scrambled resource is unpacked before loading
};

void load_aspects(const InitOptions& options);
// The state pass and the follow-up steps. `read_operand` reads kind-7 parameter values the way
// the brain compiler resolves an operand (nullptr: 0).
void init_states(const InitOptions& options, int32_t (*read_operand)(const char* text) = nullptr);

// Follow-up steps owned by other subsystems, run in this order after the state pass.
enum class FollowUp {
  active_camera, scene, ground_grids, boundary, copy_last_state, track_recording,
  pair_table, base_boxes, race_tables, network_tables, count
};
using FollowUpStep = void (*)();
void set_follow_up(FollowUp step, FollowUpStep fn);

// Stand-alone runs: the file a scrambled resource is unpacked into before its loader reads it,
// "" when the resource is missing (the loader then takes its type's default). Each resource
// gets a file of its own, since loaders keep what they read by file name. Installed by the
// multi-project runtime; without it the unpack file of InitOptions is used.
using ResourceUnpacker = std::string (*)(const std::string& path);
void set_resource_unpacker(ResourceUnpacker unpacker);

// Resource scrambling of stand-alone folders: every whole 32-bit little-endian word rotated
// right by the rotation and combined with the key by exclusive-or (scramble is the inverse).
// Nothing happens when the source is missing; trailing bytes are copied unchanged. False only
// when the target cannot be written (it is then unchanged).
bool unscramble_resource(const std::string& source, const std::string& target);
bool scramble_resource(const std::string& source, const std::string& target);
uint32_t unscramble_word(uint32_t w);
uint32_t scramble_word(uint32_t w);

}  // namespace project
