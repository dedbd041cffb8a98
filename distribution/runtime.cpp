// The stand-alone runtime: the resource mappers of a game folder, the loading and end pictures,
// the saved game and the level chain driven by the exit codes.
#include "distribution/runtime.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "project/brainfile.h"
#include "brain/executor.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "distribution/compiler.h"
#include "distribution/write.h"
#include "input/input.h"
#include "platform/platform.h"
#include "overlay/overlay_present.h"
#include "formats/pcx.h"
#include "scene/visual.h"
#include "project/element.h"
#include "project/objects.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "core/config.h"
#include "platform/messages.h"
#include "sound/sound.h"
#include "sound/sound_functions.h"

namespace dist {
namespace {

namespace fs = std::filesystem;

// The level chain, the load-complete picture of the level being loaded, the game's
// globvars.dat, the last sound file unpacked, and the shell's play loop (installed at start-up;
// reset() keeps it).
struct StandAloneState {
  RuntimeState chain;
  std::string complete_picture;
  std::string globals_file;
  std::string mapped_sound;
  PlayHooks play;
  void reset() {
    const PlayHooks kept = play;
    *this = StandAloneState{};
    play = kept;
  }
};
StandAloneState g_game;

std::string base() { return core::config().base; }
std::string unpack_file() { return core::config().engine_file; }

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// Unpacks a scrambled resource of the game into the per-user folder under its own name (the
// loaders keep what they read by file name, and a visual's models and textures are open at the
// same time); "" when it is missing or its name leads out of the game folder.
std::string unpack_part(const std::string& path) {
  const std::string from = inside_game(path);
  if (from.empty()) return {};
  const std::string to = core::config().scratch + from.substr(base().size()) + ".part";
  core::delete_file(to);
  project::unscramble_resource(from, to);
  return core::file_exists(to) ? to : std::string();
}

std::string map_visual(const std::string& path, formats::VisualFileKind kind) {
  if (kind == formats::VisualFileKind::visual) {
    const std::string p = inside_game(path);
    return p.empty() ? base() + "\x01" : p;  // a name that is never there: the default
  }
  const std::string p = unpack_part(path);
  return p.empty() ? base() + "\x01" : p;
}

const char* map_sound(const char* path) {
  g_game.mapped_sound = unpack_part(path);
  return g_game.mapped_sound.empty() ? nullptr : g_game.mapped_sound.c_str();
}

void delete_parts() { core::delete_files(core::config().scratch, "*.part"); }

// A level's file names never leave the game folder.
void confine_level_files() {
  for (int i = 0; i <= project::elements().last; ++i)
    for (int f : {project::field::aspect, project::field::sound}) {
      const std::string v(project::line_field(i, f));
      if (!v.empty() && inside_game(v).empty()) project::line_field_set(i, f, "");
    }
  project::Project& p = project::current_project();
  if (p.background_image.len > 0 && inside_game(p.background_image.view()).empty())
    core::assign(p.background_image, "");
}

void show_picture(const std::string& path, bool scrambled) {
  formats::PcxImage image;
  if (scrambled) {
    core::delete_file(unpack_file());
    project::unscramble_resource(path, unpack_file());
    formats::read_pcx(unpack_file(), image);
  } else {
    formats::read_pcx(path, image);
  }
  overlay::present_image(image);
}

void wait_for_press() {
  input::wait_release();
  input::flush_input();
  input::wait_any_input();
}

// The state file a resume reads: exactly one whole state file of a level from 1 to 999.
bool usable_state_file(int32_t slot, int32_t* level) {
  const std::string path(project::state_file_path(slot).view());
  int32_t l = 0;
  if (core::file_size(path) != project::kStateFileBytes || !project::state_file_header(slot, &l, nullptr))
    return false;
  if (l < 1 || l > 999) return false;
  if (level) *level = l;
  return true;
}

// Restores the element states and globals of the saved game; brain entries stay, aspect words
// that name no object of this level go back to the element's first aspect.
void restore_saved_game() {
  uint32_t first[arena::kElementCount];
  for (int i = 0; i < arena::kElementCount; ++i) first[i] = arena::state_of(i)[project::word::first_aspect];
  if (!project::state_file_restore(g_game.chain.resume_slot)) return;
  auto valid = [](uint32_t a) {
    const int n = project::object_number(a);
    return n >= 0 && n < project::object_count();
  };
  for (int i = 0; i < arena::kElementCount; ++i) {
    uint32_t* st = arena::state_of(i);
    if (!valid(st[project::word::first_aspect])) st[project::word::first_aspect] = first[i];
    if (!valid(st[project::word::current_aspect])) st[project::word::current_aspect] = st[project::word::first_aspect];
  }
  brain::set_tick_counter(10000);
}

// After the brains compiled and the sound started: the private copies go, then the
// load-complete picture or the saved game (with the element that heard the sounds).
void level_loaded() {
  core::delete_files(std::string(project::private_brain_folder().view()), "*.bra");
  if (!g_game.chain.resume) {
    if (!g_game.complete_picture.empty()) {
      show_picture(g_game.complete_picture, true);
      wait_for_press();
    }
  }
  brain::set_exit_choice(-1);
  core::delete_file(unpack_file());
  if (g_game.chain.resume) {
    g_game.chain.resume = false;
    int32_t hearer = 0;
    project::state_file_header(g_game.chain.resume_slot, nullptr, &hearer);
    restore_saved_game();
    if (hearer >= 0 && hearer < arena::kElementCount)
      sound::hearer(int32_t(arena::address32(arena::state_of(hearer))));
  }
}

// Line n of multilev.ini: the level's two pictures.
void level_pictures(int n, std::string& loading, std::string& complete) {
  loading.clear();
  complete.clear();
  std::string text;
  if (!core::read_whole(base() + "multilev.ini", text)) return;
  const std::vector<std::string> lines = text_lines(text);
  if (n < 1 || n > int(lines.size())) return;
  const std::string& line = lines[size_t(n - 1)];
  const std::string first(core::field_get(line, 1, '|').view());
  const std::string second(core::field_get(line, 2, '|').view());
  if (plain_name(first)) loading = base() + first;
  std::string lower = second;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (plain_name(second) && lower != "default_.pcx") complete = base() + second;
}

void install_mappers() {
  project::set_resource_unpacker(unpack_part);
  formats::set_visual_file_mapper(map_visual);
  sound::set_standalone_mapper(map_sound);
  brain::run_hooks().runtime_level = [] { return g_game.chain.level; };
}

}  // namespace

RuntimeState& runtime_state() { return g_game.chain; }

std::string game_scratch_folder(const std::string& game_folder) {
  std::string root;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') root = x;
  else if (const char* h = std::getenv("HOME"); h && h[0] == '/') root = std::string(h) + "/.cache";
  if (root.empty()) return game_folder;
  std::string folder = root + "/zuvel/games/" + resource_name(game_folder);
  folder.resize(folder.size() - 4);  // without ".dat"
  folder += '/';
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec) ? folder : game_folder;
}

