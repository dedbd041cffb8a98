// Loaders of the 3D aspect objects: shape files with their pooled vertices and shared texture
// blocks, camera files with the record recomputed from the element's viewport setting, lights
// from the element line, and the adapters of the overlay's flat-shape and background loaders.
#include "project/aspect3d.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/arena.h"
#include "core/config.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/objects.h"

namespace project {
namespace {

// Copies through memcpy because the source may sit at any byte offset, where a direct int32_t read
// could be misaligned.
int32_t le32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool valid_object(int n) { return n >= 0 && n < project::kObjects; }

// Shapes of this pass that hold a texture block, in load order.
struct ShapeTexture {
  int object;
  uint32_t serial;
};

// The loads of the aspect passes: the shapes holding a texture block, the shape loaded last,
// the serial number of the last load, and the visual face reader (installed by the scene;
// reset() keeps it).
struct AspectState {
  std::vector<ShapeTexture> shape_textures;
  int last_shape = -1;
  uint32_t last_shape_serial = 0;
  uint32_t serial = 0;
  VisualFaces visual_faces = nullptr;
  void reset() {
    const auto kept_visual_faces = visual_faces;
    *this = AspectState{};
    visual_faces = kept_visual_faces;
  }
};
// constinit guarantees that no run-time initialiser runs for this object, so a reader installed
// during another file's static initialisation is not overwritten later.
constinit AspectState g_aspects;

// Drops the records of earlier passes.
void forget_stale_shapes() {
  // A record is stale once its object was cleared or loaded again, because the tag or serial then
  // no longer matches. This has to run before the list or last_shape is consulted, or a texture
  // address could be taken from words that now mean something else.
  std::erase_if(g_aspects.shape_textures,
                [](const ShapeTexture& s) { return !object_holds(s.object, project::kTagShape, s.serial); });
  if (g_aspects.last_shape >= 0 && !object_holds(g_aspects.last_shape, project::kTagShape, g_aspects.last_shape_serial)) g_aspects.last_shape = -1;
}

bool read_file_bytes(const std::string& path, std::string& out) {
  return !path.empty() && core::read_resource(path, out, core::kMaxPoolFile);
}

// Texture block for a shape whose bytes are `bytes`: an earlier identical block is shared.
uint32_t store_texture(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  for (const ShapeTexture& s : g_aspects.shape_textures) {
    const uint32_t* o = project::object(s.object);
    if (o[shape_word::texture_bytes] != size) continue;
    const uint8_t* other = pool_at(o[shape_word::texture], size);
    if (other && std::memcmp(other, bytes, size) == 0) return o[shape_word::texture];
  }
  uint8_t* p = pool_bytes(size);
  if (!p) return 0;
  std::memcpy(p, bytes, size);
  return pool_address(p);
}

// Copies the elements as raw bytes, so T must be trivially copyable. The result 0 stands both for
// an empty vector and for a full pool.
template <class T>
uint32_t store_vector(const std::vector<T>& v) {
  if (v.empty()) return 0;
  uint8_t* p = pool_bytes(v.size() * sizeof(T));
  if (!p) return 0;
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return pool_address(p);
}

// Returns one item more than there are separators, so the result is never empty and callers may
// read item 0 unchecked. Empty items are kept: "4//7" split at '/' gives "4", "" and "7". The
// items are views into s and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> items;
  size_t at = 0;
  for (;;) {
    const size_t end = s.find(sep, at);
    items.push_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return items;
    at = end + 1;
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// ---- Pool and passes ----------------------------------------------------------------------------

uint32_t next_load_serial() {
  // Skips 0 when the counter wraps, because 0 is the serial word of a cleared object and
  // object_holds rejects it.
  if (++g_aspects.serial == 0) g_aspects.serial = 1;
  return g_aspects.serial;
}

// Checks tag and serial together: the tag alone would also accept a different shape loaded into
// the same slot since.
bool object_holds(int n, uint32_t tag, uint32_t serial) {
  if (!valid_object(n) || serial == 0) return false;
  const uint32_t* o = project::object(n);
  return o[0] == tag && o[kSerialWord] == serial;
}

uint8_t* pool_bytes(size_t bytes) { return project::pool_alloc(bytes); }
uint32_t pool_address(const void* p) { return arena::address32(p); }
// Checks the whole range of bytes, not just its start, before handing out a pointer. A request for
// 0 bytes is tested as 1, so the address itself still has to lie in the arena.
const uint8_t* pool_at(uint32_t address, size_t bytes) {
  if (address == 0) return nullptr;
  const void* p = arena::pointer(address);
  return arena::contains(p, bytes ? bytes : 1) ? static_cast<const uint8_t*>(p) : nullptr;
}

int object_owner(int object) {
  if (!valid_object(object) || object >= project::object_count()) return -1;
  // Elements take their objects in index order: the owner is the last element whose first
  // object is the nearest at or before this one (an element without objects shares its first
  // number with the next element, which then owns it).
  int owner = -1, best = -1;
  for (int i = 0; i <= project::elements().last && i < arena::kElementCount; ++i) {
    // The >= lets a later element win a tie. With first objects 0, 2, 2 and 5, object 3 matches 0,
    // then 2 at element 1, then 2 again at element 2, so the owner is element 2. Negative numbers
    // are skipped.
    const int first = project::object_number(arena::state_of(i)[project::word::first_aspect]);
    if (first >= 0 && first <= object && first >= best) best = first, owner = i;
  }
  return owner;
}

// ---- Shapes ---------------------------------------------------------------------------------------

size_t shape_texture_bytes(const std::vector<ShapeFace>& faces, int32_t tile) {
  // Starts at -1 so that "no textured face" stays distinct from a textured face at offset 0. With
  // offset 0 and tile 64 the result is 0 + 256 * 64 = 16384 bytes, which is 64 rows of 256.
  // Negative offsets count as 0, and the tile is held to 1..256.
  int64_t largest = -1;
  for (const ShapeFace& f : faces)
    if (!(f.flags & face_flag::plain)) largest = std::max<int64_t>(largest, std::max(f.texture, 0));
  if (largest < 0) return 0;
  const int64_t t = std::clamp<int32_t>(tile, 1, 256);
  return size_t(std::min<int64_t>(largest + 256 * t, int64_t(kMaxShapeTexture)));
}

bool parse_shape(const uint8_t* data, size_t size, ShapeData& out) {
  out = ShapeData{};
  if (!data || size < 4 || std::memcmp(data, "d3a.", 4) != 0) return false;
  // A file shorter than the header is padded with zeros, so one holding just the tag parses as a
  // shape without faces.
  uint8_t header[kShapeHeaderBytes] = {};
  std::memcpy(header, data, std::min<size_t>(size, kShapeHeaderBytes));
  for (int i = 0; i < 16; ++i) out.header[i] = le32(header + 4 * i);
  const int64_t declared = std::max(out.header[shape_word::face_count], 0);
  // Counts only complete face records. A 214-byte file has 150 bytes after the header, which is 2
  // whole faces, so a declared count of 5 becomes 2. A negative declared count becomes 0.
  const int64_t whole = size > size_t(kShapeHeaderBytes) ? int64_t(size - kShapeHeaderBytes) / kShapeFaceBytes : 0;
  const int64_t n = std::min(declared, whole);
  const int32_t s = out.header[shape_word::vertex_scale];
  out.faces.resize(size_t(n));
  std::unordered_map<uint64_t, std::vector<uint32_t>> pool;  // hash of a triple -> entries
  for (int64_t i = 0; i < n; ++i) {
    ShapeFace& f = out.faces[size_t(i)];
    std::memcpy(&f, data + kShapeHeaderBytes + i * kShapeFaceBytes, sizeof f);
    // The scale is a fraction of 256: with s = 128, 1000 becomes 128000 >> 8 = 500. The product is
    // formed in 64 bits because it can exceed 32.
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) f.v[c][a] = int32_t((int64_t(f.v[c][a]) * s) >> 8);
    // Completes the parallelogram from the scaled corners, replacing whatever the file held:
    // (0,0,0), (10,0,0) and (0,10,0) give (10,10,0). Unsigned arithmetic makes extreme values wrap
    // instead of overflowing a signed integer, which is undefined.
    for (int a = 0; a < 3; ++a)
      f.v[3][a] = int32_t(uint32_t(f.v[1][a]) + uint32_t(f.v[2][a]) - uint32_t(f.v[0][a]));
    for (int c = 0; c < 4; ++c) {
      const uint64_t h = (uint64_t(uint32_t(f.v[c][0])) * 0x9E3779B97F4A7C15ull) ^
                         (uint64_t(uint32_t(f.v[c][1])) << 21) ^ uint64_t(uint32_t(f.v[c][2])) * 0xC2B2AE3D27D4EB4Full;
      std::vector<uint32_t>& bucket = pool[h];
      uint32_t index = UINT32_MAX;
      // The hash only picks the bucket and the coordinates decide equality, so a collision costs
      // time but never merges different vertices. Two quads sharing an edge yield 6 vertices and 8
      // face_vertices entries.
      for (uint32_t e : bucket)
        if (out.vertices[3 * e] == f.v[c][0] && out.vertices[3 * e + 1] == f.v[c][1] &&
            out.vertices[3 * e + 2] == f.v[c][2])
          index = e;
      if (index == UINT32_MAX) {
        index = uint32_t(out.vertices.size() / 3);
        out.vertices.insert(out.vertices.end(), {f.v[c][0], f.v[c][1], f.v[c][2]});
        bucket.push_back(index);
      }
      out.face_vertices.push_back(index);
    }
  }
  out.header[shape_word::face_count] = int32_t(n);
  out.texture_follows = out.header[shape_word::texture_flag] != kReuseTexture;
  out.texture_offset = size_t(kShapeHeaderBytes) + size_t(n) * kShapeFaceBytes;
  out.texture_needed = shape_texture_bytes(out.faces, out.header[shape_word::tile]);
  if (out.texture_follows && out.texture_needed) {
    out.texture.assign(out.texture_needed, 0);
    if (out.texture_offset < size)
      std::memcpy(out.texture.data(), data + out.texture_offset,
                  std::min(out.texture_needed, size - out.texture_offset));
  }
  return true;
}

// Fills the object from its file or, failing that, from the default shape, and then settles the
// texture. The result tells whether the requested file itself was usable, so false can still leave
// a drawable default in the object.
bool load_shape(const std::string& path, int object, int element) {
  if (!valid_object(object)) return false;
  forget_stale_shapes();
  const uint32_t serial = next_load_serial();
  std::string file = path, bytes;
  ShapeData d;
  bool ok = read_file_bytes(file, bytes) &&
            parse_shape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d);
  if (!ok) {
    file = core::base_folder() + kDefaultShape;
    if (read_file_bytes(file, bytes)) parse_shape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d);
  }

