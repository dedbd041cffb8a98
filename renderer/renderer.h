// The retained-mode 3D scene of the engine: frames in hierarchies under scene roots, meshes,
// textures and decals, lights, materials, wraps, key-frame animations, and viewports that
// render one scene root at a time in software into a 16-bit (RGB565) surface, or into a
// 32-bit one (the large picture of the render scale).
//
// Units are metres; colours are 32-bit ARGB words (alpha 0xFF opaque, 0x80 half translucent).
// Coordinates are left-handed (x right, y up, z forward); a face's front side is the one from
// which its vertices run clockwise, and only front sides are drawn.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/surface.h"
#include "formats/bitmap.h"
#include "core/vecmath.h"

namespace renderer {

// The vector and image types the renderer works in.
using formats::Image;
using core::Matrix;
using core::Quat;
using core::Vec3;

using Color = uint32_t;  // 0xAARRGGBB

// Components are clamped to 0..1.
Color color_rgba(float r, float g, float b, float a);
inline Color color_rgb(float r, float g, float b) { return color_rgba(r, g, b, 1.0f); }
// The 16-bit value the rasterizer writes for colour c at pixel (x, y) of its target.
uint16_t pixel565(Color c, int x, int y, bool dither);

class Frame;
class Mesh;
class Texture;
class Light;
class Material;
class Viewport;
class Device;
class Animation;
struct Wrap;
using FramePtr = std::shared_ptr<Frame>;
using MeshPtr = std::shared_ptr<Mesh>;
using TexturePtr = std::shared_ptr<Texture>;
using LightPtr = std::shared_ptr<Light>;
using MaterialPtr = std::shared_ptr<Material>;
using ViewportPtr = std::shared_ptr<Viewport>;
using AnimationPtr = std::shared_ptr<Animation>;

// ---------------------------------------------------------------------------------------------
// Textures and decals

// A texture made from an image (8-bit with palette, or 32-bit). Texel colours are kept as the
// image gives them; sides that are not powers of two are resampled to the next power of two,
// and sides above the device limit (256) are halved down to it unless full resolution is kept.
// A texture hung directly on a frame is a decal: a camera-facing rectangle.
class Texture {
 public:
  static TexturePtr create(const Image& image);
  // BMP or PPM file; nullptr (and *error) when it cannot be read.
  static TexturePtr load(const std::string& path, std::string* error = nullptr);

  // The source image; call changed() after editing it.
  Image& image() { return image_; }
  void changed();

  // Light levels of a palette-lit device; kept for callers: this device lights in 8 bits per
  // channel and dithers to 16 bits, so the value does not change the picture.
  void set_shades(int shades) { shades_ = shades; }
  int shades() const { return shades_; }
  // Keeps the full resolution of images larger than 256 texels on a side.
  void set_full_resolution(bool on);
  bool full_resolution() const { return full_resolution_; }

  // Texels of the transparent colour are not drawn (on meshes and decals alike). For an
  // 8-bit image the colour is a palette index, for a 32-bit image an 0xRRGGBB value.
  void set_decal_transparency(bool on);
  void set_decal_transparent_color(Color c);
  bool decal_transparency() const { return transparency_; }
  Color decal_transparent_color() const { return transparent_color_; }

  // Decal size in metres (scale on) or in screen pixels (scale off); default 1 x 1.
  void set_decal_size(float width, float height) { decal_w_ = width, decal_h_ = height; }
  // Texel of the image placed at the frame's position (default 0, 0: the top-left corner).
  void set_decal_origin(int x, int y) { origin_x_ = x, origin_y_ = y; }
  void set_decal_scale(bool on) { decal_scale_ = on; }
  float decal_width() const { return decal_w_; }
  float decal_height() const { return decal_h_; }
  int decal_origin_x() const { return origin_x_; }
  int decal_origin_y() const { return origin_y_; }
  bool decal_scale() const { return decal_scale_; }

  // Internal texel store: 0xAARRGGBB, power-of-two sides; alpha 0 marks transparent texels.
  const uint32_t* texels() const { return texels_.data(); }
  int texel_width() const { return tw_; }
  int texel_height() const { return th_; }
  int texel_shift() const { return tshift_; }
  bool has_transparent_texels() const { return any_transparent_; }

