// The WAV reader: accepted formats, the chunk walk with padding, and every malformed image an
// element must survive without a sound.
#include "formats/wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "tests/sound/sound_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void add16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void add32(Bytes& b, uint32_t v) {
  add16(b, v & 0xFFFF);
  add16(b, v >> 16);
}
// The length field never counts the pad byte: a padded body of 3 bytes writes length 3 but takes 8
// + 3 + 1 = 12 bytes. A claimed length of 0xFFFFFFFF means "use the real size"; any other value is
// written as given, to build chunks that lie about their length.
void add_chunk(Bytes& b, const char* tag, const Bytes& body, bool pad = true,
               uint32_t claimed = 0xFFFFFFFF) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(tag[k]));
  add32(b, claimed == 0xFFFFFFFF ? uint32_t(body.size()) : claimed);
  for (uint8_t x : body) b.push_back(x);
  if (pad && (body.size() & 1)) b.push_back(0);
}
// Derives the block alignment and byte rate from the other arguments: 22050 Hz, 2 channels and 16
// bits give 4 and 88200. The length then cuts the body or fills it with zeros. At 14 bytes the
// bits field is gone, and at 12 the alignment is gone as well.
Bytes fmt_body(int tag, int channels, uint32_t rate, int bits, int length = 16) {
  Bytes f;
  add16(f, uint32_t(tag));
  add16(f, uint32_t(channels));
  add32(f, rate);
  add32(f, rate * uint32_t(channels * bits / 8));
  add16(f, uint32_t(channels * bits / 8));
  add16(f, uint32_t(bits));
  f.resize(size_t(length), 0);
  return f;
}
// The length at offset 4 covers everything after itself, so it is the total minus 8. It can be
// filled in only once the chunks are appended. memcpy uses the machine's byte order, which has to
// be little-endian to match the format.
Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  const uint32_t len = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &len, 4);
  return b;
}
Bytes chunk(const char* tag, const Bytes& body, bool pad = true, uint32_t claimed = 0xFFFFFFFF) {
  Bytes b;
  add_chunk(b, tag, body, pad, claimed);
  return b;
}
// Read as signed little-endian numbers these are 16, -16, 16384 and -16384.
const Bytes kSamples16 = {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x40, 0x00, 0xC0};  // 4 samples

