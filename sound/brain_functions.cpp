// The sound and media rows of the brain's function table: register adapters onto the
// handlers of sound/sound_functions.h.
#include "brain/functions.h"
#include "brain/watchdog.h"
#include "sound/media.h"
#include "sound/sound_functions.h"

namespace brain {

int32_t fn_play_sound(const CallRegs& r) { return sound::play_sound(r.eax); }
int32_t fn_stop_sound(const CallRegs& r) { return sound::stop_sound(r.eax); }
int32_t fn_sound_status(const CallRegs& r) { return sound::sound_status(r.eax); }
int32_t fn_hearer(const CallRegs& r) { return sound::hearer(r.eax); }
int32_t fn_samplerate_set(const CallRegs& r) { return sound::samplerate_set(r.eax, r.ebx); }
int32_t fn_sound_mode_set(const CallRegs& r) { return sound::sound_mode_set(r.eax, r.ebx); }
int32_t fn_stop_sound_system(const CallRegs&) { return sound::stop_sound_system(); }
int32_t fn_restart_sound_system(const CallRegs&) { return sound::restart_sound_system(); }
int32_t fn_play_set(const CallRegs& r) {
  return sound::play_set(r.eax, r.ebx, r.ecx, r.edx, r.esi);
}
int32_t fn_stop_task(const CallRegs&) { return sound::stop_task(); }
int32_t fn_play_task_status(const CallRegs&) { return sound::play_task_status(); }

// play("...") and play_task("..."): only a name the compiler stored is played. Watching a clip
// to its end is a wait for the user, not brain time.
int32_t fn_play_media(const CallRegs& r) {
  const char* name = file_instruction_text(r.eax);
  if (!name) return 0;
  if (r.ebx != 0) {
    sound::play_media(name, true);
  } else {
    const watchdog::Suspend waiting;
    sound::play_media(name, false);
  }
  return 0;
}

}  // namespace brain
