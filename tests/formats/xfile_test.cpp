// The text .x reader: the description of frames, meshes and materials a file gives, which
// meshes are read (reached ones only, a referenced one once), and the files it refuses.
#include "formats/xfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kModel[] = R"(xof 0302txt 0032
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
Material Shiny { 1.0; 0.5; 0.25; 1.0;; 8.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;;
  TextureFilename { "maps\RED_.BMP"; } }
Library {
Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;;
  MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }
  MeshNormals { 1; 0;0;-1;; 1; 3; 0, 0, 0;; }
  MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } { Shiny } } }
Mesh Unused { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 9;; }
}
Frame Left {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -5,0,0,1;; }
  { Tri }
  Frame Inner { { Tri } { Missing } }
}
Frame Right { { Tri } }
)";

TEST(XReader, DescribesFramesMeshesAndMaterials) {
  formats::XFile x;
  std::string err;
  ASSERT_TRUE(formats::read_x(kModel, sizeof kModel - 1, x, &err)) << err;
  // Tri is placed three times and read once; nothing places the objects of the library, so
  // Unused (a bad index) is never read.
  ASSERT_EQ(x.meshes.size(), 1u);
  ASSERT_EQ(x.root.items.size(), 2u);
  ASSERT_EQ(x.root.children.size(), 2u);
  const formats::XFrame& left = x.root.children[0];
  EXPECT_EQ(left.name, "Left");
  EXPECT_EQ(left.transform.t.x, -5);
  ASSERT_EQ(left.items.size(), 2u);
  EXPECT_FALSE(left.items[0].frame);
  EXPECT_EQ(left.items[0].index, 0);
  EXPECT_TRUE(left.items[1].frame);
  EXPECT_EQ(left.children[0].items.size(), 1u);  // the reference to no object is left out
  EXPECT_EQ(x.root.children[1].transform.t.x, 0);

  const formats::XMesh& m = x.meshes[0];
  EXPECT_EQ(m.positions.size(), 3u);
  ASSERT_EQ(m.faces.size(), 1u);
  EXPECT_EQ(m.faces[0], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(m.uv.size(), 6u);
  ASSERT_EQ(m.face_normals.size(), 1u);
  EXPECT_EQ(m.normals[0].z, -1);
  EXPECT_EQ(m.face_material, (std::vector<int>{1}));
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_TRUE(m.materials[0].texture.empty());
  const formats::XMaterial& shiny = m.materials[1];
  EXPECT_TRUE(shiny.given);
  EXPECT_FLOAT_EQ(shiny.green, 0.5f);
  EXPECT_FLOAT_EQ(shiny.power, 8);
  EXPECT_EQ(shiny.texture, "maps/RED_.BMP");  // as written, with '/' for '\'
}

TEST(XReader, OptionalPartsThatDoNotFitAreDropped) {
  const std::string text =
      "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3; 0, 1, 2;, 2; 0, 1;;\n"
      "MeshTextureCoords { 2; 0;0;, 1;0;; }\n"                // fewer than the vertices
      "MeshNormals { 1; 0;0;-1;; 2; 3; 0, 0, 0;, 2; 0, 5;; }\n"  // index beyond the normals
      "MeshMaterialList { 1; 2; 0, 3;; Material { 1; 0; 0; } } }\n";  // 3 numbers: default
  formats::XFile x;
  std::string err;
  ASSERT_TRUE(formats::read_x(text.data(), text.size(), x, &err)) << err;
  const formats::XMesh& m = x.meshes[0];
  EXPECT_EQ(m.faces.size(), 2u);  // the two-corner face is kept for the caller to skip
  EXPECT_TRUE(m.uv.empty());
  EXPECT_TRUE(m.normals.empty());
  EXPECT_TRUE(m.face_normals.empty());
  EXPECT_EQ(m.face_material, (std::vector<int>{0, -1}));
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_FALSE(m.materials[0].given);
}

// Of several normal lists the last decides, whole: a fitting one before an unfitting one
// leaves no corner pointing into normals that were dropped.
TEST(XReader, TheLastNormalListDecides) {
  const std::string mesh = "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;;\n";
  const std::string fits = "MeshNormals { 2; 0;0;-1;, 0;1;0;; 1; 3; 0, 1, 1;; }\n";
  const std::string misfit = "MeshNormals { 1; 0;0;1;; 2; 3; 0, 0, 0;, 3; 0, 0, 0;; }\n";
  for (const bool fitting_last : {false, true}) {
    const std::string text = mesh + (fitting_last ? misfit + fits : fits + misfit) + "}";
    formats::XFile x;
    ASSERT_TRUE(formats::read_x(text.data(), text.size(), x, nullptr));
    const formats::XMesh& m = x.meshes[0];
    EXPECT_EQ(m.normals.size(), fitting_last ? 2u : 0u);
    using Corners = std::vector<std::vector<int>>;
    EXPECT_EQ(m.face_normals, (fitting_last ? Corners{{0, 1, 1}} : Corners{}));
  }
}

TEST(XReader, RefusedFilesSayWhy) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"xof 0302bin 0032 binary", "only text .x files are supported"},
      {"not a mesh file at all", "not a .x file"},
      {"xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 7;; }", "bad vertex index in .x mesh"},
      {"xof 0302txt 0032\nMesh { 1000000; 0;0;0;; }", "bad vertex list in .x mesh"},
      {"xof 0302txt 0032\nMesh { 2; 0;0;0;, 1;0;0;; 5; 3; 0, 1, 0;; }", "bad face list in .x mesh"},
      {"xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; ", "unexpected end of .x file"},
      {"xof 0302txt 0032\nHeader { 1; 0; 1; }", "no mesh in .x file"},
      {"xof 0302txt 0032\nHeader { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; } }", "no mesh in .x file"},
      {"xof 0302txt 0032\n" + std::string(200, '{'), "syntax error in .x file"},
      {"xof 0302txt 0032\n" + [] {
         std::string deep;
         for (int i = 0; i < 200; ++i) deep += "Frame {";
         return deep;
       }(),
       ".x file nested too deeply"},
  };
  for (const auto& c : cases) {
    formats::XFile x;
    x.meshes.resize(2);
    std::string err;
    EXPECT_FALSE(formats::read_x(c.text.data(), c.text.size(), x, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
    EXPECT_TRUE(x.meshes.empty()) << c.text;
  }
}

}  // namespace
