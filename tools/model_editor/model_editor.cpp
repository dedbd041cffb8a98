// The 3D model editor: the working copy of the visual, the part property rows, texture view,
// wireframe, part menu and copy and paste of part fields.
#include "tools/model_editor/model_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/files.h"
#include "formats/file3ds.h"
#include "formats/palette.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "project/settings.h"
#include "scene/visual.h"
#include "tools/brain_editor/text_editor.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"
#include "tools/texture_view.h"

namespace tools {
namespace {

using Fields = std::vector<std::string>;

// Fields are counted from 1 in num, set_num and paste_fields, but indexed from 0 when f[...] is
// used directly: f[1] is field 2, the texture, and f[29] is field 30, the target model.
constexpr int kFieldCount = 31;
// Row r of the property list starts at kListY + 11 r, so row 16, the last, starts at 468. draw,
// row_at and the colour swatch in show depend on the same numbers.
constexpr int kListX = 98, kListY = 292, kRowPitch = 11, kListRight = 377;
constexpr int kBoxX1 = 380, kBoxY1 = 293, kBoxX2 = 542, kBoxY2 = 477;
// Mouse rows above this one belong to the texture view; presses at or below it start no drag.
constexpr int kViewHeight = 259;
// Canvas index 0 lets the texture view show through: label strips take the darkest other one.
constexpr int kStripColour = 1;
// Keyboard scan codes, not characters, so they name key positions whatever the layout.
constexpr int kScanC = 46, kScanV = 47, kScanSpace = 57;

// Empty fields are kept, and a short line is filled up with "0" so that fields 1 to 31 can be read
// without a check. Fields beyond 31 survive too, and join writes them back.
Fields split(const std::string& line) {
  Fields f;
  size_t at = 0;
  for (;;) {
    const size_t bar = line.find('|', at);
    f.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  while (f.size() < kFieldCount) f.push_back("0");
  return f;
}

std::string join(const Fields& f) {
  std::string s;
  for (size_t i = 0; i < f.size(); ++i) s += (i ? "|" : "") + f[i];
  return s;
}

// n must lie between 1 and the number of fields. A field that does not start with a number reads
// as 0.
int num(const Fields& f, int n) { return int(std::strtol(f[n - 1].c_str(), nullptr, 10)); }
void set_num(Fields& f, int n, int v) { f[n - 1] = std::to_string(v); }
// Reads the frame number without splitting the line, since strtol stops at the first '|': "12|a|b"
// gives 12.
int frame_of(const std::string& line) { return int(std::strtol(line.c_str(), nullptr, 10)); }

std::string default_line(int frame) { return std::to_string(frame) + std::string(scene::kDefaultPartLine); }

// A path as stored in a visual: the base folder written "./".
std::string stored_path(const std::string& path) {
  // The base folder has to end in a separator for this to work: with the base "/g/", "/g/a.bmp"
  // becomes "./a.bmp". The comparison is case-sensitive, and a path outside the base folder is
  // returned unchanged.
  const std::string base = core::base_folder();
  if (path.compare(0, base.size(), base) == 0) return "./" + path.substr(base.size());
  return path;
}

// A colon counts as a separator too, so "c:tree.bmp" gives "tree.bmp".
std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One cycle step within [lo, hi].
int cycle(int v, int step, int lo, int hi) {
  // The remainder of a negative number is negative in C++, hence the second n and the second
  // remainder. Stepping -1 from 1 within 1..6 gives -1 % 6 = -1, then 5, and so the result 6.
  const int n = hi - lo + 1;
  return lo + (((v - lo + step) % n) + n) % n;
}

// The lines in memory are the visual being edited; the temporary file mirrors them, and frames is
// derived from them by read_frames. Between operations frames is not empty, z and p are in range
// and the current frame has at least one part. current_index relies on this and does not check it.
struct Editor {
  std::string temp;              // working copy
  std::string name;              // the visual's file name
  // One line for each part, its fields separated by '|' and its frame number first.
  std::vector<std::string> lines;
  std::vector<int> frames;       // distinct positive frame numbers in file order
  // Positions counted from 1, not frame numbers: with frames {5, 9}, z = 2 means frame 9. p counts
  // the parts within that frame.
  int z = 1, p = 1;
  // A whole part line. What is taken from it is decided when pasting, by the row under the
  // pointer.
  std::string clipboard;
  // The view, 1 to 6, that a drag moves. draw sets it to the marker nearest the pointer.
  int active_view = 1;
  // Drags.
  bool dragging_left = false, dragging_right = false;
  // Pointer position and field values at the moment of the press. Later passes work from these
  // rather than from the previous pass, so rounding does not add up during a drag.
  int drag_x0 = 0, drag_y0 = 0, drag_u0 = 0, drag_v0 = 0, drag_s0 = 0;
  int pass_count = 0;
  TextureView view;

  // Has to run again after a change to the frame numbers in lines. Lines numbered 1, 1, 3, 2, 3
  // give the frames 1, 3, 2. Lines with a frame number of 0 or less stay in the list but cannot be
  // selected.
  void read_frames() {
    frames.clear();
    for (const std::string& l : lines) {
      const int f = frame_of(l);
      if (f > 0 && (frames.empty() || frames.back() != f) &&
          std::find(frames.begin(), frames.end(), f) == frames.end())
        frames.push_back(f);
    }
    if (frames.empty()) {  // no positive frame: one default part
      lines.insert(lines.begin(), default_line(1));
      frames.push_back(1);
    }
    // z has to be brought into range first, because part_count looks up frames[z - 1].
    z = std::clamp(z, 1, int(frames.size()));
    p = std::clamp(p, 1, std::max(1, part_count()));
  }
  // The lines of a frame need not stand together in the file; p follows the order in which they
  // appear.
  std::vector<size_t> part_lines() const {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i)
      if (frame_of(lines[i]) == frames[z - 1]) at.push_back(i);
    return at;
  }
  int part_count() const { return int(part_lines().size()); }
  size_t current_index() const { return part_lines()[p - 1]; }
  Fields current() const { return split(lines[current_index()]); }
  std::string text() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  }
  bool write() const {
    const std::string out = text();
    return core::write_whole(temp, out.data(), out.size());
  }
  // f must come from the part that is still current, since z and p decide which line is replaced.
  // The entire working copy is rewritten at every change. A failed write leaves the change in
  // memory, from which leave saves.
  void store(const Fields& f) {
    lines[current_index()] = join(f);
    write();
  }
};

// The view markers' projections: (horizontal, vertical) coordinates of a vertex per view.
void project_vertex(const core::Vec3& v, int view, float& h, float& up) {
  // up grows upwards; draw_wire turns it round for the canvas. The signs mirror opposite views:
  // the vertex (1, 2, 3) lands at (-1, 2) from the back and (1, 2) from the front, at (1, -3) from
  // the top and (1, 3) from the bottom.
  switch (view) {
    case 1: h = -v.x; up = v.y; break;  // back
    case 2: h = -v.z; up = v.y; break;  // right
    case 3: h = v.x; up = v.y; break;   // front
    case 4: h = v.z; up = v.y; break;   // left
    case 5: h = v.x; up = -v.z; break;  // top
    default: h = v.x; up = v.z; break;  // bottom
  }
}

// The order of the names in these tables follows the stored values, so it must not change. Views
// are stored from 1, hence the "- 1" where kViews is looked up.
const char* const kModes[] = {"COLOR ONLY", "SIX VIEWS", "FLAT PROJECTION", "CYLINDRICAL WRAP"};
const char* const kQualities[] = {"WIREFRAME", "UNLITFLAT", "FLAT", "GOURAUD"};
const char* const kMaterials[] = {"DULL", "METAL"};
const char* const kViews[] = {"BACK", "RIGHT", "FRONT", "LEFT", "TOP", "BOTTOM"};
const char* const kNoYes[] = {"NO", "YES"};
// The other way round from kNoYes: a stored 0 shows as YES.
const char* const kFlip[] = {"YES", "NO"};

// The values come from a text file and may lie outside the table; they then show as "?".
const char* pick(const char* const* names, int count, int v) {
  return v >= 0 && v < count ? names[v] : "?";
}

// Pixels per metre of a view marker from the texture scale.
float marker_scale(const Fields& f) { return float(num(f, 12)) * 1000.0f / 268435456.0f * 256.0f; }

void draw_wire(const formats::TriangleList& tris, int view, float scale, float cx, float cy,
               int colour) {
  // Draws the three edges of each triangle. cy - up turns the upward axis into canvas rows, which
  // count downwards.
  for (const formats::Triangle& t : tris) {
    float h[3], up[3];
    for (int i = 0; i < 3; ++i) project_vertex(t.v[i], view, h[i], up[i]);
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const int x1 = int(std::lround(cx + h[i] * scale)), y1 = int(std::lround(cy - up[i] * scale));
      const int x2 = int(std::lround(cx + h[j] * scale)), y2 = int(std::lround(cy - up[j] * scale));
      // An edge with an end more than 2000 pixels outside the 640 by 480 picture is left out
      // whole, not clipped.
      if (std::min(x1, x2) < -2000 || std::max(x1, x2) > 2640 || std::min(y1, y2) < -2000 ||
          std::max(y1, y2) > 2480)
        continue;
      overlay::draw_line(x1, y1, x2, y2, colour);
    }
  }
}

