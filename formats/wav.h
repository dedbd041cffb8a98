// WAV files: the reader that turns a RIFF/WAVE image into the samples of an element voice,
// a writer for generated sounds and test fixtures, and `zuvel inspect FILE.wav`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace formats {

// What the reader found. `data` points into the parsed image.
struct WavInfo {
  int channels = 0;         // 1 or 2
  uint32_t rate = 0;        // samples per second
  int bits = 0;             // 8 (unsigned) or 16 (signed)
  uint32_t frames = 0;      // whole sample frames in the data chunk
  const uint8_t* data = nullptr;
};

// True when a sound path names the no-sound file: it ends in "null_.wav", in any case.
bool is_null_wav(std::string_view path);

// Reads a RIFF/WAVE image: "RIFF", a length, "WAVE", then chunks of a four-byte tag and a
// 32-bit length, each padded to even length. A "fmt " chunk of at least 14 bytes and a "data"
// chunk are both required; PCM, 1 or 2 channels of 8 or 16 bits, a non-zero rate and at least
// one frame. Any chunk reaching past the image, or any other format, gives false.
bool wav_parse(const uint8_t* bytes, size_t size, WavInfo& out);

// The samples of `info` as one mono channel in the same sample format (stereo is mixed down,
// since only mono voices are positioned).
void wav_mono(const WavInfo& info, std::vector<uint8_t>& out);

// A PCM WAV image of interleaved little-endian samples.
std::vector<uint8_t> wav_encode(uint32_t rate, int channels, int bits, const void* samples,
                                uint32_t frames);
bool wav_write(const char* path, uint32_t rate, int channels, int bits, const void* samples,
               uint32_t frames);

// Prints "wav rate=R channels=C bits=B frames=F", or "wav none" when an element would get no
// sound from this file. Returns 0 when the file is a usable WAV, 1 otherwise.
int inspect_wav(const char* path);

}  // namespace formats