TEST(WavReader, AcceptedAndRefusedImages) {
  Bytes extensible = fmt_body(0xFFFE, 2, 44100, 16, 40);
  // In the extensible format the sub-format identifier starts at byte 24 and its first two bytes
  // hold the format tag. The other identifier bytes stay 0 here, and the image is still expected
  // to be accepted.
  extensible[24] = 1;  // PCM sub-format
  Bytes short_fmt = fmt_body(1, 1, 8000, 8, 14);  // bare format header: 8 bits from the alignment
  Bytes mulaw = fmt_body(7, 1, 8000, 8);
  // The defaults let refused images leave out the numbers. A frame is one sample for each channel,
  // so frames are data bytes / (channels * bits / 8): 8 bytes of 16-bit stereo make 2. Five bytes
  // of 8-bit stereo also make 2, with the odd byte left over.
  struct Case {
    const char* what;
    Bytes image;
    bool ok;
    int channels = 0, bits = 0;
    uint32_t frames = 0;
  } cases[] = {
      {"16-bit mono", riff({chunk("fmt ", fmt_body(1, 1, 22050, 16)), chunk("data", kSamples16)}),
       true, 1, 16, 4},
      {"16-bit stereo", riff({chunk("fmt ", fmt_body(1, 2, 22050, 16)), chunk("data", kSamples16)}),
       true, 2, 16, 2},
      {"8-bit stereo, odd data", riff({chunk("fmt ", fmt_body(1, 2, 11025, 8)),
                                        chunk("data", {1, 2, 3, 4, 5})}),
       true, 2, 8, 2},
      {"padded odd chunk first", riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", fmt_body(1, 1, 8000, 8)),
                                        chunk("data", {128, 128})}),
       true, 1, 8, 2},
      {"data before fmt", riff({chunk("data", {128, 128, 128}), chunk("fmt ", fmt_body(1, 1, 8000, 8))}),
       true, 1, 8, 3},
      {"14-byte fmt", riff({chunk("fmt ", short_fmt), chunk("data", {128, 128})}), true, 1, 8, 2},
      {"extensible PCM", riff({chunk("fmt ", extensible), chunk("data", kSamples16)}), true, 2, 16, 2},
      {"odd chunk without its pad byte", riff({chunk("LIST", {1, 2, 3}, false),
                                                chunk("fmt ", fmt_body(1, 1, 8000, 8)),
                                                chunk("data", {128, 128})}),
       false},
      {"data length past the file", riff({chunk("fmt ", fmt_body(1, 1, 8000, 8)),
                                           chunk("data", {128, 128}, true, 1000)}),
       false},
      {"chunk length 0xFFFFFFF0", riff({chunk("junk", {}, true, 0xFFFFFFF0u),
                                         chunk("fmt ", fmt_body(1, 1, 8000, 8))}),
       false},
      {"fmt shorter than 14", riff({chunk("fmt ", fmt_body(1, 1, 8000, 8, 12)), chunk("data", {1, 2})}),
       false},
      {"zero sample rate", riff({chunk("fmt ", fmt_body(1, 1, 0, 16)), chunk("data", kSamples16)}),
       false},
      {"no data chunk", riff({chunk("fmt ", fmt_body(1, 1, 8000, 8))}), false},
      {"no fmt chunk", riff({chunk("data", kSamples16)}), false},
      {"empty data", riff({chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", {})}), false},
      {"24-bit", riff({chunk("fmt ", fmt_body(1, 1, 8000, 24)), chunk("data", {1, 2, 3})}), false},
      {"three channels", riff({chunk("fmt ", fmt_body(1, 3, 8000, 8)), chunk("data", {1, 2, 3})}),
       false},
      {"mu-law", riff({chunk("fmt ", mulaw), chunk("data", {1, 2})}), false},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"truncated header", Bytes{'R', 'I', 'F', 'F', 4, 0}, false},
  };
  // Two cases fix how chunks are walked. With data before fmt, the reader must remember the data
  // until the format is known. An odd chunk without its pad byte makes the walk land one byte
  // late, on "mt " instead of "fmt ", so no format is found.
  for (const Case& c : cases) {
    formats::WavInfo info;
    const bool ok = formats::wav_parse(c.image.data(), c.image.size(), info);
    EXPECT_EQ(ok, c.ok) << c.what;
    // The numbers are compared only for images accepted as expected; a wrong verdict is already
    // reported above.
    if (ok && c.ok) {
      EXPECT_EQ(info.channels, c.channels) << c.what;
      EXPECT_EQ(info.bits, c.bits) << c.what;
      EXPECT_EQ(info.frames, c.frames) << c.what;
    }
  }
}

TEST(WavReader, StereoIsMixedDownToMono) {
  // Three frames of left and right. The second pair sums to -65536, which does not fit in 16 bits,
  // so the sum needs a wider type. The third sums to -1, and half of that must round down to -1,
  // not to 0.
  const int16_t stereo16[] = {1000, 3000, -32768, -32768, 32767, -32768};
  const uint8_t stereo8[] = {0, 255, 200, 100};
  {
    // The last argument counts frames, not single samples: six values are three frames.
    const Bytes img = formats::wav_encode(22050, 2, 16, stereo16, 3);
    formats::WavInfo info;
    ASSERT_TRUE(formats::wav_parse(img.data(), img.size(), info));
    std::vector<uint8_t> mono;
    formats::wav_mono(info, mono);
    ASSERT_EQ(mono.size(), 6u);
    int16_t m[3];
    // The mono result is a byte vector even for 16-bit sound, so the samples are copied out before
    // they are compared.
    std::memcpy(m, mono.data(), 6);
    EXPECT_EQ(m[0], 2000);
    EXPECT_EQ(m[1], -32768);
    EXPECT_EQ(m[2], -1);
  }
  {
    const Bytes img = formats::wav_encode(8000, 2, 8, stereo8, 2);
    formats::WavInfo info;
    ASSERT_TRUE(formats::wav_parse(img.data(), img.size(), info));
    std::vector<uint8_t> mono;
    formats::wav_mono(info, mono);
    // 8-bit samples are unsigned: (0 + 255) / 2 gives 127 and (200 + 100) / 2 gives 150.
    EXPECT_EQ(mono, (std::vector<uint8_t>{127, 150}));
  }
}