// The views marked on the texture in this pass.
std::vector<int> marked_views(const Fields& f) {
  const int mode = num(f, 4);
  // Six-view mode marks all six, or a single one while its number key is held, which also makes
  // that one the view to drag. The two projection modes use the one view in field 29.
  if (mode == scene::kSixViews) {
    for (int g = 1; g <= 6; ++g)
      if (input::key_down(1 + g)) return {g};  // number keys 1..6 are scan codes 2..7
    return {1, 2, 3, 4, 5, 6};
  }
  if (mode == scene::kColourOnly) return {};
  return {std::clamp(num(f, 29), 1, 6)};
}

void draw_label(const std::string& text, int cx, int cy) {
  if (text.empty()) return;
  const int w = overlay::text_width(text);
  // The strip is pushed back inside the picture near an edge: a text 30 wide centred at x = 10
  // would start at -7 and starts at 0 instead.
  int x1 = std::clamp(cx - w / 2 - 2, 0, std::max(0, 639 - w - 4));
  int y1 = std::clamp(cy - 4, 5, 264 - 8);
  overlay::fill_rect(x1, y1, std::min(639, x1 + w + 4), y1 + 8, kStripColour);
  overlay::set_drawing_colour(255);
  overlay::pen_set(x1 + 2, y1 + 1);
  overlay::draw_text(text);
}

