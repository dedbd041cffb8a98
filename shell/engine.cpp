// Process entry: the command line, start-up in its fixed order, the run-mode dispatch and the
// orderly shutdown.
#include "shell/engine.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "project/settings.h"
#include "brain/compiler.h"
#include "shell/run_functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/math.h"
#include "core/strings.h"
#include "core/user_base.h"
#include "distribution/program_stamp.h"
#include "platform/platform.h"
#include "shell/commands/commands.h"
#include "shell/commands/check_command.h"
#include "shell/dispatch.h"
#include "shell/install.h"
#include "shell/network_start.h"
#include "shell/play.h"
#include "shell/play_steps.h"
#include "shell/session.h"
#include "tools/studio/studio.h"
#include "input/typed_keys.h"
#include "core/config.h"
#include "platform/messages.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The session read from the command line and runmode.ini, and --version.
struct EngineState {
  Session session;
  bool version = false;
  void reset() { *this = EngineState{}; }
};
EngineState g_engine;

// `zuvel help [COMMAND]`: the usage lines of the sub-commands whose name begins with COMMAND.
int help_for(const std::string& word) {
  int found = 0;
  for (const Command& c : commands()) {
    const std::string name = c.name;
    if (name == word || name.rfind(word + " ", 0) == 0) {
      std::printf("usage: zuvel %s\n", c.usage);
      ++found;
    }
  }
  if (found == 0) {
    std::fprintf(stderr, "zuvel: no sub-command '%s' (zuvel help lists them)\n", word.c_str());
    return 2;
  }
  std::printf("\nThe options of zuvel --help apply too; docs/zuvel.1 and README.md say more.\n");
  return 0;
}

void usage(FILE* out) {
  std::fprintf(out,
               "usage: zuvel [OPTIONS]                      run the job named by ./runmode.ini (or the\n"
               "                                            game, or else the studio, in this folder)\n"
               "       zuvel SUB-COMMAND [ARGS] [OPTIONS]\n\nsub-commands:\n");
  for (const Command& c : commands()) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out,
               "\noptions:\n"
               "  --base DIR           base folder (default: the current folder when it holds\n"
               "                       data/, else the user's, $XDG_DATA_HOME/zuvel or\n"
               "                       ~/.local/share/zuvel, made and refreshed from the build)\n"
               "  --headless           no window; frames stay in memory (automatic without a display)\n"
               "  --window[=SCALE]     a 640x480 x SCALE window instead of full screen\n"
               "  --input-script FILE  timed keyboard, mouse and joystick input (see README.md)\n"
               "  --screenshot FILE    write the last presented frame as PNG on exit\n"
               "  --render-scale N|auto  draw the 3D scene at 640x480 x N (1 to 4; auto: the largest\n"
               "                       that fits the window); kept in data/zuvel-render.ini\n"
               "  --screenshot-scale 1 screenshots at 640x480 instead of the drawn resolution\n"
               "  --render-threads N   threads drawing the 3D scene (1 to 64; default: the cores,\n"
               "                       at most 8)\n"
               "  --ticks N            end a play run after N ticks, as Esc would\n"
               "  --fast               run ticks back to back, every tick drawn\n"
               "  --dump-states FILE   write the element states and globals when a run ends\n"
               "  --state-hashes FILE  one line per executor pass: tick and state hash\n"
               "  --allow-run          a headless or scripted run may start the programs brains\n"
               "                       name with run( (a run with a display asks first)\n"
               "  --brain-backend native|interp\n"
               "  --net-host NAME      host a network session of this name\n"
               "  --net-join ADDR[:PORT]  join the network session hosted at ADDR\n"
               "  --net-lan            join the first network session found on the LAN\n"
               "  --net-port N         port of the hosted session (default 28760)\n"
               "  --net-lan-port N     port of LAN discovery (default 28761; for tests)\n"
               "  --net-drop K         lose every K-th state message received (for tests)\n"
               "  --brain-time-limit SECONDS\n"
               "                       stop a brain pass that runs longer (default 2)\n"
               "  --verbose            say which base folder is used (and, after a play run, the time\n"
               "                       of a drawn frame)\n"
               "  --version            the engine's name and version\n"
               "  --help               this text (zuvel help COMMAND: one sub-command)\n");
}