  uint32_t* o = project::object(object);
  std::memset(o, 0, project::kObjectBytes);
  // Copies all 16 header words first; the assignments that follow replace those that hold
  // addresses, counts and load data. Moving this loop below them would put file values back into
  // address words.
  for (int i = 0; i < 16; ++i) o[i] = uint32_t(d.header[i]);
  o[0] = project::kTagShape;
  o[shape_word::face_count] = uint32_t(d.faces.size());
  // When the pool is full this address is 0 while the count stays, and model_faces then reports no
  // faces.
  o[shape_word::faces] = store_vector(d.faces);
  o[shape_word::vertex_count] = uint32_t(d.vertices.size() / 3);
  o[shape_word::vertices] = store_vector(d.vertices) & 0x7FFFFFFF;
  o[shape_word::face_vertices] = store_vector(d.face_vertices);
  o[shape_word::shape_flags] = uint32_t(d.header[9]);
  o[shape_word::element] = uint32_t(element);
  if (d.faces.empty()) o[shape_word::face_count] = 0;

  // The texture block.
  uint32_t texture = 0;
  size_t texture_bytes = 0;
  if (d.texture_follows) {
    texture = store_texture(d.texture.data(), d.texture.size());
    texture_bytes = texture ? d.texture.size() : 0;
  } else if (g_aspects.last_shape >= 0 && project::object(g_aspects.last_shape)[shape_word::texture]) {
    const uint32_t* prev = project::object(g_aspects.last_shape);
    texture = prev[shape_word::texture];
    texture_bytes = prev[shape_word::texture_bytes];
  } else if (d.texture_needed) {
    // No shape before this one: the texture comes from the shape file of the same name.
    const std::string source = file.size() >= 3 ? file.substr(0, file.size() - 3) + "a3d" : file;
    std::vector<uint8_t> block(d.texture_needed, 0);
    core::read_resource_block(source, int64_t(d.texture_offset), int64_t(block.size()), block.data());
    texture = store_texture(block.data(), block.size());
    texture_bytes = texture ? block.size() : 0;
  }
  o[shape_word::texture] = texture;
  o[shape_word::texture_bytes] = uint32_t(texture_bytes);
  // Stamped after the header copy, which also fills this word from the file. The list entry below
  // needs the same serial, or the next cleanup would drop it.
  o[kSerialWord] = serial;
  if (texture) g_aspects.shape_textures.push_back({object, serial});
  g_aspects.last_shape = object;
  g_aspects.last_shape_serial = serial;
  return ok;
}

