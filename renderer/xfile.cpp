// Meshes from text ".x" files: the file is read into its plain description (formats/xfile.h),
// whose meshes are added frame by frame, placed by the frames' matrices, with their normals,
// texture coordinates, colours, materials and textures (loaded beside the file, once each).
#include <map>

#include "formats/xfile.h"
#include "renderer/renderer.h"

namespace renderer {
namespace {

// Turns a parsed scene description into vertices and faces of a mesh. The builder walks the frames
// depth first, carrying the product of their matrices, and adds each mesh under the matrix reached
// so far. For every mesh the materials are resolved first, then the vertices are added, then the
// faces that refer to both. The loading methods narrow down from a path to bytes to parsed data,
// and an error stops the walk and travels back as a message.
struct MaterialInfo {
  Color colour = 0xFFFFFFFF;
  MaterialPtr material;
  TexturePtr texture;
};

class XBuilder {
 public:
  XBuilder(Mesh& mesh, const formats::XFile& file, const std::string& dir)
      : mesh_(mesh), file_(file), dir_(dir) {}

  bool frame(const formats::XFrame& f, const Matrix& m, std::string& error) {
    for (const formats::XFrame::Item& item : f.items) {
      if (item.frame) {
        const formats::XFrame& child = f.children[static_cast<size_t>(item.index)];
        // The parent applies a child's transform, so the matrix a call receives is already
        // complete for the meshes directly in its frame.
        if (!frame(child, m * child.transform, error)) return false;
      } else if (!add_mesh(file_.meshes[static_cast<size_t>(item.index)], m, error)) {
        return false;
      }
    }
    return true;
  }

 private:
  MaterialInfo material(const formats::XMaterial& x) {
    MaterialInfo info;
    if (!x.given) return info;
    info.colour = color_rgba(x.red, x.green, x.blue, x.alpha);
    // A specular colour alone, with no power and no emission, creates no material object; the face
    // then carries only its colour.
    if (x.power > 0 || x.emissive[0] > 0 || x.emissive[1] > 0 || x.emissive[2] > 0) {
      info.material = Material::create(x.power);
      info.material->set_specular(x.specular[0], x.specular[1], x.specular[2]);
      info.material->set_emissive(x.emissive[0], x.emissive[1], x.emissive[2]);
    }
    if (!x.texture.empty()) {
      auto it = textures_.find(x.texture);
      if (it != textures_.end()) {
        info.texture = it->second;
      } else {
        info.texture = Texture::load(x.texture[0] == '/' ? x.texture : dir_ + x.texture);
        // A failed load is stored as null too, so the same missing name is not tried again and the
        // mesh loads without that texture.
        textures_[x.texture] = info.texture;
      }
    }
    return info;
  }

  bool add_mesh(const formats::XMesh& x, const Matrix& m, std::string& error) {
    const int base = mesh_.vertex_count();
    // Checked before anything is added, because vertex indices are ints; the sum is made in size_t
    // so that it cannot wrap there.
    if (static_cast<size_t>(base) + x.positions.size() > 0x7FFFFFFF) return error = ".x mesh too large", false;
    std::vector<Vec3> normals;
    if (!x.face_normals.empty()) {
      const Matrix nm = normal_matrix(m);
      normals.reserve(x.normals.size());
      // Normals are brought back to unit length, since the matrix may change it.
      for (Vec3 n : x.normals) normals.push_back(normalize(nm.rotate(n)));
    }
    std::vector<MaterialInfo> materials;
    materials.reserve(x.materials.size());
    for (const formats::XMaterial& xm : x.materials) materials.push_back(material(xm));

    for (Vec3 p : x.positions) mesh_.add_vertex(m.apply(p));
    std::vector<int> corners;
    for (size_t f = 0; f < x.faces.size(); ++f) {
      const std::vector<int>& face = x.faces[f];
      // Only this face is skipped; f still advances, so the material and normal lists stay in step
      // with the faces.
      if (face.size() < 3) continue;
      MaterialInfo mi;
      if (!x.face_material.empty()) {
        // A list that is too short repeats its last entry: with 2 entries, faces 2 and up use
        // entry 1. An index outside the materials leaves the default white.
        int idx = x.face_material[std::min(f, x.face_material.size() - 1)];
        if (idx >= 0 && static_cast<size_t>(idx) < materials.size()) mi = materials[static_cast<size_t>(idx)];
      }
      corners.assign(face.begin(), face.end());
      // Face indices count from this mesh's first vertex, while the target may already hold
      // vertices of earlier meshes.
      for (int& c : corners) c += base;
      int fi = mesh_.add_face_indexed(corners.data(), static_cast<int>(corners.size()), mi.colour);
      if (fi < 0) continue;
      if (mi.texture) mesh_.set_face_texture(fi, mi.texture);
      if (mi.material) mesh_.set_face_material(fi, mi.material);
      for (size_t j = 0; j < face.size(); ++j) {
        // The index without base is used here: texture coordinates are stored per vertex of this
        // mesh, two floats each, while normals have an index of their own per corner.
        const size_t vi = static_cast<size_t>(face[j]);
        if (!x.uv.empty()) mesh_.set_face_texture_coordinates(fi, static_cast<int>(j), x.uv[2 * vi], x.uv[2 * vi + 1]);
        if (!x.face_normals.empty()) mesh_.set_corner_normal(fi, static_cast<int>(j), normals[static_cast<size_t>(x.face_normals[f][j])]);
      }
    }
    return true;
  }

  Mesh& mesh_;
  const formats::XFile& file_;
  std::string dir_;
  std::map<std::string, TexturePtr> textures_;
};

}  // namespace

bool Mesh::load_x(const char* text, size_t size, std::string* error) {
  return load_x_from(text, size, "", error);
}

bool Mesh::load_x_from(const char* text, size_t size, const std::string& dir, std::string* error) {
  formats::XFile file;
  if (!formats::read_x(text, size, file, error)) return false;
  // Built aside and merged on success, so that a bad file leaves the mesh as it was.
  Mesh built;
  XBuilder b(built, file, dir);
  std::string err;
  if (!b.frame(file.root, Matrix{}, err)) {
    if (error) *error = err;
    return false;
  }
  // This must come before the merge, which fills faces_. A mesh that already had faces keeps its
  // own quality.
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
  // The slash is kept because texture names are appended directly: "a/b.x" gives "a/".
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return load_x_from(reinterpret_cast<const char*>(data.data()), data.size(), dir, error);
}

}  // namespace renderer
