// `zuvel check PROJECT.prj`: reads a project as play would and names every problem with its
// place, "file:line: message", so that nothing falls back silently.
#include "shell/commands/check_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "brain/compiler.h"
#include "core/files.h"
#include "core/strings.h"
#include "overlay/image.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "project/project_file.h"
#include "scene/visual.h"
#include "shell/commands/commands.h"
#include "simulation/boundary_map.h"
#include "simulation/track.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// Works in two passes. The first splits the project into lines, pairs element lines with their '@'
// sections and tests fields, named files, brain parameters and the collision map on the raw text.
// The second loads the project into the shared element list, compiles the brains and turns the
// compiler's diagnostics back into places a user can open. The second pass needs the section lines
// found by the first, so the order must stay. Findings gather in one list through the add lambda,
// and cmd_check prints that list and derives the exit status from it.
constexpr int kMinFields = 48;
constexpr int kMaxFields = 50;

// Fields that hold one number (decimal, up to three decimals); the others are texts or lists.
constexpr int kNumberFields[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                 36, 40, 42, 43, 44, 45, 46, 47, 48};

// Takes an optional sign, then digits with at most one point, and needs at least one digit: "-.5"
// and "8." pass, while "", "-", ".", "1e3" and " 8" fail.
bool reads_as_number(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

std::string field_of(std::string_view line, int n) { return std::string(project::field_view(line, n)); }

// Fields are separated by '|', so there is one more field than there are bars: "a|b|" has 3, the
// last one empty, and an empty line has 1.
int field_count(std::string_view line) {
  int n = 1;
  for (char c : line) n += c == '|';
  return n;
}

// The start of an element's messages, such as "element 0 'Car'"; the index counts from 0, unlike
// the file lines.
std::string element_place(int index, std::string_view line) {
  return "element " + std::to_string(index) + " '" + field_of(line, project::field::name) + "'";
}

// A path as play opens it: '\' becomes '/', "./" the base folder.
std::string opened_path(std::string_view text) {
  return std::string(project::path_from_file(text).view());
}

// The file play takes in place of a missing aspect file, by element type, as the project writes
// it; "" for the types that load no file (lights, type 4) and for numbers that are no type.
std::string default_aspect(int type) {
  const char* file = nullptr;
  switch (type) {
    case project::kCamera: file = project::kDefaultCamera; break;
    case project::kShape3D:
    case project::kShadow: file = project::kDefaultShape; break;
    case project::kFlatShape: file = overlay::kDefaultImage; break;
    case project::kSprite: file = overlay::kDefaultSprite; break;
    case project::kFrame: file = overlay::kDefaultFrame; break;
    case project::kBackground: file = overlay::kDefaultBackground; break;
    case project::kCounter: file = overlay::kDefaultCounter; break;
    case project::kTrack: file = sim::kDefaultTrack; break;
    case project::kVisual: file = scene::kDefaultVisual; break;
    // Returns directly because this name needs the data folder in front, not just the "./" that
    // the other defaults get below.
    case project::kBoundary: return std::string("./data/") + sim::kDefaultMap;  // in the data folder
    // The empty result makes check_project skip the aspect message for this type.
    default: return "";
  }
  return std::string("./") + file;
}

// Why play does not read a resource file: "" when it reads it.
std::string unread_resource(const std::string& path) {
  // Both reasons below begin with a blank, because the caller appends them straight after the file
  // name.
  if (core::resource_exists(path)) return "";
  return core::file_exists(path) ? " lies outside the base folder" : " does not exist";
}

// An element line joined with its brain section. The two stand in different parts of the file and
// are matched by order alone: the first '@' section belongs to the first element.
struct Element {
  int file_line = 0;
  std::string line;
  int section_line = 0;         // the '@' line of its brain section, 0 when there is none
  std::string section;          // the brain source of that section, CR LF
};

}  // namespace

