// Reader of text ".x" mesh files: data objects are parsed into a small tree (numbers and
// strings in order, nested objects, references by name), from which Mesh objects with their
// normals, texture coordinates and materials are added to a mesh. Frames place their meshes
// through FrameTransformMatrix. Binary and compressed files are refused.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "renderer/renderer.h"

namespace renderer {
namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxValues = 1u << 26;

struct XNode {
  std::string type, name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<std::unique_ptr<XNode>> children;  // references appear as type "@ref"
};

class XParser {
 public:
  XParser(const char* text, size_t size) : p_(text), end_(text + size) {}

  bool parse(XNode& root, std::string& error) {
    if (end_ - p_ < 16 || std::memcmp(p_, "xof ", 4) != 0) return fail(error, "not a .x file");
    if (std::memcmp(p_ + 8, "txt ", 4) != 0) return fail(error, "only text .x files are supported");
    p_ += 16;
    while (skip_blank(), p_ < end_) {
      std::string word;
      if (!identifier(word)) return fail(error, "syntax error in .x file");
      if (word == "template") {
        if (!skip_block()) return fail(error, "bad template in .x file");
        continue;
      }
      auto node = std::make_unique<XNode>();
      if (!object(word, *node, 0)) return fail(error, error_.empty() ? "syntax error in .x file" : error_);
      root.children.push_back(std::move(node));
    }
    return true;
  }

 private:
  static bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
  }

  void skip_blank() {
    while (p_ < end_) {
      char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  static bool ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  }

  bool identifier(std::string& out) {
    skip_blank();
    const char* s = p_;
    if (p_ >= end_ || !ident_char(*p_) || (*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '.') return false;
    while (p_ < end_ && ident_char(*p_)) ++p_;
    out.assign(s, p_);
    return true;
  }

  // Skips a { ... } block with nesting (templates).
  bool skip_block() {
    skip_blank();
    int depth = 0;
    while (p_ < end_) {
      char c = *p_++;
      if (c == '{') ++depth;
      else if (c == '}' && --depth <= 0) return depth == 0;
      else if (c == '"') {
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ < end_) ++p_;
      }
    }
    return false;
  }

  bool object(const std::string& type, XNode& node, int depth) {
    if (depth > kMaxDepth) return error_ = ".x file nested too deeply", false;
    node.type = type;
    skip_blank();
    if (p_ < end_ && *p_ != '{') {
      if (!identifier(node.name)) return false;
      skip_blank();
    }
    if (p_ >= end_ || *p_ != '{') return false;
    ++p_;
    for (;;) {
      skip_blank();
      if (p_ >= end_) return error_ = "unexpected end of .x file", false;
      char c = *p_;
      if (c == '}') {
        ++p_;
        return true;
      }
      if (c == '<') {  // class id
        while (p_ < end_ && *p_ != '>') ++p_;
        if (p_ >= end_) return false;
        ++p_;
      } else if (c == '"') {
        const char* s = ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ >= end_) return false;
        node.strings.emplace_back(s, p_);
        ++p_;
      } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        char buf[64];
        size_t n = 0;
        while (p_ < end_ && n < sizeof buf - 1 &&
               ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
          buf[n++] = *p_++;
        buf[n] = 0;
        char* stop;
        double v = std::strtod(buf, &stop);
        if (stop == buf) return false;
        if (node.numbers.size() >= kMaxValues) return error_ = ".x file too large", false;
        node.numbers.push_back(v);
      } else if (c == '{') {  // reference to a named object
        ++p_;
        std::string name;
        if (!identifier(name)) return false;
        skip_blank();
        while (p_ < end_ && *p_ == '<') {
          while (p_ < end_ && *p_ != '>') ++p_;
          if (p_ < end_) ++p_;
          skip_blank();
        }
        if (p_ >= end_ || *p_ != '}') return false;
        ++p_;
        // Kept in order among the nested objects.
        auto ref = std::make_unique<XNode>();
        ref->type = "@ref";
        ref->name = name;
        node.children.push_back(std::move(ref));
      } else {
        std::string word;
        if (!identifier(word)) return false;
        auto child = std::make_unique<XNode>();
        if (!object(word, *child, depth + 1)) return false;
        node.children.push_back(std::move(child));
      }
    }
  }

  const char* p_;
  const char* end_;
  std::string error_;
};

