// The thumbnail browser: nine previews a page of images, shape and model wireframes, and the
// leading comment texts of brains, chains, projects and elements.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "core/config.h"
#include "core/files.h"
#include "formats/bitmap.h"
#include "formats/file3ds.h"
#include "formats/palette.h"
#include "formats/pcx.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "scene/visual.h"
#include "tools/brain_params/brain_params.h"
#include "tools/browsers/browser.h"
#include "tools/browsers/browser_internal.h"
#include "tools/gui.h"

namespace tools {
namespace {

using browser_detail::Entry;

// Shows a folder's files of one kind as pages of three by three previews and returns the path of
// the one clicked, or an empty string when the user leaves. The type code selects a Kind, whose
// pattern filters the listing and whose Preview decides what preview() draws. Shapes and models
// are reduced to flat edges, which draw_wireframe() scales into the cell. Turning the page,
// changing the folder and answering the erase question lead back to build(), which draws the page
// and its buttons afresh from entries_ and page_.
constexpr int kCells = 9;
constexpr int kCellWidth = 160, kCellHeight = 120;
// With cells 160 wide the columns are 40 pixels apart; with cells 120 high the rows of kCellY are
// 10 apart. Drawing and cell_at() both rely on these tables.
constexpr int kCellX[3] = {40, 240, 440};
constexpr int kCellY[3] = {80, 210, 340};
// The limit is applied in wireframe_of_model(): 749 faces are drawn, 750 are not. Shape previews
// are not subject to it.
constexpr int kSkipFaces = 750;  // wireframes of this many faces are not drawn
constexpr int kWhite = 255, kBlack = 0;

enum class Preview { image, camera, shape, none, visual, model, text };

struct Kind {
  const char* pattern;
  Preview preview;
};

// Codes not listed, including the plain image types, fall through to the PCX pattern. 12 and k3ds
// mean the same here.
Kind kind_of(int type) {
  switch (type) {
    case 0: return {"*.03d", Preview::camera};
    case 1: case 3: return {"*.a3d", Preview::shape};
    case 4: return {"*.d3d", Preview::none};
    case 11: return {"*.v3d", Preview::visual};
    case 12: case browse::k3ds: return {"*.3ds", Preview::model};
    case browse::kProject: return {"*.prj", Preview::text};
    case browse::kElement: return {"*.ele", Preview::text};
    case browse::kBrain: return {"*.brn", Preview::text};
    case browse::kChain: return {"*.chn", Preview::text};
    case browse::kBitmap: return {"*.bmp", Preview::image};
    default: return {"*.pcx", Preview::image};
  }
}

// Edges of faces seen from above: model x to the right, model z upwards.
struct Edge {
  float x1, z1, x2, z2;
};

// The modulo closes the outline: four points give the edges 0-1, 1-2, 2-3 and 3-0. The points must
// therefore come in order around the polygon.
void add_polygon(std::vector<Edge>& edges, const float (*p)[2], int n) {
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    edges.push_back({p[i][0], p[i][1], p[j][0], p[j][1]});
  }
}

// Drops y, which gives the view from above. An edge shared by two triangles is stored twice and
// simply drawn over itself.
void edges_of(const formats::TriangleList& t, std::vector<Edge>& edges) {
  for (const formats::Triangle& tr : t) {
    const float p[3][2] = {{tr.v[0].x, tr.v[0].z}, {tr.v[1].x, tr.v[1].z}, {tr.v[2].x, tr.v[2].z}};
    add_polygon(edges, p, 3);
  }
}

// Scale: the smaller of cell width / x extent and cell height / z extent; a model without
// extent along an axis is drawn by the other one alone (a single point: not at all).
void draw_wireframe(const std::vector<Edge>& edges, int x, int y) {
  if (edges.empty()) return;
  float min_x = edges[0].x1, max_x = min_x, min_z = edges[0].z1, max_z = min_z;
  for (const Edge& e : edges) {
    min_x = std::min({min_x, e.x1, e.x2});
    max_x = std::max({max_x, e.x1, e.x2});
    min_z = std::min({min_z, e.z1, e.z2});
    max_z = std::max({max_z, e.z1, e.z2});
  }
  const float ex = max_x - min_x, ez = max_z - min_z;
  if (!(ex > 0) && !(ez > 0)) return;
  // One less than the cell size, so the farthest point falls on the last pixel: an x extent of 2
  // gives 79.5, and 2 * 79.5 = 159. The huge value for a missing extent loses in the min() below,
  // leaving the other axis to decide.
  const float sx = ex > 0 ? (kCellWidth - 1) / ex : 1e30f;
  const float sz = ez > 0 ? (kCellHeight - 1) / ez : 1e30f;
  const float s = std::min(sx, sz);
  const int bottom = y + kCellHeight - 1;
  auto px = [&](float v) { return x + int((v - min_x) * s); };
  // Screen rows grow downwards while z grows upwards, so z is subtracted from the bottom row. The
  // drawing is set against the left and bottom edges of the cell, not centred.
  auto pz = [&](float v) { return bottom - int((v - min_z) * s); };
  for (const Edge& e : edges) overlay::draw_line(px(e.x1), pz(e.z1), px(e.x2), pz(e.z2), kWhite);
}

// Caption at the cell's bottom, colour 255 over a one-pixel outline in colour 0.
void caption(const std::string& text, int x, int y) {
  const int w = overlay::text_width(text);
  // A caption wider than the cell starts at its left edge and runs out to the right.
  const int tx = x + std::max(0, (kCellWidth - w) / 2);
  const int ty = y + kCellHeight - overlay::font_metrics().height - 2;
  overlay::set_drawing_colour(kBlack);
  // Draws the text at the eight neighbouring offsets first; the white text has to follow, or the
  // outline would cover it.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      overlay::pen_set(tx + dx, ty + dy);
      overlay::draw_text(text);
    }
  overlay::set_drawing_colour(kWhite);
  overlay::pen_set(tx, ty);
  overlay::draw_text(text);
}

