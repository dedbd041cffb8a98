// The multi-project stand-alone runtime (run mode 0): plays level001 of a compiled game folder
// and chains the levels by the exit codes their brains set (n: level n; -4: resume the saved
// game; -1 and Esc, -2: the end screen; -3: straight back to the desktop). The globals carry
// from level to level and from run to run through "globvars.dat".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dist {

// The play loop above the runtime, installed by the shell: plays the loaded project at path
// (its globals read from globals_file, after_prepare called once the brains are compiled), and
// closes a media clip still open at the end.
struct PlayHooks {
  void (*play)(const std::string& path, const std::string& globals_file, void (*after_prepare)()) = nullptr;
  void (*close_video)() = nullptr;
};
void set_play_hooks(const PlayHooks& hooks);

// The level chain; the job of run mode 0.
void run_stand_alone();
// Loads and plays one level; leaves the exit choice in brain::exit_choice().
void play_level(const std::string& path);

// The per-user folder of a game's unpacked resources and private brain copies:
// $XDG_CACHE_HOME/zuvel/games/HASH/ (~/.cache/... without it), HASH naming the game folder.
// The game folder itself when that cannot be made.
std::string game_scratch_folder(const std::string& game_folder);

// A file name taken from the game (a level's fields, multilev.ini): the game folder's file of
// that name, or "" when the name would lead out of the folder.
std::string inside_game(std::string_view path);

// State of the level chain, for the brains' state files and tests.
struct RuntimeState {
  int32_t level = -1;    // current level, -1 before the first
  bool resume = false;   // the level is loaded from a state file
  int32_t resume_slot = 0;
};
RuntimeState& runtime_state();

}  // namespace dist
