// Default sounds of "sounds/": the no-sound file null_.wav (silence), default_.wav, and three
// sounds synthesised for the demo: a loopable engine hum, a bump and a beep.
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/generators.h"
#include "formats/wav.h"

namespace assets {
namespace {

constexpr uint32_t kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

int16_t clip16(double v) {
  return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : std::lround(v));
}

bool write_sound(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  const std::vector<uint8_t> image =
      formats::wav_encode(kRate, 1, 16, samples.data(), uint32_t(samples.size()));
  return write_file(path, image.data(), image.size());
}

// Fade in and out over `ms` milliseconds so the sound starts and ends without a click.
void edges(std::vector<int16_t>& s, int ms) {
  const size_t n = std::min(s.size() / 2, size_t(kRate) * size_t(ms) / 1000);
  for (size_t i = 0; i < n; ++i) {
    const double g = double(i) / double(n);
    s[i] = clip16(s[i] * g);
    s[s.size() - 1 - i] = clip16(s[s.size() - 1 - i] * g);
  }
}

// One second of a low engine note: whole numbers of cycles of every partial and of the
// throb, so it loops without a seam.
std::vector<int16_t> hum() {
  std::vector<int16_t> s(kRate);
  for (uint32_t i = 0; i < kRate; ++i) {
    const double t = double(i) / kRate;
    const double note = 0.55 * std::sin(kTwoPi * 50 * t) + 0.30 * std::sin(kTwoPi * 100 * t + 0.7) +
                        0.18 * std::sin(kTwoPi * 150 * t + 1.3) +
                        0.10 * std::sin(kTwoPi * 250 * t + 2.1);
    const double throb = 0.8 + 0.2 * std::sin(kTwoPi * 8 * t);
    s[i] = clip16(9000 * note * throb);
  }
  return s;
}

// A short knock: a falling low tone with a fast decay over a burst of noise.
std::vector<int16_t> bump() {
  const uint32_t n = kRate * 3 / 10;
  std::vector<int16_t> s(n);
  uint32_t noise = 12345;
  double phase = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double hz = 40 + 80 * std::exp(-t * 25);
    phase += kTwoPi * hz / kRate;
    noise = noise * 1103515245u + 12345u;
    const double hiss = (double((noise >> 16) & 0x7FFF) / 16384.0 - 1.0) * std::exp(-t * 150);
    s[i] = clip16(26000 * (std::sin(phase) * std::exp(-t * 14) + 0.35 * hiss));
  }
  edges(s, 2);
  return s;
}

std::vector<int16_t> tone(double hz, double seconds, double level) {
  const uint32_t n = uint32_t(kRate * seconds);
  std::vector<int16_t> s(n);
  for (uint32_t i = 0; i < n; ++i) s[i] = clip16(level * std::sin(kTwoPi * hz * i / kRate));
  edges(s, 5);
  return s;
}

// Two rising notes.
std::vector<int16_t> chime() {
  std::vector<int16_t> s = tone(660, 0.12, 10000);
  const std::vector<int16_t> b = tone(990, 0.16, 10000);
  s.insert(s.end(), b.begin(), b.end());
  return s;
}

}  // namespace

bool generate_sounds(const std::filesystem::path& base) {
  const std::filesystem::path dir = base / "sounds";
  return write_sound(dir / "null_.wav", std::vector<int16_t>(kRate / 10, 0)) &&
         write_sound(dir / "default_.wav", chime()) && write_sound(dir / "hum_.wav", hum()) &&
         write_sound(dir / "bump_.wav", bump()) &&
         write_sound(dir / "beep_.wav", tone(880, 0.2, 12000));
}

}  // namespace assets
