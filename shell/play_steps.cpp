// The run loop's calls into the subsystems (brains, sound, overlay, scene, races, collisions),
// the run settings kept across a run, and the state hash and state dump.
#include "shell/play_steps.h"

#include <cstdio>
#include <cstring>

#include "project/brainfile.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "platform/platform.h"
#include "scene/bridge.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "overlay/overlay_present.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "shell/flat_view.h"
#include "simulation/collision.h"
#include "simulation/race.h"
#include "shell/play.h"
#include "shell/session.h"
#include "sound/media.h"
#include "sound/sound.h"
#include "tools/gui.h"

namespace shell::play_steps {
namespace {

int last_element() { return project::elements().last; }

// Values brains may change during a run, put back afterwards so the project keeps its own.
struct SavedSettings {
  int32_t sprite_clipping = 0;
  int32_t fog_start = 0, fog_end = 0, background_colour = 0;
  overlay::SpriteClipping clipping;
};

// The state-hash file while a run writes it, and the settings kept across the run.
struct StepsState {
  core::SafeSave hashes;
  bool hashes_wanted = false;
  SavedSettings saved;
  void reset() {
    hashes.abandon();
    hashes_wanted = false;
    saved = SavedSettings{};
  }
};
StepsState g_steps;

}  // namespace

void save_run_settings() {
  const project::ViewSettings& v = project::current_project().view;
  g_steps.saved.sprite_clipping = project::tool_settings().sprite_clipping;
  g_steps.saved.fog_start = v.fog_start;
  g_steps.saved.fog_end = v.fog_end;
  g_steps.saved.background_colour = v.background_colour;
  g_steps.saved.clipping = overlay::sprite_clipping();
  // Sprites are clipped to their rectangles while a project plays.
  project::tool_settings().sprite_clipping = 1;
  overlay::SpriteClipping during = g_steps.saved.clipping;
  during.to_element = true;
  overlay::set_sprite_clipping(during);
}

void restore_run_settings() {
  project::ViewSettings& v = project::current_project().view;
  project::tool_settings().sprite_clipping = g_steps.saved.sprite_clipping;
  v.fog_start = g_steps.saved.fog_start;
  v.fog_end = g_steps.saved.fog_end;
  v.background_colour = g_steps.saved.background_colour;
  overlay::set_sprite_clipping(g_steps.saved.clipping);
}

void compile_brains() { brain::compile_all_brains(); }

void run_brains() {
  brain::run_brains();
  if (g_steps.hashes.is_open()) {
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%d %016llx\n", brain::tick_counter(),
                                static_cast<unsigned long long>(state_hash()));
    g_steps.hashes.write(line, size_t(n));
  }
}

void start_sound() { sound::run_start(play_state().quality_copy); }

void overlay_start() { overlay::select_font(overlay::kFontSmall); }

void overlay_end() { overlay::select_font(overlay::kFontNormal); }

void refresh_frames() {
  // Redraw counter 2 on every FRAME element that is on, so the first two pictures hold it.
  const int last = last_element();
  for (int i = 0; i <= last; ++i) {
    uint32_t* st = arena::state_of(i);
    if (core::to_int(project::line_field(i, project::field::type)) == project::kFrame &&
        (st[project::word::flags] & project::flag::on))
      if (uint32_t* o = overlay::current_aspect(st, project::kTagFrame)) o[overlay::frame_word::redraw] = 2;
  }
}

void draw() {
  const int mode = play_state().view_mode;
  if (mode >= 1 && mode <= 3) {
    draw_flat_view(mode, play_state().view_zoom);
    if (!play_state().suppress_present) overlay::present_canvas();
  } else {
    // Scene, overlay and debug bar, then the picture of a media task over them.
    scene::render_tick(false);
    // The media picture has to follow render_tick, which would otherwise draw over it, and come
    // before the flip that shows it.
    if (sound::media_task_playing()) sound::media_task_frame();
    if (!play_state().suppress_present) platform::display_flip();
  }
  // Called for each drawn picture, even one that is not presented, and so not for ticks whose draw
  // is dropped.
  sound::run_frame();
}

void advance_races() { sim::advance_racers(); }
void detect_collisions() { sim::detect_collisions(); }

void release_run() {
  scene::release_scene();
  sound::run_end();
}

// Called at the very end of play_project, after the input waits; does nothing when no media task
// is open.
void close_video() {
  if (sound::media_task_open()) sound::media_task_close();
}

void show_notice(const char* text) { tools::show_notice(text); }
void remove_notice() { tools::remove_notice(); }

OperandReader operand_reader() { return brain::operand_word; }

void open_state_hashes(const char* path) {
  close_state_hashes();
  g_steps.hashes_wanted = true;
  g_steps.hashes.open(path);
}

bool close_state_hashes() {
  const bool ok = !g_steps.hashes_wanted || (g_steps.hashes.is_open() && g_steps.hashes.commit());
  g_steps.hashes.abandon();
  g_steps.hashes_wanted = false;
  return ok;
}

uint64_t state_hash() {
  // FNV-1a over the 256 element states and the 2048 globals.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  mix(arena::block(arena::Block::element_states), 262144);
  mix(reinterpret_cast<const uint8_t*>(project::globals()), 8192);
  return h;
}

bool dump_states(const char* path) {
  const int32_t header[2] = {0, sound::hearer_index()};
  core::SafeSave save(path ? path : "");
  return save.write(header, sizeof header) &&
         save.write(arena::block(arena::Block::element_states), 262144) &&
         save.write(project::globals(), 8192) && save.commit();
}

}  // namespace shell::play_steps
