// Visual files (.v3d): one line of '|'-separated fields per part, lines of one animation frame
// together; each part is a 3DS model with a texture mode, quality, material, colour and
// texture placement. The loader of the aspect pass, the part reader, the dominant view of a
// triangle, and the construction of a part's renderer mesh.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file3ds.h"
#include "renderer/renderer.h"

namespace project {
struct ShapeFace;
}

namespace scene {

// Fields of a part line (numbered from 1).
namespace vfield {
constexpr int frame = 1, texture = 2, source = 3, texture_mode = 4, quality = 5, material = 6;
constexpr int flip = 7, translucent = 10, transparent = 11, texture_scale = 12;
constexpr int offsets = 13;  // 13..24: (u, v) offset of views 1..6
constexpr int red = 25, green = 26, blue = 27, wrap = 29, target = 30, morph = 31;
constexpr int count = 31;
}  // namespace vfield

enum TextureMode : int { kColourOnly = 0, kSixViews = 1, kFlatProjection = 2, kCylinder = 3,
                         kSphere = 4, kChrome = 5 };
enum PartQuality : int { kWireframe = 0, kUnlitFlat = 1, kFlat = 2, kGouraud = 3 };

// One part line, paths normalised ('\' to '/', "./" to the base folder).
struct VisualPart {
  int frame = 0;
  std::string texture, source, target;
  int texture_mode = 0, quality = 0, material = 0, flip = 0;
  int translucent = 0, transparent = 0, texture_scale = 0;
  int offsets[12] = {};  // u, v of view 1, then of view 2, ...
  int red = 0, green = 0, blue = 0;
  int wrap = 0;          // wrap direction 1..6
  int morph = 0;         // morphing percentage
  int value[vfield::count + 1] = {};  // every field read as an integer (index = field number)
};

struct VisualFile {
  std::vector<VisualPart> lines;  // up to the first empty line
  int frames = 0;                 // changes of frame number over the lines numbered 1 or more
};

// Parses the text of a visual file.
void parse_visual(std::string_view text, VisualFile& out);
// Reads a visual file; false when it cannot be read.
bool read_visual(const std::string& path, VisualFile& out);
// Parses one part line.
VisualPart parse_part(std::string_view line);
// The k-th line (k from 1) whose frame number is f; nullptr when there is none.
const VisualPart* visual_part(const VisualFile& file, int f, int k);

// The default part line after its frame number.
inline constexpr std::string_view kDefaultPartLine =
    "|./images/default_.bmp|./visuals/default_.3ds|1|3|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|"
    "255|255|255|0|1|./visuals/default_.3ds|0";
inline constexpr const char* kDefaultVisual = "visuals/default_.v3d";

// '\' becomes '/', then every "./" the base folder.
std::string normalise_path(std::string_view path);
// The base folder (ends with '/').
std::string base_folder();

// The visual file mapper of stand-alone runs is in formats/file3ds.h.

// The virtual editor's flag: while set, a visual has one frame.
void set_visual_editor_mode(bool on);

// ---- Parts --------------------------------------------------------------------------------------

// The triangle lists of a part: its source and its morph target, with faces flipped when the
// part says so.
struct PartGeometry {
  formats::TriangleList source, target;
};
PartGeometry read_part(const VisualPart& part);
// Triangle lists of 3DS files read since the last clear, by path: the aspect pass reads each
// model once for the face lists, and the scene build takes the same lists.
const formats::TriangleList& cached_3ds(const std::string& path);
void clear_model_cache();

// Dominant view of a triangle (1 back, 2 right, 3 front, 4 left, 5 top, 6 bottom).
int dominant_view(const formats::Triangle& t);

// Direction and up vectors of the six views: for six views and flat projection, and for the
// cylinder, sphere and chrome wraps.
void view_vectors(int view, bool wrap, core::Vec3& direction, core::Vec3& up);

// Texture names to loaded textures (exact comparison), emptied at each scene build. A texture
// that cannot be loaded is replaced by a plain white one.
class TextureCache {
 public:
  renderer::TexturePtr get(const std::string& path);
  void clear() { entries_.clear(); }
  int size() const { return int(entries_.size()); }

 private:
  std::vector<std::pair<std::string, renderer::TexturePtr>> entries_;
};
// A small plain white texture (what stands in for an image that cannot be read).
renderer::TexturePtr white_texture();
// Loads a BMP or PPM texture through the case-insensitive file layer; nullptr when unreadable.
renderer::TexturePtr load_texture_file(const std::string& path);

struct PartBuild {
  bool test_mode = false;          // quality bit 2 clear: wireframe in a random colour
  bool high_quality = false;       // quality bit 7: textures keep their full resolution
  uint32_t random_colour = 0;      // test mode colour (0xRRGGBB)
};

// Builds the mesh of one part (texture mode, wraps, morphing, normals, quality, material).
renderer::MeshPtr build_part_mesh(const VisualPart& part, const PartGeometry& geometry,
                                  const PartBuild& options, TextureCache& textures);

// The loader of the aspect pass: loads the visual at path for element and fills one object per
// visual frame from `object` on; returns the number of objects filled (at least 1, at most up
// to the end of the object table). A missing file is replaced by "visuals/default_.v3d".
int load_visual(const std::string& path, int object, int element);

// Face list of a visual object (its frame's triangles as plain-colour shape faces); nullptr
// with count 0 when the object is not a visual of the current pass.
const project::ShapeFace* visual_faces(const uint32_t* object, int& count);

}  // namespace scene