// Folders are joined to file names by plain concatenation, as in s.base + "runmode.ini", so a base
// without its final slash would name a wrong file. An empty string becomes "/".
std::string with_slash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Whole decimal number, or false.
bool parse_int(const std::string& text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || n < INT32_MIN || n > INT32_MAX) return false;
  out = int(n);
  return true;
}

// A dummy or offscreen SDL_VIDEODRIVER counts as no display even when DISPLAY is set. Otherwise
// one of DISPLAY and WAYLAND_DISPLAY is enough to count as a display.
bool no_display_present() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// Parses the common options out of argv; the rest stays in `rest`. Returns false on an error.
bool parse_options(int argc, char** argv, std::vector<std::string>& rest, std::string& base,
                   bool& help, std::string& error) {
  Session& s = g_engine.session;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") help = true;
    else if (a == "--version") g_engine.version = true;
    else if (a == "--headless") core::config().headless = true;
    else if (a == "--verbose") s.verbose = true;
    else if (a == "--fast") s.fast = true;
    else if (a == "--allow-run") s.allow_run = true;
    else if (a == "--window") s.window_scale = 1;
    else if (a.rfind("--window=", 0) == 0) {
      s.window_scale = std::atoi(a.c_str() + 9);
      if (s.window_scale < 1 || s.window_scale > 8) {
        error = "--window=SCALE takes a scale from 1 to 8";
        return false;
      }
    } else if (a == "--base") { if (!value(base)) return false; }
    else if (a == "--input-script") { if (!value(s.input_script)) return false; }
    else if (a == "--screenshot") { if (!value(s.screenshot)) return false; }
    else if (a == "--render-scale") {
      if (!value(s.render_scale)) return false;
      if (!project::render_scale_valid(s.render_scale)) {
        error = "--render-scale takes 1, 2, 3, 4 or auto";
        return false;
      }
    } else if (a == "--render-threads") {
      if (!value(v)) return false;
      int n = 0;
      if (!parse_int(v, n) || n < 1 || n > 64) {
        error = "--render-threads takes a number from 1 to 64";
        return false;
      }
      core::config().render_threads = n;
    } else if (a == "--screenshot-scale") {
      if (!value(v)) return false;
      if (v != "1") {
        error = "--screenshot-scale takes 1 (the 640x480 picture)";
        return false;
      }
      s.screenshot_scale = 1;
    }
    else if (a == "--dump-states") { if (!value(s.dump_states)) return false; }
    else if (a == "--state-hashes") { if (!value(s.state_hashes)) return false; }
    else if (a == "--brain-backend") {
      if (!value(core::config().brain_backend)) return false;
      if (core::config().brain_backend != "native" && core::config().brain_backend != "interp") {
        error = "--brain-backend takes native or interp";
        return false;
      }
    } else if (a == "--brain-time-limit") {
      if (!value(v)) return false;
      char* end = nullptr;
      const double seconds = std::strtod(v.c_str(), &end);
      if (*end || !(seconds >= 0.001) || seconds > 3600) {
        error = "--brain-time-limit takes seconds from 0.001 to 3600";
        return false;
      }
      core::config().brain_time_limit_ms = int(seconds * 1000 + 0.5);
    } else if (a == "--net-host") { if (!value(s.net_host)) return false; }
    else if (a == "--net-join") { if (!value(s.net_join)) return false; }
    else if (a == "--net-lan") s.net_lan = true;
    else if (a == "--net-port" || a == "--net-lan-port" || a == "--net-drop") {
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      const long lowest = a == "--net-drop" ? 0 : 1;
      if (*end || v.empty() || n < lowest || n > 65535) {
        error = a + " takes a number from " + std::to_string(lowest) + " to 65535";
        return false;
      }
      (a == "--net-port" ? s.net_port : a == "--net-lan-port" ? s.net_lan_port : s.net_drop) = int(n);
    } else if (a == "--ticks") {
      if (!value(v)) return false;
      if (!parse_int(v, s.ticks) || s.ticks < 0) {
        error = "--ticks takes a number of ticks";
        return false;
      }
    } else rest.push_back(a);
  }
  return true;
}

