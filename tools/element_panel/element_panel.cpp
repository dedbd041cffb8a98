// The element panel: the form is rebuilt from data/mask.pcx at every redraw; the current slot
// is edited in place until another slot, a page key or a Ctrl key ends it.
#include "tools/element_panel/element_panel.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/files.h"
#include "formats/pcx.h"
#include "input/input.h"
#include "input/typed_keys.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "sound/selector.h"
#include "tools/brain_editor/brain_editing.h"
#include "tools/brain_params/brain_params.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"
#include "tools/settings/settings_tools.h"

namespace tools {
namespace {

namespace field = project::field;
using project::ElementType;

// These numbers index both Form::kinds and the button table in gui.cpp. They follow the order in
// which scan_mask meets the rectangles, so moving a rectangle in the mask image can renumber the
// slots.
constexpr int kNameSlot = 0, kAspectSlot = 1, kSoundSlot = 2, kBrainSlot = 3;
constexpr int kFirstValueSlot = 4, kLastValueSlot = 31;
constexpr int kFirstPageSlot = 32, kLastPageSlot = 35;
constexpr int kFormSlots = 36;  // slots with a meaning; a mask may hold up to 50

// Labels are handed out in scan order of the kValueFrame rectangles, not by slot number, so the
// list must follow the layout of the mask.
constexpr std::string_view kValueLabels[] = {
    "Position X", "Position Y", "Position Z", "Rotation X", "Rotation Y",
    "Rotation Z", "Velocity X", "Velocity Y", "Velocity Z", "Spin X",
    "Spin Y",     "Spin Z",     "Credits",    "Element ID", "Radius"};
constexpr std::string_view kGroupLabels[] = {"Name", "Aspect", "Sound", "Brain"};

constexpr std::string_view kMaskMessage =
    "The panel's form file data/mask.pcx is missing or damaged.|It must be a 640 x 480 image "
    "holding the name field, the Aspect, Sound and Brain buttons, 28 value fields and 4 page "
    "buttons, at most 50 slots.";
constexpr std::string_view kTooLong =
    "The text does not fit: an element line holds at most 1020 characters.|The field keeps its "
    "previous text.";

constexpr int kScanE = 18, kScanSpace = 57, kScanF1 = scan::kF1, kScanF2 = scan::kF1 + 1;

// An index into kinds is also the slot number in the button table. Frames are only drawn, so they
// take no slot and cannot be clicked. Empty kinds means that the mask could not be used.
struct Form {
  std::vector<MaskRect> frames;
  std::vector<int> kinds;  // by slot: mask::kField or mask::kButton
};

// Editable slot h shows element-line field h + 1 (fields 2-4 are the three choice buttons).
// The line's own list continues with field 34 for slot 32, but slot 32 is a page button: only
// field slots are edited, so field 34 stays with the boundary question.
int slot_field(int slot) { return slot >= 0 && slot <= kLastValueSlot ? slot + 1 : 0; }

// The first 36 slots must have the expected pattern: slot 0 a field, 1-3 buttons, 4-31 fields,
// 32-35 buttons. Slots from 36 on may be of either kind. The empty form that build_form returns on
// failure is rejected here by its size.
bool mask_fits(const Form& f) {
  const int n = int(f.kinds.size());
  if (n < kFormSlots || n > kButtonSlots) return false;
  for (int i = 0; i < kFormSlots; ++i) {
    const bool want_field = i == kNameSlot || (i >= kFirstValueSlot && i <= kLastValueSlot);
    if ((f.kinds[size_t(i)] == mask::kField) != want_field) return false;
  }
  return true;
}

// Both tests are needed: a field rectangle past slot 35 has the right kind but no element-line
// field behind it, so slot_field gives 0 and it cannot be edited.
bool editable(const Form& f, int slot) {
  return slot >= 0 && slot < int(f.kinds.size()) && slot_field(slot) != 0 &&
         f.kinds[size_t(slot)] == mask::kField;
}

// The next editable slot after (step 1) or before (step -1) slot h, around the table.
int step_slot(const Form& f, int h, int step) {
  const int n = int(f.kinds.size());
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n and the second
    // modulo. With 36 slots, h = 0 and step -1 this visits 35, 34, 33 and 32, which are page
    // buttons, and stops at 31. At k = n it is back at h itself.
    const int s = ((h + step * k) % n + n) % n;
    if (editable(f, s)) return s;
  }
  return h;
}

// The type is parsed from the element line at each call, so a type written by choose_aspect is
// seen by the next caller without any cache to refresh.
int element_type(int e) { return core::to_int(std::string(project::line_field(e, field::type))); }

std::string get(int e, int n) { return std::string(project::line_field(e, n)); }

// A refused text is reported to the user here, so callers need no message of their own. They need
// the result only where later steps depend on the stored value, as in choose_aspect.
bool set(int e, int n, std::string_view value) {
  if (project::line_field_set(e, n, value)) return true;
  message_box(kTooLong, " OK ", "");
  return false;
}

// Only spaces are removed, not tabs, and a text of nothing but spaces becomes empty.
std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::vector<std::string> parts(std::string_view s, char sep) {
  // Starting with one empty part means that the result has at least one element: "" gives one
  // empty part, and "a//b" gives "a", "" and "b". Empty parts are kept so that positions stay
  // meaningful and join can rebuild the text.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

std::string join(const std::vector<std::string>& p, char sep) {
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) out += (i ? std::string(1, sep) : "") + p[i];
  return out;
}

// The list split into exactly n parts, missing ones "0".
std::vector<std::string> list_of(std::string_view s, int n) {
  std::vector<std::string> p = parts(s, '/');
  // resize also cuts a longer list, so a page that uses list_of writes back exactly n parts. "7"
  // with n = 3 becomes 7, 0, 0.
  p.resize(size_t(n), "0");
  for (std::string& x : p)
    if (x.empty()) x = "0";
  return p;
}

// The whole text must be one number: "12a" gives nothing because the parse stops before the end,
// and a value too large for long long gives nothing through the error code.
std::optional<long long> parse_number(std::string_view s) {
  const std::string t = trimmed(s);
  long long v = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over: "+12" is read from the
  // 1.
  const char* b = t.data() + (!t.empty() && t[0] == '+');
  const auto r = std::from_chars(b, t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// The second condition ends question loops when no more input can come. Without it a rejected
// answer would be asked again forever.
bool cancelled() { return input::last_scan_code() == scan::kEscape || platform::waiting_is_futile(); }

// Asks until the answer is a number; out of lo..hi it is asked again (clamp false) or
// limited to the range. Escape or the end of input answers nothing (the old value stays).
std::optional<int> ask_number(std::string_view prompt, const std::string& initial, int lo, int hi,
                              bool clamp) {
  // The text lives outside the loop, so a rejected answer is offered again for correction instead
  // of the initial value.
  std::string text = initial;
  for (;;) {
    text = input(400, text, prompt);
    // Escape is tested before parsing, because the text left in the field may well be a valid
    // number that the user did not want to confirm.
    if (input::last_scan_code() == scan::kEscape) return std::nullopt;
    if (const auto v = parse_number(text)) {
      // The limits are applied in long long before narrowing to int, so 5000000000 with a range of
      // 0..1023 becomes 1023 instead of a wrapped value.
      if (clamp) return int(std::clamp<long long>(*v, lo, hi));
      if (*v >= lo && *v <= hi) return int(*v);
    }
    if (cancelled()) return std::nullopt;
  }
}

// ---- Drawing --------------------------------------------------------------------------------

// Scans and draws the form; empty kinds when the mask is unusable.
Form build_form() {
  // Each accepted rectangle is appended to kinds and added as a button in the same step.
  // add_button takes the lowest free slot, so both numberings agree only if the button table was
  // cleared beforehand, as draw_page does.
  Form f;
  formats::PcxImage img;
  formats::read_pcx(core::config().data + "mask.pcx", img);
  // scan_mask reads a full 640 x 480 block without knowing the size of the buffer, so an image of
  // another size must be turned away before the call.
  if (!img.valid || img.width != mask::kWidth || img.height != mask::kHeight) return f;
  for (const MaskRect& r : scan_mask(img.pixels.data())) {
    if (r.kind == mask::kField || r.kind == mask::kButton) {
      f.kinds.push_back(r.kind);
      // This check comes before add_button, which has no free slot for one more rectangle and
      // would return -1, leaving kinds longer than the table.
      if (f.kinds.size() > size_t(kButtonSlots)) return Form{};
      add_button(r.x1, r.y1, r.x2, r.y2, r.kind == mask::kField ? kFieldStyle : kButtonStyle);
    } else if (r.kind == mask::kValueFrame || r.kind == mask::kGroupFrame) {
      f.frames.push_back(r);
    }
  }
  return f;
}

void draw_frames(const Form& f) {
  // The two kinds of frame count separately, so they may be mixed in the mask without shifting
  // each other's labels. Frames beyond the end of a label list are drawn with an empty label.
  size_t value = 0, group = 0;
  for (const MaskRect& r : f.frames) {
    std::string_view label;
    int x2 = r.x2;
    if (r.kind == mask::kValueFrame) {
      x2 += 4;
      if (value < std::size(kValueLabels)) label = kValueLabels[value++];
    } else if (group < std::size(kGroupLabels)) {
      label = kGroupLabels[group++];
    }
    // The title band is as high as the current font plus 3 pixels, so the font must be selected
    // before the page is drawn. The fill below stops at the frame's bottom when the frame is lower
    // than the band.
    const int band = r.y1 + overlay::font_metrics().height + 3;
    overlay::outline_rect(r.x1, r.y1, x2, r.y2, colour(Colour::title_fill));
    overlay::fill_rect(r.x1, r.y1, x2, std::min(band, r.y2), colour(Colour::title_fill));
    overlay::set_drawing_colour(255);
    overlay::draw_paragraph(label, r.x1 + 2, r.y1 + 1, x2 - 2, band - 1);
  }
}

// An empty caption means that the type has no such page: draw_page then paints the button over and
// open_page ignores the click. Pages 1 and 2 are the same for all types, while pages 0 and 3
// depend on the type.
std::string_view page_caption(int type, int page) {
  static constexpr std::string_view kCaptions[] = {"Animation Params", "Sound Params",
                                                   "Brain Params", "Display Area",
                                                   "Counter Properties", "Rendering Params"};
  if (page == 0) return type == project::kCamera ? kCaptions[5] : kCaptions[0];
  if (page < 3) return kCaptions[size_t(page)];
  if (type == project::kCamera || type == project::kSprite || type == project::kBackground)
    return kCaptions[3];
  if (type == project::kCounter) return kCaptions[4];
  return "";
}

// The text slot h shows.
std::string slot_text(const Form& f, int e, int h) {
  const int type = element_type(e);
  // The editable test comes first, so the cases below only deal with buttons. The brain button and
  // slots past 35 fall through to an empty text.
  if (editable(f, h)) return get(e, slot_field(h));
  if (h == kAspectSlot)
    return type == project::kCamera || type == project::kLight
               ? ""
               : core::name_part(project::line_field(e, field::aspect)).str();
  if (h == kSoundSlot) return core::name_part(project::line_field(e, field::sound)).str();
  if (h >= kFirstPageSlot && h <= kLastPageSlot)
    return std::string(page_caption(type, h - kFirstPageSlot));
  return "";
}

// The order matters. The table is emptied so that slots count from 0, and the window is painted
// before build_form, whose buttons would otherwise be covered. An empty form as result tells
// run_element_panel to stop.
Form draw_page(int e) {
  overlay::canvas_clear();
  clear_buttons();
  draw_window(0, 0, 639, 479, true);
  Form f = build_form();
  if (!mask_fits(f)) return Form{};
  draw_frames(f);
  overlay::set_drawing_colour(255);
  overlay::draw_text_centred(project::element_type_name(element_type(e)), 360, 13);
  overlay::set_drawing_colour(colour(Colour::text));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      // The twelve marks stand at x = 98, 302 and 506 on rows y = 134, 204, 274 and 344. These are
      // fixed positions that do not come from the mask, so a changed form layout needs changes
      // here too.
      overlay::pen_set(98 + 204 * col, 134 + 70 * row);
      overlay::draw_text("+/-");
    }
  for (int h = 0; h < int(f.kinds.size()); ++h) {
    const std::string text = slot_text(f, e, h);
    if (h >= kFirstPageSlot && h <= kLastPageSlot && text.empty()) {
      // A page the type does not have: no button stands there (a click on it does nothing). The
      // border's last tiles reach up to 3 pixels beyond the rectangle.
      int x1, y1, x2, y2;
      if (button_rect(h, x1, y1, x2, y2)) overlay::fill_rect(x1, y1, x2 + 3, y2 + 3, colour(Colour::window));
    } else if (editable(f, h)) {
      int x1, y1, x2, y2;
      button_rect(h, x1, y1, x2, y2);
      overlay::set_drawing_colour(colour(Colour::input_text));
      // Edited texts start at a fixed offset from the corner of their field, unlike button
      // captions, which button_label centres.
      overlay::pen_set(x1 + 8, y1 + 5);
      overlay::draw_text(text);
    } else {
      button_label(text, h);
    }
  }
  return f;
}

// ---- Aspect, sound, brain -------------------------------------------------------------------

// Where the last aspect chosen for a type is kept: its line of data/curpaths.ini (for tracks
// the track path, which is not stored); null for cameras and lights, which pick no file.
core::Str* remembered_aspect(int type) {
  namespace paths = project::paths;
  switch (type) {
    case project::kShape3D:
    case project::kShadow: return &project::browser_path(paths::shapes);
    case project::kFlatShape: return &project::browser_path(paths::images);
    case project::kSprite: return &project::browser_path(paths::sprites);
    case project::kFrame: return &project::browser_path(paths::frames);
    case project::kBackground: return &project::browser_path(paths::backgrounds);
    case project::kCounter: return &project::browser_path(paths::counters);
    case project::kTrack: return &project::track_path();
    case project::kVisual: return &project::browser_path(paths::visuals);
    case project::kBoundary: return &project::browser_path(paths::models_3ds);
    default: return nullptr;
  }
}
// The types an aspect was chosen for since the panel opened.
struct PanelState {
  // Indexed by element type without a check, so the type must lie in 0..kTypeCount-1.
  // choose_aspect tests this before it calls aspect_start or sets an entry.
  bool chosen[project::kTypeCount] = {};
  void reset() { *this = PanelState{}; }
};
constinit PanelState g_panel;

// The browser starts at the element's own aspect; after a choice of the same type, or for an
// element without a readable aspect, at the path remembered for the type.
std::string aspect_start(int e, int type) {
  const std::string current = project::line_path(e, field::aspect).str();
  const core::Str* remembered = remembered_aspect(type);
  // For a type not yet chosen in this session the element's own file wins as long as it exists.
  // Once a choice was made, the remembered path wins even over an existing file, so several
  // elements of one type can be filled from the same folder in a row.
  if (remembered && !remembered->view().empty() && (g_panel.chosen[type] || !core::file_exists(current)))
    return std::string(remembered->view());
  return current;
}

// The setting has three parts: type, colour and intensity. Escape at one question keeps that part
// and goes on to the next question, and the joined list is written once at the end.
void ask_light(int e) {
  std::vector<std::string> p = list_of(project::line_field(e, field::type_settings), 3);
  if (auto t = ask_number("Light type (0=ambient 1=point 2=spot 3=directional 4=parallelpoint)",
                          p[0], 0, 4, true))
    p[0] = std::to_string(*t);
  for (;;) {
    const std::string text = input(400, p[1], "Light color (r-g-b, max 255-255-255)");
    if (input::last_scan_code() == scan::kEscape) break;
    // The dash is the separator, so a negative component cannot be entered: "-5-0-0" splits into
    // four parts and is asked again.
    std::vector<std::string> rgb = parts(text, '-');
    bool ok = rgb.size() == 3;
    for (std::string& c : rgb) {
      const auto v = parse_number(c);
      ok = ok && v.has_value();
      // Components are limited one by one, so "300-20-10" is stored as "255-20-10". A component
      // that is not a number makes the whole answer invalid, and p[1] stays as it was.
      if (v) c = std::to_string(std::clamp<long long>(*v, 0, 255));
    }
    if (ok) {
      p[1] = join(rgb, '-');
      break;
    }
    if (cancelled()) break;
  }
  if (auto i = ask_number("Light intensity (max 1023)", p[2], 0, 1023, true)) p[2] = std::to_string(*i);
  set(e, field::type_settings, join(p, '/'));
}

void display_area_page(int e);
void counter_page(int e);

// The steps are: pick a file, ask the questions that belong to the type, store the path and the
// type, then open the settings that go with it. Cameras get a fixed file without a browser, and
// lights have no file at all.
void choose_aspect(int e) {
  const int type = element_type(e);
  // The type comes from editable project text and indexes PanelState::chosen, so a value outside
  // the table ends the choice here.
  if (type < 0 || type >= project::kTypeCount) return;
  const std::string start = aspect_start(e, type);
  std::string chosen, stored;
  if (type == project::kTrack) {
    chosen = list_browser(core::folder_part(start).view(), "*.i3d");
  } else if (type == project::kCamera) {
    chosen = core::base_folder() + "cameras/default_.03d";
  } else if (type != project::kLight) {
    chosen = thumbnail_browser(core::folder_part(start).view(), type, "Select an aspect");
  }
  // Leaving the browser without a file, or with one that does not exist, returns before anything
  // in the element has been changed.
  if (type != project::kLight && (chosen.empty() || !core::file_exists(chosen))) return;
  stored = chosen;
  if (type == project::kFlatShape) {
    const int yes = message_box("Do you want auto-translucency?", " YES ", " NO ");
    // The bit with value 4 means no auto-translucency: YES clears it and NO sets it. Options of 6
    // become 2 after YES and stay 6 after NO; the other bits are kept.
    const uint32_t options = uint32_t(core::to_int(get(e, field::options)));
    set(e, field::options, std::to_string(yes == 1 ? options & ~4u : options | 4u));
  } else if (type == project::kBoundary) {
    // The field is stored inverted: "0" stands for flipped faces and "1" for unflipped ones, both
    // in this status text and in the value written after the answer.
    const std::string now = get(e, field::flip_faces) == "0" ? "YES" : "NO";
    const int yes = message_box(
        "Do you want all faces flipped?|Currently is " + now +
            "|Note: 3d models generated by 3D Studio and many|other modelers don't need face "
            "flipping, but all models|included in the Zuvel package require it",
        " YES ", " NO ");
    set(e, field::flip_faces, yes == 1 ? "0" : "1");
    // The element refers to the .m3d file of the same name, while chosen keeps the name that was
    // picked: "ship.3ds" is stored as "ship.m3d". The length test keeps substr from being given a
    // negative count.
    if (stored.size() >= 4) stored = stored.substr(0, stored.size() - 4) + ".m3d";
  }
  if (type != project::kLight) {
    // If the path does not fit into the element line, the type and the remembered path are left
    // alone, so the new type is not combined with the old aspect.
    if (!set(e, field::aspect, project::path_to_file(stored).view())) return;
    // The picked file is remembered, not the stored name, so for a boundary the next browser
    // starts from the file with its original extension.
    if (core::Str* remembered = remembered_aspect(type)) core::assign(*remembered, chosen);
    g_panel.chosen[type] = true;
  }
  set(e, field::type, std::to_string(type));
  if (type == project::kSprite || type == project::kBackground) {
    // A background needs exactly five parts. Any other count is replaced by the defaults before
    // display_area_page, which changes only the first four and so keeps "256x256".
    if (type == project::kBackground && parts(get(e, field::type_settings), '/').size() != 5)
      set(e, field::type_settings, "160/120/479/359/256x256");
    display_area_page(e);
  } else if (type == project::kCamera) {
    std::vector<std::string> p = parts(get(e, field::type_settings), '/');
    // A camera setting has seven parts, and the last is the field of view. Only that part is asked
    // for, and a value outside 6-9 is asked again rather than limited.
    if (p.size() != 7) p = parts("160/120/479/359/0/20&40/8", '/');
    if (auto v = ask_number("Field Of View (6-9)", p[6], 6, 9, false)) p[6] = std::to_string(*v);
    set(e, field::type_settings, join(p, '/'));
  } else if (type == project::kCounter) {
    counter_page(e);
  } else if (type == project::kLight) {
    ask_light(e);
  }
}

// The selector is handed the browser and the message box and works on the element by its index.
// Nothing comes back here, so the changed field is seen when run_element_panel redraws the page.
void choose_sound(int e) {
  sound::SelectorServices s;
  s.list_browser = list_browser;
  s.message_box = message_box;
  sound::select_sound(e, s);
}

void choose_brain(int e) {
  // The confirmation comes before the browser, because taking another brain discards the changes
  // made to the current one. Only the first button, value 1, goes on.
  if (message_box("Load Brain. Current brain modifications will be lost!", " CONTINUE ",
                  " ABORT ") != 1)
    return;
  core::Str& last = project::browser_path(project::paths::brains);
  std::string folder = core::folder_part(last.view()).str();
  if (folder.empty()) folder = core::base_folder() + "brains/";
  const std::string chosen = thumbnail_browser(folder, browse::kBrain, "Select a brain");
  if (chosen.empty()) return;
  // The path is remembered before the brain is assigned, so the next browser opens in this folder
  // even if the assignment fails. The parameters are opened only after a successful one.
  core::assign(last, chosen);
  if (project::assign_brain(e, chosen)) edit_brain_parameters(e);
}

// ---- Parameter pages ------------------------------------------------------------------------

void sound_page(int e) {
  // Part 2 of the five is not asked for, but it is carried through the split and join unchanged
  // unless it was empty, which list_of turns into "0". The questions come in another order than
  // the stored parts, hence the part numbers in the table.
  std::vector<std::string> p = list_of(project::line_field(e, field::sound_settings), 5);
  struct Ask { int part; std::string_view prompt; int lo, hi; };
  static constexpr Ask kAsks[] = {
      {0, "Sound rate (4096=original)", 1, 65535},
      {4, "Volume attenuation (0=max volume, -100=silence)", -100, 0},
      {1, "Distance for maximum volume level (meters)", 0, 1000000},
      {3, "Loop Play (0) or Single Play (1)", 0, 1},
  };
  for (const Ask& a : kAsks)
    if (auto v = ask_number(a.prompt, p[size_t(a.part)], a.lo, a.hi, true)) p[size_t(a.part)] = std::to_string(*v);
  set(e, field::sound_settings, join(p, '/'));
}

// Left, top and right, bottom of the display area (the first four parts of field 37) set with
// the display-area tool over the images of all frame elements, as they cover the screen in play.
void display_area_page(int e) {
  std::vector<std::string> p = parts(get(e, field::type_settings), '/');
  // The list is only lengthened here, not cut to four, because a background has a fifth part and a
  // camera has seven that must survive the edit.
  if (p.size() < 4) p.resize(4);
  int edge[4];
  for (int i = 0; i < 4; ++i) edge[i] = core::to_int(p[size_t(i)]);
  // The buffer starts filled with zeros, and the same buffer is passed for every frame element in
  // project order, so their pictures are gathered in one image.
  std::vector<uint8_t> backdrop(size_t(overlay::kCanvasWidth) * overlay::kCanvasHeight);
  for (int k = 0; k <= project::elements().last; ++k)
    if (element_type(k) == project::kFrame)
      overlay::frame_picture(project::line_path(k, field::aspect).view(), backdrop.data());
  display_area_tool(edge[0], edge[1], edge[2], edge[3], backdrop.data());
  for (int i = 0; i < 4; ++i) p[size_t(i)] = std::to_string(edge[i]);
  set(e, field::type_settings, join(p, '/'));
}

// The digit count is stored as a power of ten: the first part is 10^(digits-1), so 4 digits are
// kept as 1000, and the number of characters in the stored value gives the count back.
void counter_page(int e) {
  std::vector<std::string> p = list_of(project::line_field(e, field::type_settings), 3);
  // A missing or zero value becomes 1, whose single character offers one digit as the starting
  // answer.
  const std::string place = std::to_string(std::max(1, core::to_int(p[0])));
  if (auto d = ask_number("Number of digits (1-10)", std::to_string(place.size()), 1, 10, false)) {
    long long v = 1;
    for (int i = 1; i < *d; ++i) v *= 10;
    p[0] = std::to_string(v);
  }
  if (auto m = ask_number("Mantissa digits (0-9)", "0", 0, 9, false)) {
    long long v = 1;
    for (int i = 0; i < *m; ++i) v *= 10;
    // m mantissa digits are stored as 10^m, so 2 gives "100". Zero digits are stored as "0" and
    // not as 10^0 = 1.
    p[1] = *m == 0 ? "0" : std::to_string(v);
  }
  const bool sign = core::to_int(p[2]) != 0;
  const int answer = message_box(std::string("Do you want the counter sign?|Currently is ") +
                                     (sign ? "YES" : "NO"),
                                 " NO ", " YES ");
  // The NO button comes first in this box, so YES is answer 2, unlike the other questions of the
  // panel, where YES is 1.
  p[2] = answer == 2 ? "1" : "0";
  set(e, field::type_settings, join(p, '/'));
}

void open_page(int e, int page) {
  const int type = element_type(e);
  switch (page) {
    case 1: sound_page(e); break;
    case 2: edit_brain_parameters(e); break;
    case 3:
      if (type == project::kCounter) counter_page(e);
      else if (!page_caption(type, 3).empty()) display_area_page(e);
      break;
    default: break;  // Animation Params and Rendering Params have no action
  }
}

}  // namespace

// A rectangle is found by its top-left corner: a non-zero pixel that starts a run in its row and
// has a zero pixel above it. Its size is then measured along the top edge and down the right edge.
// Rectangles must be separated by zero pixels, or they merge. The kind is the corner's value;
// other pixels are only tested for zero.
std::vector<MaskRect> scan_mask(const unsigned char* px) {
  std::vector<MaskRect> out;
  auto at = [&](int x, int y) { return int(px[size_t(y) * mask::kWidth + x]); };
  for (int y = 0; y < mask::kHeight; ++y) {
    bool in_run = false;
    for (int x = 0; x < mask::kWidth; ++x) {
      const int v = at(x, y);
      if (v == 0) {
        in_run = false;
        continue;
      }
      // The pixel above excludes the lower rows of a rectangle already found, and in_run excludes
      // the rest of its top row.
      if (in_run || (y > 0 && at(x, y - 1) != 0)) continue;
      in_run = true;
      MaskRect r{x, y, mask::kWidth - 1, mask::kHeight - 1, v};
      // The search starts two pixels on, so a rectangle is taken to be at least two pixels wide.
      // With pixels 10 to 59 set, the first zero is at 60 and x2 becomes 59. Without a zero it
      // reaches the last column.
      for (int i = x + 2; i < mask::kWidth; ++i)
        if (at(i, y) == 0) { r.x2 = i - 1; break; }
      r.x2 = std::max(r.x2, x + 1);
      // A corner in the last column would get x2 = 640 from the minimum width. It is brought back
      // to 639, because the next loop reads the column x2.
      if (r.x2 >= mask::kWidth) r.x2 = mask::kWidth - 1;
      for (int j = y + 2; j < mask::kHeight; ++j)
        if (at(r.x2, j) == 0) { r.y2 = j - 1; break; }
      r.y2 = std::max(r.y2, std::min(y + 1, mask::kHeight - 1));
      out.push_back(r);
    }
  }
  return out;
}

// Each pass feeds one key to the text of the current slot h. When something ends the editing, the
// text is stored, one action is carried out, and the page is rebuilt from the element line.
// Nothing that an action changes has to be reported back, since the redraw reads it again.
void run_element_panel(const PanelServices& services) {
  // Without elements there would be no valid e, and the page keys would divide by a count of zero.
  if (project::elements().last < 0) {
    platform::message("The project holds no element.");
    return;
  }
  g_panel.reset();
  overlay::select_font(overlay::kFontNormal);
  int e = project::limit_current_element();
  int h = kNameSlot;
  bool redraw = true;
  Form f;
  std::string text;
  for (;;) {
    if (redraw) {
      f = draw_page(e);
      if (f.kinds.empty()) {
        platform::message(std::string(kMaskMessage));
        break;
      }
      if (!editable(f, h)) h = step_slot(f, h, 1);
      // The working copy is read again at each redraw, so a text that set refused is replaced on
      // the form by the stored one.
      text = get(e, slot_field(h));
      set_field_cursor(-1, 0);
      // A button that is still down is recorded as already seen, so it is not reported as a new
      // press on the fresh page.
      reset_presses();
      redraw = false;
    }
    Pass p = next_pass();
    const bool ctrl = (input::modifiers() & 4) != 0;
    const int sc = p.key.scan;
    // A click inside the slot being edited is left out, so it does not end the editing.
    const bool clicked_other = p.left_pressed() && p.hovered >= 0 && p.hovered != h &&
                               p.hovered < int(f.kinds.size());
    const bool close = p.left_pressed() && p.hovered == kCloseBox;
    const bool ends = sc == scan::kEscape || sc == scan::kUp || sc == scan::kDown ||
                      sc == scan::kPageUp || sc == scan::kPageDown || sc == kScanF1 ||
                      sc == kScanF2 || (ctrl && (sc == kScanE || sc == kScanSpace)) ||
                      clicked_other || close || p.idle();
    // Keys that end the editing, and any key held with Ctrl, are replaced by an empty one so that
    // they do not change the text as well. text_field still runs in each pass.
    text = text_field(text, ends || ctrl ? Key{} : p.key, h);
    if (!ends) continue;

    // The slot's text goes into its field; a field cannot hold '|'.
    std::string stored = text;
    std::erase(stored, '|');
    if (h == kNameSlot) stored = trimmed(stored);
    // An unchanged text is not written. Storing comes before the test for leaving, so Escape and
    // the close box keep what was typed instead of discarding it.
    if (stored != get(e, slot_field(h))) set(e, slot_field(h), stored);
    redraw = true;

    if (sc == scan::kEscape || close || p.idle()) break;
    const int count = project::element_count();
    if (sc == scan::kUp) h = step_slot(f, h, -1);
    else if (sc == scan::kDown) h = step_slot(f, h, 1);
    else if (sc == scan::kPageUp) e = (e + count - 1) % count;
    else if (sc == scan::kPageDown) e = (e + 1) % count;
    else if (ctrl && sc == kScanSpace) {
      if (services.test_play) services.test_play();
      // Test play may leave another font selected, and the page layout depends on the metrics of
      // the normal one.
      overlay::select_font(overlay::kFontNormal);
    } else if (ctrl && sc == kScanE) {
      edit_brain(e);
    } else if (sc == kScanF1) {
      run_settings_menu();
    } else if (sc == kScanF2) {
      save_recorded_track();
    } else if (clicked_other) {
      // Slots from 36 on match none of these cases, so clicking an extra rectangle of the mask
      // only stores the text and redraws.
      const int s = p.hovered;
      if (editable(f, s)) h = s;
      else if (s == kAspectSlot) choose_aspect(e);
      else if (s == kSoundSlot) choose_sound(e);
      else if (s == kBrainSlot) choose_brain(e);
      else if (s >= kFirstPageSlot && s <= kLastPageSlot) open_page(e, s - kFirstPageSlot);
    }
    project::elements().current = e;
    // The page waits for the release so that the click or key that caused this action does not
    // start another one on the redrawn form.
    wait_release();
  }
  // Leaving the loop by break skips the assignment inside it, so the current element is recorded
  // here as well.
  project::elements().current = e;
}

}  // namespace tools