std::string inside_game(std::string_view path0) {
  std::string path(project::path_from_file(path0).view());
  const std::string b = base();
  if (path.compare(0, b.size(), b) != 0) return {};
  return plain_name(std::string_view(path).substr(b.size())) ? path : std::string();
}

void set_play_hooks(const PlayHooks& hooks) { g_game.play = hooks; }

void play_level(const std::string& path) {
  const core::Config& s = core::config();
  input::flush_input();
  input::wait_release();
  std::string loading;
  if (g_game.chain.resume) {
    loading = s.data + "wait_.pcx";
    g_game.complete_picture.clear();
  } else {
    level_pictures(g_game.chain.level, loading, g_game.complete_picture);
  }
  platform::surface_clear(platform::back_buffer());
  platform::surface_clear(platform::front_buffer());
  if (!loading.empty()) show_picture(loading, !g_game.chain.resume);

  core::delete_file(unpack_file());
  project::unscramble_resource(path, unpack_file());
  std::memset(arena::block(arena::Block::collision_map), 0, project::kCollisionFileBytes);
  project::project_load(unpack_file());
  project::collision_load(path);
  confine_level_files();

  if (g_game.play.play) g_game.play.play(path, g_game.globals_file, level_loaded);
  save_file(g_game.globals_file,
            std::string_view(reinterpret_cast<const char*>(project::globals()), project::kGlobalCount * 4));
  delete_parts();
  core::delete_file(unpack_file());
}

void run_stand_alone() {
  g_game.reset();
  core::Config& s = core::config();
  // The per-user folder is made only for a folder that holds a game.
  s.scratch = core::file_exists(s.base + "level001.prj") ? game_scratch_folder(s.base) : s.base;
  s.engine_file = s.scratch + "temp.tmp";
  // The globals carry from level to level through their file: a game folder that cannot be
  // written keeps it in the per-user folder.
  g_game.globals_file = (access(s.base.c_str(), W_OK) == 0 ? s.base : s.scratch) + "globvars.dat";
  install_mappers();
  project::settings_load();
  int32_t code = 1;
  for (;;) {
    const std::string path = s.base + "level" + std::string(core::zero_pad(code, 3).view()) + ".prj";
    if (code > 999 || !core::file_exists(path)) {
      if (code > 0)
        platform::message("Sub-project " + std::string(core::zero_pad(code, 3).view()) + " not found, error!");
      break;
    }
    g_game.chain.level = code;
    const uint32_t quality = s.quality;
    play_level(path);
    s.quality = quality;  // brains and the level's collision file may change it
    code = brain::exit_choice();
    if (code == -4) {
      g_game.chain.resume_slot = brain::resume_slot();
      int32_t level = 0;
      if (!usable_state_file(g_game.chain.resume_slot, &level)) {
        platform::message("The saved game cannot be resumed: its file is damaged or belongs to another "
                       "version of the game.");
        code = -2;
        break;
      }
      code = level;
      g_game.chain.resume = true;
      continue;
    }
    if (code == -3 || code == -2 || code == -1) break;
  }
  project::settings_save();
  if (code != -3) {
    show_picture(s.data + "end_.pcx", false);
    wait_for_press();
  }
  if (g_game.play.close_video) g_game.play.close_video();
  delete_parts();
  std::error_code ec;
  if (s.scratch != s.base) fs::remove(s.scratch, ec);  // only when nothing is left in it
}

}  // namespace dist
