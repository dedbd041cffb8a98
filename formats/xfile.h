// Reader of text ".x" model files into a plain description: the frames with their placement
// matrices, the meshes they hold (vertices, faces, normals, texture coordinates) and the
// materials of the faces with their texture file names. No renderer objects are made here.
// Binary and compressed files are refused.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/vecmath.h"

namespace formats {

struct XMaterial {
  // False for a Material with fewer than four numbers: the face keeps the default (opaque
  // white, no material, no texture). Numbers missing after the fourth read as 0.
  bool given = false;
  float red = 1, green = 1, blue = 1, alpha = 1;
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // TextureFilename, '\' written as '/'; "" without one (the last counts)
};

struct XMesh {
  std::vector<core::Vec3> positions;     // in the coordinates of the frame that holds the mesh
  std::vector<std::vector<int>> faces;   // vertex indexes (faces of fewer than 3 are kept)
  std::vector<float> uv;                 // u, v per vertex; empty without a whole coordinate list
  // Normals and, per face, one normal index per corner; both empty unless they match the faces.
  std::vector<core::Vec3> normals;
  std::vector<std::vector<int>> face_normals;
  // Material index of each face (-1: none). A list shorter than the faces repeats its last entry.
  std::vector<int> face_material;
  std::vector<XMaterial> materials;
};

// A frame and what it holds in file order: meshes (indexes into XFile::meshes; a mesh placed
// by reference in several frames is read once) and child frames (indexes into children).
struct XFrame {
  std::string name;
  core::Matrix transform;  // FrameTransformMatrix (the last one given); identity without
  struct Item {
    bool frame = false;
    int index = 0;
  };
  std::vector<Item> items;
  std::vector<XFrame> children;
};

struct XFile {
  std::vector<XMesh> meshes;
  XFrame root;  // identity; the file's top-level meshes and frames
};

// Reads a text .x file. Only meshes reached from the top level (directly, through frames, or by
// reference from a frame) are read. False with a message when the file is not a text .x file,
// is malformed, has a bad mesh or has no mesh.
bool read_x(const char* text, size_t size, XFile& out, std::string* error);

}  // namespace formats