// Fills the canvas without presenting it; the next pass of run_model_editor does that through
// show. It also chooses active_view, which mouse_in_view uses in the next pass.
void draw(Editor& e, const Pass& pass) {
  const Fields f = e.current();
  overlay::canvas_clear();
  e.view.show(f[1]);
  const scene::PartGeometry geometry = scene::read_part(scene::parse_part(e.lines[e.current_index()]));
  const float scale = marker_scale(f);
  const std::vector<int> views = marked_views(f);
  int nearest = -1;
  long best = 0;
  for (int g : views) {
    // View g keeps its position in fields 2g + 11 and 2g + 12, so view 1 uses 13 and 14 and view 6
    // uses 23 and 24. They are offsets from the point (320, 130). Field 12 is the scale shared by
    // the views.
    const int cx = num(f, 2 * g + 11) + 320, cy = num(f, 2 * g + 12) + 130;
    draw_wire(geometry.source, g, scale, float(cx), float(cy), 255);
    std::string label;
    // A held left button shows the position being dragged, a held right button the scale. With
    // neither, the label changes every 16 passes: nothing, the view's name, position, scale.
    if (pass.buttons & 1) {
      label = f[2 * g + 10] + "," + f[2 * g + 11];
    } else if (pass.buttons & 2) {
      label = std::to_string(num(f, 12) / 1024);
    } else {
      switch ((e.pass_count / 16) % 4) {
        case 1: label = kViews[g - 1]; break;
        case 2: label = f[2 * g + 10] + "," + f[2 * g + 11]; break;
        case 3: label = std::to_string(num(f, 12) / 1024); break;
        default: break;
      }
      // Measured only while neither button is held, so a drag keeps its view when it passes near
      // another marker. At equal distance the lower view number wins.
      const long dx = pass.mouse_x - cx, dy = pass.mouse_y - cy, d = dx * dx + dy * dy;
      if (nearest < 0 || d < best) nearest = g, best = d;
    }
    draw_label(label, cx, cy);
  }
  if (nearest > 0) e.active_view = nearest;
  // Property list.
  overlay::fill_rect(96, 290, 542, 478, 0);
  overlay::set_drawing_colour(255);
  const int mode = num(f, 4);
  // The number before each text is its row, with 1 and 7 left blank. click_row and paste_fields
  // use the same numbers, so moving a row means changing all three.
  std::vector<std::pair<int, std::string>> rows = {
      {0, "VISUAL NAME...: " + e.name},
      {2, "FRAME.........# " + std::to_string(e.z) + " of " + std::to_string(e.frames.size())},
      {3, "PART..........# " + std::to_string(e.p) + " of " + std::to_string(e.part_count())},
      {4, "PART SOURCE...: " + file_name(f[2]).substr(0, 15)},
      {5, "PART TARGET.... " + (f[29].empty() ? std::string("[opt]") : file_name(f[29]).substr(0, 15))},
      {6, "MORPHING:.....% " + f[30]},
      {8, "TEXTURE NAME..: " + file_name(f[1]).substr(0, 15)},
      {9, "TEXTURE MODE..: " + std::string(pick(kModes, 4, mode))},
      {10, mode == 0 ? std::string("TRANSPARENCY..: -")
                     : "TRANSPARENCY..: " + std::string(pick(kNoYes, 2, num(f, 11)))},
      {11, "TRANSLUCENCY..: " + std::string(pick(kNoYes, 2, num(f, 10)))},
      {12, mode == 0 || mode == 1 ? std::string("WRAP DIRECTION: -")
                                  : "WRAP DIRECTION: " + std::string(pick(kViews, 6, num(f, 29) - 1))},
      {13, "QUALITY.......: " + std::string(pick(kQualities, 4, num(f, 5)))},
      {14, "MATERIAL......: " + std::string(pick(kMaterials, 2, num(f, 6)))},
      {15, "FACES FLIP....: " + std::string(pick(kFlip, 2, num(f, 7)))},
      {16, mode == 0 ? std::string("COLOR.........: ") : std::string("COLOR.........: -")},
  };
  for (const auto& [row, text] : rows) {
    overlay::pen_set(kListX, kListY + kRowPitch * row);
    overlay::draw_text(text);
  }
  overlay::outline_rect(95, 289, 543, 479, 255);
  overlay::draw_line(379, 289, 379, 479, 255);
  overlay::draw_line(95, 373, 379, 373, 255);
  // Inverts the strip with the visual's name, turning 255 on 0 into 0 on 255. It has to follow the
  // text, which would otherwise be drawn over the inverted strip.
  for (int y = 290; y <= 304; ++y) {
    uint8_t* row = overlay::canvas_row(y);
    for (int x = 96; x <= 378; ++x) row[x] ^= 255;
  }
  // Wireframe from above, fitted to the box.
  float lo_h = 1e30f, hi_h = -1e30f, lo_v = 1e30f, hi_v = -1e30f;
  for (const formats::Triangle& t : geometry.source)
    for (const core::Vec3& v : t.v) {
      float h, up;
      project_vertex(v, 5, h, up);
      lo_h = std::min(lo_h, h), hi_h = std::max(hi_h, h);
      lo_v = std::min(lo_v, up), hi_v = std::max(hi_v, up);
    }
  // Without triangles the bounds still hold their start values, and no sensible scale comes out of
  // them.
  if (!geometry.source.empty()) {
    // One factor for both axes keeps the proportions, and the tiny minimum avoids a division by
    // zero for a model that is a single point from above. The box leaves 158 by 180 pixels, so a
    // span of 2 gives a fit of 79.
    const float span = std::max({hi_h - lo_h, hi_v - lo_v, 1e-6f});
    const float fit = std::min(kBoxX2 - kBoxX1 - 4, kBoxY2 - kBoxY1 - 4) / span;
    // Puts the middle of the model at the middle of the box. For h from 0 to 2 and a fit of 79, cx
    // is 461 - 79 = 382, and the model reaches from 382 to 540.
    const float cx = (kBoxX1 + kBoxX2) / 2.0f - (lo_h + hi_h) / 2 * fit;
    const float cy = (kBoxY1 + kBoxY2) / 2.0f + (lo_v + hi_v) / 2 * fit;
    draw_wire(geometry.source, 5, fit, cx, cy, 255);
  }
}

