// Element state words as signed values, for the ground, collision, volume, track and race code.
#pragma once
#include <cstdint>

namespace sim {

inline int32_t at(const uint32_t* s, int word) { return int32_t(s[word]); }
inline void put(uint32_t* s, int word, int32_t v) { s[word] = uint32_t(v); }
inline void bump(uint32_t* s, int word, int32_t v) { s[word] += uint32_t(v); }

}  // namespace sim
