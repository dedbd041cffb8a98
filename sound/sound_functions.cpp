// Handlers of the sound and media built-in functions, and their rows of the brain's function
// table: register adapters onto the handlers.
#include "sound/sound_functions.h"

#include <cstring>

#include "brain/functions.h"
#include "brain/watchdog.h"
#include "core/arena.h"
#include "platform/openal/audio.h"
#include "project/element.h"
#include "sound/media.h"
#include "sound/voice_table.h"

namespace sound {
namespace {

// The words are viewed as signed; sound_mode_set checks the result for null before it writes
// through it.
int32_t* state_of(int32_t e) { return reinterpret_cast<int32_t*>(arena::element_state(uint32_t(e))); }
int index_of(int32_t e) { return arena::element_index(uint32_t(e)); }

}  // namespace

int32_t play_sound(int32_t e) {
  voice::play(index_of(e));
  return 0;
}

int32_t stop_sound(int32_t e) {
  voice::stop(index_of(e));
  return 0;
}

// Playing is reported as -1. A closed sound system or an element without a voice gives 0, because
// voice::playing asks usable first.
int32_t sound_status(int32_t e) { return voice::playing(index_of(e)) ? -1 : 0; }

// Bit 0 of mode alone decides: 3 sets single play, 2 clears it. A running voice keeps the looping
// it was started with, since voice::play reads the flag only at the start.
int32_t sound_mode_set(int32_t e, int32_t mode) {
  int32_t* st = state_of(e);
  if (!st || !available()) return 0;
  const uint32_t flags = uint32_t(st[project::word::flags]) & ~project::flag::single_play_sound;
  st[project::word::flags] = int32_t(flags | ((mode & 1) ? project::flag::single_play_sound : 0));
  return 0;
}

int32_t samplerate_set(int32_t e, int32_t rate) {
  const int i = index_of(e);
  if (!voice::usable(i)) return 0;
  int32_t* st = state_of(e);
  st[project::word::sound_rate] = rate;
  // The state keeps the rate as given while the device gets the clamped product: rate 8192 with a
  // recorded 22050 gives 44100.
  platform::audio::voice_frequency_set(i, voice_frequency(rate, st[project::word::sound_frequency]));
  return 0;
}

int32_t hearer(int32_t e) {
  voice::set_hearer(index_of(e));
  return 0;
}

int32_t stop_sound_system() {
  close_sound();
  return 0;
}

int32_t restart_sound_system() {
  // close_sound records which voices were playing. After stop_sound_system that record already
  // exists and open_sound leaves it alone, so the loop below can restart those voices from their
  // beginning.
  if (available()) close_sound();
  open_sound(current_quality());
  for (int i = 0; i < arena::kElementCount; ++i)
    if (was_playing(i)) voice::play(i);
  return 0;
}

int32_t play_set(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repeat) {
  MediaWindow& w = media_window();
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;
  w.repeat = repeat;
  return 0;
}

int32_t play_task_status() { return media_task_playing() ? -1 : 0; }

int32_t stop_task() {
  media_task_close();
  return 0;
}

int32_t play_file(int32_t path, int32_t task) {
  // The name must lie inside the arena and end there; anything else plays nothing.
  const char* p = static_cast<const char*>(arena::pointer(uint32_t(path)));
  constexpr int kMaxName = 4096;
  // The contains test comes before the read, so no byte outside the arena is touched.
  int n = 0;
  while (n < kMaxName && arena::contains(p + n) && p[n]) ++n;
  // Rejects an empty name, one with no NUL in its first 4096 bytes, and one that runs out of the
  // arena; 4095 characters still pass.
  if (n == 0 || n == kMaxName || !arena::contains(p + n)) return 0;
  play_media(p, task != 0);
  return 0;
}

}  // namespace sound

namespace brain {

// The adapters take arguments from registers in the order eax, ebx, ecx, edx, esi.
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
    // The named object lives to the end of this block and so covers the whole blocking call.
    const watchdog::Suspend waiting;
    sound::play_media(name, false);
  }
  return 0;
}

}  // namespace brain
