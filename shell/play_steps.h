// The calls the run loop makes into the other subsystems, in one place: each step says which
// subsystem does the work, and the run loop itself stays a plain sequence.
#pragma once
#include <cstdint>

namespace shell::play_steps {

void save_run_settings();     // sprite clipping, fog, background colour; sprite clipping on
void restore_run_settings();
void compile_brains();        // every element's brain into brain memory
void run_brains();            // one executor pass, then the state-hash line when asked for
void start_sound();
void overlay_start();         // small overlay font
void overlay_end();           // close the overlay, normal font
void refresh_frames();        // redraw counter 2 on every active FRAME element
void draw();                  // scene or flat view, overlay, present
void advance_races();
void detect_collisions();
void release_run();           // scene, animations and sounds of the run
void close_video();
void show_notice(const char* text);
void remove_notice();

// Reads kind-7 parameter texts as the brain compiler reads an operand.
using OperandReader = int32_t (*)(const char* text);
OperandReader operand_reader();

// Test outputs of `zuvel play`: the state hash file (one line per executor pass) and the state
// dump written when the run ends.
void open_state_hashes(const char* path);
// False when the file could not be written (it is then left as it was).
bool close_state_hashes();
bool dump_states(const char* path);
uint64_t state_hash();

}  // namespace shell::play_steps