// The texture view, the canvas over it and, in colour-only mode, the colour swatch in the
// part's own colour (screen form); then presented.
void show(Editor& e) {
  // The order matters: the canvas goes over the rendered texture, and the swatch goes into the
  // back buffer last, since the canvas holds palette indices and not 16-bit colours.
  e.view.render();
  platform::Surface& back = platform::back_buffer();
  overlay::overlay_canvas(back);
  const Fields f = e.current();
  if (num(f, 4) == scene::kColourOnly) {
    const uint16_t c = formats::pixel16(std::clamp(num(f, 25), 0, 255), std::clamp(num(f, 26), 0, 255),
                                        std::clamp(num(f, 27), 0, 255));
    for (int y = 468; y <= 476; ++y) std::fill_n(back.row(y) + 226, 314 - 226 + 1, c);
  }
  present_picture();
}

// Row under the pointer in the property list, -1 outside it.
int row_at(int x, int y) {
  if (x < kListX || x > kListRight || y < kListY) return -1;
  // y = 314 gives 22 / 11 = row 2. The blank rows 1 and 7 are reported as well; click_row ignores
  // them.
  const int r = (y - kListY) / kRowPitch;
  return r <= 16 ? r : -1;
}

// Starts in the folder of the current file, or in the base folder if that has none. An empty
// result means nothing was chosen, and the callers then leave the field alone.
std::string browse_file(const std::string& current, int type, const char* title) {
  std::string folder = core::folder_part(scene::normalise_path(current)).str();
  if (folder.empty()) folder = core::base_folder();
  const std::string chosen = thumbnail_browser(folder, type, title);
  return chosen.empty() ? std::string() : stored_path(chosen);
}