 private:
  void convert();
  Image image_;
  std::vector<uint32_t> texels_;
  int tw_ = 1, th_ = 1, tshift_ = 0;
  int shades_ = 16;
  bool full_resolution_ = false;
  bool transparency_ = false;
  bool any_transparent_ = false;
  Color transparent_color_ = 0;
  float decal_w_ = 1, decal_h_ = 1;
  int origin_x_ = 0, origin_y_ = 0;
  bool decal_scale_ = true;
};

// ---------------------------------------------------------------------------------------------
// Materials and lights

// Specular highlights: colour × (N·H)^power. A material also adds an emissive colour.
class Material {
 public:
  static MaterialPtr create(float power);
  void set_power(float p) { power_ = p; }
  float power() const { return power_; }
  void set_specular(float r, float g, float b) { specular_ = {r, g, b}; }
  Vec3 specular() const { return specular_; }
  void set_emissive(float r, float g, float b) { emissive_ = {r, g, b}; }
  Vec3 emissive() const { return emissive_; }

 private:
  float power_ = 0;
  Vec3 specular_{1, 1, 1};
  Vec3 emissive_{};
};

enum class LightType { ambient = 0, point = 1, spot = 2, directional = 3, parallel_point = 4 };

// A light shines from its frame: point and spot lights from the frame's origin, directional
// and spot lights along the frame's z axis. Parallel point lights shine from the frame's origin
// but with one direction per visual (toward the visual's origin). Attenuated lights give
// intensity 1 / (constant + linear·d + quadratic·d²) at distance d (1 when all three are 0)
// and nothing beyond the range. Spot lights are full inside the umbra angle and fade to
// nothing at the penumbra angle (full cone angles, radians).
class Light {
 public:
  static LightPtr create(LightType type, float r, float g, float b);
  LightType type() const { return type_; }
  void set_type(LightType t) { type_ = t; }
  void set_color_rgb(float r, float g, float b);
  void set_color(Color c);
  Color color() const;
  Vec3 color_rgb() const { return colour_; }
  void set_range(float r) { range_ = r; }
  float range() const { return range_; }
  void set_umbra(float a) { umbra_ = a; }
  float umbra() const { return umbra_; }
  void set_penumbra(float a) { penumbra_ = a; }
  float penumbra() const { return penumbra_; }
  void set_constant_attenuation(float a) { att_[0] = a; }
  void set_linear_attenuation(float a) { att_[1] = a; }
  void set_quadratic_attenuation(float a) { att_[2] = a; }
  float constant_attenuation() const { return att_[0]; }
  float linear_attenuation() const { return att_[1]; }
  float quadratic_attenuation() const { return att_[2]; }