void set_visual_faces(VisualFaces faces) { g_aspects.visual_faces = faces; }

const ShapeFace* model_faces(const uint32_t* object, int& count) {
  count = 0;
  if (!object) return nullptr;
  // Visuals go to the installed reader, which sets count itself; without one they have no faces.
  if (object[0] == project::kTagVisual) return g_aspects.visual_faces ? g_aspects.visual_faces(object, count) : nullptr;
  if (object[0] != project::kTagShape) return nullptr;
  const uint32_t n = object[shape_word::face_count];
  if (n == 0 || n > (1u << 26)) return nullptr;
  const uint8_t* p = pool_at(object[shape_word::faces], size_t(n) * sizeof(ShapeFace));
  if (!p) return nullptr;
  count = int(n);
  return reinterpret_cast<const ShapeFace*>(p);
}

// ---- Cameras ------------------------------------------------------------------------------------

int32_t* camera_record(const uint32_t* object) {
  if (!object || object[0] != project::kTagCamera) return nullptr;
  return reinterpret_cast<int32_t*>(const_cast<uint8_t*>(
      pool_at(object[camera_word::record], kCameraRecordWords * 4)));
}

bool camera_from_setting(std::string_view setting, int32_t* r) {
  const std::vector<std::string_view> items = split(trimmed(setting), '/');
  if (items.size() != 7) return false;
  auto item = [&](int i) { return int64_t(core::to_int(items[size_t(i)])); };
  const int64_t x1 = item(0), y1 = item(1), x2 = item(2), y2 = item(3);
  // The corners are inclusive, hence the + 1: 0/0/639/479 gives 640 by 480, halves 320 and 240,
  // and centre 320, 240.
  const int64_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  const int32_t fov = int32_t(item(6));
  const std::vector<std::string_view> pair = split(items[5], '&');
  using namespace camera_field;
  r[left] = int32_t(x1);
  r[top] = int32_t(y1);
  r[width] = int32_t(w);
  r[width_less1] = int32_t(w - 1);
  r[half_width] = int32_t(w / 2);
  r[height] = int32_t(h);
  r[height_less1] = int32_t(h - 1);
  r[half_height] = int32_t(h / 2);
  r[right] = int32_t(x2);
  r[bottom] = int32_t(y2);
  r[number] = int32_t(item(4));
  // An exponent of 7 gives -128. Outside 0..30 the shift would not fit an int32_t, so the divisor
  // is stored as 0.
  r[field_divisor] = fov >= 0 && fov <= 30 ? -(int32_t(1) << fov) : 0;
  r[camera_field::fov] = fov;
  r[centre_x] = int32_t(x1 + w / 2);
  r[centre_y] = int32_t(y1 + h / 2);
  r[pair_a] = core::to_int(pair[0]);
  r[pair_b] = pair.size() > 1 ? core::to_int(pair[1]) : 0;
  return true;
}