void edit_frames(Editor& e) {
  // A file of its own, separate from the working copy, holding one frame number per line for the
  // text editor.
  const std::string list_path = core::config().data + "temp2.tmp";
  std::string text;
  for (int f : e.frames) text += std::to_string(f) + "\r\n";
  if (!core::write_whole(list_path, text.data(), text.size())) {
    message_box("The frame list could not be written to '" + list_path + "'.", " OK ", "");
    return;
  }
  edit_text_file(list_path, "Re-arrange animation frames list:");
  std::string edited;
  core::read_whole(list_path, edited);
  std::vector<std::string> list;
  size_t at = 0;
  // Accepts CR, LF or both as a line end. The "<=" adds an empty last entry when the text ends in
  // a line break; rearrange_frames skips blank entries.
  while (at <= edited.size()) {
    size_t end = edited.find_first_of("\r\n", at);
    if (end == std::string::npos) end = edited.size();
    list.push_back(edited.substr(at, end - at));
    if (end < edited.size() && edited[end] == '\r' && end + 1 < edited.size() && edited[end + 1] == '\n') ++end;
    at = end + 1;
  }
  std::vector<std::string> rebuilt = rearrange_frames(e.lines, list);
  if (rebuilt.empty()) {
    message_box("The frame list is empty: the visual keeps its frames.", " OK ", "");
    return;
  }
  e.lines = std::move(rebuilt);
  // The old positions mean nothing in the new order, so editing restarts at the first part of the
  // first frame.
  e.z = e.p = 1;
  e.read_frames();
  e.write();
}