 private:
  LightType type_ = LightType::ambient;
  Vec3 colour_{1, 1, 1};
  float range_ = 256;
  float umbra_ = 0.4f, penumbra_ = 0.5f;
  float att_[3] = {1, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Wraps: texture coordinates computed from positions.

enum class WrapType { flat = 0, cylinder = 1, sphere = 2, chrome = 3 };

// The wrap's axes: z = direction, y = up (made perpendicular to z), x = y × z; origin o.
// For a point p, with q = p − o in wrap axes:
//   flat:     (a, b) = (q.x, q.y)
//   cylinder: a = angle of (q.x, q.y) around z from the up axis / 2π, b = q.z
//   sphere:   a as for the cylinder, b = angle between q and the direction / π
//   chrome:   a = 0.5 + n.x / 2, b = 0.5 − n.y / 2 with n the vertex normal in camera space,
//             recomputed whenever the mesh is drawn
// and then u = a · u_scale − u_origin, v = b · v_scale − v_origin. Cylinder and sphere angles
// are unwrapped per face so that no face spans the seam the long way round. Positions and
// directions are in the mesh's own coordinates.
struct Wrap {
  WrapType type = WrapType::flat;
  Vec3 origin{};
  Vec3 direction{0, 0, 1};
  Vec3 up{0, 1, 0};
  float u_origin = 0, v_origin = 0;
  float u_scale = 1, v_scale = 1;

  void apply(Mesh& mesh) const;
  void apply(Mesh& mesh, int face) const;
  // Texture coordinates of a point (flat, cylinder, sphere).
  void map(Vec3 p, float& u, float& v) const;
};

// ---------------------------------------------------------------------------------------------
// Meshes

// Mesh quality bits: shading (0 flat, 1 Gouraud), lighting on, fill (points, wire, solid).
enum : int {
  kShadeFlat = 0,
  kShadeGouraud = 1,
  kShadeMask = 3,
  kLightOn = 8,
  kFillPoints = 0,
  kFillWireframe = 64,
  kFillSolid = 128,
  kFillMask = 192,
  kQualityWireframe = 64,
  kQualityUnlitFlat = 128,
  kQualityFlat = 136,
  kQualityGouraud = 137,
};

// One face under construction (added to a mesh with Mesh::add_face).
struct Face {
  std::vector<Vec3> vertices;
  std::vector<float> u, v;  // one pair per vertex
  Color color = 0xFFFFFFFF;
  TexturePtr texture;
  MaterialPtr material;
  bool wrap_u = false, wrap_v = false;

  void add_vertex(Vec3 p) { vertices.push_back(p), u.push_back(0), v.push_back(0); }
  void set_texture_coordinates(int corner, float tu, float tv);
  void set_color_rgb(float r, float g, float b) { color = color_rgb(r, g, b); }
  void set_color(Color c) { color = c; }
  void set_texture(TexturePtr t) { texture = std::move(t); }
  void set_material(MaterialPtr m) { material = std::move(m); }
  // Wrapped interpolation: a face's coordinates take the short way round the texture.
  void set_texture_topology(bool wu, bool wv) { wrap_u = wu, wrap_v = wv; }
};

struct Box {
  Vec3 min, max;
};

// A mesh: vertices (shared by faces), per-corner normals and texture coordinates, and faces
// of three or more corners, each with colour, texture and material.
class Mesh {
 public:
  static MeshPtr create();
  // Loads a text ".x" file (Mesh, MeshNormals, MeshTextureCoords, MeshMaterialList, Material,
  // TextureFilename, Frame and FrameTransformMatrix), adding its faces to this mesh.
  bool load(const std::string& path, std::string* error = nullptr);
  bool load_x(const char* text, size_t size, std::string* error = nullptr);

  void reserve(int vertices, int faces);
  // Adds a face with its own new vertices; returns its index (−1 for fewer than 3 vertices).
  int add_face(const Face& face);
  // Adds a face over existing vertices (indexes into vertex()).
  int add_face_indexed(const int* indexes, int count, Color color = 0xFFFFFFFF);
  // Adds every visual of a frame and of its children (positions in the frame's coordinates).
  void add_frame(const Frame& frame);
  void add_mesh(const Mesh& other, const Matrix& transform = {});

  // Adds a vertex for add_face_indexed; returns its index.
  int add_vertex(Vec3 p);
  int vertex_count() const { return static_cast<int>(positions_.size()); }
  Vec3 vertex(int i) const { return positions_[i]; }
  void set_vertex(int i, Vec3 p);
  int face_count() const { return static_cast<int>(faces_.size()); }
  int face_vertex_count(int face) const { return faces_[face].count; }
  int face_vertex(int face, int corner) const { return corners_[faces_[face].first + corner].vertex; }
  Vec3 face_normal(int face) const;  // unit normal of the front side
  Vec3 corner_normal(int face, int corner) const;
  void corner_texture_coordinates(int face, int corner, float& u, float& v) const;
  void set_corner_normal(int face, int corner, Vec3 n);

  void set_face_color(int face, Color c) { faces_[face].color = c; }
  Color face_color(int face) const { return faces_[face].color; }
  void set_face_texture(int face, TexturePtr t);
  Texture* face_texture(int face) const;
  void set_face_material(int face, MaterialPtr m);
  void set_face_texture_coordinates(int face, int corner, float u, float v);
  void set_face_texture_topology(int face, bool wu, bool wv);

  // Mesh-wide settings apply to every face present.
  void set_color(Color c);
  void set_color_rgb(float r, float g, float b) { set_color(color_rgb(r, g, b)); }
  void set_texture(TexturePtr t);
  void set_material(MaterialPtr m);
  void set_perspective(bool on) { perspective_ = on; }
  bool perspective() const { return perspective_; }
  void set_quality(int q) { quality_ = q; }
  int quality() const { return quality_; }

  void scale(float sx, float sy, float sz);
  Box box() const;
  // Smooth normals: corners at the same position share the average of the normals of faces
  // whose normals lie within crease_angle (radians) of their own face's normal.
  void generate_normals(float crease_angle);

 private:
  friend struct Wrap;
  friend class Renderer;
  static constexpr uint32_t kNoNormal = 0xFFFFFFFF;
  struct Corner {
    uint32_t vertex;
    uint32_t normal;  // index into normals_, or kNoNormal (the face normal is used)
    float u, v;
  };
  struct FaceRec {
    uint32_t first;
    uint16_t count;
    int16_t texture = -1;   // index into textures_
    int16_t material = -1;  // index into materials_
    int16_t chrome = -1;    // index into chrome_
    bool wrap_u = false, wrap_v = false;
    Color color;
  };
  bool load_x_from(const char* text, size_t size, const std::string& dir, std::string* error);
  int16_t texture_index(TexturePtr t);
  int16_t material_index(MaterialPtr m);
  void apply_topology(int face);

  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Corner> corners_;
  std::vector<FaceRec> faces_;
  std::vector<TexturePtr> textures_;
  std::vector<MaterialPtr> materials_;
  std::vector<Wrap> chrome_;
  bool perspective_ = false;
  int quality_ = kQualityGouraud;
};

// ---------------------------------------------------------------------------------------------
// Frames

enum : int {
  kMaterialFromMesh = 0,
  kMaterialFromParent = 1,
  kMaterialFromFrame = 2,
  kZbufferFromParent = 0,
  kZbufferEnable = 1,
  kZbufferDisable = 2,
  kSortFromParent = 0,
  kSortNone = 1,
  kSortFrontToBack = 2,
  kSortBackToFront = 3,
  kTraversalDraw = 1,
  kTraversalPick = 2,
};

// One hit of a ray pick, nearest first in a pick list.
struct PickHit {
  std::vector<Frame*> frames;  // from the scene root down to the frame that holds the visual
  Mesh* mesh = nullptr;        // the mesh hit, or nullptr for a decal
  Texture* decal = nullptr;
  int face = -1;
  float distance = 0;          // along the ray (world units)
  Vec3 position;               // world coordinates
};
using PickList = std::vector<PickHit>;

// A frame: a coordinate system placed in its parent's (a frame without parent is a scene
// root, whose coordinates are the world's), carrying visuals, lights and child frames.
// Positions and orientations are set and read relative to a reference frame; a null
// reference means the parent (the world for a root).
class Frame : public std::enable_shared_from_this<Frame> {
 public:
  static FramePtr create(Frame* parent = nullptr);
  ~Frame();

  Frame* parent() const { return parent_; }
  Frame* scene();  // the scene root above (or this)
  void add_child(FramePtr child);
  void delete_child(Frame* child);
  const std::vector<FramePtr>& children() const { return children_; }

  void add_visual(MeshPtr mesh);
  void add_visual(TexturePtr decal);
  void delete_visual(const Mesh* mesh);
  void delete_visual(const Texture* decal);
  const std::vector<MeshPtr>& meshes() const { return meshes_; }
  const std::vector<TexturePtr>& decals() const { return decals_; }
  void add_light(LightPtr light);
  void delete_light(const Light* light);
  const std::vector<LightPtr>& lights() const { return lights_; }

  Vec3 position(const Frame* ref = nullptr) const;
  void set_position(const Frame* ref, Vec3 p);
  // Turns the frame so that its z axis points along dir and its y axis toward up (both in
  // ref's coordinates); this also resets the frame's scale to 1.
  void set_orientation(const Frame* ref, Vec3 dir, Vec3 up);
  void orientation(const Frame* ref, Vec3& dir, Vec3& up) const;
  void set_quaternion(const Frame* ref, Quat q);
  Quat quaternion(const Frame* ref = nullptr) const;
  void set_scale(Vec3 s);  // along the frame's own axes
  Vec3 scale() const { return scale_; }
  // The frame's placement in its parent, and in the world.
  Matrix local() const;
  void set_local(const Matrix& m);
  Matrix world() const;
  // ref's coordinates → this frame's parent coordinates.
  Matrix ref_to_parent(const Frame* ref) const;

  void set_color_rgb(float r, float g, float b) { colour_ = color_rgb(r, g, b); }
  void set_color(Color c) { colour_ = c; }
  Color color() const { return colour_; }
  void set_material_mode(int mode) { material_mode_ = mode; }
  int material_mode() const { return material_mode_; }
  void set_traversal_options(int options) { traversal_ = options; }
  int traversal_options() const { return traversal_; }
  void set_zbuffer_mode(int mode) { zbuffer_mode_ = mode; }
  int zbuffer_mode() const { return zbuffer_mode_; }
  // Sorting of the faces of a whole scene: set on a scene root.
  void set_sort_mode(int mode) { sort_mode_ = mode; }
  int sort_mode() const { return sort_mode_; }

  // Scene settings, kept by scene roots (a call on any frame sets its root's).
  void set_scene_background(Color c) { scene()->background_ = c; }
  void set_scene_background_rgb(float r, float g, float b) { set_scene_background(color_rgb(r, g, b)); }
  Color scene_background() { return scene()->background_; }
  void set_scene_fog_enable(bool on) { scene()->fog_on_ = on; }
  void set_scene_fog_color(Color c) { scene()->fog_colour_ = c; }
  void set_scene_fog_mode(int mode) { scene()->fog_mode_ = mode; }  // 0 linear (the only mode)
  void set_scene_fog_params(float start, float end, float density);
  bool scene_fog_enable() { return scene()->fog_on_; }
  Color scene_fog_color() { return scene()->fog_colour_; }
  float scene_fog_start() { return scene()->fog_start_; }
  float scene_fog_end() { return scene()->fog_end_; }

  // Casts a ray (origin and direction in ref's coordinates) through this frame's subtree;
  // returns the hits on pickable visuals, nearest first.
  bool ray_pick(const Frame* ref, Vec3 origin, Vec3 direction, PickList& out);

 private:
  friend class Renderer;
  friend class Animation;
  Frame* parent_ = nullptr;
  std::vector<FramePtr> children_;
  std::vector<MeshPtr> meshes_;
  std::vector<TexturePtr> decals_;
  std::vector<LightPtr> lights_;
  Matrix rotation_;  // orthonormal part of the local placement
  Vec3 scale_{1, 1, 1};
  Vec3 position_;
  Color colour_ = 0xFFFFFFFF;
  int material_mode_ = kMaterialFromMesh;
  int traversal_ = kTraversalDraw | kTraversalPick;
  int zbuffer_mode_ = kZbufferFromParent;
  int sort_mode_ = kSortFromParent;
  Color background_ = 0xFF000000;
  bool fog_on_ = false;
  int fog_mode_ = 0;
  Color fog_colour_ = 0xFF000000;
  float fog_start_ = 1, fog_end_ = 100;
};

// ---------------------------------------------------------------------------------------------
// Animations

// Key-frame animation of one frame: rotation (quaternion), scale and position keys, each kind
// sorted by time. Position keys interpolate linearly or along a Catmull-Rom spline through the
// keys; rotations by spherical interpolation; scales linearly. An open animation holds the
// first and last keys outside their time range; a closed one repeats over the range, the last
// key meeting the first.
class Animation {
 public:
  enum : int {
    kOpen = 1,
    kClosed = 2,
    kLinearPosition = 4,
    kSplinePosition = 8,
    kScaleAndRotation = 16,
    kPosition = 32,
  };
  static AnimationPtr create();
  void set_options(int options) { options_ = options; }
  int options() const { return options_; }
  void add_rotate_key(float time, Quat q);
  void add_scale_key(float time, Vec3 s);
  void add_position_key(float time, Vec3 p);
  // Removes every key (of any kind) at exactly this time.
  void delete_key(float time);
  void set_frame(const FramePtr& frame) { frame_ = frame; }
  // Applies the animation at this time to its frame (position relative to the parent).
  void set_time(float time);

  int position_key_count() const { return static_cast<int>(positions_.size()); }
  bool position_at(float time, Vec3& out) const;
  bool rotation_at(float time, Quat& out) const;
  bool scale_at(float time, Vec3& out) const;

 private:
  template <class T> struct Key { float time; T value; };
  std::vector<Key<Quat>> rotations_;
  std::vector<Key<Vec3>> scales_;
  std::vector<Key<Vec3>> positions_;
  std::weak_ptr<Frame> frame_;
  int options_ = kClosed | kLinearPosition | kPosition;
  float wrap_time(float t, float t0, float t1) const;
};

// ---------------------------------------------------------------------------------------------
// Device and viewports

struct RenderStats {
  uint64_t triangles = 0;  // triangles that reached the rasterizer
  uint64_t pixels = 0;     // pixels written
};

// The drawing device: a target surface with its depth buffer, device-wide options and the
// worker threads that share each render call (large meshes' vertices and faces, then bands
// of 16 rows of the picture; one thread, the caller's, by default). Every render call is
// finished when it returns, so the 2D overlay may draw into the same surface between calls.
class Device {
 public:
  explicit Device(const core::Surface& target);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  void set_target(const core::Surface& target);
  // A 32-bit target: 8 bits a channel as lit, textured and fogged, never dithered.
  void set_target(const core::Surface32& target);
  bool deep_target() const { return deep_; }
  const core::Surface& target() const { return target_; }  // the 16-bit target
  const core::Surface32& target32() const { return target32_; }
  int target_width() const { return deep_ ? target32_.width : target_.width; }
  int target_height() const { return deep_ ? target32_.height : target_.height; }

  // Runs fn(first, last) over row ranges that together make rows y0 .. y1, spread over as many
  // of the device's threads as `pixels` of plain per-pixel work are worth (one for every
  // 256 K), and returns when all are done.
  template <class Fn>
  void for_rows(int y0, int y1, int64_t pixels, const Fn& fn) {
    for_rows_raw(y0, y1, pixels, [](const void* c, int a, int b) { (*static_cast<const Fn*>(c))(a, b); }, &fn);
  }
  void for_rows_raw(int y0, int y1, int64_t pixels, void (*fn)(const void*, int, int), const void* ctx);

  void set_dither(bool on) { dither_ = on; }
  bool dither() const { return dither_; }
  void set_texture_quality(int q) { linear_ = q == 1; }  // 0 nearest, 1 linear
  int texture_quality() const { return linear_ ? 1 : 0; }
  // Render mode bits: 1 blended translucency (else screen-door), 16 view-dependent specular.
  void set_render_mode(int mode) { render_mode_ = mode; }
  int render_mode() const { return render_mode_; }
  // Number of rasterizing threads (1 = all on the calling thread).
  void set_threads(int n);
  int threads() const { return threads_; }

  // 8-wide pixel spans where the processor has AVX2 (on by default); they draw exactly what
  // the plain spans draw.
  void set_wide_spans(bool on);
  bool wide_spans() const { return wide_; }

  // Render scale N (1 to 4): viewports keep their 640 x 480 coordinates while clearing and
  // rendering fill N x N target pixels for each of them (the target is then N times as large);
  // decals sized in pixels keep their size relative to the picture.
  void set_render_scale(int n) { render_scale_ = n < 1 ? 1 : n > 4 ? 4 : n; }
  int render_scale() const { return render_scale_; }

  // Ends the picture: returns what was drawn since the last update.
  RenderStats update();

  // Internal.
  float* depth_buffer() { return depth_.data(); }
  class Renderer& renderer() { return *renderer_; }

 private:
  friend class Viewport;
  void size_depth(int width, int height);
  core::Surface target_;
  core::Surface32 target32_;
  bool deep_ = false;
  std::vector<float> depth_;
  bool dither_ = true;
  bool linear_ = false;
  int render_mode_ = 1;
  int threads_ = 1;
  int render_scale_ = 1;
  bool wide_ = false;
  std::unique_ptr<class Renderer> renderer_;
};

// A projected point: x, y are screen pixels × w, z is depth (0 front plane, 1 back plane) × w,
// and w is the distance in front of the camera.
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 1;
};

// A viewport: a rectangle of the device's surface seen from a camera frame (looking along its
// z axis with y up). The field is the half-size of the view window at the front plane along
// the longer side of the rectangle.
class Viewport {
 public:
  static ViewportPtr create(Device& device, FramePtr camera, int x, int y, int width, int height);

