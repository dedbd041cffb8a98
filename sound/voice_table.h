// Internals shared by the sound sources: the positioned-voice table and the voice operations
// behind the brain functions.
#pragma once
#include <cstdint>

#include "sound/sound.h"

namespace sound {

// Up to 16 (element, distance) entries: the voices nearest to the hearer this frame.
struct PositionedTable {
  struct Entry {
    int element;
    int64_t distance;
  };
  Entry entries[kMaxPositioned];
  int count = 0;

  void clear() { count = 0; }
  // Adds the element while there is room; once full it replaces the farthest entry when that
  // one lies farther than d, so the table always holds the nearest voices seen so far.
  void offer(int element, int64_t d, int limit) {
    if (limit > kMaxPositioned) limit = kMaxPositioned;
    if (count < limit) {
      entries[count++] = {element, d};
      return;
    }
    int far = -1;
    for (int k = 0; k < count; ++k)
      if (entries[k].distance > d && (far < 0 || entries[k].distance > entries[far].distance))
        far = k;
    if (far >= 0) entries[far] = {element, d};
  }
  bool contains(int element) const {
    for (int k = 0; k < count; ++k)
      if (entries[k].element == element) return true;
    return false;
  }
};

// Frequency of a voice from its rate setting (4096 = recorded speed), clamped to 100..100000.
int voice_frequency(int32_t rate, int32_t recorded);

// The quality word sound was last opened with (or changed to by `engine_set`).
uint32_t current_quality();

namespace voice {
// True when sound is available and element `index` has a voice.
bool usable(int index);
// Rewinds and plays (looping unless single-play), places it and commits.
void play(int index);
// Stops the voice unless the element is off.
void stop(int index);
bool playing(int index);
void set_hearer(int index);
}  // namespace voice

}  // namespace sound
