// Word scrambling of the resources of stand-alone folders. It only keeps resources from being
// opened by other programs at a glance; it is not encryption. The key and rotation are process
// settings (core::config) whose defaults are the values every stand-alone folder uses.
#pragma once
#include <cstdint>

#include "core/config.h"

namespace formats {

// Stored form: (w xor key) rotated left; unscrambling rotates right, then xor.
inline uint32_t rotl(uint32_t w, int r) { r &= 31; return r ? (w << r) | (w >> (32 - r)) : w; }
inline uint32_t rotr(uint32_t w, int r) { r &= 31; return r ? (w >> r) | (w << (32 - r)) : w; }
inline uint32_t scramble_word(uint32_t w) {
  return rotl(w ^ core::config().scramble_key, core::config().scramble_rotation);
}
inline uint32_t unscramble_word(uint32_t w) {
  return rotr(w, core::config().scramble_rotation) ^ core::config().scramble_key;
}

}  // namespace formats
