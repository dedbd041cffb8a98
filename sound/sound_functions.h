// Built-in functions of the sound and media family, as the brain calls them: every argument
// and the result are 32-bit integers; element arguments are element values. Without sound
// they do nothing and report that nothing plays.
#pragma once
#include <cstdint>

namespace sound {

int32_t play_sound(int32_t e);
int32_t stop_sound(int32_t e);
int32_t sound_status(int32_t e);
int32_t sound_mode_set(int32_t e, int32_t mode);
int32_t samplerate_set(int32_t e, int32_t rate);  // also sound_rate_set
int32_t hearer(int32_t e);                         // also listener
int32_t stop_sound_system();
int32_t restart_sound_system();
int32_t play_set(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repeat);
int32_t play_task_status();
int32_t stop_task();
// The file instructions `play("...")` (task 0) and `play_task("...")` (task 1): `path` is the
// address of the NUL-terminated file name the compiler stored in the project data pool.
int32_t play_file(int32_t path, int32_t task);

}  // namespace sound
