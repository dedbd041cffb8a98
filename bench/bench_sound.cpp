// Sound: one frame of voice selection and placement with every element sounding, and the
// WAV reader on a one-second file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "sound/sound.h"
#include "formats/wav.h"

namespace {

// Writes one second of mono sound at 22050 Hz. A step of 0.1 radian per sample gives about 351 Hz,
// and the peak of 8000 fits 16 bits.
std::string tone_file() {
  const std::string path = "/tmp/zuvel_bench_tone.wav";
  std::vector<int16_t> s(22050);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(i * 0.1));
  formats::wav_write(path.c_str(), 22050, 1, 16, s.data(), uint32_t(s.size()));
  return path;
}

// 256 elements, each with a looping voice, spread over a 100 m square around the hearer.
void BM_SoundFrame(benchmark::State& st) {
  ::setenv("ALSOFT_DRIVERS", "null", 0);
  core::strings_init();
  core::load_math_tables(ZUVEL_BENCH_BASE "data/");
  const std::string tone = tone_file();
  project::elements().last = 255;
  for (int i = 0; i < 256; ++i) {
    std::string line = "E|a|" + tone + "|-";
    // The text above fills fields 1 to 4, with the tone in the third. This loop adds 34 zeros as
    // fields 5 to 38, and the sound settings follow as field 39.
    for (int f = 5; f <= 38; ++f) line += "|0";
    line += "|4096/2/50/0/0|0";
    core::assign(project::element_line(i), line);
    int32_t* s = reinterpret_cast<int32_t*>(arena::state_of(i));
    std::memset(s, 0, arena::kStateBytes);
    s[project::word::flags] = int32_t(project::flag::on);
    // A grid of 16 by 16: element 18 gets x = 6400000 and z = 3200000. The largest value,
    // 48000000, fits in 32 bits.
    s[project::word::position_x] = (i % 16) * 3200000;
    s[project::word::position_z] = (i / 16) * 3200000;
  }
  // Two settings share one word, the sound level from bit 9 and the mixing level from bit 11, so
  // the first has two bits of room.
  sound::run_start(uint32_t(sound::kSoundUltra) << 9 | uint32_t(sound::kMixingUltra) << 11);
  if (!sound::available()) {
    st.SkipWithError("no audio device");
    return;
  }
  // Counts frames. Element 0 moves in steps of 1000000 from 0 to 49000000, past the far edge of
  // the grid, and starts again after 50 frames.
  int k = 0;
  for (auto _ : st) {
    // The hearer wanders so the nearest set changes.
    reinterpret_cast<int32_t*>(arena::state_of(0))[project::word::position_x] = (k++ % 50) * 1000000;
    sound::run_frame();
  }
  sound::run_end();
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

void BM_WavParse(benchmark::State& st) {
  std::vector<int16_t> s(44100);
  const std::vector<uint8_t> img = formats::wav_encode(44100, 2, 16, s.data(), 22050);
  formats::WavInfo info;
  // Kept outside the loop so that its storage can be reused between iterations.
  std::vector<uint8_t> mono;
  for (auto _ : st) {
    benchmark::DoNotOptimize(formats::wav_parse(img.data(), img.size(), info));
    // Takes its input from info alone, so it has to follow the parse that fills it.
    formats::wav_mono(info, mono);
    benchmark::DoNotOptimize(mono.data());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(img.size()));
}
BENCHMARK(BM_WavParse)->Unit(benchmark::kMicrosecond);

}  // namespace
