// Clips for the media tests, encoded with FFmpeg: frames of one colour, MPEG-4 in AVI, with an
// optional PCM tone track of the same length.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstring>
#include <string>

namespace sound_test {

// Encodes a clip in one pass. write_clip opens an AVI muxer with a video encoder and, for a tone,
// a sound encoder, then writes the header. Each turn of its main loop sends one picture followed
// by the audio due by that picture's end, so the two streams stay interleaved. An Encoder ties a
// codec context to the stream its packets belong to, and write_packets moves what that codec has
// ready into the shared muxer. Both encoders are flushed before the trailer is written.
struct Encoder {
  AVCodecContext* c = nullptr;
  AVStream* st = nullptr;
};

inline void write_packets(AVFormatContext* oc, Encoder& e, AVPacket* p) {
  // Any non-zero result ends the loop, whether the encoder wants more input or is fully drained,
  // so the same call serves after each frame and after the final flush.
  while (avcodec_receive_packet(e.c, p) == 0) {
    // Packets leave the encoder in its own time base, while avformat_write_header may have picked
    // another for the stream.
    av_packet_rescale_ts(p, e.c->time_base, e.st->time_base);
    p->stream_index = e.st->index;
    av_interleaved_write_frame(oc, p);
  }
}

// `frames` frames of one colour (Y, U, V) at `fps`; with tone_hz > 0 also a stereo 22050 Hz
// 16-bit tone of the same length.
inline bool write_clip(const std::string& path, int w, int h, int frames, int fps, uint8_t y,
                       uint8_t u, uint8_t v, int tone_hz = 0) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0) return false;
  const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!vcodec) vcodec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
  Encoder ve, ae;
  ve.st = avformat_new_stream(oc, nullptr);
  ve.c = avcodec_alloc_context3(vcodec);
  ve.c->width = w;
  ve.c->height = h;
  ve.c->time_base = {1, fps};
  ve.c->framerate = {fps, 1};
  ve.c->pix_fmt = AV_PIX_FMT_YUV420P;
  ve.c->gop_size = 1;
  // Must be set before avcodec_open2, which is where the encoder decides where its headers go.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) ve.c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  bool ok = avcodec_open2(ve.c, vcodec, nullptr) >= 0 &&
            avcodec_parameters_from_context(ve.st->codecpar, ve.c) >= 0;
  ve.st->time_base = ve.c->time_base;
  constexpr int kRate = 22050, kChunk = 1024;
  if (ok && tone_hz > 0) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    ae.st = avformat_new_stream(oc, nullptr);
    ae.c = avcodec_alloc_context3(acodec);
    ae.c->sample_fmt = AV_SAMPLE_FMT_S16;
    ae.c->sample_rate = kRate;
    av_channel_layout_default(&ae.c->ch_layout, 2);
    ae.c->time_base = {1, kRate};
    ok = avcodec_open2(ae.c, acodec, nullptr) >= 0 &&
         avcodec_parameters_from_context(ae.st->codecpar, ae.c) >= 0;
    ae.st->time_base = ae.c->time_base;
  }
  ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
       avformat_write_header(oc, nullptr) >= 0;
  AVFrame* f = av_frame_alloc();
  AVPacket* p = av_packet_alloc();
  f->format = ve.c->pix_fmt;
  f->width = w;
  f->height = h;
  ok = ok && av_frame_get_buffer(f, 0) >= 0;
  AVFrame* af = av_frame_alloc();
  int64_t sample = 0;
  // Total tone length in sample pairs: 6 frames at 25 fps give 22050 * 6 / 25 = 5292.
  const int64_t samples = int64_t(kRate) * frames / fps;
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still hold a reference to the buffer sent last time, so it is made writable
    // before repainting.
    av_frame_make_writable(f);
    for (int r = 0; r < h; ++r) std::memset(f->data[0] + r * f->linesize[0], y, size_t(w));
    for (int r = 0; r < h / 2; ++r) {
      std::memset(f->data[1] + r * f->linesize[1], u, size_t(w / 2));
      std::memset(f->data[2] + r * f->linesize[2], v, size_t(w / 2));
    }
    f->pts = i;
    ok = avcodec_send_frame(ve.c, f) >= 0;
    write_packets(oc, ve, p);
    // Audio up to the end of this video frame.
    const int64_t until = int64_t(kRate) * (i + 1) / fps;
    // Whole chunks are sent, so audio may run ahead of the picture. At 25 fps the first picture
    // needs 882 samples and gets 1024; `samples` cuts the sixth chunk of a six-frame clip to 172.
    while (ok && ae.c && sample < until && sample < samples) {
      const int n = int(std::min<int64_t>(kChunk, samples - sample));
      // Unref also resets the frame's fields, hence format, rate and layout are set again for each
      // chunk.
      av_frame_unref(af);
      af->format = AV_SAMPLE_FMT_S16;
      af->sample_rate = kRate;
      av_channel_layout_default(&af->ch_layout, 2);
      af->nb_samples = n;
      ok = av_frame_get_buffer(af, 0) >= 0;
      int16_t* d = reinterpret_cast<int16_t*>(af->data[0]);
      for (int k = 0; k < n; ++k)
        d[2 * k] = d[2 * k + 1] =
            int16_t(10000 * std::sin(2 * M_PI * tone_hz * double(sample + k) / kRate));
      af->pts = sample;
      sample += n;
      ok = ok && avcodec_send_frame(ae.c, af) >= 0;
      write_packets(oc, ae, p);
    }
  }
  // A null frame switches the encoder to draining, which releases packets it was holding back.
  avcodec_send_frame(ve.c, nullptr);
  write_packets(oc, ve, p);
  if (ae.c) {
    avcodec_send_frame(ae.c, nullptr);
    write_packets(oc, ae, p);
  }
  if (ok) av_write_trailer(oc);
  av_frame_free(&f);
  av_frame_free(&af);
  av_packet_free(&p);
  avcodec_free_context(&ve.c);
  avcodec_free_context(&ae.c);
  // avformat_free_context does not close the output file, so that happens first.
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

}  // namespace sound_test