TEST(WavReader, EncodeRoundTripsAndPadsOddData) {
  const uint8_t s[] = {1, 2, 3};
  const Bytes img = formats::wav_encode(11025, 1, 8, s, 3);
  // The 44 bytes are 12 for the RIFF header, 24 for the fmt chunk and 8 for the data chunk's
  // header. Three samples and a pad byte follow.
  EXPECT_EQ(img.size(), 44u + 4u);  // odd data chunk padded to even
  formats::WavInfo info;
  ASSERT_TRUE(formats::wav_parse(img.data(), img.size(), info));
  EXPECT_EQ(info.rate, 11025u);
  EXPECT_EQ(std::memcmp(info.data, s, 3), 0);
}

TEST(WavReader, InspectPrintsTheFormatOrNone) {
  const std::string good = sound_test::tone_wav("inspect.wav", 440, 100, 22050);
  const std::string bad = sound_test::scratch_folder() + "bad.wav";
  // Well formed apart from a sample rate of 0, which is enough for the reader to refuse it.
  const Bytes img = riff({chunk("fmt ", fmt_body(1, 1, 0, 16)), chunk("data", kSamples16)});
  FILE* f = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(img.data(), 1, img.size(), f);
  std::fclose(f);
  const core::ReadAnywhere named;  // as `zuvel inspect` reads the file it is given
  // Output is collected over all four calls and checked once at the end, so the expected text also
  // fixes their order. 100 ms at 22050 Hz gives the 2205 frames.
  testing::internal::CaptureStdout();
  EXPECT_EQ(formats::inspect_wav(good.c_str()), 0);
  EXPECT_EQ(formats::inspect_wav(bad.c_str()), 1);
  EXPECT_EQ(formats::inspect_wav((sound_test::scratch_folder() + "missing.wav").c_str()), 1);
  // A valid file under the no-sound name still gives an element no sound.
  const std::string null_wav = sound_test::tone_wav("NULL_.Wav", 440, 100, 22050);
  EXPECT_EQ(formats::inspect_wav(null_wav.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "wav rate=22050 channels=1 bits=16 frames=2205\nwav none\nwav none\nwav none\n");
}

}  // namespace

namespace {

TEST(WavReader, InspectCommandOfTheProgram) {
  const std::string good = sound_test::tone_wav("program.wav", 440, 50, 11025);
  const std::string bad = sound_test::scratch_folder() + "program_bad.wav";
  std::FILE* f = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(f);
  // Sixteen bytes: a RIFF header with dots for its length, then a data tag without the length that
  // should follow.
  std::fputs("RIFF....WAVEdata", f);
  std::fclose(f);
  auto run = [](const std::string& file) {
    // The command goes through a shell, so the quotes keep a path with spaces in one piece. Error
    // output is discarded to leave only the result line.
    const std::string cmd = std::string(ZUVEL_PROGRAM) + " inspect '" + file + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    // The exit status is ignored; only the printed text is checked here.
    if (p) pclose(p);
    return out;
  };
  // 50 ms at 11025 Hz is 551.25 frames, cut to 551.
  EXPECT_EQ(run(good), "wav rate=11025 channels=1 bits=16 frames=551\n");
  EXPECT_EQ(run(bad), "wav none\n");
}

}  // namespace