void part_menu(Editor& e) {
  const int item = menu("ADD NEW PART|DELETE CURRENT PART|CANCEL");
  if (item == 1) {
    // The new part is a copy of the current one, placed right after it, so raising p by one
    // selects the copy.
    const size_t at = e.current_index();
    e.lines.insert(e.lines.begin() + long(at) + 1, e.lines[at]);
    ++e.p;
    e.write();
  } else if (item == 2 && e.part_count() > 1) {
    // The test above keeps the last part of a frame from being deleted. After part 3 of 3 is
    // erased, p falls back to 2.
    e.lines.erase(e.lines.begin() + long(e.current_index()));
    e.p = std::min(e.p, e.part_count());
    e.write();
  }
}

void click_row(Editor& e, int row, int x, int step) {
  // Works on a copy: cases that end in break store it, those that return leave the part as it was.
  // step is negative for the right button and 3 in size while the space key is read.
  Fields f = e.current();
  switch (row) {
    case 2:
      // The right end of this row opens the frame list and that of the next row the part menu; the
      // rest of both rows steps through the numbers.
      if (x > 337) return edit_frames(e);
      e.z = cycle(e.z, step, 1, int(e.frames.size()));
      // The other frame may have fewer parts, so p cannot be carried over.
      e.p = 1;
      return;
    case 3:
      if (x > 337) return part_menu(e);
      e.p = cycle(e.p, step, 1, e.part_count());
      return;
    case 4:
    case 5: {
      const std::string chosen = browse_file(f[row == 4 ? 2 : 29], browse::k3ds, "Select a .3ds model");
      if (chosen.empty()) return;
      f[row == 4 ? 2 : 29] = chosen;
      break;
    }
    case 6: {
      std::string answer = input(300, f[30], "Morphing percentage");
      if (answer.empty()) answer = "0";
      set_num(f, 31, std::clamp(int(std::strtol(answer.c_str(), nullptr, 10)), 0, 100));
      break;
    }
    case 8: {
      const std::string chosen = browse_file(f[1], browse::kBitmap, "Select a .bmp texture");
      if (chosen.empty()) return;
      f[1] = chosen;
      break;
    }
    case 9: set_num(f, 4, cycle(num(f, 4), step, 0, 3)); break;
    case 10: set_num(f, 11, cycle(num(f, 11), step, 0, 1)); break;
    case 11: set_num(f, 10, cycle(num(f, 10), step, 0, 1)); break;
    case 12: set_num(f, 29, cycle(num(f, 29), step, 1, 6)); break;
    case 13: set_num(f, 5, cycle(num(f, 5), step, 0, 3)); break;
    case 14: set_num(f, 6, cycle(num(f, 6), step, 0, 1)); break;
    case 15: set_num(f, 7, cycle(num(f, 7), step, 0, 1)); break;
    case 16: {
      // Reads up to three numbers separated by '-'. Colours not given keep their value: "10-20"
      // leaves field 27 alone. A minus sign is a separator as well, so "-5" sets field 25 to 0 and
      // field 26 to 5.
      std::string answer = input(300, f[24] + "-" + f[25] + "-" + f[26], "RGB color");
      if (answer.empty()) answer = "255-255-255";
      size_t at = 0;
      for (int n = 25; n <= 27; ++n) {
        const size_t dash = answer.find('-', at);
        const std::string part = answer.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
        set_num(f, n, std::clamp(int(std::strtol(part.c_str(), nullptr, 10)), 0, 255));
        if (dash == std::string::npos) break;
        at = dash + 1;
      }
      break;
    }
    default: return;
  }
  e.store(f);
}

// The fields V pastes for the row under the pointer (outside the list: the placement).
std::vector<int> paste_fields(int row) {
  // Source and destination use the same field numbers, so a paste copies one property between
  // parts and leaves the rest of the line alone.
  switch (row) {
    case 4: return {3};
    case 5: return {30};
    case 6: return {31};
    case 8: return {2};
    case 9: return {4};
    case 10: return {11};
    case 11: return {10};
    case 12: return {29};
    case 13: return {5};
    case 14: return {6};
    case 15: return {7};
    case 16: return {25, 26, 27, 28};
    case -1: {
      // The scale in field 12 and the six positions in fields 13 to 24.
      std::vector<int> v;
      for (int n = 12; n <= 24; ++n) v.push_back(n);
      return v;
    }
    default: return {};
  }
}