bool load_camera(const std::string& path, int object, int element) {
  if (!valid_object(object)) return false;
  const uint32_t serial = next_load_serial();
  std::string bytes;
  // Each call reads into the shared bytes, so after a failed first try they hold the default
  // camera's content, or nothing once cleared.
  auto usable = [&](const std::string& p) {
    return read_file_bytes(p, bytes) && bytes.size() >= 4 && std::memcmp(bytes.data(), "d30.", 4) == 0;
  };
  const bool ok = usable(path);
  if (!ok && !usable(core::base_folder() + kDefaultCamera)) bytes.clear();

  uint32_t* o = project::object(object);
  std::memset(o, 0, project::kObjectBytes);
  o[0] = project::kTagCamera;
  o[camera_word::element] = uint32_t(element);
  o[kSerialWord] = serial;
  auto* record = reinterpret_cast<int32_t*>(pool_bytes(kCameraRecordWords * 4));
  // The object is already tagged and stamped by now, but its record word remains 0.
  if (!record) return false;
  std::memset(record, 0, kCameraRecordWords * 4);
  if (bytes.size() > size_t(kCameraHeaderBytes))
    std::memcpy(record, bytes.data() + kCameraHeaderBytes,
                std::min<size_t>(bytes.size() - kCameraHeaderBytes, kCameraRecordWords * 4));
  else
    camera_from_setting("0/0/639/479/0/0&0/7", record);  // no camera file at all: the whole screen
  o[camera_word::record] = pool_address(record);
  // The element's setting overrides the display fields taken from the file, while words it does
  // not cover, such as 18 to 27, keep the file's values. A setting without 7 items leaves the
  // record as it was.
  if (element >= 0 && element <= project::elements().last)
    camera_from_setting(project::line_field(element, project::field::type_settings), record);
  return ok;
}