// Sequential reader of a node's numbers with bounds checks.
struct Numbers {
  const std::vector<double>& v;
  size_t i = 0;
  bool ok = true;
  double next() {
    if (i >= v.size()) return ok = false, 0.0;
    return v[i++];
  }
  // A count that must be followed by at least per_item × count numbers.
  size_t count(size_t per_item) {
    double d = next();
    if (!ok || d < 0 || d > static_cast<double>(kMaxValues)) return ok = false, 0;
    size_t n = static_cast<size_t>(d);
    if (per_item && n > (v.size() - i) / per_item) return ok = false, 0;
    return n;
  }
  float f() {
    double d = next();
    if (!(d > -1e30 && d < 1e30)) d = 0;
    return static_cast<float>(d);
  }
};

struct MaterialInfo {
  Color colour = 0xFFFFFFFF;
  MaterialPtr material;
  TexturePtr texture;
};

class XBuilder {
 public:
  XBuilder(Mesh& mesh, const std::string& dir) : mesh_(mesh), dir_(dir) {}

  void index(const XNode& n) {
    if (!n.name.empty() && n.type != "@ref") named_[n.name] = &n;
    for (const auto& c : n.children) index(*c);
  }

  bool node(const XNode& n, const Matrix& m, int depth, std::string& error) {
    if (depth > kMaxDepth) return true;
    if (n.type == "Mesh") return add_mesh(n, m, error);
    if (n.type == "Frame") {
      Matrix local;
      for (const auto& c : n.children)
        if (c->type == "FrameTransformMatrix" && c->numbers.size() >= 16) {
          const auto& v = c->numbers;
          auto f = [&](int i) { return static_cast<float>(v[i]); };
          local.c[0] = {f(0), f(1), f(2)};
          local.c[1] = {f(4), f(5), f(6)};
          local.c[2] = {f(8), f(9), f(10)};
          local.t = {f(12), f(13), f(14)};
        }
      Matrix world = m * local;
      for (const auto& c : n.children) {
        const XNode* target = c.get();
        if (c->type == "@ref") {
          auto it = named_.find(c->name);
          if (it == named_.end() || it->second->type != "Mesh") continue;
          target = it->second;
        }
        if (!node(*target, world, depth + 1, error)) return false;
      }
    }
    return true;
  }

  int meshes = 0;

 private:
  MaterialInfo material(const XNode& n) {
    MaterialInfo info;
    Numbers v{n.numbers};
    float r = v.f(), g = v.f(), b = v.f(), a = v.f();
    float power = v.f();
    float sr = v.f(), sg = v.f(), sb = v.f();
    float er = v.f(), eg = v.f(), eb = v.f();
    if (!v.ok && n.numbers.size() < 4) return info;
    info.colour = color_rgba(r, g, b, a);
    if (power > 0 || er > 0 || eg > 0 || eb > 0) {
      info.material = Material::create(power);
      info.material->set_specular(sr, sg, sb);
      info.material->set_emissive(er, eg, eb);
    }
    for (const auto& c : n.children)
      if (c->type == "TextureFilename" && !c->strings.empty()) {
        std::string file = c->strings[0];
        for (char& ch : file)
          if (ch == '\\') ch = '/';
        auto it = textures_.find(file);
        if (it != textures_.end()) {
          info.texture = it->second;
        } else {
          info.texture = Texture::load(file.size() && file[0] == '/' ? file : dir_ + file);
          textures_[file] = info.texture;
        }
      }
    return info;
  }