void mouse_in_view(Editor& e, const Pass& pass) {
  // A drag that goes on below the view acts as if the pointer stood on its lower edge.
  const int y = std::clamp(pass.mouse_y, 0, kViewHeight);
  if (!(pass.buttons & 1)) e.dragging_left = false;
  if (!(pass.buttons & 2)) e.dragging_right = false;
  Fields f = e.current();
  const int g = e.active_view;
  if ((pass.pressed & 1) && pass.mouse_y < kViewHeight) {
    if (num(f, 4) == scene::kColourOnly) return;  // the click takes a colour instead
    e.dragging_left = true;
    e.drag_x0 = pass.mouse_x, e.drag_y0 = y;
    // Read from the fields of the active view, which stays the same until the button is released.
    e.drag_u0 = num(f, 2 * g + 11), e.drag_v0 = num(f, 2 * g + 12);
  }
  if ((pass.pressed & 2) && pass.mouse_y < kViewHeight) {
    e.dragging_right = true;
    e.drag_x0 = pass.mouse_x;
    e.drag_s0 = num(f, 12);
  }
  if (e.dragging_left) {
    const int u = e.drag_u0 + pass.mouse_x - e.drag_x0, v = e.drag_v0 + y - e.drag_y0;
    // Storing rewrites the file, so passes in which the pointer has not moved store nothing.
    if (u != num(f, 2 * g + 11) || v != num(f, 2 * g + 12)) {
      set_num(f, 2 * g + 11, u);
      set_num(f, 2 * g + 12, v);
      e.store(f);
    }
  } else if (e.dragging_right) {
    // Every full 10 pixels change the scale by one percent of its value at the press: from 50000,
    // a move of 57 pixels gives 5 percent, 52500. The 64-bit product cannot overflow, and the
    // lower limit of 1 keeps the scale from reaching 0.
    const int64_t s = e.drag_s0;
    const int scale = int(std::clamp<int64_t>(s + s * ((pass.mouse_x - e.drag_x0) / 10) / 100, 1, INT32_MAX));
    if (scale != num(f, 12)) {
      set_num(f, 12, scale);
      e.store(f);
    }
  }
}

void leave(Editor& e) {
  std::string name = file_name(e.name);
  // Removes an extension of three characters: "tree.v3d" becomes "tree".
  if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
  name = core::short_name(name).str();
  const std::string base = core::base_folder();
  // RENAME comes back here with the refused name as the proposal; a blank name leaves without
  // saving.
  for (;;) {
    name = input(400, name,
                 "Save visual as (blank to exit without saving)|The visual (.v3d) file will be "
                 "saved to the|" + base + "visuals/myvisual/ folder.");
    name = core::short_name(name).str();
    if (name.empty()) return;
    const std::string target = base + "visuals/myvisual/" + name + ".v3d";
    if (core::file_exists(target) &&
        message_box("Using the name '" + name + "' you will overwrite an existing file",
                    " CONTINUE ", " RENAME ") == 2) {
      // With no more input to come, asking for another name would repeat without end.
      if (platform::waiting_is_futile()) return;
      continue;
    }
    // From the lines in memory: the working copy may have missed a change it could not store.
    const std::string text = e.text();
    if (!core::write_whole(target, text.data(), text.size()))
      message_box("The visual could not be saved as '" + target + "'.|" +
                      (e.write() ? "Your changes are kept in '" + e.temp + "'." : core::last_write_error()),
                  " OK ", "");
    return;
  }
}

}  // namespace

// Builds a new list of parts, with frames numbered from 1 in the order of the entries. For the
// entries 3, 1, 1 the parts of frame 3 become frame 1, those of frame 1 become frames 2 and 3, and
// a frame 2 that is not named is dropped. An entry matching no positive frame gives a default
// part. A list of blanks gives an empty result, which edit_frames rejects.
std::vector<std::string> rearrange_frames(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& list) {
  std::vector<std::string> out;
  int j = 0;
  for (const std::string& entry : list) {
    if (entry.find_first_not_of(" \t") == std::string::npos) continue;
    // Counts the entries that are not blank, so blank lines leave no gap in the numbering.
    ++j;
    const int named = int(std::strtol(entry.c_str(), nullptr, 10));
    bool any = false;
    for (const std::string& l : lines) {
      if (frame_of(l) != named || named <= 0) continue;
      Fields f = split(l);
      set_num(f, 1, j);
      out.push_back(join(f));
      any = true;
    }
    if (!any) out.push_back(default_line(j));
  }
  return out;
}

