// The 3D aspect objects: shapes (.a3d), cameras (.03d), lights (.l3d) and visuals (.v3d) as the
// aspect pass loads them into the object table, the shape file reader, and the face lists that
// the model queries (`bottom`, the flat views, the ground grid) read from shapes and visuals.
//
// Every aspect object is 16 words; word 0 is its type tag. Data too large for the object lives
// in the project data pool, and the object holds its 32-bit address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project/element.h"

namespace project {


// Word 15 of the objects made here holds the serial number of the load that made them; the
// aspect pass zeroes every object first, so a loader can tell its own records of this pass
// from stale ones.
constexpr int kSerialWord = 15;

// ---- Shape faces ----------------------------------------------------------------------------

// One face record of a shape file (64 bytes), and of the face lists of visuals.
struct ShapeFace {
  int32_t flags;
  int32_t texture;      // texture offset of the tile's top-left texel: row * 256 + column
  int32_t reserved[2];
  int32_t v[4][3];      // vertices 0..3 (x, y, z) in 1/1000 m; vertex 3 = v1 + v2 - v0
};
static_assert(sizeof(ShapeFace) == 64);

namespace face_flag {
constexpr int32_t transparent = 1 << 0;  // texels of colour 0 show through
constexpr int32_t plain = 1 << 1;        // plain colour: palette index in bits 16..23
constexpr int32_t quad = 1 << 2;
constexpr int32_t alt_corners = 1 << 3;  // triangle with the alternative texture corners
}  // namespace face_flag
inline int face_palette_index(int32_t flags) { return (flags >> 16) & 0xFF; }

// The faces of a shape or visual aspect object (the current frame's model), or nullptr with
// count 0 for other objects. Coordinates are in 1/1000 m (coarse units).
const ShapeFace* model_faces(const uint32_t* object, int& count);
// The faces of visual objects: installed by the owner of the visual loader.
using VisualFaces = const ShapeFace* (*)(const uint32_t* object, int& count);
void set_visual_faces(VisualFaces faces);

// ---- Shapes (.a3d) ----------------------------------------------------------------------------

constexpr int kShapeHeaderBytes = 64;
constexpr int kShapeFaceBytes = 64;
constexpr int32_t kReuseTexture = -1;  // texture flag: the texture of the shape loaded before

// Words of a shape object: the file header, with the words the file leaves free set at load.
namespace shape_word {
constexpr int face_count = 1;
constexpr int faces = 2;           // address of the face records (scaled, vertex 3 computed)
constexpr int texture_flag = 3;    // -1: the texture of the shape loaded before
constexpr int tile = 4;            // texels per side of a face's tile
constexpr int vertex_scale = 5;    // coordinates were multiplied by s / 256
constexpr int vertex_count = 6;    // pooled vertices
constexpr int vertices = 7;        // address of the pooled vertices (x, y, z each)
constexpr int face_vertices = 8;   // address of 4 vertex numbers per face
constexpr int shape_flags = 9;     // bit 0: the ground shape
constexpr int texture = 10;        // address of the texture block (rows of 256 indexes)
constexpr int texture_bytes = 11;
constexpr int element = 12;        // element that loaded it
}  // namespace shape_word
constexpr uint32_t kGroundShape = 1;

// A shape file parsed from memory: faces scaled and completed, vertices pooled, and the
// texture block when it follows the faces in this file.
struct ShapeData {
  int32_t header[16] = {};
  std::vector<ShapeFace> faces;
  std::vector<int32_t> vertices;         // pooled: x, y, z per vertex
  std::vector<uint32_t> face_vertices;   // 4 per face
  bool texture_follows = false;          // texture flag other than -1
  size_t texture_offset = 0;             // where this file's texture starts (after the faces)
  size_t texture_needed = 0;             // bytes the faces' tiles need
  std::vector<uint8_t> texture;          // this file's texture (texture_follows), zero padded
};

// Texture bytes a shape's faces need: the largest texture offset of a face that is not a plain
// colour, plus 256 x tile size (0 when every face is plain); at most kMaxShapeTexture.
size_t shape_texture_bytes(const std::vector<ShapeFace>& faces, int32_t tile);
constexpr size_t kMaxShapeTexture = size_t(256) * 8192;

// Parses a shape file. False when it does not start with the tag "d3a."; a face count beyond the
// file keeps the faces that are whole; a texture cut short is padded with 0.
bool parse_shape(const uint8_t* data, size_t size, ShapeData& out);

// Loader of the aspect pass for 3D shapes and shadows.
bool load_shape(const std::string& path, int object, int element);
inline constexpr const char* kDefaultShape = "3dshapes/default_.a3d";

// ---- Cameras (.03d) ---------------------------------------------------------------------------

constexpr int kCameraHeaderBytes = 64;
constexpr int kCameraRecordWords = 28;
// Fields of the camera record.
namespace camera_field {
constexpr int left = 0, top = 1, width = 2, width_less1 = 3, half_width = 4;
constexpr int height = 5, height_less1 = 6, half_height = 7, right = 8, bottom = 9;
constexpr int number = 10;          // item 5 of the element's viewport setting
constexpr int field_divisor = 12;   // -2^fov
constexpr int fov = 13;             // field-of-view exponent, 6..9
constexpr int centre_x = 14, centre_y = 15;
constexpr int pair_a = 16, pair_b = 17;  // item 6 of the viewport setting, a&b
}  // namespace camera_field
namespace camera_word {
constexpr int record = 1;   // address of the 28-word camera record
constexpr int element = 2;
}  // namespace camera_word

// The camera record of a camera object (nullptr for other objects).
int32_t* camera_record(const uint32_t* object);
// Recomputes the display fields of a record from a viewport setting x1/y1/x2/y2/n/a&b/fov.
// False (record unchanged) unless the setting has exactly 7 items.
bool camera_from_setting(std::string_view setting, int32_t* record);

bool load_camera(const std::string& path, int object, int element);
inline constexpr const char* kDefaultCamera = "cameras/default_.03d";

// ---- Lights (.l3d) ----------------------------------------------------------------------------

namespace light_word {
constexpr int type = 1;       // 0 ambient, 1 point, 2 spot, 3 directional, 4 parallel point
constexpr int colour = 2;     // 0xRRGGBB
constexpr int intensity = 3;
constexpr int element = 4;
}  // namespace light_word

// Made from field 37 of the element line, type/r-g-b/intensity; no file is read.
bool load_light(const std::string& path, int object, int element);

// ---- Visuals (.v3d) ---------------------------------------------------------------------------

namespace visual_word {
constexpr int face_count = 1;
constexpr int faces = 2;          // face list of this frame (plain-colour triangles)
constexpr int frame = 3;          // visual frame number, 1..
constexpr int file = 4;           // address of the visual file's path (NUL-terminated)
constexpr int source = 5;         // object whose meshes this one shows (itself, or the same
                                  // frame of the first element that uses this visual file)
constexpr int element = 6;
constexpr int frames = 7;         // frame count of the visual
}  // namespace visual_word

// ---- Loads of one aspect pass -------------------------------------------------------------------

// Serial number stamped into kSerialWord of the objects made by one load.
uint32_t next_load_serial();
// True when object n still holds the record stamped with serial (same pass).
bool object_holds(int n, uint32_t tag, uint32_t serial);

// The element whose aspect object n is (-1 for none), from the first-aspect words.
int object_owner(int object);

// Room in the project data pool (nullptr when full) and its 32-bit address.
uint8_t* pool_bytes(size_t bytes);
uint32_t pool_address(const void* p);
// Pool data named by an object word; nullptr for 0 or an address outside the arena.
const uint8_t* pool_at(uint32_t address, size_t bytes);

// ---- Writers (the generator of the default files, the tools, the tests) --------------------------

// A shape file: the header (word 0 is replaced by the tag, word 1 by the face count), the faces
// as given (vertex 3 is not stored meaningfully; the reader recomputes it) and the texture.
std::vector<uint8_t> encode_shape(const int32_t header[16], const std::vector<ShapeFace>& faces,
                                  const std::vector<uint8_t>& texture);
// A camera file: the 64-byte header with its tag and the 28-word record.
std::vector<uint8_t> encode_camera(const int32_t record[kCameraRecordWords]);
// A 24-bit BMP of rgb pixels (0xRRGGBB, rows from the top).
std::vector<uint8_t> encode_bmp24(int width, int height, const uint32_t* rgb);
// A text ".x" file with one mesh of triangles (vertex triples, three indexes per face).
std::string encode_x_mesh(const std::string& name, const std::vector<float>& xyz,
                          const std::vector<int>& triangles);

}  // namespace project
