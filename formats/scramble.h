// Word scrambling of the resources of stand-alone folders. It only keeps resources from being
// opened by other programs at a glance; it is not encryption. The key and rotation are settings
// (scramble_setting) whose defaults are the values every stand-alone folder uses.
#pragma once
#include <cstdint>

namespace formats {

constexpr uint32_t kDefaultScrambleKey = 0x5A3C96E1u;
constexpr int kDefaultScrambleRotation = 11;

struct ScrambleSetting {
  uint32_t key = kDefaultScrambleKey;
  int rotation = kDefaultScrambleRotation;  // 1..31
};
ScrambleSetting& scramble_setting();

// Stored form: (w xor key) rotated left; unscrambling rotates right, then xor.
inline uint32_t rotl(uint32_t w, int r) { r &= 31; return r ? (w << r) | (w >> (32 - r)) : w; }
inline uint32_t rotr(uint32_t w, int r) { r &= 31; return r ? (w >> r) | (w << (32 - r)) : w; }
inline uint32_t scramble_word(uint32_t w) {
  return rotl(w ^ scramble_setting().key, scramble_setting().rotation);
}
inline uint32_t unscramble_word(uint32_t w) {
  return rotr(w, scramble_setting().rotation) ^ scramble_setting().key;
}

}  // namespace formats