// ---- Lights -----------------------------------------------------------------------------------------

bool load_light(const std::string&, int object, int element) {
  if (!valid_object(object)) return false;
  uint32_t* o = project::object(object);
  std::memset(o, 0, project::kObjectBytes);
  o[0] = project::kTagLight;
  o[light_word::element] = uint32_t(element);
  o[kSerialWord] = next_load_serial();
  // Without a valid element the light keeps type, colour and intensity 0, and the load still
  // counts as successful.
  if (element < 0 || element > project::elements().last) return true;
  // Held in a local string because the items below are views into it.
  const std::string setting(trimmed(project::line_field(element, project::field::type_settings)));
  const std::vector<std::string_view> items = split(setting, '/');
  o[light_word::type] = uint32_t(core::to_int(items[0]));
  if (items.size() > 1) {
    const std::vector<std::string_view> c = split(items[1], '-');
    uint32_t rgb = 0;
    // Packs the parts from the top byte down: 255-128-0 becomes 0xFF8000. Each part keeps its low
    // 8 bits, so 256 turns into 0, and missing parts count as 0.
    for (size_t i = 0; i < 3; ++i) rgb = rgb << 8 | (i < c.size() ? uint32_t(core::to_int(c[i])) & 255 : 0);
    o[light_word::colour] = rgb;
  }
  o[light_word::intensity] = uint32_t(items.size() > 2 ? core::to_int(items[2]) : 0);
  return true;
}

}  // namespace project