// Absolute form of a file argument given on the command line, so that it survives the change
// into the base folder: a path that exists relative to the current folder, or a file name to be
// written whose folder exists here. Anything else (numbers, paths meant relative to the base
// folder) is kept as written.
std::string absolute_arg(const std::string& p) {
  std::error_code ec;
  // Words that start with a dash are options of the sub-command and must reach it unchanged.
  if (p.empty() || p[0] == '-' || fs::path(p).is_absolute()) return p;
  if (fs::exists(p, ec)) return fs::absolute(p, ec).lexically_normal().string();
  const fs::path path(p);
  const std::string ext = path.extension().string();
  // A letter has to follow the dot. "race.prj" counts as a file name, while "1.5" has the
  // extension ".5" and stays the number it is.
  const bool looks_like_file = ext.size() > 1 && std::isalpha(static_cast<unsigned char>(ext[1]));
  const fs::path parent = path.parent_path();
  if (looks_like_file && (parent.empty() || fs::is_directory(parent, ec)))
    return fs::absolute(p, ec).lexically_normal().string();
  return p;
}

// Output files named on the command line are relative to the folder the command was given in.
std::string absolute_output(const std::string& p) {
  std::error_code ec;
  // Empty means that the option was not given. It has to stay empty, because run_engine skips an
  // output by testing for that.
  if (p.empty() || fs::path(p).is_absolute()) return p;
  return fs::absolute(p, ec).lexically_normal().string();
}

// The base folder of a sub-command given no --base: the current folder when it holds data/,
// else the user's base folder, made or refreshed from the built defaults (base/ beside the
// program). With verbose, says which and what the refresh did; "" after saying why there is none.
std::string default_base(const char* argv0, bool verbose) {
  std::error_code ec;
  const std::string user = core::user_base_folder();
  const std::string here = with_slash(fs::current_path(ec).string());
  if (fs::is_directory("data", ec) && here != user) {
    if (verbose) std::fprintf(stderr, "zuvel: base folder %s (the current folder)\n", here.c_str());
    return here;
  }
  if (user.empty()) {
    std::fprintf(stderr, "zuvel: no home folder to keep the user base folder in (HOME is not set); "
                         "choose a base folder with --base DIR\n");
    return "";
  }
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) program = fs::absolute(argv0, ec);
  const std::string shipped = with_slash((program.parent_path() / "base").string());
  const bool usable = fs::is_directory(user + "data", ec);
  std::vector<std::string> notes;
  std::string error;
  bool refreshed = false;
  if (fs::is_directory(shipped + "data", ec)) {
    core::config().base = user;  // the refresh writes beneath it only
    refreshed = core::refresh_user_base(shipped, user, notes, error);
  } else {
    error = "no built defaults in " + shipped + " to make or refresh it from";
    if (usable) notes.push_back("the user base folder is not refreshed: " + error);
    refreshed = usable;  // an engine without its build works with the folder as it is
  }
  if (verbose)
    for (const std::string& note : notes) std::fprintf(stderr, "zuvel: %s\n", note.c_str());
  if (!refreshed && !usable) {
    std::fprintf(stderr, "zuvel: no user base folder %s: %s (choose a base folder with --base DIR)\n",
                 user.c_str(), error.c_str());
    return "";
  }
  if (!refreshed)  // an older refresh is still there to work with
    std::fprintf(stderr, "zuvel: the user base folder %s is not refreshed: %s\n", user.c_str(), error.c_str());
  if (verbose) std::fprintf(stderr, "zuvel: base folder %s (the user's)\n", user.c_str());
  return user;
}