// Number of frames of an image list: the file and its companions .002, .003 ...
int frames_of(const std::string& folder, const std::string& stem) {
  int n = 1;
  while (n < 999) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03d", n + 1);
    if (!core::file_exists(folder + stem + ext)) break;
    ++n;
  }
  return n;
}

// Fills the whole cell without keeping the picture's proportions and returns its size as text,
// such as "320x200". An empty result means the file could not be shown; the caller then leaves the
// size out of the caption.
std::string image_preview(const std::string& path, int x, int y, int type) {
  int w = 0, h = 0;
  if (type == browse::kBitmap) {
    formats::Image img;
    std::string error;
    if (!formats::load_image(path, img, &error) || img.width <= 0 || img.height <= 0) return "";
    w = img.width;
    h = img.height;
    for (int cy = 0; cy < kCellHeight; ++cy)
      for (int cx = 0; cx < kCellWidth; ++cx) {
        // Takes one source pixel per cell pixel: for a width of 640, column 159 reads 159 * 640 /
        // 160 = 636. The result stays below w because cx stays below kCellWidth, and the 64-bit
        // product cannot overflow for large pictures.
        const uint32_t rgb = img.rgb(int(int64_t(cx) * w / kCellWidth), int(int64_t(cy) * h / kCellHeight));
        overlay::canvas_row(y + cy)[x + cx] =
            uint8_t(formats::nearest_entry(int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)));
      }
  } else {
    formats::PcxImage img;
    formats::read_pcx(path, img);
    // A failed read must stop here, before the pixels and sizes are used.
    if (!img.valid) return "";
    formats::remap_to_builtin(img);
    w = img.width;
    h = img.height;
    overlay::draw_image_scaled(img.pixels.data(), w, h, x, y, x + kCellWidth - 1, y + kCellHeight - 1);
  }
  return std::to_string(w) + "x" + std::to_string(h);
}

class ThumbnailBrowser {
 public:
  ThumbnailBrowser(std::string_view folder, int type, std::string_view title)
      : folder_(browser_detail::as_folder(folder)), type_(type == 12 ? browse::k3ds : type),
        kind_(kind_of(type_)), title_(title) {
    if (folder_.empty()) folder_ = "./";
    read();
  }

  std::string run() {
    build();
    reset_presses();
    for (;;) {
      const Pass p = next_pass();
      if (p.key.scan == scan::kEscape || p.idle()) return "";
      if (p.key.scan == scan::kPageUp) { turn(-1); continue; }
      if (p.key.scan == scan::kPageDown) { turn(1); continue; }
      // Both buttons act on cells: left picks the file, right offers to erase it.
      if (!p.left_pressed() && !p.right_pressed()) continue;
      if (p.left_pressed()) {
        if (p.hovered == kCloseBox) return "";
        // The slots start at -1, so the second test keeps a hovered value of -1 from matching a
        // button that was not added yet.
        if (p.hovered == previous_ && previous_ >= 0) { turn(-1); continue; }
        if (p.hovered == next_ && next_ >= 0) { turn(1); continue; }
        if (p.hovered == change_ && change_ >= 0) {
          change_folder();
          continue;
        }
      }
      const int cell = cell_at(p.mouse_x, p.mouse_y);
      if (cell < 0) continue;
      const Entry& e = entries_[size_t(cell)];
      if (p.left_pressed()) return folder_ + e.name;
      // read() replaces entries_, so e must not be used after it. build() also runs after a
      // refusal, because the question box was shown over the page.
      if (browser_detail::ask_and_erase(folder_, e.name)) read();
      build();
    }
  }

