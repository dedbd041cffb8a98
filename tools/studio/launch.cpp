// The studio's jobs as child engines, and project thumbnails rendered by one.
#include "tools/studio/launch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/config.h"
#include "core/files.h"
#include "input/typed_keys.h"
#include "platform/display.h"
#include "platform/platform.h"

namespace tools::studio {
namespace {

namespace fs = std::filesystem;

ChildOptions g_options;

constexpr int kPlayMode = 1;
const char* const kRunModeFile = "runmode.ini";
const char* const kRunMarker = "temp/wasok.dat";

// The program to start and the name it is given: this executable unless a test names another.
// /proc/self/exe starts the very file that runs, also when a new build has replaced it since.
std::string engine_program() { return g_options.program.empty() ? "/proc/self/exe" : g_options.program; }
std::string engine_name() {
  if (!g_options.program.empty()) return g_options.program;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("zuvel") : self.string();
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  if (path.empty() || fs::path(path).is_absolute()) return path;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// The options every child engine gets: the base folder and how the studio shows itself.
std::vector<std::string> child_start(bool for_job) {
  std::vector<std::string> argv = {engine_name(), "--base", core::base_folder()};
  if (core::config().headless || !for_job) argv.push_back("--headless");
  else if (g_options.window_scale > 0) argv.push_back("--window=" + std::to_string(g_options.window_scale));
  return argv;
}

std::string signal_text(int signal) {
  const char* name = strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(", ") + name : std::string());
}

}  // namespace

void set_child_options(const ChildOptions& options) { g_options = options; }
const ChildOptions& child_options() { return g_options; }

bool write_runmode_ini(const std::string& project, int run_mode, int element) {
  const std::string text = project + "\r\n" + std::to_string(run_mode) + "\r\n" +
                           std::to_string(element) + "\r\n0\r\n0\r\n";
  return core::write_whole(core::base_folder() + kRunModeFile, text.data(), text.size());
}

JobOutcome run_job(const std::string& project, int run_mode, int element) {
  JobOutcome out;
  const std::string base = core::base_folder();
  if (!write_runmode_ini(project, run_mode, element)) {
    out.message = "Cannot write " + base + kRunModeFile + "|" + core::last_write_error();
    return out;
  }
  const bool play = run_mode == kPlayMode;
  // A marker left by an earlier play must not vouch for this one, which may end before the
  // engine itself deletes it.
  if (play) core::delete_file(base + kRunMarker);

  std::vector<std::string> argv = child_start(true);
  if (!g_options.input_script.empty()) {
    argv.push_back("--input-script");
    argv.push_back(absolute(g_options.input_script));
  }
  argv.insert(argv.end(), g_options.extra.begin(), g_options.extra.end());
  const platform::ProgramEnd end = platform::run_program_to_end(engine_program(), argv);
  core::delete_file(base + kRunModeFile);  // a later plain start opens the studio again
  // Keys typed into the child belong to it.
  if (!platform::display_headless()) platform::pump();
  input::reset_typed_keys();

  if (!end.started) {
    out.message = "Cannot start the engine program " + argv[0] + "|" + end.error;
    return out;
  }
  out.started = true;
  out.exit_code = end.exit_code;
  if (end.signalled) {
    out.ended_unexpectedly = true;
    out.message = play ? "The last play ended unexpectedly|(the engine was stopped by " +
                             signal_text(end.signal) + ")."
                       : "The tool ended unexpectedly|(the engine was stopped by " +
                             signal_text(end.signal) + ");|what was changed since its last save is lost.";
  } else if (play && !core::file_exists(base + kRunMarker)) {
    out.ended_unexpectedly = true;
    out.message = "The last play ended unexpectedly|(the engine ended with exit code " +
                  std::to_string(end.exit_code) + " before the end of the play).";
  }
  return out;
}

bool project_thumbnail(const std::string& project, std::vector<uint16_t>& pixels, int& width,
                       int& height) {
  (void)project;
  (void)pixels;
  (void)width;
  (void)height;
  return false;
}

}  // namespace tools::studio
