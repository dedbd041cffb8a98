// The studio's jobs as child engines, and project thumbnails rendered by one.
#include "tools/studio/launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// A project's thumbnail and what it was drawn from.
struct Thumbnail {
  std::string path;  // the project file's absolute path
  int64_t time_ns = -1, size = -1;
  std::vector<uint16_t> pixels;  // empty: the project cannot be drawn
};

// How the studio's children are started (set once by the studio command; reset() keeps it) and
// the last thumbnail answer, so that a screen asking every frame reads no file.
struct LaunchState {
  ChildOptions options;
  Thumbnail last;
  void reset() { last = Thumbnail{}; }
};
LaunchState g_launch;

constexpr int kPlayMode = 1;
const char* const kRunModeFile = "runmode.ini";
const char* const kRunMarker = "temp/wasok.dat";

// The program to start and the name it is given: this executable unless a test names another.
// /proc/self/exe starts the very file that runs, also when a new build has replaced it since.
std::string engine_program() {
  const std::string& program = g_launch.options.program;
  return program.empty() ? "/proc/self/exe" : program;
}
std::string engine_name() {
  if (!g_launch.options.program.empty()) return g_launch.options.program;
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
  else if (g_launch.options.window_scale > 0) argv.push_back("--window=" + std::to_string(g_launch.options.window_scale));
  return argv;
}

std::string signal_text(int signal) {
  const char* name = strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

// ---- Thumbnails ---------------------------------------------------------------------------------
//
// One cache file a project, temp/thumbnails/<hash of its path>.thb: "ZTHB", the format version,
// the project file's modification time (ns) and size, its path, then the pixels (RGB565, little
// endian) or none when the project could not be drawn. A file for another path, time or size is
// drawn again.

const char kThumbMagic[4] = {'Z', 'T', 'H', 'B'};
constexpr uint32_t kThumbVersion = 1;
constexpr int kThumbTimeLimitMs = 30000;  // a project that takes longer gets no picture

bool thumbnail_key(const std::string& project, Thumbnail& t) {
  struct stat st {};
  t.path = absolute(project);
  if (t.path.empty() || stat(t.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  t.time_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  t.size = int64_t(st.st_size);
  return true;
}

std::string thumbnail_cache_path(const std::string& path) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : path) h = (h ^ c) * 0x100000001b3ull;
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.thb", static_cast<unsigned long long>(h));
  return core::base_folder() + "temp/thumbnails/" + name;
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
void put_i64(std::string& out, int64_t v) {
  for (int i = 0; i < 8; ++i) out += char(uint64_t(v) >> (8 * i));
}
uint64_t get_le(const std::string& in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + i])) << (8 * i);
  return v;
}

// True when the cache file holds the picture of exactly this project file (t gets its pixels).
bool read_thumbnail(const std::string& cache, Thumbnail& t) {
  std::string in;
  if (!core::read_whole(cache, in, 1 << 20) || in.size() < 28 || in.compare(0, 4, kThumbMagic, 4) != 0)
    return false;
  if (get_le(in, 4, 4) != kThumbVersion || int64_t(get_le(in, 8, 8)) != t.time_ns ||
      int64_t(get_le(in, 16, 8)) != t.size)
    return false;
  const size_t path_bytes = get_le(in, 24, 4);
  if (in.size() < 28 + path_bytes || in.compare(28, path_bytes, t.path) != 0 || path_bytes != t.path.size())
    return false;
  const size_t at = 28 + path_bytes;
  const size_t count = size_t(kThumbnailWidth) * kThumbnailHeight;
  if (in.size() == at) {
    t.pixels.clear();
  } else if (in.size() == at + count * 2) {
    t.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) t.pixels[i] = uint16_t(get_le(in, at + i * 2, 2));
  } else {
    return false;
  }
  return true;
}

void write_thumbnail(const std::string& cache, const Thumbnail& t) {
  std::error_code ec;
  fs::create_directories(fs::path(cache).parent_path(), ec);
  std::string out(kThumbMagic, 4);
  put_u32(out, kThumbVersion);
  put_i64(out, t.time_ns);
  put_i64(out, t.size);
  put_u32(out, uint32_t(t.path.size()));
  out += t.path;
  for (uint16_t p : t.pixels) out += {char(p & 0xFF), char(p >> 8)};
  core::write_whole(cache, out.data(), out.size());  // a cache that cannot be kept is drawn again
}

// Area average of an RGB565 picture into the thumbnail size, per channel.
std::vector<uint16_t> scale_down(const std::vector<uint16_t>& src, int w, int h) {
  std::vector<uint16_t> out(size_t(kThumbnailWidth) * kThumbnailHeight);
  for (int ty = 0; ty < kThumbnailHeight; ++ty) {
    const int y0 = ty * h / kThumbnailHeight, y1 = std::max(y0 + 1, (ty + 1) * h / kThumbnailHeight);
    for (int tx = 0; tx < kThumbnailWidth; ++tx) {
      const int x0 = tx * w / kThumbnailWidth, x1 = std::max(x0 + 1, (tx + 1) * w / kThumbnailWidth);
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const uint16_t p = src[size_t(y) * w + x];
          r += p >> 11;
          g += (p >> 5) & 63;
          b += p & 31;
          ++n;
        }
      out[size_t(ty) * kThumbnailWidth + tx] =
          uint16_t(((r + n / 2) / n) << 11 | ((g + n / 2) / n) << 5 | ((b + n / 2) / n));
    }
  }
  return out;
}

