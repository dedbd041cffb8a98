// Create Executable: each switched-on project of the multi-project list compiled into the
// stand-alone folder with its resources, the stamped engine program, its libraries, the level
// list and a readme; the folder's resource names.
#include "distribution/compiler.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "project/brainfile.h"
#include "brain/compiler.h"
#include "core/files.h"
#include "core/strings.h"
#include "distribution/libraries.h"
#include "distribution/program_stamp.h"
#include "distribution/write.h"
#include "project/element.h"
#include "project/objects.h"
#include "project/project_file.h"
#include "core/config.h"
#include "platform/messages.h"
#include "tools/gui.h"

namespace dist {
namespace {

namespace fs = std::filesystem;

// Turns a list of projects into a folder that runs on its own. compile_multi_project asks, empties
// the folder, compiles the switched-on entries one by one and then adds the files common to the
// levels. One Build is passed through these steps: its OutputNames gives a source the same output
// name each time, and its report gathers failures and left-out entries. compile_entry works on the
// single project held in memory and rewrites its fields to the new names, so loading, shipping and
// saving must keep that order. ship_resource and copy_visual call each other, since a visual names
// further resources.
std::string base() { return core::config().base; }

std::string lower(std::string_view s) { return core::ascii_lower(s); }

// to_hex8 writes the shared result string, so the text is copied out at once.
std::string hex8(uint32_t h) { return std::string(core::to_hex8(int32_t(h)).view()); }

// Both slashes and the drive colon separate: "c:\snd/hit.wav" gives "hit.wav".
std::string name_of(std::string_view path) {
  const size_t cut = path.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}
// Keeps the separator at the end, so a file name can be appended directly.
std::string folder_of(std::string_view path) {
  const size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}
// Looks for the dot in the name only, so "./set.old/hit" has no extension.
std::string extension_of(std::string_view path) {
  const std::string name = name_of(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
// Only the last dot counts: "a.b.prj" gives "a.b".
std::string without_extension(std::string_view path) {
  const std::string name = name_of(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// "./" and '\' as the project files write them, turned into a full path.
std::string full_path(std::string_view text) {
  return std::string(project::path_from_file(text).view());
}

bool exists(const std::string& path) { return core::file_exists(path) != 0; }

// One compilation: the output folder, the names handed out and what the report collects.
struct Build {
  std::string out;
  OutputNames names;
  CompileReport report;
  // Notes a file that could not be written.
  void wrote(bool ok, const std::string& path) {
    // Reads the reason of the last failed write, so wrote has to be called straight after the
    // write it reports.
    if (!ok) report.failed.push_back(path + " (" + core::last_write_error() + ")");
  }
  // Resources of the entry that lie outside the base folder: they are not read, and the entry
  // is left out, so a project cannot carry a file from elsewhere into a game folder.
  std::vector<std::string> outside;
  // A source that does not exist passes. Only one that is there but refused by resource_exists
  // goes into outside, which makes compile_entry drop the whole entry.
  bool readable(const std::string& source) {
    if (!exists(source) || core::resource_exists(source)) return true;
    outside.push_back(source);
    return false;
  }
  void scramble(const std::string& source, const std::string& name) {
    if (readable(source)) wrote(project::scramble_resource(source, out + name), out + name);
  }
};

void copy_visual(Build& b, const std::string& source, const std::string& target);

// The resource of a project or visual field, scrambled into the output folder with its frame
// files; returns the field's new text ("" for an empty field).
std::string ship_resource(Build& b, std::string_view field) {
  if (field.empty()) return {};
  std::string path = lower(full_path(field));
  if (name_of(path) == "null_.wav") {
    b.scramble(path, "null_.wav");
    return "./null_.wav";
  }
  const bool visual = extension_of(path) == "v3d";
  // A missing file gives way to a default: one common visual, or default_ with the same extension
  // in the same folder, so "snd/hit.wav" becomes "snd/default_.wav".
  if (!exists(path))
    path = visual ? lower(base() + "visuals/default_.v3d")
                  : folder_of(path) + "default_." + extension_of(path);
  // Named after the replacement, so missing files with the same default share one output file.
  const std::string name = b.names.resource(path);
  if (visual) {
    copy_visual(b, path, b.out + name);
  } else {
    b.scramble(path, name);
    // Frame 1 is the file itself and the first gap ends the run. frame_path builds the source and
    // output names alike, so the numbers still match under the new name.
    for (int k = 2; k <= 999; ++k) {
      const std::string frame = project::frame_path(path, k);
      if (!exists(frame)) break;
      b.scramble(frame, project::frame_path(name, k));
    }
  }
  return "./" + name;
}

// The visual's part lines up to the first empty line, with the files of fields 2, 3 and 30
// scrambled into the output folder and named "./" + their new name (an empty field stays
// empty), written unscrambled as target.
void copy_visual(Build& b, const std::string& source, const std::string& target) {
  std::string text;
  if (!b.readable(source) || !core::read_whole(source, text)) return;  // a missing default is skipped
  std::vector<std::string> lines;
  for (const std::string& line : text_lines(text)) {
    if (line.empty()) break;
    std::string l = line;
    for (int f : {2, 3, 30}) {
      // Copied out, because ship_resource runs string operations of its own, which overwrite the
      // shared result.
      const std::string value(core::field_get(l, f, '|').view());
      if (value.empty()) continue;
      l = std::string(core::field_set(l, f, ship_resource(b, value), '|').view());
    }
    lines.push_back(l);
  }
  b.wrote(save_text(target, lines), target);
}

// Media clips the brains of the loaded project play (play( and play_task(): copied unchanged
// under the same path below the output folder, so the brains find them there. A clip named by
// its full path is renamed "./" + that path in the brain copy the level embeds. A clip outside
// the base folder is not shipped.
void ship_media(Build& b) {
  const std::string root = base();
  for (int i = 0; i <= project::elements().last; ++i) {
    const std::string brain(project::line_path(i, project::field::brain).view());
    std::string text;
    if (brain == "-" || !core::read_whole(brain, text)) continue;
    std::vector<std::string> lines = text_lines(text);
    bool renamed = false;
    for (std::string& raw : lines) {
      // The call is recognized in what source_line returns, but the quotes are looked up in raw,
      // since raw is what gets edited and saved.
      const std::string line(project::source_line(raw).view());
      if (line.rfind("play(", 0) != 0 && line.rfind("play_task(", 0) != 0) continue;
      const size_t open = raw.find('"');
      // Without an opening quote close becomes npos too, so one test covers both.
      const size_t close = open == std::string::npos ? open : raw.find('"', open + 1);
      if (close == std::string::npos) continue;
      const std::string named = raw.substr(open + 1, close - open - 1);
      const std::string clip = full_path(lower(named));
      // Lower-casing ASCII letters keeps the length, so root.size() also cuts the clip's own
      // spelling below.
      const bool inside = lower(clip).compare(0, root.size(), lower(root)) == 0;
      if (!inside || !project::inside_base(clip)) {
        b.report.warnings.push_back("Media clip outside the base folder not shipped: " + named);
        continue;
      }
      const std::string relative = clip.substr(root.size());
      if (named.rfind("./", 0) != 0 && named.rfind(".\\", 0) != 0) {
        // Replaces only the text between the quotes. With the base folder "/g/", a clip
        // "/g/media/a.avi" becomes "./media/a.avi".
        raw.replace(open + 1, named.size(), "./" + relative);
        renamed = true;
      }
      const std::string target = b.out + relative;
      std::error_code ec;
      fs::create_directories(fs::path(target).parent_path(), ec);
      b.wrote(core::copy_file(clip, target), target);
    }
    // Has to happen before compile_entry saves the level, or the level would embed the old clip
    // names.
    if (renamed) b.wrote(save_text(brain, lines), brain);
  }
}

// Network data list or sync flags other than bits 2, 3, 6 and 7 make a networked game.
bool networked_project() {
  if (project::current_project().network_list.len > 0) return true;
  // 0xCC masks bits 2, 3, 6 and 7: flags of 12 leave nothing, while 13 leaves bit 0 and counts as
  // networked.
  for (int i = 0; i <= project::elements().last; ++i)
    if (core::to_int(project::line_field(i, project::field::sync_flags)) & ~0xCC) return true;
  return false;
}

// One entry of the list; false when it is left out.
bool compile_entry(Build& b, const MultiList& list, int k) {
  const std::string project_path = list_field(list, k, entry_field::project);
  const std::string shown = without_extension(project_path);
  if (!exists(project_path)) {
    b.report.skipped.push_back(shown + " (project file not found)");
    return false;
  }
  // Replaces the project in memory. The field loop, ship_media and project_save below all work on
  // that one, not on the list.
  project::project_load(project_path);
  brain::compile_all_brains();
  if (brain::brain_error_flag()) {
    b.report.skipped.push_back(shown + " (brain error)");
    return false;
  }
  tools::show_notice("Compilation in progress... " + shown);

  for (int i = 0; i <= project::elements().last; ++i)
    for (int f : {project::field::aspect, project::field::sound}) {
      // An owned copy, as ship_resource runs string operations while it still needs the text.
      const std::string field(project::line_field(i, f));
      project::line_field_set(i, f, ship_resource(b, field));
    }
  if (networked_project()) b.report.networked = true;
  project::Project& p = project::current_project();
  if (p.background_image.len > 0) {
    const std::string image = lower(full_path(p.background_image.view()));
    const std::string name = b.names.resource(image);
    b.scramble(image, name);
    core::assign(p.background_image, "./" + name);
  }
  ship_media(b);
  // Tested after all the shipping, when outside is complete, and emptied so that the next entry is
  // not blamed for it. Files already shipped for this entry stay in the folder.
  if (!b.outside.empty()) {
    b.report.skipped.push_back(shown + " (cannot ship " + b.outside.front() +
                               ": it lies outside the base folder or is no plain file)");
    b.outside.clear();
    return false;
  }

  // Numbered by list position, not by how many entries succeeded: entry 0 is level001.prj, and a
  // left-out entry leaves a gap.
  const std::string level = b.out + "level" + std::string(core::zero_pad(k + 1, 3).view()) + ".prj";
  if (!project::project_save(level)) {
    b.report.skipped.push_back(shown + " (cannot write " + level + ")");
    return false;
  }
  // Source and target are the same path: the saved level is scrambled in place.
  b.wrote(project::scramble_resource(level, level), level);
  const std::string source_map(project::collision_path(project_path).view());
  const std::string level_map(project::collision_path(level).view());
  // A collision map of any other size is left out without a note in the report.
  if (core::file_size(source_map) == project::kCollisionFileBytes)
    b.wrote(core::copy_file(source_map, level_map), level_map);
  tools::remove_notice();
  tools::show_notice("Looking for next project to compile, please wait...");
  ++b.report.levels;
  return true;
}

// The program is stamped in memory and only then saved, so an unstamped one does not reach the
// folder. A failed read or stamp just returns false; a failed save is also put in the report.
bool write_program(Build& b, const std::string& program_file, const std::string& title) {
  std::string bytes;
  if (!read_shipped_file(program_file, bytes) || !stamp_program(bytes, title)) return false;
  const std::string target = b.out + std::string(kProgramName);
  if (!save_file(target, bytes)) {
    b.wrote(false, target);
    return false;
  }
  // A program that cannot be made executable counts as not written.
  return chmod(target.c_str(), 0755) == 0;
}

void write_support_files(Build& b) {
  const std::string data = core::config().data;
  // Tells a missing source from a failed write. Either one lands in failed and so keeps the report
  // from being ok.
  auto copy = [&](const std::string& from, const std::string& to) {
    if (!exists(from)) b.report.failed.push_back(from + " (missing)");
    else b.wrote(core::copy_file(from, b.out + to), b.out + to);
  };
  for (std::string_view f : kSupportFiles) copy(data + std::string(f), std::string(f));
  copy(data + "panels2.pcx", "panels.pcx");
  // The quality word as the engine holds it (its quality.dat lives in the base folder).
  const uint32_t q = core::config().quality;
  // Low byte first, whatever the machine's byte order: 0x00000102 is stored as 02 01 00 00.
  const char word[4] = {char(q), char(q >> 8), char(q >> 16), char(q >> 24)};
  b.wrote(save_file(b.out + "quality.dat", std::string_view(word, 4)), b.out + "quality.dat");
}

// multilev.ini and the list images; the load-complete "default_.pcx" means no picture.
void write_level_list(Build& b, const MultiList& list) {
  std::vector<std::string> lines;
  // Writes a line for switched-off entries too, so that line k always belongs to entry k.
  for (int k = 0; k < kListEntries; ++k) {
    if (!list_entry_on(list, k)) {
      lines.push_back("||");
      continue;
    }
    std::string names[2];
    // n - 1 indexes names, so the two field numbers have to be 1 and 2.
    for (int n : {entry_field::loading, entry_field::complete}) {
      const std::string image = lower(list_field(list, k, n));
      if (n == entry_field::complete && name_of(image) == "default_.pcx") {
        names[n - 1] = "default_.pcx";
        continue;
      }
      // default_.pcx is reserved, so the first loading image of that name is shipped as
      // default_1.pcx.
      names[n - 1] = b.names.plain(name_of(image), image);
      b.scramble(image, names[n - 1]);
    }
    lines.push_back(names[0] + "|" + names[1] + "|" + list_field(list, k, entry_field::carried));
  }
  b.wrote(save_text(b.out + "multilev.ini", lines), b.out + "multilev.ini");
}

void write_readme(Build& b, const std::string& title) {
  const bool ok = save_text(b.out + "README.txt",
            {title, "",
             "To play, run the program \"" + std::string(kProgramName) + "\" in this folder",
             "(from a terminal: ./" + std::string(kProgramName) + ", or open it in a file manager).",
             "The folder may be moved, copied to another machine and renamed as a whole;",
             "keep its files together.",
             "",
             "The target machine needs Linux on x86-64 with the C and C++ runtimes",
             "(glibc 2.36 or later, libstdc++ of GCC 12 or later), an X11 or Wayland display",
             "and the system's audio (ALSA or PulseAudio). Every other library the game",
             "uses is in lib/.",
             "",
             "Saved games (currN.dat) and the global values (globvars.dat) are kept in this",
             "folder; unpacked files go to $XDG_CACHE_HOME/zuvel (~/.cache/zuvel), and so do",
             "the global values when this folder cannot be written."});
  b.wrote(ok, b.out + "README.txt");
}

// The output folder emptied; a link in its place is removed, never what it leads to.
void empty_folder(const std::string& folder) {
  std::error_code ec;
  const fs::path path = fs::path(folder).parent_path();  // without the trailing '/'
  // Must come before create_directories, which accepts a link to a folder; the loop would then
  // empty the folder behind the link.
  if (fs::is_symlink(path, ec)) fs::remove(path, ec);
  fs::create_directories(folder, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
}

std::string outcome_text(const Build& b) {
  const CompileReport& r = b.report;
  std::string text;
  if (r.ok) {
    const std::string& folder = b.out;
    // The folder ends with '/', which is cut off first, as name_of would otherwise return an empty
    // name.
    text = "The stand-alone version of the multi-project is in '" + folder + "' folder now" +
           "|You can port it to other PCs by porting the '" + name_of(folder.substr(0, folder.size() - 1)) +
           "' folder and its content|You can run the project by executing the " +
           std::string(kProgramName) + " file|You can freely rename the ported folder and the " +
           std::string(kProgramName) + " file";
  } else if (!r.failed.empty()) {
    text = "The stand-alone version in '" + b.out + "' is incomplete: these files could not be written:";
    for (const std::string& f : r.failed) text += "|  " + f;
  } else {
    text = "The stand-alone version was not made: the entry project (list entry 000) did not "
           "compile, so there is no level001.prj.";
  }
  // Listed after a success as well, because a left-out entry other than the first does not make
  // the result fail.
  if (!r.skipped.empty()) {
    text += "|Left out:";
    for (const std::string& s : r.skipped) text += "|  " + s;
  }
  for (const std::string& w : r.warnings) text += "|" + w;
  return text;
}

}  // namespace

// Each step multiplies by 31 and adds the next byte, wrapping at 32 bits: "ab" gives 97 * 31 + 98
// = 3105. The cast makes bytes from 0x80 up negative even where char is unsigned, so the names do
// not depend on the platform.
uint32_t path_hash(std::string_view path) {
  uint32_t h = 0;
  for (char c : path) h = h * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
  return h;
}

// Takes no account of clashes between paths; OutputNames::resource settles those.
std::string resource_name(std::string_view path) {
  if (name_of(path) == "null_.wav") return "null_.wav";
  return hex8(path_hash(path)) + ".dat";
}

// The lower-cased path is the key, so spellings that differ only in case share one name. When two
// paths hash alike the later one takes the next free number, so a name can depend on the order of
// the calls.
std::string OutputNames::resource(const std::string& path) {
  const std::string key = lower(path);
  if (auto it = by_source_.find(key); it != by_source_.end()) return it->second;
  std::string name = resource_name(key);
  if (name != "null_.wav") {
    uint32_t h = path_hash(key);
    while (taken_.count(lower(hex8(h)))) ++h;
    taken_.insert(lower(hex8(h)));
    name = hex8(h) + ".dat";
  }
  by_source_[key] = name;
  return name;
}

std::string OutputNames::plain(std::string_view wanted, const std::string& source) {
  // The prefix keeps these keys apart from those of resource() in the same map, so one file can
  // have both a hashed name and a plain one.
  const std::string key = "plain:" + lower(source);
  if (auto it = by_source_.find(key); it != by_source_.end()) return it->second;
  const std::string w = lower(wanted);
  const size_t dot = w.rfind('.');
  const std::string stem = dot == std::string::npos ? w : w.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : w.substr(dot);
  std::string name = w;
  // The number goes before the extension: title.pcx from two folders becomes title.pcx and
  // title1.pcx.
  for (int n = 1; taken_.count(name); ++n) name = stem + std::to_string(n) + ext;
  taken_.insert(name);
  by_source_[key] = name;
  return name;
}

// Has to run before names are handed out, as it does not change a name already given.
void OutputNames::reserve(std::string_view name) { taken_.insert(lower(name)); }

CompileReport compile_multi_project(const MultiList& list, const CompileOptions& options) {
  Build b;
  b.out = options.output.empty() ? base() + std::string(kProgramName) + "/" : options.output;
  if (b.out.back() != '/') b.out += '/';
  // Asked before anything is touched: after an abort, or with no entry switched on, the old output
  // folder is still as it was.
  if (tools::message_box("Executable compilation. Please confirm:", " CONTINUE ", " ABORT ") != 1) {
    b.report.aborted = true;
    return b.report;
  }
  const int last = list_last_on(list);
  if (last < 0) {
    b.report.message = "No project of the list is switched on: nothing was compiled.";
    platform::message(b.report.message);
    return b.report;
  }
  // Deletes whatever the folder held. The names reserved next belong to files written later or by
  // the game, so no list image can take one of them.
  empty_folder(b.out);
  for (std::string_view f : kSupportFiles) b.names.reserve(f);
  for (std::string_view f : {"panels.pcx", "quality.dat", "multilev.ini", "netmode.ini",
                             "readme.txt", "globvars.dat", "temp.tmp", "default_.pcx",
                             "null_.wav", "lib"})
    b.names.reserve(f);
  b.names.reserve(kProgramName);

  for (int k = 0; k <= last; ++k)
    if (list_entry_on(list, k)) {
      // The result is not needed here: a left-out entry has put its reason in the report, and the
      // others go on.
      compile_entry(b, list, k);
      project::delete_private_copies_made();  // the level file holds the brains now
    }
  tools::remove_notice();

  if (b.report.networked) save_text(b.out + "netmode.ini", {""});
  const std::string title = game_title();
  const bool program = write_program(b, options.program_file, title);
  if (!program) b.report.warnings.push_back("The program file could not be written.");
  write_support_files(b);
  write_level_list(b, list);
  if (options.libraries)
    for (const std::string& lib : copy_libraries(b.out + "lib"))
      b.report.warnings.push_back("Library not copied: " + lib);
  write_readme(b, title);

  // Worked out last, since the steps above can still add to failed. level001.prj exists only when
  // entry 0 compiled; warnings do not count, except that a missing program is tested by itself.
  b.report.ok = program && exists(b.out + "level001.prj") && b.report.failed.empty();
  b.report.message = outcome_text(b);
  platform::message(b.report.message);
  return b.report;
}

}  // namespace dist