 private:
  void read() {
    entries_.clear();
    for (Entry& e : browser_detail::list_entries(folder_, kind_.pattern))
      if (!e.folder) entries_.push_back(std::move(e));
    // Erasing can remove the last page: with ten files and page_ 1, losing one leaves a single
    // page and page_ becomes 0.
    page_ = std::clamp(page_, 0, pages() - 1);
  }
  // Rounds up, so 19 files need (19 + 8) / 9 = 3 pages. An empty folder still has one page, which
  // keeps the upper bound of the clamps at 0 or above.
  int pages() const { return std::max(1, (int(entries_.size()) + kCells - 1) / kCells); }

  void turn(int by) {
    const int page = std::clamp(page_ + by, 0, pages() - 1);
    // At the first or last page nothing changes, so the previews are not loaded again.
    if (page == page_) return;
    page_ = page;
    build();
  }

  void change_folder() {
    // The list browser returns a file, of which just the folder part is kept; "*.*" lets a file of
    // another kind serve to point at its folder.
    const std::string picked = list_browser(folder_, "*.*");
    if (!picked.empty()) {
      folder_ = std::string(core::folder_part(picked));
      page_ = 0;
      read();
    }
    // Needed after a cancel too, since the list browser has replaced both the canvas and the
    // buttons.
    build();
  }

