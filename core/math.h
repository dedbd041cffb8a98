// Math tables, random numbers and timing: the four table files loaded into their
// arena blocks, angle_normalise, random_range with the pump counter, clamp, wrap_range,
// atan_index and the 1/4500-second timer (CLOCK_MONOTONIC, or an injected source for tests).
#pragma once
#include <cstdint>
#include <string>

namespace core {

constexpr int32_t kFullTurn = 184320;  // angle units (1/512 degree) in one turn
constexpr int kTimerHz = 4500;         // timer units per second
constexpr int kTickUnits = 150;        // one run-loop tick (1/30 second)

constexpr int kSinusBigEntries = 3600;  // sin(i/8 degree) * 32768, 450 degrees
constexpr int kSinusRows = 450;         // whole degrees 0..449
constexpr int kSinusColumns = 256;
constexpr int kAtanEntries = 720;       // tan(i/8 degree) * 1024
constexpr int kRandomBytes = 2000;

// ---- Tables -----------------------------------------------------------------------------------

// Loads sinusbig.bin, sinus.bin, atan.bin and random.bin from data_folder (a folder path, with
// or without the trailing '/') into the arena blocks `sinusbig`, `sinus`, `atan`, `random`.
// Returns nullptr on success, or the name of the first file that is missing or shorter than its
// table ("sinus.bin"); start-up then names it and exits. Calls arena::init() when needed.
const char* load_math_tables(const std::string& data_folder);
bool math_tables_loaded();

// The loaded tables (in the arena; valid after load_math_tables, zero before).
const int32_t* sinusbig_table();  // 3600 entries
const int8_t* sinus_table();      // 450 rows of 256, row-major
const int32_t* atan_table();      // 720 entries, increasing
const uint8_t* random_table();    // 2000 bytes

inline int32_t sinusbig(int i) { return sinusbig_table()[i]; }
inline int8_t sinus(int row, int column) { return sinus_table()[row * kSinusColumns + column]; }
// The sine and cosine of a whole degree as the system reads them from sinus.bin: column 1 of
// row d and column 255 of row d + 90 (value * magnitude >> 7 gives the component).
inline int8_t sinus_sin(int degree) { return sinus(degree, 1); }
inline int8_t sinus_cos(int degree) { return sinus(degree + 90, 255); }

// ---- Angles and ranges --------------------------------------------------------------------------

// Folds an angle into 0 .. 184,319.
int32_t angle_normalise(int32_t a);
// normalise(target) - normalise(current), brought into -180 .. +180 degrees.
int32_t angle_difference(int32_t target, int32_t current);
// lo when v < lo, hi when v >= hi, else v.
int32_t clamp(int32_t v, int32_t lo, int32_t hi);
// v folded into lo .. hi (range hi - lo + 1, non-negative remainder); hi when lo >= hi.
int32_t wrap_range(int32_t v, int32_t lo, int32_t hi);
// Position 0 .. 719 of ratio in the arctangent table (binary search narrowing on the middle entry).
int atan_index(int32_t ratio);

// ---- Random numbers -----------------------------------------------------------------------------

// Pseudo-random integer in lo .. hi; lo (and no change of state) when lo >= hi.
int32_t random_range(int32_t lo, int32_t hi);
// The random position (index into random.bin, starts at 0, never reset in a run).
int random_position();
void set_random_position(int position);  // for tests and replays
// The process-wide pump counter: the input pump increments it once per message-pump pass.
void pump_counter_increment();
uint32_t pump_counter();
void set_pump_counter(uint32_t value);  // for tests and replays

// ---- Timer ------------------------------------------------------------------------------------

// Time in 1/4500 second (64 bits; callers compare the low 32). Also kept as the last value.
uint64_t timer_now();
uint64_t timer_last();
// Injectable clock: a source that returns the time directly in 1/4500-second units. nullptr
// restores CLOCK_MONOTONIC. The run loop's timing is tested through this.
using TimerSource = uint64_t (*)();
void set_timer_source(TimerSource source);
// A built-in manual clock: installs it as the source, starting at `units`; timer_advance moves
// it forward. Convenient for tests that do not want their own function.
void timer_use_manual(uint64_t units);
void timer_advance(uint64_t units);
// CLOCK_MONOTONIC scaled to 4500 units per second (what the default source returns).
uint64_t monotonic_units();

}  // namespace core