// A lock file below the base folder, held as long as the process lives; false when another
// process holds it.
bool take_lock(const std::string& base, const char* name) {
  std::error_code ec;
  fs::create_directories(base + "temp", ec);
  // A read-only folder cannot hold a lock; do not refuse to start.
  return core::lock_file(base + name) != core::Lock::held_elsewhere;
}

// The single-copy rule: one engine job per base folder.
bool take_single_copy_lock(const std::string& base) { return take_lock(base, "temp/engine.lock"); }

// The render scale: from --render-scale, which is then kept, or the kept one; 1 without either.
void apply_render_scale() {
  Session& s = g_engine.session;
  std::string value = s.render_scale;
  if (value.empty()) {
    value = project::kept_render_scale();
  } else {
    if (!project::keep_render_scale(value))
      std::fprintf(stderr, "zuvel: cannot keep the render scale in %s%s: %s\n", core::base_folder().c_str(),
                   project::kRenderScaleFile, core::last_write_error().c_str());
  }
  int n = 1;
  if (value == "auto") n = platform::fitting_render_scale();
  else if (!value.empty()) n = value[0] - '0';
  platform::set_render_scale(n);
  platform::set_screenshot_scale(s.screenshot_scale);
}

void read_quality() {
  const std::string path = core::config().base + "quality.dat";
  uint8_t b[4];
  if (core::file_size(path) >= 4 && core::read_block(path, 0, 4, b) == 0) {
    core::config().quality = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    core::delete_file(path);
  }
}

void write_quality() {
  const uint32_t q = core::config().quality;
  const uint8_t b[4] = {uint8_t(q), uint8_t(q >> 8), uint8_t(q >> 16), uint8_t(q >> 24)};
  const std::string path = core::config().base + "quality.dat";
  if (!core::write_whole(path, b, 4))
    std::fprintf(stderr, "zuvel: cannot keep the quality settings in %s: %s\n", path.c_str(),
                 core::last_write_error().c_str());
}


// The start-up every engine job shares, whether the front end, `zuvel play` or a sub-command
// that runs brains starts it: the string pool, the data folder and the math tables in it.
// False after the message that says why.
bool start_up(const std::string& data_folder) {
  if (!core::strings_init()) {
    std::fprintf(stderr, "zuvel: cannot reserve the engine's memory below 2 GiB\n");
    return false;
  }
  core::config().data = data_folder;
  if (const char* missing = core::load_math_tables(core::config().data)) {
    platform::fatal_message(std::string("Cannot find the data file ") + core::config().data + missing +
                  "|The engine's data folder is incomplete; reinstall it or run the build again.");
    return false;
  }
  return true;
}

// Start-up up to the dispatcher and the shutdown after it. The front end's start ends
// silently where the engine says nothing; a sub-command says why it failed and returns 1.
// Opens the display as the session asks and installs the subsystems on it; false (the reason
// shown) when it cannot be opened.
bool open_display(const Session& s) {
  platform::Options options;
  options.headless = core::config().headless;
  options.window_scale = s.window_scale;
  options.input_script = s.input_script;
  options.title = dist::program_title();
  if (!platform::open(options)) {
    platform::fatal_message(platform::display_last_error());
    return false;
  }
  core::config().headless = platform::display_headless();
  apply_render_scale();
  platform::set_typed_key_sink(input::queue_typed_key);
  install_subsystems();
  return true;
}

