// Reader of text ".x" model files: data objects are parsed into a small tree (numbers and
// strings in order, nested objects, references by name), which is then walked from the top
// level through frames and references into meshes, materials and frame placements.
#include "formats/xfile.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace formats {
namespace {

// Bounds both recursions: the parser refuses an object nested deeper than this, while the walk in
// XReader::node just skips it. Top-level objects have depth 0, so depths 0 to 64 pass and 65 does
// not.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxValues = 1u << 26;

// One parsed object. Its numbers lie in one flat list whatever separators stood between them, so
// their meaning comes from the counts inside the list. Children are held by pointer, so a node
// keeps its address while the lists grow; XReader relies on that for its maps.
struct XNode {
  std::string type, name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<std::unique_ptr<XNode>> children;  // references appear as type "@ref"
};

// Recursive descent over [p_, end_). The text needs no terminating zero, so each read of *p_
// follows a check against end_.
class XParser {
 public:
  XParser(const char* text, size_t size) : p_(text), end_(text + size) {}

  bool parse(XNode& root, std::string& error) {
    if (end_ - p_ < 16 || std::memcmp(p_, "xof ", 4) != 0) return fail(error, "not a .x file");
    if (std::memcmp(p_ + 8, "txt ", 4) != 0) return fail(error, "only text .x files are supported");
    // The header is 16 bytes: "xof ", four bytes that are passed over unchecked, "txt ", and four
    // more unchecked bytes.
    p_ += 16;
    // Blanks are skipped before the end test, so trailing separators or a last comment end the
    // loop instead of reaching identifier() and failing.
    while (skip_blank(), p_ < end_) {
      std::string word;
      if (!identifier(word)) return fail(error, "syntax error in .x file");
      if (word == "template") {
        // A template body declares member types, not data, and object() could not read all of its
        // syntax, so the block is stepped over unread.
        if (!skip_block()) return fail(error, "bad template in .x file");
        continue;
      }
      auto node = std::make_unique<XNode>();
      // object() sets error_ for some failures and leaves it empty for the rest, which get the
      // general message.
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

  // Commas and semicolons count as blanks, so "1;2;3;;" and "1, 2, 3" give the same three numbers.
  // A comment is skipped up to its newline, which the next turn of the loop consumes.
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

  // A name may contain digits, '-' and '.' but not start with them, which keeps numbers and names
  // apart. On failure out is left as it was.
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
    // The template's name is passed over like other characters. The first '{' makes depth 1 and
    // its matching '}' brings it back to 0; a '}' before any '{' makes it -1 and gives false.
    // Quoted text is jumped over so that braces in it don't count.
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

  // Expects the type word to be consumed already, with an optional name and '{' next. On success
  // p_ stands just past the matching '}'.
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
        // Strings have no escapes: everything up to the next quote is kept, backslashes included.
        const char* s = ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ >= end_) return false;
        node.strings.emplace_back(s, p_);
        ++p_;
      } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        // strtod needs a terminated string and the text may not have one, so up to 63 characters
        // are copied out first.
        char buf[64];
        size_t n = 0;
        while (p_ < end_ && n < sizeof buf - 1 &&
               ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
          buf[n++] = *p_++;
        buf[n] = 0;
        char* stop;
        double v = std::strtod(buf, &stop);
        // Characters that form no number, such as a lone "-", are a syntax error.
        if (stop == buf) return false;
        if (node.numbers.size() >= kMaxValues) return error_ = ".x file too large", false;
        node.numbers.push_back(v);
      } else if (c == '{') {  // reference to a named object
        ++p_;
        std::string name;
        if (!identifier(name)) return false;
        skip_blank();
        // Class ids in angle brackets may follow the name inside the reference; they are dropped,
        // since lookup goes by name.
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
  // Refers to the node's list without copying it, so the node must outlive the reader. Once ok
  // turns false it stays so and further reads give 0, which lets callers read a group of values
  // and test once.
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
    // Stops a false count from causing a huge allocation. With 10 numbers left and per_item 3, at
    // most 3 items pass. Dividing, rather than multiplying n, cannot overflow.
    if (per_item && n > (v.size() - i) / per_item) return ok = false, 0;
    return n;
  }
  float f() {
    double d = next();
    // Written as a negated range test so that NaN fails it too. An infinity, as strtod gives for
    // "1e999", becomes 0, and what remains fits a float.
    if (!(d > -1e30 && d < 1e30)) d = 0;
    return static_cast<float>(d);
  }
};

// Turns the node tree into out_. index() must run over the whole tree before node(), because a
// reference may stand ahead of the object it names. Both maps hold pointers into the tree, so it
// must outlive the reader.
class XReader {
 public:
  explicit XReader(XFile& out) : out_(out) {}

