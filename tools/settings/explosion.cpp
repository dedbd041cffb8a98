// The explosion generator: the script reader, the triangles of a visual's first part moved frame
// by frame, the 3DS frames written and the visual rewritten.
#include "tools/settings/explosion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/config.h"
#include "core/files.h"
#include "core/geometry.h"
#include "core/math.h"
#include "core/strings.h"
#include "formats/file3ds.h"
#include "input/typed_keys.h"
#include "overlay/canvas.h"
#include "project/element.h"
#include "project/project_file.h"
#include "scene/visual.h"
#include "tools/brain_editor/text_editor.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"

namespace tools {

// Turns the first part of a visual into a flying cloud of its own triangles, one 3DS file per
// frame. The user picks a visual and edits the script data/current.exp, which is then parsed into
// ranges. The generator checks its input, draws a random motion for each triangle from those
// ranges, and then alternates between writing the current shape and moving it one step. Positions
// and speeds are computed as integers in thousandths of a model unit, speeds per frame. The visual
// is rewritten last, so it names the new frames only after they have been written.
const char* const kDefaultExplosionScript =
    "velocity=300/900\n"
    "air density=49000/49500\n"
    "spin=1000/6000\n"
    "dummy=510/510\n"
    "gravity=-40/-20\n"
    "x angle=-60/60\n"
    "z angle=-60/60\n"
    "frames=1/30\n";

namespace {

// Empty fields are kept and a text without the separator gives one field, so the result has at
// least one element: "a||b" gives "a", "" and "b". join() with the same separator restores the
// text.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t next = s.find(sep, at);
    out.emplace_back(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

std::string join(const std::vector<std::string>& parts, char sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

using core::three_digits;

std::string lower(std::string_view s) { return core::ascii_lower(s); }

using formats::put16;
using formats::put32;
using formats::put_float;

// One generated frame: the fixed head, the vertex list and the two-sided faces.
std::vector<uint8_t> encode_frame(const formats::TriangleList& t) {
  // With n triangles the file has 56 + 52 * n bytes: 36 for three vertices and 16 for two faces
  // each, so one triangle makes 108. A chunk length covers its own 6-byte header and its contents;
  // the outer chunks run to the end of the file, so theirs is the total less their start offset
  // (16, 22, 34).
  const uint32_t n = uint32_t(t.size());
  const uint32_t vertex_bytes = 8 + 36 * n, face_bytes = 8 + 16 * n;
  const uint32_t length = 56 + 36 * n + 16 * n;
  std::vector<uint8_t> b;
  put16(b, 0x4D4D), put32(b, length);
  put16(b, 0x0002), put32(b, 10), put32(b, 3);
  put16(b, 0x3D3D), put32(b, length - 16);
  put16(b, 0x4000), put32(b, length - 22);
  for (char c : std::string("ZUVEL")) b.push_back(uint8_t(c));
  b.push_back(0);
  put16(b, 0x4100), put32(b, length - 34);
  // The vertex count is a 16-bit field: 3 * 21845 = 65535 is the largest that fits, hence
  // kMaxExplosionTriangles.
  put16(b, 0x4110), put32(b, vertex_bytes), put16(b, 3 * n);
  // The second component is up in memory but the third one is up in a 3DS file, so y and z change
  // places on writing.
  for (const formats::Triangle& tr : t)
    for (const core::Vec3& v : tr.v) { put_float(b, v.x); put_float(b, v.z); put_float(b, v.y); }
  put16(b, 0x4120), put32(b, face_bytes), put16(b, 2 * n);
  // Each triangle has three vertices of its own, so neighbours can drift apart. The second face
  // repeats them in reverse order, which makes the piece visible from behind as well.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = 3 * i;
    put16(b, a), put16(b, a + 1), put16(b, a + 2), put16(b, 0);
    put16(b, a), put16(b, a + 2), put16(b, a + 1), put16(b, 0);
  }
  (void)face_bytes;
  return b;
}

int draw(const int range[2]) { return core::random_range(range[0], range[1]); }

// The motion of one triangle. The speeds are thousandths of a unit per frame along x, up and side;
// spin holds the angles added per frame; air is the divisor in slowed() and must not be 0.
struct Piece {
  int32_t vx = 0, vup = 0, vside = 0;
  int32_t spin[3] = {};
  int64_t air = 1;
  int32_t gravity = 0;
};

// v - v|v| / a in 64 bits, truncating toward zero.
int32_t slowed(int32_t v, int64_t a) {
  // The loss grows with the square of the speed and a smaller a brakes harder. With a = 1000, a
  // speed of 600 loses 360 and becomes 240, then loses 57 and becomes 183. The product is formed
  // in 64 bits because the square of a 32-bit speed would overflow.
  const int64_t w = int64_t(v) - int64_t(v) * (v < 0 ? -int64_t(v) : int64_t(v)) / a;
  return int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

int32_t milli(float f) {
  // Rounds to the nearest thousandth, halves away from zero: 1.2346 becomes 1235 and -1.2346
  // becomes -1235. The clamp comes before the cast, since converting an out-of-range double to an
  // integer is undefined.
  const double d = double(f) * 1000.0;
  return int32_t(std::clamp<double>(d < 0 ? d - 0.5 : d + 0.5, INT32_MIN, INT32_MAX));
}

}  // namespace

ExplosionScript parse_explosion_script(std::string_view text) {
  // The table below points into this object, so a matching line writes straight into the result.
  // Names that do not occur keep their default values, and of two lines with the same name the
  // later one wins.
  ExplosionScript s;
  struct Name {
    const char* name;
    int* pair;
  } names[] = {{"velocity", s.velocity}, {"air density", s.air_density}, {"spin", s.spin},
               {"dummy", s.dummy},       {"gravity", s.gravity},         {"x angle", s.x_angle},
               {"z angle", s.z_angle},   {"frames", s.frames}};
  for (std::string line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    // Lines without an equals sign and lines with unknown names are passed over without an error.
    if (eq == std::string::npos) continue;
    const std::string key = lower(std::string(core::trim(line.substr(0, eq)).view()));
    const std::vector<std::string> values = split(line.substr(eq + 1), '/');
    for (Name& n : names)
      if (key == n.name) {
        n.pair[0] = core::to_int(values[0]);
        // A single value serves as both ends: "gravity=-30" gives -30/-30, a fixed value.
        n.pair[1] = values.size() > 1 ? core::to_int(values[1]) : n.pair[0];
      }
  }
  return s;
}

ExplosionResult generate_explosion(const std::string& visual_path, const ExplosionScript& script,
                                   bool overwrite, std::string* message) {
  auto refuse = [&](const std::string& why) {
    if (message) *message = why;
    return ExplosionResult::refused;
  };
  std::string text;
  if (!core::read_whole(visual_path, text)) return refuse("The visual '" + visual_path + "' cannot be read.");
  // A text without a line feed is taken whole. The carriage return is dropped because the line is
  // later split into fields and written again with a fresh CR LF.
  std::string first_line = text.substr(0, text.find('\n'));
  if (!first_line.empty() && first_line.back() == '\r') first_line.pop_back();
  if (core::trim(first_line).view().empty()) return refuse("The visual '" + visual_path + "' has no part.");
  const scene::VisualPart part = scene::parse_part(first_line);
  std::string model;
  // Five characters leave at least one in front of the four-character ending that is cut off to
  // form the frame names.
  if (part.source.size() < 5 || !core::read_whole(part.source, model))
    return refuse("The part source '" + part.source + "' is missing: the visual is left as it is.");
  formats::TriangleList pieces;
  const formats::Read3ds read =
      formats::walk_3ds(reinterpret_cast<const uint8_t*>(model.data()), model.size(), pieces);
  if (!read.usable() || pieces.empty())
    return refuse("The part source '" + part.source + "' is not a usable 3DS model.");
  if (pieces.size() > size_t(kMaxExplosionTriangles))
    return refuse("The part has " + std::to_string(pieces.size()) + " triangles; an explosion can have " +
                  std::to_string(kMaxExplosionTriangles) + " at most.");
  const int first = script.frames[0], last = script.frames[1];
  if (first < 1 || last > 999 || first > last)
    return refuse("The frames must lie within 1/999, the first not after the last.");
  const std::string stem = part.source.substr(0, part.source.size() - 4);
  // A source boom.3ds gives boom001.3ds, boom002.3ds and so on in the same folder. The check on
  // the range above keeps the number within three digits.
  auto frame_path = [&](int f) { return stem + three_digits(f) + ".3ds"; };
  int existing = 0;
  for (int f = first; f <= last; ++f)
    if (frame_path(f) != part.source && core::file_exists(frame_path(f))) ++existing;
  // Returns before anything is written, so the caller can ask the user and call again with
  // overwrite set.
  if (existing && !overwrite) {
    if (message)
      *message = std::to_string(existing) + " of the files " + std::string(core::name_part(frame_path(first)).view()) +
                 " to " + std::string(core::name_part(frame_path(last)).view()) + " exist already.";
    return ExplosionResult::would_overwrite;
  }
  for (int f = first; f <= last; ++f)
    if (frame_path(f) == part.source) return refuse("A frame would overwrite the part source '" + part.source + "'.");

  // motion[i] belongs to pieces[i]. The values are drawn once per triangle and not per frame, so a
  // piece keeps its spin, gravity and air for the whole flight.
  std::vector<Piece> motion(pieces.size());
  for (Piece& p : motion) {
    const int32_t s = draw(script.velocity);
    // The product is formed in 64 bits and clamped, so a huge angle in the script cannot overflow
    // before it is normalised.
    const int32_t xa = core::angle_normalise(int32_t(std::clamp<int64_t>(int64_t(draw(script.x_angle)) * 512, INT32_MIN, INT32_MAX)));
    const int32_t za = core::angle_normalise(int32_t(std::clamp<int64_t>(int64_t(draw(script.z_angle)) * 512, INT32_MIN, INT32_MAX)));
    for (int32_t& a : p.spin) a = core::angle_normalise(draw(script.spin));
    // A higher density gives a smaller divisor and so a stronger brake: 49000 gives 1000, 49500
    // gives 500. From 50000 on it stays at 1, because slowed() divides by it.
    p.air = std::max<int64_t>(1, 50000 - int64_t(draw(script.air_density)));
    p.gravity = draw(script.gravity);
    // The speed starts straight up and is tilted towards x first, then towards the side. The
    // second turn works on what the first left in vup, so swapping the two would change the
    // directions.
    p.vx = 0, p.vup = s, p.vside = 0;
    core::rotate_step(p.vx, p.vup, za);
    core::rotate_step(p.vup, p.vside, xa);
  }
  std::vector<std::string> written;
  for (int f = first; f <= last; ++f) {
    // Written before the move, so the first file shows the part still in its original shape.
    const std::vector<uint8_t> bytes = encode_frame(pieces);
    if (!core::write_whole(frame_path(f), bytes.data(), bytes.size()))
      return refuse(project::write_failure_text(frame_path(f)));
    written.push_back(frame_path(f));
    for (size_t i = 0; i < pieces.size(); ++i) {
      Piece& p = motion[i];
      // The corners are taken in thousandths and their sum is kept in 64 bits, since three 32-bit
      // values can exceed 32 bits. A third of the sum is the centre that the piece turns about.
      int32_t v[3][3];
      int64_t centre[3] = {};
      for (int k = 0; k < 3; ++k) {
        v[k][0] = milli(pieces[i].v[k].x), v[k][1] = milli(pieces[i].v[k].y), v[k][2] = milli(pieces[i].v[k].z);
        for (int a = 0; a < 3; ++a) centre[a] += v[k][a];
      }
      for (int64_t& c : centre) c /= 3;
      // Turns each corner's offset from the centre, then adds the centre and the speed: centre
      // 2000, turned offset 500 and speed 240 give 2740, stored as 2.74. The result replaces the
      // old corner, so the same spin angles add up from frame to frame.
      for (int k = 0; k < 3; ++k) {
        // Components 0, 1, 2: 3DS x, z (up), y.
        int32_t x = int32_t(v[k][0] - centre[0]), up = int32_t(v[k][1] - centre[1]), side = int32_t(v[k][2] - centre[2]);
        core::rotate_step(x, side, p.spin[0]);
        core::rotate_step(x, up, p.spin[1]);
        core::rotate_step(up, side, p.spin[2]);
        pieces[i].v[k] = core::Vec3(float((centre[0] + x + p.vx) / 1000.0), float((centre[1] + up + p.vup) / 1000.0),
                              float((centre[2] + side + p.vside) / 1000.0));
      }
      // Braking comes after the move, so the first step uses the full drawn speed. Gravity acts on
      // the up speed alone and is added after the braking: 600 with air 1000 and gravity -30
      // becomes 240 - 30 = 210.
      p.vx = slowed(p.vx, p.air);
      p.vup = slowed(p.vup, p.air) + p.gravity;
      p.vside = slowed(p.vside, p.air);
    }
  }
  // The visual: its first line, then one line per further frame.
  std::string out = first_line + "\r\n";
  const std::vector<std::string> fields = split(first_line, '|');
  for (int i = 2; i <= last - first + 1; ++i) {
    std::vector<std::string> f = fields;
    // Field numbers count from 1, and a short line is padded with empty fields so that the target
    // field can be set.
    if (f.size() < size_t(scene::vfield::target)) f.resize(size_t(scene::vfield::target));
    f[scene::vfield::frame - 1] = std::to_string(i);
    const std::string frame_file(project::path_to_file(written[size_t(i - 1)]).view());
    // For a morphing part the frame goes into the target field; otherwise it replaces the source.
    if (part.morph > 0) {
      f[scene::vfield::source - 1] = std::string(project::path_to_file(stem + "001.3ds").view());
      f[scene::vfield::target - 1] = frame_file;
    } else {
      f[scene::vfield::source - 1] = frame_file;
    }
    out += join(f, '|') + "\r\n";
  }
  if (!core::write_whole(visual_path, out.data(), out.size()))
    return refuse(project::write_failure_text(visual_path));
  if (message) *message = "Exploding visual successfully generated!";
  return ExplosionResult::done;
}

namespace {

constexpr std::string_view kScriptFolder = "brains/";

// F2 in the script editor: the script, already written by the editor, copied into brains/
// under a short name. Escape or an empty name goes back to the editor.
void save_script_as(const std::string& script_path) {
  const std::string answer = input(500, "myexp", "Save current script as...");
  overlay::canvas_clear();  // the question stands alone
  if (input::last_scan_code() == scan::kEscape) return;
  // Cuts the answer at its first dot before the ending is added, so "boom.exp" does not become
  // "boom.exp.exp".
  const std::string name = core::short_name(std::string_view(answer).substr(0, answer.find('.'))).str();
  if (name.empty()) return;
  const std::string target = core::config().base + std::string(kScriptFolder) + name + ".exp";
  // ABORT is the second button here, so 2 means leave; in the questions of
  // run_explosion_generator() 2 means go on.
  if (core::file_exists(target) &&
      message_box("Using the name '" + name + "' you will overwrite an existing script", " CONTINUE ",
                  " ABORT ") == 2)
    return;
  if (!core::copy_file(script_path, target)) project::report_write_failure(target);
}

// Whether path names a .exp file directly inside the base folder's brains/.
bool in_script_folder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are brought to canonical form, with links and ".." resolved, so that comparing the
  // parent folder is meaningful. A file in a subfolder of brains/ has another parent and is
  // refused, and an error in either step also answers false.
  const fs::path folder = fs::weakly_canonical(fs::path(core::config().base) / "brains", ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(fs::path(core::resolve_path(path)), ec);
  if (ec) return false;
  return file.parent_path() == folder &&
         core::ascii_lower(file.extension().string()) == ".exp" && fs::is_regular_file(file, ec);
}

// F1 in the script editor: a script of brains/ copied over the current one.
void load_script(const std::string& script_path) {
  // Asked before the browser opens, because the copy at the end replaces the current script file.
  if (message_box("Load script. Current script modifications will be lost!", " CONTINUE ", " ABORT ") == 2)
    return;
  const std::string chosen = list_browser(core::config().base + std::string(kScriptFolder), "*.exp");
  if (chosen.empty()) return;
  if (!in_script_folder(chosen)) {
    message_box("Scripts are loaded from the " + std::string(kScriptFolder) + " folder only.", " OK ", "");
    return;
  }
  if (!core::copy_file(chosen, script_path)) project::report_write_failure(script_path);
}

// The script in the text editor with its save (F2) and load (F1) commands, until it is left.
void edit_script(const std::string& script_path) {
  // After a save or load the editor opens again on the same path, which is how a loaded script
  // comes into view. A result that is none of the three commands ends the editing.
  for (;;) {
    switch (edit_text_file(script_path)) {
      case kEditorSaveAs: save_script_as(script_path); break;
      case kEditorLoad: load_script(script_path); break;
      case kEditorReopen: break;
      default: return;
    }
  }
}

}  // namespace

void run_explosion_generator() {
  const std::string base = core::config().base;
  const std::string visual = thumbnail_browser(base + "visuals/", 11, "Select a visual to explode");
  if (visual.empty()) return;
  const std::string script_path = base + "data/current.exp";
  if (!core::file_exists(script_path)) {
    std::string crlf;
    // The built-in text has plain line feeds; the file gets CR LF.
    for (const char* c = kDefaultExplosionScript; *c; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    if (!core::write_whole(script_path, crlf.data(), crlf.size())) {
      message_box(project::write_failure_text(script_path), " OK ", "");
      return;
    }
  }
  edit_script(script_path);
  const std::string name(core::name_part(visual).view());
  // CONTINUE is the second button, so any answer other than 2 leaves the visual alone.
  if (message_box("WARNING!|Selected visual (" + name + ") will be overwritten!", " ABORT ", " CONTINUE ") != 2)
    return;
  std::string text;
  // Read from disk after the editor has closed, since the edits and any loaded script reach the
  // generator through this file.
  core::read_whole(script_path, text);
  const ExplosionScript script = parse_explosion_script(text);
  std::string message;
  // The first call does not allow overwriting and so finds out whether frame files exist. If they
  // do, nothing has been written yet, and after a yes the second call starts from the beginning.
  ExplosionResult r = generate_explosion(visual, script, false, &message);
  if (r == ExplosionResult::would_overwrite) {
    if (message_box(message + "|They will be overwritten.", " ABORT ", " CONTINUE ") != 2) return;
    r = generate_explosion(visual, script, true, &message);
  }
  message_box(message, " OK ", "");
}

}  // namespace tools