  // Planes must satisfy 0 < front < back; other values are refused (false).
  bool set_front(float f);
  bool set_back(float b);
  bool set_field(float f);
  float front() const { return front_; }
  float back() const { return back_; }
  float field() const { return field_; }
  Frame* camera() const { return camera_.get(); }
  void set_camera(FramePtr c) { camera_ = std::move(c); }
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return w_; }
  int height() const { return h_; }

  enum : int { kClearTarget = 1, kClearDepth = 2 };
  // Target: the rectangle takes the background colour of the camera's scene.
  void clear(int flags);
  // Draws one scene root (any frame: its subtree) into the rectangle. Lights of the rendered
  // scene and of the camera's scene light it; fog and sorting come from the scene's root.
  void render(Frame& scene);

  Vec4 transform(Vec3 world) const;
  // Screen point (x, y, z, w as given by transform) back to world coordinates.
  Vec3 inverse_transform(Vec4 screen) const;
  // Ray from the camera through pixel (x, y) into the camera's scene.
  bool pick(int x, int y, PickList& out) const;

  // Camera-space projection: screen x = cx + sx·x/z, screen y = cy − sx·y/z.
  float scale() const;
  Matrix view() const;  // world → camera

 private:
  Device* device_ = nullptr;
  FramePtr camera_;
  int x_ = 0, y_ = 0, w_ = 1, h_ = 1;
  float front_ = 1, back_ = 100, field_ = 0.5f;
};

}  // namespace renderer