int run_engine(bool from_runmode_ini) {
  Session& s = g_engine.session;
  const bool sub_command = !from_runmode_ini;
  if (!take_single_copy_lock(core::config().base)) {
    if (!sub_command) return 0;  // another copy runs here: leave silently
    std::fprintf(stderr, "zuvel: another engine is running in the base folder %s\n", core::config().base.c_str());
    return 1;
  }
  // A play never saves the project, so the private brain copies it made go when it ends,
  // however it ends; the tools that save the project keep theirs.
  struct PlayCopies {
    ~PlayCopies() {
      if (g_engine.session.run_mode == 1) project::delete_private_copies_made();
    }
  } play_copies;
  if (!start_up(sub_command && s.run_mode == 0 ? core::config().base : core::config().base + "data/")) return 1;
  core::config().engine_file = sub_command ? core::config().base + "temp.tmp" : "engine.dll";
  read_quality();

  if (!open_display(s)) return 1;
  write_quality();
  if (!start_network()) {  // no session, and the user chose not to launch without one
    platform::close();
    return sub_command ? 1 : 0;
  }
  if (!s.state_hashes.empty()) play_steps::open_state_hashes(s.state_hashes.c_str());
  const bool job_ran = dispatch();
  const bool hashes_written = play_steps::close_state_hashes();
  stop_network();
  report_running_tasks();
  int status = 0;
  if (sub_command && !job_ran) status = 1;  // the job is not part of this build: it said so
  if (sub_command && s.run_mode == 1 && brain::brain_error_flag()) {
    std::fprintf(stderr, "zuvel: the project's brains did not all compile (errors above)\n");
    status = 1;
  }
  if (!s.dump_states.empty() && !play_steps::dump_states(s.dump_states.c_str())) {
    std::fprintf(stderr, "zuvel: cannot write the state dump %s\n", s.dump_states.c_str());
    status = 1;
  }
  if (!hashes_written) {
    std::fprintf(stderr, "zuvel: cannot write the state hashes %s\n", s.state_hashes.c_str());
    status = 1;
  }
  write_quality();
  if (!s.screenshot.empty() && !platform::write_screenshot(s.screenshot.c_str())) {
    std::fprintf(stderr, "zuvel: cannot write the screenshot %s\n", s.screenshot.c_str());
    status = 1;
  }
  platform::close();
  return status;
}

// The studio: the engine's start-up and display without a job of its own. It takes its own
// lock, not the engine's, since every tool it starts is a child engine in the same base
// folder; it leaves quality.dat and the network to those children.
int run_studio_engine(const std::string& project) {
  Session& s = g_engine.session;
  if (!take_lock(core::config().base, "temp/studio.lock")) {
    std::fprintf(stderr, "zuvel: another studio is running in the base folder %s\n",
                 core::config().base.c_str());
    return 1;
  }
  if (!start_up(core::config().base + "data/")) return 1;
  core::config().engine_file = "engine.dll";
  if (!open_display(s)) return 1;
  tools::studio::run_studio(project);
  int status = 0;
  if (!s.screenshot.empty() && !platform::write_screenshot(s.screenshot.c_str())) {
    std::fprintf(stderr, "zuvel: cannot write the screenshot %s\n", s.screenshot.c_str());
    status = 1;
  }
  platform::close();
  return status;
}

// A project named on the command line must open; false after saying so.
bool project_opens(const std::string& path) {
  if (core::file_exists(path)) return true;
  std::fprintf(stderr, "zuvel: cannot open the project %s\n", path.c_str());
  return false;
}

// An argument written as an option: "--name" or "-x" (a negative number is a value).
bool looks_like_option(const std::string& a) {
  return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
}

