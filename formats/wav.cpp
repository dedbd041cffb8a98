// The RIFF/WAVE chunk walk, the conversion to mono 8-bit voice samples, the WAV writer and
// `zuvel inspect` for WAV files.
#include "formats/wav.h"

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/strings.h"
#include "core/mapped_file.h"

namespace formats {
namespace {

// Assembles the value byte by byte, so it works at unaligned addresses and on a host of either
// byte order.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void set16(uint8_t* p, uint32_t x) {
  p[0] = uint8_t(x);
  p[1] = uint8_t(x >> 8);
}
void set32(uint8_t* p, uint32_t x) {
  set16(p, x & 0xFFFF);
  set16(p + 2, x >> 16);
}
void set_tag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// Compares only the end of the path, ignoring case, so both "a/NULL_.WAV" and "xnull_.wav" match;
// a path shorter than the name never does.
bool is_null_wav(std::string_view path) {
  constexpr std::string_view kNull = "null_.wav";
  return path.size() >= kNull.size() &&
         core::compare_nocase(path.substr(path.size() - kNull.size()), kNull) == 0;
}

// Resets out first, so a refused file leaves the defaults there. On success out.data points into
// bytes instead of owning a copy: the buffer must outlive the WavInfo.
bool wav_parse(const uint8_t* bytes, size_t size, WavInfo& out) {
  out = WavInfo{};
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  const uint8_t* fmt = nullptr;
  uint32_t fmt_len = 0;
  const uint8_t* data = nullptr;
  uint32_t data_len = 0;
  size_t at = 12;
  // The first chunk of each kind wins, in either order, and the walk stops once both are found, so
  // nothing after them is examined.
  while ((!fmt || !data) && size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const uint32_t len = le32(chunk + 4);
    if (len > size - at - 8) return false;  // the chunk reaches past the file
    if (!fmt && std::memcmp(chunk, "fmt ", 4) == 0) {
      fmt = chunk + 8;
      fmt_len = len;
    } else if (!data && std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      data_len = len;
    }
    // Chunks are padded to an even length that len does not count: len 5 advances 8 + 5 + 1 = 14
    // bytes.
    at += 8 + size_t(len) + (len & 1);
    // An odd last chunk without its pad byte puts at one past size; without this break, size - at
    // would wrap to a huge unsigned value and the walk would read outside the buffer.
    if (at > size) break;
  }
  if (!fmt || !data || fmt_len < 14) return false;

  uint16_t tag = le16(fmt);
  const int channels = le16(fmt + 2);
  const uint32_t rate = le32(fmt + 4);
  const int block_align = le16(fmt + 12);
  // A 14-byte chunk is the bare format header without a sample size: it follows from the
  // block alignment.
  int bits = fmt_len >= 16 ? le16(fmt + 14) : (channels > 0 ? block_align * 8 / channels : 0);
  if (tag == kFormatExtensible) {
    // Extensible PCM: the sub-format GUID starts with the PCM tag.
    if (fmt_len < 40) return false;
    tag = le16(fmt + 24);
  }
  if (tag != kFormatPcm) return false;
  if (channels != 1 && channels != 2) return false;
  if (bits != 8 && bits != 16) return false;
  // Also guarantees a divisor of at least 1 below and the fixed strides that wav_mono relies on.
  if (block_align != channels * bits / 8) return false;
  if (rate == 0 || rate > uint32_t(INT32_MAX)) return false;
  // A partial frame at the end is dropped: 10 data bytes with a block alignment of 4 give 2
  // frames.
  const uint32_t frames = data_len / uint32_t(block_align);
  if (frames == 0) return false;
  out.channels = channels;
  out.rate = rate;
  out.bits = bits;
  out.frames = frames;
  out.data = data;
  return true;
}

// Expects an info filled by a successful wav_parse. The sample width is kept: 100 frames of 16
// bits give 200 bytes, stereo or not.
void wav_mono(const WavInfo& info, std::vector<uint8_t>& out) {
  const size_t sample_bytes = size_t(info.bits / 8);
  out.resize(size_t(info.frames) * sample_bytes);
  if (info.channels == 1) {
    std::memcpy(out.data(), info.data, out.size());
    return;
  }
  const uint8_t* in = info.data;
  if (info.bits == 8) {
    for (uint32_t i = 0; i < info.frames; ++i) out[i] = uint8_t((in[2 * i] + in[2 * i + 1]) >> 1);
    return;
  }
  for (uint32_t i = 0; i < info.frames; ++i) {
    // The cast restores the sign before averaging, and the sum is formed in int, so two loud
    // samples cannot overflow. The shift rounds down: -3 and 0 give -2.
    const int l = int16_t(le16(in + 4 * i));
    const int r = int16_t(le16(in + 4 * i + 2));
    const uint16_t m = uint16_t(int16_t((l + r) >> 1));
    out[2 * i] = uint8_t(m);
    out[2 * i + 1] = uint8_t(m >> 8);
  }
}

std::vector<uint8_t> wav_encode(uint32_t rate, int channels, int bits, const void* samples,
                                uint32_t frames) {
  const uint32_t align = uint32_t(channels * bits / 8);
  const uint32_t bytes = frames * align;
  // With 3 data bytes the file takes 44 + 3 + 1 = 48 bytes; the zero fill supplies the pad.
  std::vector<uint8_t> v(44 + size_t(bytes) + (bytes & 1), 0);
  uint8_t* p = v.data();
  set_tag(p, "RIFF");
  // The RIFF length leaves out its own 8-byte header but includes the pad, while the data length
  // below does not: 40 and 3 for 3 data bytes.
  set32(p + 4, 36 + bytes + (bytes & 1));
  set_tag(p + 8, "WAVE");
  set_tag(p + 12, "fmt ");
  set32(p + 16, 16);
  set16(p + 20, kFormatPcm);
  set16(p + 22, uint32_t(channels));
  set32(p + 24, rate);
  set32(p + 28, rate * align);
  set16(p + 32, align);
  set16(p + 34, uint32_t(bits));
  set_tag(p + 36, "data");
  set32(p + 40, bytes);
  // Samples are copied as they lie in memory, so 16-bit ones must already be little-endian; with
  // no frames the pointer is not touched.
  if (bytes) std::memcpy(p + 44, samples, bytes);
  return v;
}

bool wav_write(const char* path, uint32_t rate, int channels, int bits, const void* samples,
               uint32_t frames) {
  const std::vector<uint8_t> v = wav_encode(rate, channels, bits, samples, frames);
  return core::write_whole(path ? path : "", v.data(), v.size());
}

int inspect_wav(const char* path) {
  const std::string resolved = core::resolve_path(path ? path : "");
  core::MappedFile file(is_null_wav(resolved) ? "" : resolved.c_str());
  WavInfo info;
  if (!file.data() || !wav_parse(file.data(), file.size(), info)) {
    std::printf("wav none\n");
    return 1;
  }
  std::printf("wav rate=%u channels=%d bits=%d frames=%u\n", info.rate, info.channels, info.bits,
              info.frames);
  return 0;
}

}  // namespace formats
