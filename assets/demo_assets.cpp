// The demo race and the gallery in the base folder: their models and pictures, then the
// hand-written sources of the source tree's demo/ folder (project files, brains, the scripted
// lap), then each project's collision file, made from the project's element names: which
// elements collide on which channel, and the view settings (fog, sky, clipping distance).
//
//   demo/*.prj, demo/*.txt  ->  projects/demo/
//   demo/brains/*.brn       ->  brains/demo/
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/demo_assets.h"
#include "assets/generators.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// Colliding pairs by element name: an element whose name begins with `a` and one whose name
// begins with `b` collide on `channel`.
struct PairRule {
  const char* a;
  const char* b;
  int channel;
};

// View settings of a collision file, in its own units (metres, screen rows).
struct ViewSettings {
  int32_t fog_start, fog_end, background, clipping, hood_top, hood_bottom, hood_type, quality,
      closeness;
};

struct ProjectRules {
  const char* file;  // in demo/
  ViewSettings view;
  std::vector<PairRule> pairs;
};

// The racer bounces off the barrels and the rival, the rival knocks barrels over, and barrels
// knock each other. Quality: the default word with fog (bit 4) on. The gallery collides nothing.
const ProjectRules kProjects[] = {
    {"demo.prj",
     {38, 170, 0x6E5A78, 240, 0, 479, 0, 0x31F, 100},
     {{"Racer", "Barrel", 1}, {"Racer", "Rival", 2}, {"Rival", "Barrel", 3}, {"Barrel", "Barrel", 4}}},
    {"gallery.prj", {20, 80, 0x101830, 120, 0, 479, 0, 0x31F, 100}, {}},
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Element names (field 1) of a project file, in element order.
std::vector<std::string> element_names(const fs::path& project) {
  std::ifstream in(project, std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  int count = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (count < 0) {
      if (!line.empty() && line[0] == ';') continue;
      count = std::atoi(line.c_str());
      continue;
    }
    if (int(names.size()) == count) break;
    names.push_back(line.substr(0, line.find('|')));
  }
  return names;
}

std::vector<uint8_t> collision_file(const std::vector<std::string>& names, const ProjectRules& rules) {
  std::vector<uint8_t> col(65536, 0);
  const int n = int(names.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (const PairRule& r : rules.pairs)
        if ((starts_with(names[size_t(i)], r.a) && starts_with(names[size_t(j)], r.b)) ||
            (starts_with(names[size_t(i)], r.b) && starts_with(names[size_t(j)], r.a)))
          col[size_t(i) * 256 + size_t(j)] = uint8_t(r.channel);
  const ViewSettings& v = rules.view;
  const int32_t words[9] = {v.fog_start, v.fog_end,  v.background, v.clipping, v.hood_top,
                            v.hood_bottom, v.hood_type, v.quality,  v.closeness};
  std::memcpy(col.data() + 65024, words, sizeof words);
  return col;
}

// Copies a text file with its lines ended by CR LF, as the engine's line reader wants them,
// whatever line ends the source has.
bool copy_text(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string out;
  for (char c : bytes.str()) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return write_file(to, out.data(), out.size());
}

// Copies the files of `from` whose extension is one of `extensions` into `to`.
bool copy_sources(const fs::path& from, const fs::path& to, std::initializer_list<std::string_view> extensions) {
  std::error_code ec;
  bool ok = true;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    for (std::string_view x : extensions)
      if (ext == x) ok = ok && copy_text(e.path(), to / e.path().filename());
  }
  return ok && !ec;
}

}  // namespace

bool generate_demo(const std::filesystem::path& base) {
  if (!demo::write_models(base) || !demo::write_pictures(base)) return false;
  const fs::path source = ZUVEL_DEMO_SOURCE;
  bool ok = copy_sources(source, base / "projects/demo", {".prj", ".txt"});
  ok = ok && copy_sources(source / "brains", base / "brains/demo", {".brn"});
  for (const ProjectRules& p : kProjects) {
    const std::vector<std::string> names = element_names(source / p.file);
    if (names.empty()) return false;
    const std::vector<uint8_t> col = collision_file(names, p);
    fs::path target = base / "projects/demo" / p.file;
    target.replace_extension(".col");
    ok = ok && write_file(target, col.data(), col.size());
  }
  return ok;
}

}  // namespace assets