  void index(const XNode& n) {
    // When a name occurs twice, the later object in file order replaces the earlier one.
    if (!n.name.empty() && n.type != "@ref") named_[n.name] = &n;
    for (const auto& c : n.children) index(*c);
  }

  // Adds n (a top-level object or what a frame holds) to frame; other kinds are skipped.
  bool node(const XNode& n, XFrame& frame, int depth, std::string& error) {
    if (depth > kMaxDepth) return true;
    if (n.type == "Mesh") {
      int index = 0;
      if (!mesh(n, index, error)) return false;
      frame.items.push_back({false, index});
      return true;
    }
    if (n.type == "Frame") {
      XFrame child;
      child.name = n.name;
      for (const auto& c : n.children)
        if (c->type == "FrameTransformMatrix" && c->numbers.size() >= 16) {
          const auto& v = c->numbers;
          auto f = [&](int i) { return static_cast<float>(v[i]); };
          // The matrix is 16 numbers in rows of four. The first three of each row are used: 0-2,
          // 4-6 and 8-10 for the axes, 12-14 for the translation; 3, 7, 11 and 15 are ignored.
          child.transform.c[0] = {f(0), f(1), f(2)};
          child.transform.c[1] = {f(4), f(5), f(6)};
          child.transform.c[2] = {f(8), f(9), f(10)};
          child.transform.t = {f(12), f(13), f(14)};
        }
      for (const auto& c : n.children) {
        const XNode* target = c.get();
        if (c->type == "@ref") {
          auto it = named_.find(c->name);
          // A reference that is unknown or names anything but a Mesh is ignored. Following frames
          // here would let a frame contain itself.
          if (it == named_.end() || it->second->type != "Mesh") continue;
          target = it->second;
        }
        if (!node(*target, child, depth + 1, error)) return false;
      }
      // The index is taken before the push, so it equals the place the child is about to get.
      frame.items.push_back({true, static_cast<int>(frame.children.size())});
      frame.children.push_back(std::move(child));
    }
    return true;
  }

 private:
  XMaterial material(const XNode& n) {
    XMaterial info;
    Numbers v{n.numbers};
    // The numbers are positional: colour with alpha, power, specular, emissive, 11 in all.
    // Declarators are evaluated left to right, so the order of these reads must stay.
    float r = v.f(), g = v.f(), b = v.f(), a = v.f();
    float power = v.f();
    float sr = v.f(), sg = v.f(), sb = v.f();
    float er = v.f(), eg = v.f(), eb = v.f();
    if (!v.ok && n.numbers.size() < 4) return info;
    info.given = true;
    info.red = r, info.green = g, info.blue = b, info.alpha = a;
    info.power = power;
    info.specular[0] = sr, info.specular[1] = sg, info.specular[2] = sb;
    info.emissive[0] = er, info.emissive[1] = eg, info.emissive[2] = eb;
    for (const auto& c : n.children)
      if (c->type == "TextureFilename" && !c->strings.empty()) {
        info.texture = c->strings[0];
        for (char& ch : info.texture)
          if (ch == '\\') ch = '/';
      }
    return info;
  }