  bool add_mesh(const XNode& n, const Matrix& m, std::string& error) {
    Numbers v{n.numbers};
    size_t nv = v.count(3);
    if (!v.ok) return error = "bad vertex list in .x mesh", false;
    int base = mesh_.vertex_count();
    if (static_cast<size_t>(base) + nv > 0x7FFFFFFF) return error = ".x mesh too large", false;
    std::vector<Vec3> positions(nv);
    for (size_t i = 0; i < nv; ++i) {
      float x = v.f(), y = v.f(), z = v.f();
      positions[i] = m.apply({x, y, z});
    }
    size_t nf = v.count(1);
    if (!v.ok) return error = "bad face list in .x mesh", false;
    std::vector<std::vector<int>> faces(nf);
    for (size_t f = 0; f < nf; ++f) {
      size_t k = v.count(1);
      if (!v.ok || k > 65535) return error = "bad face in .x mesh", false;
      faces[f].resize(k);
      for (size_t j = 0; j < k; ++j) {
        double d = v.next();
        if (!(d >= 0 && d < static_cast<double>(nv))) return error = "bad vertex index in .x mesh", false;
        faces[f][j] = static_cast<int>(d) + base;
      }
    }
    if (!v.ok) return error = "truncated .x mesh", false;

    // Optional parts.
    std::vector<float> uv;
    std::vector<Vec3> normals;
    std::vector<std::vector<int>> face_normals;
    std::vector<int> face_material;
    std::vector<MaterialInfo> materials;
    for (const auto& c : n.children) {
      if (c->type == "MeshTextureCoords") {
        Numbers t{c->numbers};
        size_t count = t.count(2);
        if (!t.ok || count != nv) continue;
        uv.resize(2 * count);
        for (size_t i = 0; i < 2 * count; ++i) uv[i] = t.f();
      } else if (c->type == "MeshNormals") {
        Numbers t{c->numbers};
        size_t count = t.count(3);
        if (!t.ok) continue;
        normals.resize(count);
        Matrix nm = normal_matrix(m);
        for (size_t i = 0; i < count; ++i) {
          float x = t.f(), y = t.f(), z = t.f();
          normals[i] = normalize(nm.rotate({x, y, z}));
        }
        size_t fcount = t.count(1);
        if (!t.ok || fcount != nf) {
          normals.clear();
          continue;
        }
        face_normals.resize(fcount);
        bool good = true;
        for (size_t f = 0; f < fcount && good; ++f) {
          size_t k = t.count(1);
          if (!t.ok || k != faces[f].size()) good = false;
          for (size_t j = 0; j < k && good; ++j) {
            double d = t.next();
            if (!(d >= 0 && d < static_cast<double>(count))) good = false;
            else face_normals[f].push_back(static_cast<int>(d));
          }
        }
        if (!good) normals.clear(), face_normals.clear();
      } else if (c->type == "MeshMaterialList") {
        Numbers t{c->numbers};
        size_t nm = t.count(0);
        size_t count = t.count(1);
        if (!t.ok) continue;
        face_material.resize(count);
        for (size_t i = 0; i < count; ++i) {
          double d = t.next();
          face_material[i] = (d >= 0 && d < static_cast<double>(nm)) ? static_cast<int>(d) : -1;
        }
        for (const auto& mc : c->children) {
          if (mc->type == "Material") {
            materials.push_back(material(*mc));
          } else if (mc->type == "@ref") {
            auto it = named_.find(mc->name);
            if (it != named_.end() && it->second->type == "Material") materials.push_back(material(*it->second));
          }
        }
      }
    }

    for (Vec3 p : positions) mesh_.add_vertex(p);
    for (size_t f = 0; f < nf; ++f) {
      if (faces[f].size() < 3) continue;
      MaterialInfo mi;
      if (!face_material.empty()) {
        // A material list shorter than the face list repeats its last entry.
        int idx = face_material[std::min(f, face_material.size() - 1)];
        if (idx >= 0 && static_cast<size_t>(idx) < materials.size()) mi = materials[idx];
      }
      int fi = mesh_.add_face_indexed(faces[f].data(), static_cast<int>(faces[f].size()), mi.colour);
      if (fi < 0) continue;
      if (mi.texture) mesh_.set_face_texture(fi, mi.texture);
      if (mi.material) mesh_.set_face_material(fi, mi.material);
      for (size_t j = 0; j < faces[f].size(); ++j) {
        int vi = faces[f][j] - base;
        if (!uv.empty()) mesh_.set_face_texture_coordinates(fi, static_cast<int>(j), uv[2 * vi], uv[2 * vi + 1]);
        if (!face_normals.empty()) mesh_.set_corner_normal(fi, static_cast<int>(j), normals[face_normals[f][j]]);
      }
    }
    ++meshes;
    return true;
  }

  Mesh& mesh_;
  std::string dir_;
  std::map<std::string, const XNode*> named_;
  std::map<std::string, TexturePtr> textures_;
};

}  // namespace

bool Mesh::load_x(const char* text, size_t size, std::string* error) {
  return load_x_from(text, size, "", error);
}

bool Mesh::load_x_from(const char* text, size_t size, const std::string& dir, std::string* error) {
  std::string err;
  XNode root;
  XParser parser(text, size);
  if (!parser.parse(root, err)) {
    if (error) *error = err;
    return false;
  }
  // Built aside and merged on success, so that a bad file leaves the mesh as it was.
  Mesh built;
  XBuilder b(built, dir);
  b.index(root);
  for (const auto& c : root.children) {
    if (c->type != "Mesh" && c->type != "Frame") continue;
    if (!b.node(*c, Matrix{}, 0, err)) {
      if (error) *error = err;
      return false;
    }
  }
  if (b.meshes == 0) {
    if (error) *error = "no mesh in .x file";
    return false;
  }
  if (faces_.empty()) quality_ = built.quality_;
  add_mesh(built);
  return true;
}

bool Mesh::load(const std::string& path, std::string* error) {
  std::vector<uint8_t> data;
  if (!formats::read_file(path, data)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return load_x_from(reinterpret_cast<const char*>(data.data()), data.size(), dir, error);
}

}  // namespace renderer
