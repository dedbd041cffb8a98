// Generator of the four math tables in data/: sinusbig.bin, sinus.bin, atan.bin and
// random.bin, computed from their definitions (values rounded to nearest, halves away from
// zero, so every table is symmetric around its zero crossings).
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/generators.h"

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;
double sin_deg(double d) { return std::sin(d * kPi / 180.0); }

void put32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(u >> (8 * k)));
}

// sinusbig.bin: entry i = sin(i/8 degree) * 32768, i = 0 .. 3599 (450 degrees).
std::vector<uint8_t> sinusbig() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 3600; ++i) put32(out, int32_t(std::lround(sin_deg(i / 8.0) * 32768.0)));
  return out;
}

// sinus.bin: 450 rows (whole degrees 0 .. 449) of 256 signed bytes. Columns 1 and 255 are the
// ones the engine reads: sin(d) * 127, so value * magnitude >> 7 gives the component. Every
// other column c holds sin(d) * c / 2, a small multiplication table that stays inside a signed
// byte (column 0 is all zeros, column 254 equals sin(d) * 127).
std::vector<uint8_t> sinus() {
  std::vector<uint8_t> out;
  for (int d = 0; d < 450; ++d) {
    const double s = sin_deg(d);
    for (int c = 0; c < 256; ++c) {
      const double scale = (c == 1 || c == 255) ? 127.0 : c / 2.0;
      out.push_back(uint8_t(int8_t(std::lround(s * scale))));
    }
  }
  return out;
}

// atan.bin: entry i = tan(i/8 degree) * 1024, i = 0 .. 719, strictly increasing.
std::vector<uint8_t> atan_table() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 720; ++i)
    put32(out, int32_t(std::lround(std::tan(i / 8.0 * kPi / 180.0) * 1024.0)));
  return out;
}

// random.bin: 2000 bytes from SplitMix64 with a fixed seed, so every build writes the same file.
std::vector<uint8_t> random_bytes() {
  uint64_t state = 0x5A5556454C3330ull;  // "ZUVEL30"
  std::vector<uint8_t> out;
  while (out.size() < 2000) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (int k = 0; k < 8 && out.size() < 2000; ++k) out.push_back(uint8_t(z >> (8 * k)));
  }
  return out;
}

}  // namespace

bool math_tables(const std::filesystem::path& base) {
  const std::filesystem::path data = base / "data";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"sinusbig.bin", sinusbig()},
      {"sinus.bin", sinus()},
      {"atan.bin", atan_table()},
      {"random.bin", random_bytes()},
  };
  for (const auto& f : files)
    if (!write_file(data / f.name, f.bytes.data(), f.bytes.size())) return false;
  return true;
}

}  // namespace assets
