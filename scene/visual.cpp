// Visual files: the part lines, the visual loader of the aspect pass (one object per visual
// frame, face lists for the model queries, elements with the same file sharing the first
// one's), and the mesh of a part.
#include "scene/visual.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/aspect3d.h"
#include "formats/palette.h"
#include "project/objects.h"
#include "core/config.h"

namespace scene {

using namespace renderer;

namespace {

// Face lists of the visual objects of the current pass, by object number.
struct FaceList {
  // Load serial of the object that filled the list; 0 means the slot holds no usable list.
  uint32_t serial = 0;
  std::vector<project::ShapeFace> faces;
};

// Visual files loaded in this pass: exact path -> the first element's first object.
struct Loaded {
  std::string path;
  int object;
  int frames;
  // Compared with the object table to tell whether the objects of this entry are still the ones
  // this load wrote.
  uint32_t serial;
};

// The editor mode (first frames only), the 3DS models read in this pass, the face lists and the
// files loaded. reset() forgets them all.
struct VisualState {
  bool editor_mode = false;
  std::vector<std::pair<std::string, formats::TriangleList>> models;
  std::vector<FaceList> face_lists = std::vector<FaceList>(project::kObjects);
  std::vector<Loaded> loaded;
  // Face lists are blanked in place rather than cleared, because the table is indexed by object
  // number and must keep kObjects entries.
  void reset() {
    editor_mode = false;
    models.clear();
    models.shrink_to_fit();
    for (FaceList& list : face_lists) list = FaceList{};
    loaded.clear();
  }
};
VisualState g_visual;

// Fields are separated by bars and counted from 1: field 2 of "a|b|c" is "b". A missing field
// gives an empty view. The result points into line and lives only as long as its text.
std::string_view field_of(std::string_view line, int n) {
  size_t at = 0;
  for (int i = 1; i < n; ++i) {
    const size_t bar = line.find('|', at);
    if (bar == std::string_view::npos) return {};
    at = bar + 1;
  }
  const size_t end = line.find('|', at);
  return line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// Rounds to thousandths and clamps to plus or minus 2147483647, so 0.5 becomes 500. The negated
// first test sends NaN to the lower bound before the integer conversion, which would be undefined
// for it.
int32_t coordinate_1000(float v) {
  const double d = std::nearbyint(double(v) * 1000.0);
  if (!(d > -2147483647.0)) return -2147483647;
  if (!(d < 2147483647.0)) return 2147483647;
  return int32_t(d);
}

// Part colour as a colour word (components / 256), alpha 0x80 for a translucent part.
Color part_colour(int r, int g, int b, bool translucent) {
  // Dividing by 256 means that a component of 255 gives 0.996 rather than full intensity.
  const Color c = color_rgb(float(r & 255) / 256.0f, float(g & 255) / 256.0f, float(b & 255) / 256.0f);
  return translucent ? (c & 0x00FFFFFF) | 0x80000000 : c;
}

// Face colour of textured parts, which do not use the part's own red, green and blue.
Color white(bool translucent) { return translucent ? 0x80FFFFFF : 0xFFFFFFFF; }

// index is for callers that have to wrap a texture around this one face.
void add_triangle(Mesh& mesh, const formats::Triangle& t, Color colour, int* index = nullptr) {
  Face f;
  for (const core::Vec3& v : t.v) f.add_vertex(v);
  f.set_color(colour);
  const int i = mesh.add_face(f);
  if (index) *index = i;
}

void set_up_texture(Texture& t, const VisualPart& part, const PartBuild& o) {
  t.set_decal_transparency(part.transparent != 0);
  // Texels of colour 0 are the ones left out, and only when the part's transparent field is
  // non-zero.
  t.set_decal_transparent_color(0);
  t.set_shades(32);
  if (o.high_quality) t.set_full_resolution(true);
}

// Keys are hashed and compared as raw bits, so floats that compare equal must first be given the
// same bits.
uint32_t float_key(float f) {
  if (f == 0.0f) f = 0.0f;  // -0 and +0 compare equal
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

struct TriangleKey {
  // Three coordinates for each corner, in corner order: the same triangle starting at another
  // corner is a different key. The array has no padding, so memcmp compares exactly the
  // coordinates.
  uint32_t k[9];
  bool operator==(const TriangleKey& o) const { return std::memcmp(k, o.k, sizeof k) == 0; }
};
struct TriangleKeyHash {
  size_t operator()(const TriangleKey& t) const {
    // Mixing by xor and multiplication makes the hash depend on the order of the coordinates as
    // well as their values.
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : t.k) h = (h ^ v) * 1099511628211ull;
    return size_t(h);
  }
};
TriangleKey key_of(const core::Vec3 (&v)[3]) {
  TriangleKey key;
  for (int i = 0; i < 3; ++i) {
    key.k[3 * i] = float_key(v[i].x);
    key.k[3 * i + 1] = float_key(v[i].y);
    key.k[3 * i + 2] = float_key(v[i].z);
  }
  return key;
}

bool face_equals(const Mesh& mesh, int face, const formats::Triangle& t) {
  if (mesh.face_vertex_count(face) != 3) return false;
  for (int c = 0; c < 3; ++c) {
    const core::Vec3 p = mesh.vertex(mesh.face_vertex(face, c));
    if (!(p.x == t.v[c].x && p.y == t.v[c].y && p.z == t.v[c].z)) return false;
  }
  return true;
}

// Each source triangle moves the first mesh triangle equal to it toward its target.
void morph(Mesh& mesh, const PartGeometry& g, int percent) {
  if (g.target.empty()) return;
  // The index lets each source triangle find its faces without a search of the whole mesh. It
  // records the positions before any movement and is not updated afterwards.
  std::unordered_map<TriangleKey, std::vector<int>, TriangleKeyHash> faces;
  for (int f = 0; f < mesh.face_count(); ++f) {
    if (mesh.face_vertex_count(f) != 3) continue;
    formats::Triangle t;
    for (int c = 0; c < 3; ++c) t.v[c] = mesh.vertex(mesh.face_vertex(f, c));
    faces[key_of(t.v)].push_back(f);
  }
  // 25 moves a corner a quarter of the way, so 0 towards 10 gives 2.5. Values above 100 are not
  // limited and go past the target.
  const float p = float(percent) / 100.0f;
  const size_t last_target = g.target.size() - 1;
  for (size_t i = 0; i < g.source.size(); ++i) {
    const formats::Triangle& s = g.source[i];
    auto it = faces.find(key_of(s.v));
    if (it == faces.end()) continue;
    for (int f : it->second) {
      // With two identical source triangles, the first moves the first matching face. The second
      // finds that face changed and goes on to the next one in the list.
      if (!face_equals(mesh, f, s)) continue;  // already moved
      // When the target has fewer triangles than the source, the remaining ones all move to its
      // last: with three target triangles, source 5 uses target 2.
      const formats::Triangle& t = g.target[i < last_target ? i : last_target];
      for (int c = 0; c < 3; ++c) mesh.set_vertex(mesh.face_vertex(f, c), s.v[c] + (t.v[c] - s.v[c]) * p);
      break;
    }
  }
}

}  // namespace

// ---- Files and paths ----------------------------------------------------------------------------

std::string base_folder() { return core::base_folder(); }

std::string normalise_path(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  const std::string base = base_folder();
  std::string out;
  out.reserve(s.size() + base.size());
  // Each "./" is replaced by the base folder with no separator added, so ".\parts\a.3ds" becomes
  // the base folder followed by "parts/a.3ds". The loop advances by two characters or by one,
  // depending on the match.
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "./") == 0) {
      out += base;
      i += 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Takes effect at the next load_visual; objects already loaded keep their frame count.
void set_visual_editor_mode(bool on) { g_visual.editor_mode = on; }

VisualPart parse_part(std::string_view line) {
  VisualPart p;
  // Every field is first read as a number, including the paths. The array is indexed by field
  // number, so entry 1 is the first field.
  for (int n = 1; n <= vfield::count; ++n) p.value[n] = core::to_int(field_of(line, n));
  p.frame = p.value[vfield::frame];
  p.texture = normalise_path(field_of(line, vfield::texture));
  p.source = normalise_path(field_of(line, vfield::source));
  p.target = normalise_path(field_of(line, vfield::target));
  p.texture_mode = p.value[vfield::texture_mode];
  p.quality = p.value[vfield::quality];
  p.material = p.value[vfield::material];
  p.flip = p.value[vfield::flip];
  p.translucent = p.value[vfield::translucent];
  p.transparent = p.value[vfield::transparent];
  p.texture_scale = p.value[vfield::texture_scale];
  // Two offsets for each of the six views: view v uses entry 2 * (v - 1) for u and the one after
  // it for v.
  for (int i = 0; i < 12; ++i) p.offsets[i] = p.value[vfield::offsets + i];
  p.red = p.value[vfield::red];
  p.green = p.value[vfield::green];
  p.blue = p.value[vfield::blue];
  p.wrap = p.value[vfield::wrap];
  p.morph = p.value[vfield::morph];
  return p;
}

void parse_visual(std::string_view text, VisualFile& out) {
  out = {};
  bool have_previous = false;
  int previous = 0;
  core::TextLines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (line.empty()) break;  // the first empty line ends the file
    out.lines.push_back(parse_part(line));
    const int f = out.lines.back().frame;
    if (f > 0) {
      // Frames are counted as runs of equal numbers: 1, 1, 2 makes two, and 1, 2, 1 makes three.
      // Lines with a frame of 0 or less are kept as parts but neither count nor interrupt a run.
      if (!have_previous || f != previous) ++out.frames;
      previous = f;
      have_previous = true;
    }
  }
}

bool read_visual(const std::string& path, VisualFile& out) {
  std::string text;
  // On failure the output is emptied, so a caller that goes on sees a file without lines or
  // frames.
  if (!core::read_resource(formats::map_visual_file(path, formats::VisualFileKind::visual), text)) {
    out = {};
    return false;
  }
  parse_visual(text, out);
  return true;
}

// k counts the parts of frame f from 1 in file order, and the lines need not be adjacent. The null
// after the last part is what ends the loader's loop.
const VisualPart* visual_part(const VisualFile& file, int f, int k) {
  for (const VisualPart& p : file.lines)
    if (p.frame == f && --k == 0) return &p;
  return nullptr;
}

// ---- Parts ----------------------------------------------------------------------------------------

const formats::TriangleList& cached_3ds(const std::string& path) {
  // The returned reference points into a vector that grows, so another call with a new path may
  // invalidate it. Copy the list first, as read_part does.
  for (const auto& m : g_visual.models)
    if (m.first == path) return m.second;
  g_visual.models.emplace_back(path, formats::read_3ds(path));
  return g_visual.models.back().second;
}

void clear_model_cache() {
  g_visual.models.clear();
  g_visual.models.shrink_to_fit();
}

PartGeometry read_part(const VisualPart& part) {
  PartGeometry g;
  // This copies the list, so the flip below does not alter the cached model for other parts.
  g.source = cached_3ds(part.source);
  if (part.morph > 0) g.target = cached_3ds(part.target);  // only morphing uses the target
  // Exchanging two corners reverses the winding and turns the face round. The target is flipped as
  // well because morphing pairs corners by position.
  if (part.flip == 1) {
    for (formats::Triangle& t : g.source) std::swap(t.v[1], t.v[2]);
    for (formats::Triangle& t : g.target) std::swap(t.v[1], t.v[2]);
  }
  return g;
}

// Picks the view by the largest component of the triangle's normal, worked out on coordinates
// rounded to thousandths.
int dominant_view(const formats::Triangle& t) {
  int64_t p[3][3];
  for (int i = 0; i < 3; ++i) {
    p[i][0] = coordinate_1000(t.v[i].x);
    p[i][1] = coordinate_1000(t.v[i].y);
    p[i][2] = coordinate_1000(t.v[i].z);
  }
  // Edges are taken in 64 bits because the difference of two 32-bit coordinates can need 33.
  const int64_t ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const int64_t bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
  // Components of the cross product fit in 64 bits for coordinates up to 2^31.
  const long double nx = (long double)ay * bz - (long double)az * by;
  const long double ny = (long double)az * bx - (long double)ax * bz;
  const long double nz = (long double)ax * by - (long double)ay * bx;
  const long double mx = std::fabs(nx), my = std::fabs(ny), mz = std::fabs(nz);
  // Sign of the area projected on two axes. For (x, z) and (z, y) it is opposite to the normal's
  // component, so 5 means a normal towards +y and 2 towards +x, in line with the directions in
  // view_vectors.
  auto negative = [&](int u, int w) {
    return (long double)(p[1][u] - p[0][u]) * (p[2][w] - p[0][w]) -
               (long double)(p[1][w] - p[0][w]) * (p[2][u] - p[0][u]) < 0;
  };
  // Ties go to z, then to y. The triangle (0,0,0), (1,0,0), (0,1,0) has its normal along +z and
  // gives view 3; a triangle without area also ends up there.
  if (mz >= mx && mz >= my) return negative(0, 1) ? 1 : 3;  // projected on (x, y)
  if (my >= mx && my >= mz) return negative(0, 2) ? 5 : 6;  // on (x, z)
  return negative(2, 1) ? 2 : 4;                            // on (z, y)
}

void view_vectors(int view, bool wrap, core::Vec3& d, core::Vec3& u) {
  struct Pair {
    core::Vec3 d, u;
  };
  static const Pair kViews[6] = {
      {{0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, -1, 0}},
      {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, -1}}};
  static const Pair kWraps[6] = {
      {{0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, 0, -1}},
      {{0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
  // A view outside 1..6 uses the vectors of view 1.
  const int i = view >= 1 && view <= 6 ? view - 1 : 0;
  d = wrap ? kWraps[i].d : kViews[i].d;
  u = wrap ? kWraps[i].u : kViews[i].u;
}

// ---- Textures -------------------------------------------------------------------------------------

TexturePtr white_texture() {
  formats::Image img = formats::Image::make(8, 8, 32);
  for (size_t i = 0; i + 4 <= img.pixels.size(); i += 4) {
    const uint32_t w = 0x00FFFFFF;
    std::memcpy(&img.pixels[i], &w, 4);
  }
  return Texture::create(img);
}

TexturePtr load_texture_file(const std::string& path) {
  // An empty path skips the file lookup; the texture cache then supplies the white texture.
  if (path.empty()) return nullptr;
  return Texture::load(core::resolve_path(formats::map_visual_file(path, formats::VisualFileKind::part)));
}

TexturePtr TextureCache::get(const std::string& path) {
  for (const auto& e : entries_)
    if (e.first == path) return e.second;
  TexturePtr t = load_texture_file(path);
  // The white replacement is stored under the requested path, so a missing file is tried only once
  // per cache and mesh building gets a texture to work with.
  if (!t) t = white_texture();
  entries_.emplace_back(path, t);
  return t;
}

// ---- Part meshes ------------------------------------------------------------------------------------

MeshPtr build_part_mesh(const VisualPart& part, const PartGeometry& g, const PartBuild& o,
                        TextureCache& textures) {
  int mode = part.texture_mode;
  int quality = part.quality;
  const bool translucent = part.translucent != 0;
  Color colour = part_colour(part.red, part.green, part.blue, translucent);
  // Test mode replaces the part's look with a wireframe in the given colour; the copies above
  // leave the part itself unchanged.
  if (o.test_mode) {
    mode = kColourOnly;
    quality = kWireframe;
    colour = 0xFF000000 | (o.random_colour & 0xFFFFFF);
  }
  const int n = int(g.source.size());
  MeshPtr mesh = Mesh::create();
  mesh->reserve(3 * n, n);
  const float scale_units = float(part.texture_scale);
  switch (mode) {
    case kSixViews:
    case kFlatProjection: {
      TexturePtr tex = textures.get(part.texture);
      set_up_texture(*tex, part, o);
      std::vector<int> views(n);
      // Six-view mode chooses a view for each triangle, while flat projection uses the part's wrap
      // field for all of them. In flat mode a wrap value outside 1..6 matches no view, so no faces
      // are added.
      for (int i = 0; i < n; ++i) views[i] = mode == kSixViews ? dominant_view(g.source[i]) : part.wrap;
      // Faces enter the mesh grouped by view, not in source order. That is why morph looks them up
      // by coordinates instead of by index.
      for (int view = 1; view <= 6; ++view) {
        Wrap w;
        w.type = WrapType::flat;
        view_vectors(view, false, w.direction, w.up);
        // Offsets are in 1/256 of the texture, shifted by half its width: offset 0 gives -127.5 /
        // 256, about -0.498.
        w.u_origin = -(float(part.offsets[2 * (view - 1)]) + 127.5f) / 256.0f;
        w.v_origin = -(float(part.offsets[2 * (view - 1) + 1]) + 127.5f) / 256.0f;
        // The divisor is 2 to the power 28, so a texture_scale of about 268435 gives a factor of
        // 1.0.
        w.u_scale = w.v_scale = float(double(scale_units) * 1000.0 / 268435456.0);
        for (int i = 0; i < n; ++i) {
          if (views[i] != view) continue;
          int face = -1;
          add_triangle(*mesh, g.source[i], white(translucent), &face);
          // The wrap covers this face alone, since its neighbours may belong to another view.
          if (face >= 0) w.apply(*mesh, face);
        }
      }
      mesh->set_texture(tex);
      break;
    }
    case kCylinder:
    case kSphere:
    case kChrome: {
      TexturePtr tex = textures.get(part.texture);
      set_up_texture(*tex, part, o);
      for (const formats::Triangle& t : g.source) add_triangle(*mesh, t, white(translucent));
      // Falling back to view 1 also keeps the offset index below within the twelve entries.
      const int view = part.wrap >= 1 && part.wrap <= 6 ? part.wrap : 1;
      Wrap w;
      w.type = mode == kCylinder ? WrapType::cylinder : mode == kSphere ? WrapType::sphere : WrapType::chrome;
      view_vectors(view, true, w.direction, w.up);
      w.u_origin = 0;
      w.v_origin = -(float(part.offsets[2 * (view - 1) + 1]) + 127.5f) / 256.0f;
      w.u_scale = 1;
      // Nearly the same factor as in the flat projection, but negative, so v runs the opposite
      // way. u is fixed at one turn around the shape.
      w.v_scale = float(double(scale_units) * -0.000003725);
      w.apply(*mesh);
      mesh->set_texture(tex);
      break;
    }
    default:  // colour only (and modes the format does not know)
      for (const formats::Triangle& t : g.source) add_triangle(*mesh, t, colour);
      break;
  }
  // Morphing comes after the wraps, so texture coordinates are those of the unmoved shape, and
  // before the normals, which must fit the moved one.
  if (part.morph > 0) morph(*mesh, g, part.morph);
  // A crease angle of 0 gives each facet its own normals; 1.5708 radians smooths across edges of
  // up to 90 degrees. This alone produces the flat look, since kFlat parts are also given Gouraud
  // quality below.
  mesh->generate_normals(quality == kFlat ? 0.0f : 1.5708f);
  mesh->set_quality(quality == kWireframe ? kQualityWireframe
                    : quality == kUnlitFlat ? kQualityUnlitFlat
                                            : kQualityGouraud);
  mesh->set_perspective(true);
  if (part.material == 1) mesh->set_material(Material::create(5));
  return mesh;
}

// ---- The visual loader ---------------------------------------------------------------------------------

int load_visual(const std::string& path, int object, int element) {
  // The result is the number of consecutive objects used from object onwards; 0 means that nothing
  // was written.
  if (object < 0 || object >= project::kObjects) return 0;
  const uint32_t serial = project::next_load_serial();
  // Forget the files of an earlier pass (the aspect pass zeroed their objects).
  std::erase_if(g_visual.loaded, [](const Loaded& l) { return !project::object_holds(l.object, project::kTagVisual, l.serial); });
  // When no entry survives, a new pass has begun, and models kept from the previous one are read
  // afresh.
  if (g_visual.loaded.empty()) clear_model_cache();

  const int room = project::kObjects - object;
  for (const Loaded& l : g_visual.loaded) {
    if (l.path != path) continue;
    // Another element already loaded this file: share its objects frame by frame.
    const int frames = l.frames < room ? l.frames : room;
    for (int k = 0; k < frames; ++k) {
      uint32_t* o = project::object(object + k);
      // The whole record is copied, and then the words that must differ are overwritten. source
      // points to the first loader's object, whose face list visual_faces will read.
      std::memcpy(o, project::object(l.object + k), project::kObjectBytes);
      o[project::visual_word::source] = uint32_t(l.object + k);
      o[project::visual_word::element] = uint32_t(element);
      o[project::kSerialWord] = serial;
      // Serial 0 disables whatever list an earlier load left in this slot.
      g_visual.face_lists[object + k].serial = 0;
    }
    return frames;
  }

  std::string file = path;
  VisualFile vf;
  // A file that cannot be read is replaced by the default visual. If that fails too, the element
  // gets one object without faces.
  if (!read_visual(file, vf)) {
    file = base_folder() + kDefaultVisual;
    read_visual(file, vf);
  }
  int frames = g_visual.editor_mode ? 1 : vf.frames;
  // An element always keeps an object of its own, even for a file without frames.
  if (frames < 1) frames = 1;
  if (frames > room) frames = room;

  // All frames share one pooled copy of the name of the file tried last, which is the default's
  // after a fallback. The address stays 0 when the pool has no room.
  uint32_t name = 0;
  if (uint8_t* p = project::pool_bytes(file.size() + 1)) {
    std::memcpy(p, file.c_str(), file.size() + 1);
    name = project::pool_address(p);
  }
  for (int k = 0; k < frames; ++k) {
    const int n = object + k;
    uint32_t* o = project::object(n);
    std::memset(o, 0, project::kObjectBytes);
    o[0] = project::kTagVisual;
    o[project::visual_word::frame] = uint32_t(k + 1);
    o[project::visual_word::file] = name;
    o[project::visual_word::source] = uint32_t(n);
    o[project::visual_word::element] = uint32_t(element);
    o[project::visual_word::frames] = uint32_t(frames);
    o[project::kSerialWord] = serial;
    FaceList& list = g_visual.face_lists[n];
    // The same serial goes into the object and its face list, which lets visual_faces notice when
    // the object has since been reused.
    list.serial = serial;
    list.faces.clear();
    for (int part = 1;; ++part) {
      const VisualPart* p = visual_part(vf, k + 1, part);
      if (!p) break;
      // Only the source triangles are listed, so model queries see the shape before morphing.
      const PartGeometry g = read_part(*p);
      const int32_t index = formats::nearest_entry(p->red & 255, p->green & 255, p->blue & 255);
      for (const formats::Triangle& t : g.source) {
        project::ShapeFace f{};
        // The palette entry nearest to the part colour sits in the upper 16 bits, above the face
        // flags.
        f.flags = project::face_flag::plain | index << 16;
        // Shape faces have four corners, so a triangle repeats its third.
        for (int c = 0; c < 4; ++c) {
          const core::Vec3& v = t.v[c < 3 ? c : 2];
          f.v[c][0] = coordinate_1000(v.x);
          f.v[c][1] = coordinate_1000(v.y);
          f.v[c][2] = coordinate_1000(v.z);
        }
        list.faces.push_back(f);
      }
    }
    o[project::visual_word::face_count] = uint32_t(list.faces.size());
  }
  // The entry is stored under the requested path even after a fallback, so other elements naming
  // the same missing file share these objects. Elements that share add no entry, so source leads
  // straight to the original.
  g_visual.loaded.push_back({path, object, frames, serial});
  return frames;
}

const project::ShapeFace* visual_faces(const uint32_t* object, int& count) {
  count = 0;
  if (!object || object[0] != project::kTagVisual) return nullptr;
  const int n = project::object_number(arena::address32(object));
  if (n < 0) return nullptr;
  int src = int(object[project::visual_word::source]);
  if (src < 0 || src >= project::kObjects) return nullptr;
  const FaceList& list = g_visual.face_lists[src];
  // The list counts only while the source object still carries the serial it was filled with. Once
  // that object is reused, the objects sharing it report no faces either.
  if (list.serial == 0 || !project::object_holds(src, project::kTagVisual, list.serial)) return nullptr;
  count = int(list.faces.size());
  return count ? list.faces.data() : nullptr;
}

}  // namespace scene