void run_model_editor() {
  core::Str& last = project::browser_path(project::paths::visuals);
  std::string start = core::folder_part(last.view()).str();
  if (start.empty()) start = core::base_folder() + "visuals/";
  const std::string chosen = thumbnail_browser(start, 11, "Select a visual to edit");
  if (chosen.empty()) return;
  core::assign(last, chosen);
  Editor e;
  e.temp = core::config().data + "temp.tmp";
  e.name = file_name(chosen);
  // Editing happens on a copy; the chosen file is not written unless leave is given its name and
  // folder.
  if (!core::copy_file(chosen, e.temp)) {
    message_box("The visual '" + chosen + "' could not be copied to '" + e.temp + "'.", " OK ", "");
    return;
  }
  std::string text;
  core::read_whole(e.temp, text);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;  // a visual ends at its first empty line
    e.lines.push_back(line);
    at = end + 1;
  }
  // read_frames may add a default part, so the copy is written again to match the lines.
  e.read_frames();
  e.write();
  const int old_font = overlay::active_font();
  overlay::select_font(overlay::kFontSmall);
  clear_buttons();
  forget_window();
  reset_presses();
  // Passes the pointer position with no button held, so that draw chooses an active view before
  // the first real pass.
  Pass first;
  first.mouse_x = input::state().mouse_x, first.mouse_y = input::state().mouse_y;
  draw(e, first);
  for (;;) {
    // The texture view with the canvas over it, as drawn at the end of the previous pass.
    const Pass pass = read_pass();
    show(e);
    ++e.pass_count;
    if (pass.key.scan == scan::kEscape || pass.idle()) break;
    const int row = row_at(pass.mouse_x, pass.mouse_y);
    const int step = pass.key.scan == kScanSpace ? 3 : 1;
    // Copying takes the current part, wherever the pointer is; pasting depends on the row under
    // it, and outside the list it takes the placement.
    if (pass.key.scan == kScanC) e.clipboard = e.lines[e.current_index()];
    if (pass.key.scan == kScanV && !e.clipboard.empty()) {
      const Fields from = split(e.clipboard);
      Fields f = e.current();
      for (int n : paste_fields(row)) f[n - 1] = from[n - 1];
      e.store(f);
    }
    // A click in the list goes to click_row. Otherwise the view gets the pass, also when a drag
    // has left its area, so that a release out there still ends the drag.
    if (row >= 0 && (pass.left_pressed() || pass.right_pressed())) {
      click_row(e, row, pass.mouse_x, pass.left_pressed() ? step : -step);
      reset_presses();
    } else if (pass.mouse_y < kViewHeight || e.dragging_left || e.dragging_right) {
      mouse_in_view(e, pass);
    }
    // Colour-only mode: a left click outside the list takes the colour of the pixel under it.
    if (pass.left_pressed() && row < 0 && num(e.current(), 4) == scene::kColourOnly) {
      Fields f = e.current();
      const int x = std::clamp(pass.mouse_x, 0, 639), y = std::clamp(pass.mouse_y, 0, 479);
      // widen gives red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8040 becomes
      // 255, 128, 64.
      const uint32_t c = formats::widen(picture_pixel(x, y));
      set_num(f, 25, (c >> 16) & 255);
      set_num(f, 26, (c >> 8) & 255);
      set_num(f, 27, c & 255);
      e.store(f);
    }
    // Drawn after the changes of this pass, so the next call of show has them.
    draw(e, pass);
  }
  // The caller's font is restored before leave asks for a name, so those boxes use it too.
  overlay::select_font(old_font);
  overlay::canvas_clear();
  wait_release();
  flush();
  leave(e);
}

}  // namespace tools