// The options of a sub-command are the ones its usage line names ("[--passes N]").
bool takes_option(const Command& c, const std::string& option) {
  const std::string usage = c.usage;
  for (size_t at = usage.find(option); at != std::string::npos; at = usage.find(option, at + 1)) {
    const size_t after = at + option.size();
    const bool starts = at > 0 && (usage[at - 1] == '[' || usage[at - 1] == ' ');
    const bool ends = after == usage.size() || usage[after] == ' ' || usage[after] == ']';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

Session& session() { return g_engine.session; }

// runmode.ini: five lines; a missing file reads as empty lines (run mode 0, no project).
void read_runmode_ini() {
  Session& s = g_engine.session;
  const std::string path = core::config().base + "runmode.ini";
  std::string lines[5];
  if (core::open_read(0, path)) {
    core::select_read(0);
    for (std::string& l : lines) {
      if (core::end_flag() == -1 && &l != &lines[0]) break;
      l = core::read_line().str();
      if (core::end_flag() == -1) break;
    }
    core::unselect_read();
    core::close_slot(0);
  }
  s.project_path = lines[0];
  s.run_mode = core::to_int(lines[1]);
  s.element = core::to_int(lines[2]);
  s.line4 = core::to_int(lines[3]);
  s.line5 = core::to_int(lines[4]);
}


int cmd_run_mode(CommandContext& ctx) {
  Session& s = g_engine.session;
  auto usage = [] {
    std::fprintf(stderr, "usage: zuvel run-mode N [PROJECT] [--element K]\n");
    return 2;
  };
  if (ctx.args.empty()) return usage();
  if (!parse_int(ctx.args[0], s.run_mode)) {
    std::fprintf(stderr, "zuvel: run-mode takes a run mode number, not '%s'\n", ctx.args[0].c_str());
    return 2;
  }
  if (!run_mode_entry(s.run_mode)) {
    std::fprintf(stderr, "zuvel: there is no run mode %d (0 to %d)\n", s.run_mode, kRunModes - 1);
    return 2;
  }
  bool named_project = false;
  for (size_t i = 1; i < ctx.args.size(); ++i) {
    if (ctx.args[i] == "--element") {
      if (i + 1 >= ctx.args.size() || !parse_int(ctx.args[i + 1], s.element)) return usage();
      ++i;
    } else if (named_project) {
      return usage();
    } else {
      s.project_path = ctx.args[i];
      named_project = true;
    }
  }
  if (s.run_mode == 1 && !project_opens(s.project_path)) return 1;
  return run_engine(false);
}

int cmd_play(CommandContext& ctx) {
  Session& s = g_engine.session;
  if (ctx.args.size() != 1) {
    std::fprintf(stderr, "usage: zuvel play PROJECT.prj [--headless] [--fast] [--ticks N] ...\n");
    return 2;
  }
  if (!project_opens(ctx.args[0])) return 1;
  // What play will take a default for or skip is named first; the run itself is unchanged.
  for (const Problem& p : check_project(ctx.args[0])) std::fputs(problem_text(p).c_str(), stderr);
  s.run_mode = 1;
  s.project_path = ctx.args[0];
  s.element = 0;
  return run_engine(false);
}

int run_studio(const std::string& project) { return run_studio_engine(project); }

int main(int argc, char** argv) {
  platform::set_program_title(dist::program_title());
  std::vector<std::string> rest;
  std::string base, error;
  bool help = false;
  if (!parse_options(argc, argv, rest, base, help, error)) {
    std::fprintf(stderr, "zuvel: %s\n", error.c_str());
    return 2;
  }
  if (g_engine.version) {
    std::printf("%s\n", core::kProductName);
    return 0;
  }
  if (help || (!rest.empty() && rest[0] == "help" && rest.size() == 1)) {
    usage(stdout);
    return 0;
  }
  if (!rest.empty() && rest[0] == "help") {
    std::string word = rest[1];
    for (size_t i = 2; i < rest.size(); ++i) word += " " + rest[i];
    return help_for(word);
  }
  Session& s = g_engine.session;
  if (s.window_scale > 0 && !core::config().headless && no_display_present()) {
    std::fprintf(stderr, "zuvel: --window needs a display and there is none (DISPLAY and "
                         "WAYLAND_DISPLAY are not set); leave out --window to run headless\n");
    return 2;
  }
  if (no_display_present()) core::config().headless = true;
  if (core::config().headless) setenv("ALSOFT_DRIVERS", "null", 0);  // no sound device is tried headless
  platform::set_headless_preference(core::config().headless);
  if (!arena::init()) {
    std::fprintf(stderr, "zuvel: cannot reserve the engine's memory below 2 GiB\n");
    return 1;
  }

  // A stand-alone game's program plays the game in its own folder and nothing else.
  if (dist::program_locked()) {
    if (!rest.empty()) {
      std::fprintf(stderr, "%s: this program plays its game; it takes no sub-commands\n",
                   argv[0]);
      return 2;
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    core::config().base = with_slash(base.empty() ? program.parent_path().string()
                                     : fs::absolute(base, ec).lexically_normal().string());
    fs::current_path(core::config().base, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot enter the game folder %s\n", argv[0], core::config().base.c_str());
      return 1;
    }
    core::strings_init();
    s.run_mode = 0;
    return run_engine(false);
  }

  // `zuvel` alone: the engine as the front end starts it, in the current folder; without a
  // front end's runmode.ini and without a stand-alone game there, the studio.
  if (rest.empty()) {
    std::error_code ec;
    const std::string here = with_slash(base.empty() ? fs::current_path(ec).string() : base);
    const bool has_runmode = core::file_exists(here + "runmode.ini") != 0;
    if (has_runmode || core::file_exists(here + "multilev.ini") || core::file_exists(here + "level001.prj")) {
      if (!base.empty()) fs::current_path(base, ec);
      if (ec) {
        std::fprintf(stderr, "zuvel: cannot enter the base folder %s\n", base.c_str());
        return 1;
      }
      core::config().base = with_slash(fs::current_path(ec).string());
      if (s.verbose) std::fprintf(stderr, "zuvel: base folder %s\n", core::config().base.c_str());
      core::strings_init();
      read_runmode_ini();
      return run_engine(has_runmode);
    }
    rest.push_back("studio");
  }

  // Sub-commands: the longest matching name wins ("brain check" before "brain").
  const Command* found = nullptr;
  size_t words = 0;
  for (const Command& c : commands()) {
    const std::string name = c.name;
    const size_t blank = name.find(' ');
    const size_t n = blank == std::string::npos ? 1 : 2;
    if (n > rest.size()) continue;
    const std::string given = n == 1 ? rest[0] : rest[0] + " " + rest[1];
    if (given == name && n > words) {
      found = &c;
      words = n;
    }
  }
  if (!found) {
    std::fprintf(stderr, "zuvel: unknown %s '%s' (zuvel --help lists them)\n",
                 looks_like_option(rest[0]) ? "option" : "sub-command", rest[0].c_str());
    return 2;
  }
  for (size_t i = words; i < rest.size(); ++i) {
    if (looks_like_option(rest[i]) && !takes_option(*found, rest[i])) {
      std::fprintf(stderr, "zuvel: unknown option '%s' (zuvel --help lists them)\n", rest[i].c_str());
      return 2;
    }
  }
  CommandContext ctx;
  for (size_t i = words; i < rest.size(); ++i) ctx.args.push_back(absolute_arg(rest[i]));
  s.input_script = absolute_arg(s.input_script);
  for (std::string* p : {&s.screenshot, &s.dump_states, &s.state_hashes}) *p = absolute_output(*p);
  std::error_code ec;
  if (base.empty()) {
    core::config().base = default_base(argv[0], s.verbose);
    if (core::config().base.empty()) return 1;
  } else {
    core::config().base = with_slash(fs::absolute(base, ec).lexically_normal().string());
    if (!fs::is_directory(core::config().base, ec)) {
      std::fprintf(stderr, "zuvel: the base folder %s does not exist\n", core::config().base.c_str());
      return 1;
    }
    if (s.verbose) std::fprintf(stderr, "zuvel: base folder %s (--base)\n", core::config().base.c_str());
  }
  fs::current_path(core::config().base, ec);
  ctx.base = core::config().base;
  ctx.headless = core::config().headless;
  ctx.verbose = s.verbose;
  ctx.window_scale = s.window_scale;
  ctx.brain_backend = core::config().brain_backend;
  core::strings_init();
  if (found->runs_brains && !start_up(core::config().base + "data/")) return 1;
  return found->run(ctx);
}

}  // namespace shell