  // The entry of the filled cell under (x, y), or -1.
  int cell_at(int x, int y) const {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        if (x < kCellX[c] || x >= kCellX[c] + kCellWidth || y < kCellY[r] || y >= kCellY[r] + kCellHeight)
          continue;
        // On page_ 2, row 1 and column 2 give 18 + 3 + 2 = entry 23. Past the end of the list the
        // cell is blank and yields -1.
        const int i = page_ * kCells + r * 3 + c;
        return i < int(entries_.size()) ? i : -1;
      }
    return -1;
  }

  void frame() {
    overlay::canvas_clear();
    clear_buttons();
    draw_window(0, 0, 639, 479, true);
    overlay::set_drawing_colour(colour(Colour::title_line));
    overlay::draw_text_centred(title_, 360, 12);
    previous_ = add_button(42, 40, 120, 64, kButtonStyle);
    button_label("<<", previous_);
    next_ = add_button(128, 40, 206, 64, kButtonStyle);
    button_label(">>", next_);
    change_ = add_button(434, 40, 598, 64, kButtonStyle);
    button_label("Change Directory", change_);
    overlay::set_drawing_colour(colour(Colour::text));
    overlay::draw_text_centred("Page " + std::to_string(page_ + 1) + " of " + std::to_string(pages()), 320, 52);
  }

  // Draws the page: every cell shows "Wait..." first and then its preview, one after another;
  // a mouse press stops the build.
  void build() {
    frame();
    const int first = page_ * kCells;
    // The last page may be partly filled: 22 files on page_ 2 give 22 - 18 = 4 cells. An empty
    // folder gives 0 and both loops are skipped.
    const int count = std::min(kCells, int(entries_.size()) - first);
    for (int i = 0; i < count; ++i) {
      const int x = kCellX[i % 3], y = kCellY[i / 3];
      overlay::fill_rect(x, y, x + kCellWidth - 1, y + kCellHeight - 1, kBlack);
      overlay::set_drawing_colour(kWhite);
      overlay::draw_text_centred("Wait...", x + kCellWidth / 2, y + kCellHeight / 2);
    }
    // Puts the waiting cells on screen before the first file is loaded, which may take a while.
    present();
    const std::string crashed = core::config().data + "crashed.txt";
    for (int i = 0; i < count; ++i) {
      // Tested before each file, so a press waits for one preview at most. Cells not reached keep
      // "Wait..." but can still be clicked, as cell_at() looks at entries_ and not at the picture.
      if (input::state().mouse_buttons) break;
      const Entry& e = entries_[size_t(first + i)];
      const std::string path = folder_ + e.name;
      // The path is written before the file is parsed and deleted afterwards. If a preview brings
      // the program down, crashed.txt stays behind and names the file, so the order of these three
      // steps matters.
      core::write_whole(crashed, path.data(), path.size(), core::Flush::to_system);
      preview(path, e.name, kCellX[i % 3], kCellY[i / 3]);
      core::delete_file(crashed);
      present();
    }
  }

  // Clears the waiting text, draws by kind and puts the caption on last so that it lies over the
  // picture. A file that cannot be read still gets its caption.
  void preview(const std::string& path, const std::string& name, int x, int y) {
    overlay::fill_rect(x, y, x + kCellWidth - 1, y + kCellHeight - 1, kBlack);
    std::string text = browser_detail::without_extension(name);
    std::vector<Edge> edges;
    switch (kind_.preview) {
      case Preview::image: {
        const std::string size = image_preview(path, x, y, type_);
        if (!size.empty()) text += " " + size;
        const int frames = frames_of(folder_, browser_detail::without_extension(name));
        if (frames > 1) text += " " + std::to_string(frames);
        break;
      }
      case Preview::camera: {
        // The camera's 640 x 480 viewport to scale.
        const int w = kCellWidth * 3 / 4, h = w * 3 / 4;
        overlay::outline_rect(x + (kCellWidth - w) / 2, y + (kCellHeight - h) / 2,
                              x + (kCellWidth + w) / 2, y + (kCellHeight + h) / 2, kWhite);
        break;
      }
      case Preview::shape: {
        std::string bytes;
        project::ShapeData shape;
        // If reading or parsing fails, edges stays empty and draw_wireframe() draws nothing.
        if (core::read_whole(path, bytes) &&
            project::parse_shape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shape))
          for (const project::ShapeFace& f : shape.faces) {
            const int n = (f.flags & project::face_flag::quad) ? 4 : 3;
            float p[4][2];
            // Walks the outline as 0-1, 1-3, 3-2, 2-0; the plain order 0, 1, 2, 3 would draw both
            // diagonals and miss two sides.
            const int order[4] = {0, 1, 3, 2};  // vertex 3 = v1 + v2 - v0 lies opposite v0
            for (int k = 0; k < n; ++k) {
              const int v = n == 4 ? order[k] : k;
              p[k][0] = float(f.v[v][0]);
              p[k][1] = float(f.v[v][2]);
            }
            add_polygon(edges, p, n);
          }
        draw_wireframe(edges, x, y);
        break;
      }
      case Preview::visual: {
        scene::VisualFile v;
        std::string source;
        if (scene::read_visual(path, v))
          for (const scene::VisualPart& part : v.lines)
            if (part.frame <= 1 && !part.source.empty()) {
              // The first part of frame 1 or lower that names a source stands for the whole
              // visual; the loop ends with it.
              source = formats::map_visual_file(part.source, formats::VisualFileKind::part);
              break;
            }
        if (!source.empty()) wireframe_of_model(source, x, y, kCellWidth > 100);
        break;
      }
      case Preview::model:
        wireframe_of_model(path, x, y, true);
        break;
      case Preview::text:
        show_brain_description(path, x - 8, y - 8, x + kCellWidth + 7, y + kCellHeight + 39, true, 400);
        break;
      case Preview::none:
        break;
    }
    caption(text, x, y);
  }

  void wireframe_of_model(const std::string& path, int x, int y, bool say_skipped) {
    bool fell_back = false;
    const formats::TriangleList t = formats::read_3ds(path, &fell_back);
    // A list that came from the fallback is not the file's own model, so the cell is left without
    // a wireframe.
    if (fell_back) return;
    if (int(t.size()) >= kSkipFaces) {
      if (say_skipped) {
        overlay::set_drawing_colour(kWhite);
        overlay::draw_paragraph("Rendering skipped", x + 4, y + 4, x + kCellWidth - 5, y + kCellHeight - 20);
      }
      return;
    }
    std::vector<Edge> edges;
    edges_of(t, edges);
    draw_wireframe(edges, x, y);
  }

  std::string folder_;
  // Must stay declared before kind_: members are initialised in declaration order, and kind_ is
  // computed from type_.
  int type_;
  Kind kind_;
  std::string title_;
  std::vector<Entry> entries_;
  int page_ = 0;
  int previous_ = -1, next_ = -1, change_ = -1;
};

}  // namespace

std::string thumbnail_browser(std::string_view folder, int type_code, std::string_view title) {
  // The user looks at files wherever he browses to; only playing confines them.
  const core::ReadAnywhere browsing;
  // The browser is constructed inside the callback, so its first folder listing also happens while
  // `browsing` is alive.
  return browser_detail::run_screen([&] { return ThumbnailBrowser(folder, type_code, title).run(); });
}

}  // namespace tools