// The first frame a play presents: a quiet headless child plays two ticks back to back (the
// frame drawn before the second tick is the first one shown) and writes its screenshot at
// 640 x 480. The run marker is left as the user's last play left it.
void render_thumbnail(Thumbnail& t) {
  t.pixels.clear();
  const std::string base = core::base_folder();
  const std::string png = base + "temp/thumbnails/frame" + std::to_string(getpid()) + ".png";
  std::error_code ec;
  fs::create_directories(base + "temp/thumbnails", ec);
  core::delete_file(png);
  const bool marker = core::file_exists(base + kRunMarker) != 0;
  std::vector<std::string> argv = child_start(false);
  argv.insert(argv.begin() + 1, {"play", t.path});
  argv.insert(argv.end(), {"--fast", "--ticks", "2", "--screenshot", png, "--screenshot-scale", "1"});
  if (!core::config().brain_backend.empty()) argv.insert(argv.end(), {"--brain-backend", core::config().brain_backend});
  platform::ProgramOptions quiet;
  quiet.quiet = true;
  quiet.time_limit_ms = kThumbTimeLimitMs;
  const platform::ProgramEnd end = platform::run_program_to_end(engine_program(), argv, quiet);
  if (marker) {
    const char line[] = "wasok\r\n";
    core::write_whole(base + kRunMarker, line, sizeof line - 1);
  } else {
    core::delete_file(base + kRunMarker);
  }
  std::vector<uint16_t> frame;
  int w = 0, h = 0;
  if (end.started && !end.signalled && platform::read_png(png, frame, w, h)) t.pixels = scale_down(frame, w, h);
  core::delete_file(png);
}

}  // namespace

void set_child_options(const ChildOptions& options) { g_launch.options = options; }
const ChildOptions& child_options() { return g_launch.options; }

bool write_runmode_ini(const std::string& project, int run_mode, int element) {
  if (project.find_first_of("\r\n") != std::string::npos) return false;  // would shift the lines
  const std::string text = project + "\r\n" + std::to_string(run_mode) + "\r\n" +
                           std::to_string(element) + "\r\n0\r\n0\r\n";
  return core::write_whole(core::base_folder() + kRunModeFile, text.data(), text.size());
}

JobOutcome run_job(const std::string& project, int run_mode, int element) {
  JobOutcome out;
  const std::string base = core::base_folder();
  if (project.find_first_of("\r\n") != std::string::npos) {
    out.message = "The project path holds a line break; runmode.ini cannot name it.";
    return out;
  }
  if (!write_runmode_ini(project, run_mode, element)) {
    out.message = "Cannot write " + base + kRunModeFile + "|" + core::last_write_error();
    return out;
  }
  const bool play = run_mode == kPlayMode;
  // A marker left by an earlier play must not vouch for this one, which may end before the
  // engine itself deletes it.
  if (play) core::delete_file(base + kRunMarker);

  std::vector<std::string> argv = child_start(true);
  if (!g_launch.options.input_script.empty()) {
    argv.push_back("--input-script");
    argv.push_back(absolute(g_launch.options.input_script));
  }
  argv.insert(argv.end(), g_launch.options.extra.begin(), g_launch.options.extra.end());
  platform::ProgramOptions hand_over;
  hand_over.hand_over_window = true;
  const platform::ProgramEnd end = platform::run_program_to_end(engine_program(), argv, hand_over);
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
    const std::string why = "the engine was stopped by " + signal_text(end.signal) + ".";
    out.message = play ? "The last play ended unexpectedly:|" + why
                       : "The tool ended unexpectedly:|" + why + "|What was changed since its last save is lost.";
  } else if (play && !core::file_exists(base + kRunMarker)) {
    out.ended_unexpectedly = true;
    out.message = "The last play ended unexpectedly:|the engine ended (exit code " +
                  std::to_string(end.exit_code) + ") before the play did.";
  }
  return out;
}

bool project_thumbnail(const std::string& project, std::vector<uint16_t>& pixels, int& width,
                       int& height) {
  Thumbnail t;
  if (!thumbnail_key(project, t)) return false;
  if (!(g_launch.last.path == t.path && g_launch.last.time_ns == t.time_ns && g_launch.last.size == t.size)) {
    const std::string cache = thumbnail_cache_path(t.path);
    if (!read_thumbnail(cache, t)) {
      render_thumbnail(t);
      write_thumbnail(cache, t);
    }
    g_launch.last = t;
  }
  if (g_launch.last.pixels.empty()) return false;
  pixels = g_launch.last.pixels;
  width = kThumbnailWidth;
  height = kThumbnailHeight;
  return true;
}

}  // namespace tools::studio