  // The mesh of node n, read on its first use; index is its place in out_.meshes.
  bool mesh(const XNode& n, int& index, std::string& error) {
    auto seen = read_.find(&n);
    // A node met again, through another reference, shares the mesh already stored.
    if (seen != read_.end()) return index = seen->second, true;
    XMesh m;
    Numbers v{n.numbers};
    // Layout: vertex count, three numbers per vertex, face count, then for each face its corner
    // count and indexes. One triangle is 3, nine coordinates, 1, 3, 0, 1, 2.
    size_t nv = v.count(3);
    if (!v.ok) return error = "bad vertex list in .x mesh", false;
    m.positions.resize(nv);
    for (size_t i = 0; i < nv; ++i) {
      float x = v.f(), y = v.f(), z = v.f();
      m.positions[i] = {x, y, z};
    }
    size_t nf = v.count(1);
    if (!v.ok) return error = "bad face list in .x mesh", false;
    m.faces.resize(nf);
    for (size_t f = 0; f < nf; ++f) {
      size_t k = v.count(1);
      if (!v.ok || k > 65535) return error = "bad face in .x mesh", false;
      m.faces[f].resize(k);
      for (size_t j = 0; j < k; ++j) {
        double d = v.next();
        // The range is tested on the double, before the cast, since casting a value int cannot
        // hold is undefined. With 4 vertices, 0 to 3 pass.
        if (!(d >= 0 && d < static_cast<double>(nv))) return error = "bad vertex index in .x mesh", false;
        m.faces[f][j] = static_cast<int>(d);
      }
    }
    if (!v.ok) return error = "truncated .x mesh", false;

    // Optional parts.
    for (const auto& c : n.children) {
      if (c->type == "MeshTextureCoords") {
        Numbers t{c->numbers};
        size_t count = t.count(2);
        // Unlike bad vertices or faces, a coordinate list that doesn't fit is skipped without
        // failing the mesh.
        if (!t.ok || count != nv) continue;
        m.uv.resize(2 * count);
        for (size_t i = 0; i < 2 * count; ++i) m.uv[i] = t.f();
      } else if (c->type == "MeshNormals") {
        // The last list decides: it is taken whole when it fits the faces, else none is.
        m.normals.clear();
        m.face_normals.clear();
        Numbers t{c->numbers};
        size_t count = t.count(3);
        if (!t.ok) continue;
        std::vector<core::Vec3> normals(count);
        for (size_t i = 0; i < count; ++i) {
          float x = t.f(), y = t.f(), z = t.f();
          normals[i] = {x, y, z};
        }
        size_t fcount = t.count(1);
        if (!t.ok || fcount != nf) continue;
        std::vector<std::vector<int>> corners(fcount);
        bool good = true;
        for (size_t f = 0; f < fcount && good; ++f) {
          size_t k = t.count(1);
          // Each face must list as many normals as it has corners, so that face_normals can be
          // walked in step with faces.
          if (!t.ok || k != m.faces[f].size()) good = false;
          for (size_t j = 0; j < k && good; ++j) {
            double d = t.next();
            if (!(d >= 0 && d < static_cast<double>(count))) good = false;
            else corners[f].push_back(static_cast<int>(d));
          }
        }
        if (!good) continue;
        // Stored only after every face has passed, so a list that fails midway leaves nothing
        // behind.
        m.normals = std::move(normals);
        m.face_normals = std::move(corners);
      } else if (c->type == "MeshMaterialList") {
        Numbers t{c->numbers};
        // The material count is not followed by that many numbers, hence per_item 0; it serves as
        // the upper bound for the indexes below.
        size_t nm = t.count(0);
        size_t count = t.count(1);
        if (!t.ok) continue;
        m.face_material.resize(count);
        for (size_t i = 0; i < count; ++i) {
          double d = t.next();
          m.face_material[i] = (d >= 0 && d < static_cast<double>(nm)) ? static_cast<int>(d) : -1;
        }
        for (const auto& mc : c->children) {
          if (mc->type == "Material") {
            // Inline and referenced materials go into one list in file order, the order the face
            // indexes refer to.
            m.materials.push_back(material(*mc));
          } else if (mc->type == "@ref") {
            auto it = named_.find(mc->name);
            if (it != named_.end() && it->second->type == "Material") m.materials.push_back(material(*it->second));
          }
        }
      }
    }
    index = static_cast<int>(out_.meshes.size());
    out_.meshes.push_back(std::move(m));
    read_[&n] = index;
    return true;
  }

  XFile& out_;
  std::map<std::string, const XNode*> named_;
  std::map<const XNode*, int> read_;
};

// Looks through nested frames, so a file whose frames are all empty is told apart from one with a
// model.
bool has_mesh(const XFrame& f) {
  for (const XFrame::Item& item : f.items)
    if (!item.frame || has_mesh(f.children[static_cast<size_t>(item.index)])) return true;
  return false;
}

}  // namespace

bool read_x(const char* text, size_t size, XFile& out, std::string* error) {
  out = XFile{};
  std::string err;
  XNode root;
  XParser parser(text, size);
  if (!parser.parse(root, err)) {
    if (error) *error = err;
    return false;
  }
  XReader reader(out);
  // The tree is complete at this point, so names defined anywhere in the file can be resolved
  // during the walk.
  reader.index(root);
  for (const auto& c : root.children) {
    // Other top-level objects, such as shared materials, have an effect only when something refers
    // to them by name.
    if (c->type != "Mesh" && c->type != "Frame") continue;
    if (!reader.node(*c, out.root, 0, err)) {
      if (error) *error = err;
      // Meshes read before the failure are dropped, so a false result leaves out empty.
      out = XFile{};
      return false;
    }
  }
  if (!has_mesh(out.root)) {
    if (error) *error = "no mesh in .x file";
    out = XFile{};
    return false;
  }
  return true;
}

}  // namespace formats
