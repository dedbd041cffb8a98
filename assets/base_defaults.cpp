// The remaining defaults of the base folder: the tool settings "data/zuvel.ini", the two library
// brains "brains/null_.brn" and "brains/default_.brn", and the starter project
// "projects/myprj/default.prj" that the project browser opens first, and the explosion script
// "data/current.exp".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "project/brainfile.h"
#include "core/strings.h"
#include "tools/settings/explosion.h"

namespace assets {
namespace {

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return write_file(path, crlf.data(), crlf.size());
}

// zuvel.ini: twenty lines. Lines 1-3 carried (0, 512, 0); sprites clipped to their rectangles
// (line 15); every other option off; no last element file and no description.
std::string zuvel_ini() {
  static const char* kLines[20] = {"0", "512", "0", "0", "0", "0", "0", "0", "0", "0",
                                   "0", "0",   "0", "0", "1", "0", "0", "",  "",  "0"};
  std::string s;
  for (const char* l : kLines) s += std::string(l) + "\n";
  return s;
}

const char* kNullBrain =
    "; No brain: the element keeps the place, speed and turn it was given and does nothing.\n";

// The brain the brain browser offers first: short, commented, and doing something visible.
const char* kDefaultBrain =
    "; Default brain: turns the element about its vertical axis and lets it bob up and down\n"
    "; around the height it started at. A good first brain to copy and change.\n"
    "userspi turn = 6\n"
    "; Turning speed, in revolutions per minute (negative turns the other way).\n"
    "usermet bob = 0.25\n"
    "; How far the element rises and sinks, in metres.\n"
    "var base_y\n"
    "\n"
    "if timer(element) = 0\n"
    "  base_y = position_y(element)   ; remember the start height on the first tick\n"
    "  spin_y_set(element, turn)\n"
    "endif\n"
    "spin_update(element)\n"
    "position_y_set(element, base_y + oscillate(bob, 2dg, 0))\n";

// One element line: fields 1..50 with the values of a new element, set by number.
struct Line {
  std::string f[51];
  explicit Line(const std::string& name, int type) {
    for (std::string& v : f) v = "0";
    f[1] = name;
    f[2] = "";
    f[3] = "./sounds/null_.wav";
    f[4] = "-";
    f[31] = "1";   // id
    f[33] = "1";   // starts on
    f[36] = std::to_string(type);
    f[37] = "";
    f[38] = "0/1";
    f[39] = "4096/2/50/0/0";
    f[41] = "";
    f[42] = f[43] = f[44] = "1";  // scale 1: as modelled
  }
  Line& set(int field, const std::string& v) { return f[field] = v, *this; }
  std::string text() const {
    std::string s = f[1];
    for (int i = 2; i <= 50; ++i) s += "|" + f[i];
    return s;
  }
};

// The starter project: a camera looking at a crate that runs the default brain, standing on
// the gallery's floor under a sun and an ambient light. Field 35 holds the default brain's
// parameters and field 40 its header signature, as the element panel would have set them.
std::string starter_project(uint32_t brain_signature) {
  std::vector<Line> lines;
  lines.push_back(Line("Camera", 0)
                      .set(2, "./cameras/default_.03d")
                      .set(6, "1.6").set(7, "-5").set(11, "10")
                      .set(37, "0/0/639/479/0/20&40/8"));
  lines.push_back(Line("Sun", 10).set(6, "10").set(11, "45").set(12, "30")
                      .set(37, "3/255-240-210/1000"));
  lines.push_back(Line("Ambient", 10).set(37, "0/70-80-100/1000"));
  lines.push_back(Line("Floor", 1).set(2, "./3dshapes/demo/floor.a3d"));
  lines.push_back(Line("Crate", 1)
                      .set(2, "./3dshapes/default_.a3d")
                      .set(4, "./brains/default_.brn")
                      .set(6, "0.5")
                      .set(35, "3/6/6/1020/3/0.25/1016/7//1012")
                      .set(40, std::to_string(brain_signature)));
  std::string p = ";My first project\n" + std::to_string(lines.size()) + "\n";
  for (const Line& l : lines) p += l.text() + "\n";
  p += "|1|\n";
  for (size_t i = 0; i < lines.size(); ++i) p += "@" + std::to_string(i) + "\n";
  return p;
}

// The collision file of the starter project: no colliding pairs; view settings of a clear day
// (fog from 40 to 150 m, sky blue background, 200 m clipping distance, closeness 100).
std::vector<uint8_t> starter_collision_file() {
  std::vector<uint8_t> col(65536, 0);
  const int32_t settings[9] = {40, 150, 0x6890C0, 200, 0, 479, 0, 0, 100};
  std::memcpy(col.data() + 65024, settings, sizeof settings);
  return col;
}

}  // namespace

bool generate_base_defaults(const std::filesystem::path& base) {
  bool ok = write_text(base / "data/zuvel.ini", zuvel_ini());
  ok = ok && write_text(base / "brains/null_.brn", kNullBrain);
  ok = ok && write_text(base / "brains/default_.brn", kDefaultBrain);
  ok = ok && write_text(base / "data/current.exp", tools::kDefaultExplosionScript);
  // The starter project's brain comes from the library brain written above.
  if (!ok || !core::strings_init()) return false;
  const uint32_t signature = project::header_signature((base / "brains/default_.brn").string()).signature;
  ok = write_text(base / "projects/myprj/default.prj", starter_project(signature));
  const std::vector<uint8_t> col = starter_collision_file();
  ok = ok && write_file(base / "projects/myprj/default.col", col.data(), col.size());
  return ok;
}

}  // namespace assets