std::vector<Problem> check_project(const std::string& path) {
  std::vector<Problem> out;
  auto add = [&](const std::string& file, int line, std::string message) {
    out.push_back({file, line, std::move(message)});
  };
  std::string bytes;
  if (!core::read_whole(path, bytes)) {
    add(path, 0, "the project cannot be read");
    return out;
  }
  std::vector<std::string> lines;
  core::TextLines reader(bytes);
  for (std::string_view l; reader.next(l);) lines.emplace_back(l);

  // Description lines, the count line, element lines while field 36 is not empty, the
  // project line, then the '@' sections.
  size_t at = 0;
  while (at < lines.size() && !lines[at].empty() && lines[at][0] == ';') ++at;
  // Taken before the index moves on, since the count mismatch is reported here after the elements
  // are read. At the end of the file it names the line after the last one.
  const int count_line = int(at) + 1;
  long declared = -1;
  if (at >= lines.size()) {
    add(path, count_line, "the element count line is missing");
  } else {
    const std::string& c = lines[at];
    char* end = nullptr;
    declared = std::strtol(c.c_str(), &end, 10);
    // The empty test is needed on its own: for an empty text strtol leaves end at the closing
    // zero, which looks like a full match. "12x" stops at 'x' and is refused.
    if (c.empty() || *end) {
      add(path, count_line, "the element count '" + c + "' is not a number");
      // Back to -1, so that a bad count is reported once and not compared with the number of
      // element lines as well.
      declared = -1;
    }
    ++at;
  }
  std::vector<Element> elements;
  bool project_line = false;
  for (; at < lines.size(); ++at) {
    // A section before the project line ends the element list too; project_line then stays false
    // and the missing line is reported below.
    if (!lines[at].empty() && lines[at][0] == '@') break;
    if (project::field_view(lines[at], project::field::type).empty()) {
      project_line = true;
      ++at;
      break;
    }
    elements.push_back({int(at) + 1, lines[at], 0, {}});
  }
  if (declared >= 0 && declared != long(elements.size()))
    add(path, count_line, "the project says " + std::to_string(declared) + " elements but has " +
                              std::to_string(elements.size()) + " element lines");
  // The first surplus line sits at index kMaxElements, which exists because the size is greater
  // than that. One message stands for the surplus lines after it too.
  if (elements.size() > size_t(project::kMaxElements))
    add(path, elements[project::kMaxElements].file_line,
        "more than " + std::to_string(project::kMaxElements) +
            " elements: this line and the ones after it are not loaded");
  if (!project_line) add(path, int(at) + 1, "the project line (background|repetitions|network list) is missing");

  // Brain sections, in element order.
  size_t section = 0;
  for (; at < lines.size(); ++at) {
    if (!lines[at].empty() && lines[at][0] == '@') {
      if (section < elements.size()) elements[section].section_line = int(at) + 1;
      // Counts on past the last element, so the text of surplus sections fails the bounds test
      // below and is dropped instead of joining the last element's brain.
      ++section;
    } else if (section > 0 && section - 1 < elements.size()) {
      elements[section - 1].section += lines[at] + "\r\n";
    }
  }

  bool camera_on = false;
  // Stops at the load limit, because the elements past it were already reported as not loaded.
  for (size_t i = 0; i < elements.size() && i < size_t(project::kMaxElements); ++i) {
    const Element& e = elements[i];
    const std::string place = element_place(int(i), e.line);
    const int fields = field_count(e.line);
    if (fields < kMinFields || fields > kMaxFields)
      add(path, e.file_line, place + " has " + std::to_string(fields) + " fields, " +
                                 std::to_string(kMinFields) + " expected");
    for (int f : kNumberFields) {
      // kNumberFields is in rising order, so the first field past the end of the line ends the
      // loop. A new entry must keep that order.
      if (f > fields) break;
      const std::string t = field_of(e.line, f);
      if (!t.empty() && !reads_as_number(t))
        add(path, e.file_line, place + ": field " + std::to_string(f) + " '" + t +
                                   "' is not a number (write it as 8 or 8.5)");
    }
    const int type = std::atoi(field_of(e.line, project::field::type).c_str());
    const std::string aspect = field_of(e.line, project::field::aspect);
    const std::string fallback = default_aspect(type);
    const std::string aspect_unread = unread_resource(opened_path(aspect));
    // Two conditions: the type has a default file, and the named file cannot be read. The message
    // then also tells whether the default itself can be read.
    if (!fallback.empty() && !aspect_unread.empty())
      add(path, e.file_line, place + ": the aspect file " + aspect + aspect_unread + " (play " +
                                 (core::resource_exists(opened_path(fallback))
                                      ? "shows its type's default " + fallback + " instead)"
                                      : "would show its type's default " + fallback +
                                            ", which is missing too)"));
    const std::string sound = field_of(e.line, project::field::sound);
    // An empty field means no sound, so only a named file is looked up.
    const std::string sound_unread = sound.empty() ? "" : unread_resource(opened_path(sound));
    if (!sound_unread.empty())
      add(path, e.file_line, place + ": the sound file " + sound + sound_unread +
                                 " (play gives it no sound)");
    const std::string brain = field_of(e.line, project::field::brain);
    std::string source;
    // Without a brain file of its own the element uses its '@' section, which may be empty and is
    // then checked as an empty source.
    if (brain == "-" || brain.empty()) {
      source = e.section;
    } else if (!core::read_whole(opened_path(brain), source)) {
      add(path, e.file_line, place + ": the brain file " + brain +
                                 " does not exist (the element's brain does nothing)");
    }
    // Brain parameters (field 35) against the brain's declarations.
    const std::vector<brain::DeclaredVariable> decls = brain::declared_variables(source);
    const std::string params = field_of(e.line, project::field::parameters);
    // The field is a list split by '/': item 1 is the number of variables, then three items follow
    // for each variable.
    const int given = params.empty() ? 0 : std::atoi(std::string(project::field_view(params, 1, '/')).c_str());
    // The counts are compared first. The loop runs only when they are equal, which keeps decls[k]
    // in range.
    bool kinds_match = given == int(decls.size());
    for (int k = 0; kinds_match && k < given; ++k) {
      // The kind is the second of the list's items for k = 0 and the fifth for k = 1, by 3 * k +
      // 2.
      const int kind = std::atoi(std::string(project::field_view(params, 3 * k + 2, '/')).c_str());
      // A declared kind of 0 is written as 7 in the parameter list; the other kinds are compared
      // as they are.
      kinds_match = kind == (decls[size_t(k)].kind == 0 ? 7 : decls[size_t(k)].kind);
    }
    if (!kinds_match && (given > 0 || !decls.empty()))
      add(path, e.file_line, place + ": its brain parameters (field 35) list " +
                                 std::to_string(given) + " entries but the brain declares " +
                                 std::to_string(decls.size()) +
                                 (given == int(decls.size()) ? " of other kinds" : "") +
                                 " (play uses the values in field 35)");
    const int options = std::atoi(field_of(e.line, project::field::options).c_str());
    if (type == project::kCamera && (options & project::option::starts_on)) camera_on = true;
  }
  if (!elements.empty() && !camera_on) add(path, 0, "no camera starts on: the run shows no picture");

  // Collision file: the map's pairs must name elements of the project.
  const std::string col = std::string(project::collision_path(path).view());
  std::string map;
  if (!core::read_whole(col, map)) {
    add(col, 0, "the collision file is missing: no pair of elements collides and the view "
                "settings are the defaults");
  } else if (map.size() != size_t(project::kCollisionFileBytes)) {
    add(col, 0, "the collision file has " + std::to_string(map.size()) + " bytes, " +
                    std::to_string(project::kCollisionFileBytes) + " expected");
  } else {
    // The number of elements that can be loaded; indexes from n upwards name nothing.
    const int n = int(std::min(elements.size(), size_t(project::kMaxElements)));
    int stray = 0, first_i = -1, first_j = -1;
    for (int i = 0; i < 256; ++i)
      for (int j = std::max(i + 1, n); j < 256; ++j) {
        // These 36 bytes lie inside the map's index range but hold view settings, so a value other
        // than zero there is no collision pair.
        if (i * 256 + j >= project::kViewSettingsByte && i * 256 + j < project::kViewSettingsByte + 36)
          continue;
        if (map[size_t(i * 256 + j)] == 0) continue;
        if (stray++ == 0) first_i = i, first_j = j;
      }
    if (stray > 0)
      add(col, 0, std::to_string(stray) + " collision pair" + (stray == 1 ? "" : "s") +
                      " name elements the project does not have (the first: " +
                      std::to_string(first_i) + " and " + std::to_string(first_j) + ")");
  }

  // Brains, compiled as play compiles them: each element's brain file, or its section written
  // to a scratch file.
  project::project_load(path, project::BrainCopies::none);
  std::error_code ec;
  // The process number in the name keeps two checks running at once out of each other's files. The
  // error code arguments make the file system calls report failure without throwing.
  const fs::path scratch = fs::temp_directory_path(ec) / ("zuvel_check_" + std::to_string(::getpid()));
  fs::create_directories(scratch, ec);
  const int last = project::elements().last;
  // The file to name in each element's brain messages: the project for a section, the brain file
  // otherwise. An empty entry makes the report loop skip the element.
  std::vector<std::string> shown(size_t(last + 1));
  for (int i = 0; i <= last && size_t(i) < elements.size(); ++i) {
    const std::string brain = field_of(elements[size_t(i)].line, project::field::brain);
    if ((brain == "-" || brain.empty()) && !elements[size_t(i)].section.empty()) {
      const std::string file = (scratch / ("brain" + std::to_string(i) + ".brn")).string();
      core::write_whole(file, elements[size_t(i)].section.data(), elements[size_t(i)].section.size(),
                        core::Flush::to_system);
      // Changes the loaded element, not the project file, and must come before compile_all_brains
      // so that the section is compiled from its scratch file.
      project::line_field_set(i, project::field::brain, project::path_to_file(file).view());
      shown[size_t(i)] = path;
    } else {
      shown[size_t(i)] = brain == "-" ? "" : opened_path(brain);
    }
  }
  // Empty reporters keep the compiler quiet; the same run's findings are read from brain_info
  // below and listed as problems. The null calls after compiling take these reporters out again.
  brain::set_error_reporter([](std::string_view) {});
  brain::set_warning_reporter([](std::string_view) {});
  brain::compile_all_brains();
  brain::set_error_reporter(nullptr);
  brain::set_warning_reporter(nullptr);
  for (int i = 0; i <= last && size_t(i) < elements.size(); ++i) {
    const brain::BrainInfo& info = brain::brain_info(i);
    // An element whose share is another index uses that element's brain, so its diagnostics are
    // listed once, under the element it shares with.
    if (info.share != i || shown[size_t(i)].empty()) continue;
    const bool embedded = shown[size_t(i)] == path;
    for (const brain::Diagnostic& d : info.diagnostics) {
      if (!embedded && d.message.rfind("Brain not found", 0) == 0) continue;  // named above
      const int line = embedded && d.line > 0 ? elements[size_t(i)].section_line + d.line : d.line;
      add(shown[size_t(i)], line,
          element_place(i, elements[size_t(i)].line) + " brain: " + d.message +
              (d.line > 0 ? "\n    " + d.statement : ""));
    }
  }
  // Must stay after the compile, which takes the embedded brains from this folder.
  fs::remove_all(scratch, ec);
  return out;
}

std::string problem_text(const Problem& p) {
  return p.file + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message + "\n";
}

// Returns 0 for no problems, 1 for any problem or a project that cannot be opened, and 2 for wrong
// usage. Problems go to stdout and the command's own errors to stderr, so a script can read the
// list alone.
int cmd_check(CommandContext& ctx) {
  if (ctx.args.size() != 1) {
    std::fprintf(stderr, "usage: zuvel check PROJECT.prj\n");
    return 2;
  }
  if (!core::file_exists(ctx.args[0])) {
    std::fprintf(stderr, "zuvel: cannot open the project %s\n", ctx.args[0].c_str());
    return 1;
  }
  const std::vector<Problem> problems = check_project(ctx.args[0]);
  for (const Problem& p : problems) std::fputs(problem_text(p).c_str(), stdout);
  return problems.empty() ? 0 : 1;
}

}  // namespace shell
