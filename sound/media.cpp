// Media playback on FFmpeg: demuxing, video decoding scaled to the media window in the screen
// format, audio decoding into an audio-device stream, and the blocking and task players.
#include "sound/media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "input/input.h"
#include "platform/display.h"
#include "platform/openal/audio.h"

namespace sound {
namespace {

namespace audio = platform::audio;
using Clock = std::chrono::steady_clock;

// Plays clips either to their end inside play_media or as a task that media_task_frame advances
// and draws frame by frame. A Clip pulls packets from one file into a queue per stream, decodes
// from those queues, and compares picture times with a clock started by start(). Sound is
// converted to 16-bit stereo, staged and handed to the audio device in blocks. The order is open,
// start, then repeated advance and draw, with rewind before a further pass. The window, the task
// and the redraw hook live in g_media.
constexpr int kMaxPicture = 2048;      // largest picture side a clip is scaled to
constexpr size_t kMaxQueued = 4096;    // packets held per stream while the other is read
constexpr int kChunkFrames = 4096;     // audio frames per device buffer
constexpr int kOutChannels = 2;

// ---- The clip's file ---------------------------------------------------------------------------
//
// FFmpeg reads a clip only through the descriptor the file layer opened (a resource of the base
// folder): every other file or address the clip names (a playlist's entries, a concatenation
// list, external references) is refused, so a clip cannot make the engine open anything else.

constexpr int kIoBuffer = 32768;
// No block FFmpeg takes for a clip may be larger: a chunk size read from a clip (a WAV's LIST
// chunk of 1.7 GB in 65 bytes) would otherwise be allocated and cleared whole.
constexpr size_t kMaxClipBlock = size_t(256) << 20;

// Retries when a signal interrupts the read. FFmpeg expects AVERROR_EOF at the end of the file,
// not a count of 0.
int read_clip(void* opaque, uint8_t* buf, int size) {
  const int fd = int(reinterpret_cast<intptr_t>(opaque));
  ssize_t r;
  do r = ::read(fd, buf, size_t(size));
  while (r < 0 && errno == EINTR);
  if (r < 0) return AVERROR(errno);
  return r == 0 ? AVERROR_EOF : int(r);
}

int64_t seek_clip(void* opaque, int64_t offset, int whence) {
  const int fd = int(reinterpret_cast<intptr_t>(opaque));
  // AVSEEK_SIZE asks for the file size and must not move the position. AVSEEK_FORCE is a hint
  // mixed into whence that lseek would reject, so it is masked out below.
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  const off_t r = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : int64_t(r);
}

int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

void drop_queue(std::deque<AVPacket*>& q) {
  // The queue owns its packets. The loop frees through a copy of each pointer, so the entries
  // dangle until clear() removes them.
  for (AVPacket* p : q) av_packet_free(&p);
  q.clear();
}

// One opened clip.
class Clip {
 public:
  ~Clip() { close(); }

  bool open(const std::string& path, int width, int height);
  void close();
  bool is_open() const { return fmt_ != nullptr; }
  // Back to the first frame for another pass.
  void rewind(bool seek = true);
  // Starts the pass clock.
  void start() {
    start_ = Clock::now();
    ended_ = false;
  }
  // Decodes what is due; false once the pass has ended (all pictures shown, audio played).
  bool advance();
  bool ended() const { return ended_; }
  // True once when a new picture became current.
  bool take_changed() {
    const bool c = changed_;
    changed_ = false;
    return c;
  }
  void draw(platform::Surface& dst, int x, int y) const;

 private:
  double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  double seconds(const AVStream* st, int64_t ts) const;
  bool open_decoder(int index, AVCodecContext*& ctx);
  // Reads packets until the queue of `stream` has one or the file ends.
  bool fill(int stream);
  // Next decoded frame of a decoder fed from its queue; false at its end.
  bool receive(AVCodecContext* ctx, int stream, std::deque<AVPacket*>& queue, bool& flushed);
  void show_pending();
  void advance_audio(double t);
  void queue_audio(bool final);

  // Doubles as the open flag: is_open, rewind and advance all test it.
  AVFormatContext* fmt_ = nullptr;
  AVIOContext* io_ = nullptr;
  int fd_ = -1;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int vindex_ = -1, aindex_ = -1;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVFrame* aframe_ = nullptr;
  std::deque<AVPacket*> vqueue_, aqueue_;
  bool demux_eof_ = false;
  bool video_flushed_ = false, audio_flushed_ = false;
  // True stands for a stream that is finished or absent, so the end test in advance needs no
  // special case for a clip with sound alone.
  bool video_done_ = true, audio_done_ = true;
  // vframe_ holds a decoded picture whose time has not come yet; it must not be decoded over until
  // show_pending has taken it.
  bool pending_ = false;
  // Times are seconds from the start of the pass. The step of 0.04, 25 pictures a second, serves
  // when the file gives no frame rate.
  double pending_time_ = 0, last_video_time_ = 0, last_audio_time_ = 0, frame_step_ = 0.04;
  // -1 while there is no device stream; the clip then runs silently against the clock.
  int stream_ = -1;
  std::vector<int16_t> staging_;
  // The scaled picture, 16 bits per pixel, pw_ by ph_. It stays empty when the window has no size,
  // and then nothing is drawn.
  std::vector<uint16_t> picture_;
  int pw_ = 0, ph_ = 0;
  bool have_picture_ = false, changed_ = false, ended_ = false;
  Clock::time_point start_ = Clock::now();
};

// Counts from the stream's own start, so pictures and sound both begin near 0. With a time base of
// 1/90000 and a start of 900, timestamp 4500 gives 3600/90000 = 0.04. A missing timestamp gives
// -1, and callers then continue from the previous time.
double Clip::seconds(const AVStream* st, int64_t ts) const {
  if (ts == AV_NOPTS_VALUE) return -1.0;
  const int64_t origin = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  return double(ts - origin) * av_q2d(st->time_base);
}

bool Clip::open_decoder(int index, AVCodecContext*& ctx) {
  const AVStream* st = fmt_->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return false;
  ctx = avcodec_alloc_context3(codec);
  if (!ctx || avcodec_parameters_to_context(ctx, st->codecpar) < 0 ||
      avcodec_open2(ctx, codec, nullptr) < 0) {
    // Also sets ctx to null, so a failed decoder leaves its member as if it had never been opened.
    avcodec_free_context(&ctx);
    return false;
  }
  return true;
}

bool Clip::open(const std::string& path, int width, int height) {
  // The task's Clip is reused from clip to clip, so whatever it still holds is released first.
  close();
  av_log_set_level(AV_LOG_QUIET);
  // This limit and the log level apply to FFmpeg in the whole process, not just to this clip.
  av_max_alloc(kMaxClipBlock);
  fd_ = core::open_resource(path);
  if (fd_ < 0) return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  io_ = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, reinterpret_cast<void*>(intptr_t(fd_)),
                                    read_clip, nullptr, seek_clip)
               : nullptr;
  fmt_ = io_ ? avformat_alloc_context() : nullptr;
  if (!fmt_) {
    // The buffer belongs to io_ once that exists, and close() frees it there; only before that
    // must it be freed by hand.
    if (!io_) av_free(buffer);
    close();
    return false;
  }
  // The reader and the open hook must be in place before avformat_open_input, which already reads
  // the header and may try to open further files.
  fmt_->pb = io_;
  fmt_->io_open = refuse_nested_open;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  const int opened = avformat_open_input(&fmt_, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    fmt_ = nullptr;  // freed by the failed open
    // A failed open does not free a reader supplied by the caller, so close() still has to release
    // io_ and the descriptor.
    close();
    return false;
  }
  if (avformat_find_stream_info(fmt_, nullptr) < 0) {
    close();
    return false;
  }
  const int v = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // An attached picture is cover art stored as a video stream. Leaving it out lets a song with a
  // cover play as sound alone.
  if (v >= 0 && !(fmt_->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
      open_decoder(v, video_))
    vindex_ = v;
  if (a >= 0 && open_decoder(a, audio_)) aindex_ = a;
  if (vindex_ < 0 && aindex_ < 0) {
    close();
    return false;
  }
  packet_ = av_packet_alloc();
  vframe_ = av_frame_alloc();
  aframe_ = av_frame_alloc();
  if (!packet_ || !vframe_ || !aframe_) {
    close();
    return false;
  }
  if (vindex_ >= 0) {
    const AVRational r = av_guess_frame_rate(fmt_, fmt_->streams[vindex_], nullptr);
    // The step is the inverse of the rate: 25/1 gives 1/25, or 0.04 seconds.
    if (r.num > 0 && r.den > 0) frame_step_ = av_q2d(av_inv_q(r));
    if (width > 0 && height > 0) {
      // Pictures are scaled to the window's size, not kept at the clip's own, with each side
      // capped separately.
      pw_ = std::min(width, kMaxPicture);
      ph_ = std::min(height, kMaxPicture);
      picture_.assign(size_t(pw_) * size_t(ph_), 0);
    }
  }
  if (aindex_ >= 0) {
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in;
    if (audio_->ch_layout.nb_channels > 0)
      av_channel_layout_copy(&in, &audio_->ch_layout);
    else
      av_channel_layout_default(&in, 2);
    // The same rate goes in and out, so the converter changes just the sample format and channel
    // layout; the device stream is opened at the clip's rate.
    const int rate = audio_->sample_rate;
    if (rate <= 0 ||
        swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, rate, &in, audio_->sample_fmt, rate,
                            0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      // Without a working converter the sound is dropped, and the clip goes on if it has pictures.
      swr_free(&swr_);
      avcodec_free_context(&audio_);
      aindex_ = -1;
    }
    av_channel_layout_uninit(&in);
    // Each successful acquire needs one release: here when no stream can be opened, otherwise in
    // close().
    if (aindex_ >= 0 && audio::device_acquire(44100)) {
      stream_ = audio::stream_open(rate, kOutChannels);
      if (stream_ < 0) audio::device_release();
    }
    if (vindex_ < 0 && aindex_ < 0) {
      close();
      return false;
    }
  }
  // Sets the starting state without seeking, because nothing has been taken from the clip yet;
  // packets read while probing are kept by FFmpeg and delivered later.
  rewind(false);
  return true;
}

void Clip::close() {
  // Works on a half-opened clip and may be called repeatedly, since the FFmpeg free functions used
  // here accept null. The order matters: the device stream goes before the device, the demuxer
  // before its reader, and the reader before the descriptor.
  if (stream_ >= 0) {
    audio::stream_close(stream_);
    audio::device_release();
    stream_ = -1;
  }
  drop_queue(vqueue_);
  drop_queue(aqueue_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  av_frame_free(&vframe_);
  av_frame_free(&aframe_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (fmt_) avformat_close_input(&fmt_);
  fmt_ = nullptr;
  if (io_) {
    // FFmpeg may have replaced the buffer given at open, so the pointer is taken from io_.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  vindex_ = aindex_ = -1;
  picture_.clear();
  staging_.clear();
  pw_ = ph_ = 0;
  have_picture_ = changed_ = pending_ = false;
}

void Clip::rewind(bool seek) {
  if (!fmt_) return;
  // Stream -1 makes the seek target count in AV_TIME_BASE units, the unit of the container's
  // start_time.
  if (seek)
    av_seek_frame(fmt_, -1, fmt_->start_time == AV_NOPTS_VALUE ? 0 : fmt_->start_time,
                  AVSEEK_FLAG_BACKWARD);
  drop_queue(vqueue_);
  drop_queue(aqueue_);
  // A decoder drained at the end of a pass takes no more packets until it is flushed. The flush
  // also drops frames that belong to the old position.
  if (video_) avcodec_flush_buffers(video_);
  if (audio_) avcodec_flush_buffers(audio_);
  if (stream_ >= 0) audio::stream_stop(stream_);
  demux_eof_ = false;
  video_flushed_ = audio_flushed_ = false;
  // Absent streams start out finished. have_picture_ is left alone, so the last picture stays
  // available until the new pass replaces it.
  video_done_ = vindex_ < 0;
  audio_done_ = aindex_ < 0;
  pending_ = false;
  last_video_time_ = last_audio_time_ = 0;
  staging_.clear();
  ended_ = false;
}

bool Clip::fill(int stream) {
  std::deque<AVPacket*>& want = stream == vindex_ ? vqueue_ : aqueue_;
  while (want.empty() && !demux_eof_) {
    // A read error counts as the end of the file: what is already queued still plays.
    if (av_read_frame(fmt_, packet_) < 0) {
      demux_eof_ = true;
      break;
    }
    // An absent stream has index -1, which no packet carries, so packets of unselected streams
    // match neither queue and are dropped.
    std::deque<AVPacket*>* q = packet_->stream_index == vindex_   ? &vqueue_
                               : packet_->stream_index == aindex_ ? &aqueue_
                                                                  : nullptr;
    if (!q) {
      av_packet_unref(packet_);
      continue;
    }
    AVPacket* p = av_packet_alloc();
    if (!p) {
      av_packet_unref(packet_);
      continue;
    }
    av_packet_move_ref(p, packet_);
    q->push_back(p);
    // The loop stops at the first wanted packet, so it is the other stream's queue that can grow
    // this long. Losing its oldest packet bounds the memory.
    if (q->size() > kMaxQueued) {
      av_packet_free(&q->front());
      q->pop_front();
    }
  }
  return !want.empty();
}

bool Clip::receive(AVCodecContext* ctx, int stream, std::deque<AVPacket*>& queue, bool& flushed) {
  AVFrame* frame = stream == vindex_ ? vframe_ : aframe_;
  // Asks the decoder for a frame first and feeds it one packet when it wants more. The counter
  // bounds the work on a stream that takes packets but never yields a frame.
  for (int guard = 0; guard < 1 << 20; ++guard) {
    const int r = avcodec_receive_frame(ctx, frame);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;  // end of stream or a broken decoder
    if (fill(stream)) {
      AVPacket* p = queue.front();
      queue.pop_front();
      const int s = avcodec_send_packet(ctx, p);
      av_packet_free(&p);
      if (s < 0 && s != AVERROR(EAGAIN)) continue;  // a damaged packet is skipped
    } else if (!flushed) {
      // A null packet starts draining: the decoder then hands out the frames it held back for
      // reordering. It is sent once per pass, which flushed records.
      avcodec_send_packet(ctx, nullptr);
      flushed = true;
    } else {
      return false;
    }
  }
  return false;
}

void Clip::show_pending() {
  // Cleared before the checks, so a picture that cannot be drawn still counts as shown and the
  // clip moves on.
  pending_ = false;
  if (picture_.empty() || vframe_->width <= 0 || vframe_->height <= 0) return;
  // Reuses the scaler while size and format stay the same and replaces it if they change in
  // mid-clip.
  sws_ = sws_getCachedContext(sws_, vframe_->width, vframe_->height,
                              AVPixelFormat(vframe_->format), pw_, ph_, AV_PIX_FMT_RGB565LE,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(picture_.data()), nullptr, nullptr, nullptr};
  int stride[4] = {pw_ * 2, 0, 0, 0};
  sws_scale(sws_, vframe_->data, vframe_->linesize, 0, vframe_->height, dst, stride);
  have_picture_ = true;
  changed_ = true;
}

void Clip::queue_audio(bool final) {
  while (stream_ >= 0 && !staging_.empty()) {
    const int frames = int(staging_.size() / kOutChannels);
    // Short blocks wait for more samples unless this is the end of the sound. With 10000 frames
    // staged, two blocks of 4096 can go out and 1808 stay.
    if (frames < kChunkFrames && !final) return;
    const int n = std::min(frames, kChunkFrames);
    if (!audio::stream_queue(stream_, staging_.data(), n)) return;
    staging_.erase(staging_.begin(), staging_.begin() + ptrdiff_t(n) * kOutChannels);
    audio::stream_play(stream_);
  }
}

void Clip::advance_audio(double t) {
  // With a device stream the device's free buffers pace decoding; without one, decoded audio is
  // dropped as its time comes, so an audio clip still lasts as long as it sounds.
  while (!audio_done_) {
    if (stream_ >= 0) {
      queue_audio(false);
      // Stops when the device is full or a whole block, 8192 samples, is already waiting, so
      // decoding never runs far ahead of the sound.
      if (audio::stream_free_buffers(stream_) == 0 ||
          staging_.size() >= size_t(kChunkFrames) * kOutChannels)
        break;
    } else if (last_audio_time_ > t) {
      break;
    }
    if (!receive(audio_, aindex_, aqueue_, audio_flushed_)) {
      audio_done_ = true;
      if (swr_ && stream_ >= 0) {
        int16_t tail[2048 * kOutChannels];
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail)};
        // A null input fetches the samples the converter still holds, so the end of the sound is
        // not cut off.
        const int got = swr_convert(swr_, out, 2048, nullptr, 0);
        if (got > 0) staging_.insert(staging_.end(), tail, tail + got * kOutChannels);
      }
      queue_audio(true);
      break;
    }
    const AVStream* st = fmt_->streams[aindex_];
    const double ts = seconds(st, aframe_->best_effort_timestamp);
    const double duration =
        aframe_->sample_rate > 0 ? double(aframe_->nb_samples) / aframe_->sample_rate : 0.0;
    // The time at which this frame ends: 1024 samples at 48000 Hz starting at 1.0 give about
    // 1.021. Frames without a timestamp add their length to the previous end.
    last_audio_time_ = (ts >= 0 ? ts : last_audio_time_) + duration;
    if (stream_ >= 0 && swr_) {
      // An upper bound on the output. The staging buffer grows by that much, then shrinks to what
      // was converted; an error adds nothing.
      const int room = swr_get_out_samples(swr_, aframe_->nb_samples);
      if (room <= 0) continue;
      const size_t at = staging_.size();
      staging_.resize(at + size_t(room) * kOutChannels);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(staging_.data() + at)};
      const int got = swr_convert(swr_, out, room, const_cast<const uint8_t**>(aframe_->extended_data),
                                  aframe_->nb_samples);
      staging_.resize(at + size_t(std::max(got, 0)) * kOutChannels);
    }
    av_frame_unref(aframe_);
  }
}

bool Clip::advance() {
  if (!fmt_ || ended_) return false;
  const double t = now();
  // Catches up when calls come late. With pictures 0.04 apart and t = 0.13, those at 0, 0.04, 0.08
  // and 0.12 are converted in turn, the last remains, and the one at 0.16 waits in vframe_.
  while (!video_done_) {
    if (!pending_) {
      if (!receive(video_, vindex_, vqueue_, video_flushed_)) {
        video_done_ = true;
        break;
      }
      const double ts = seconds(fmt_->streams[vindex_], vframe_->best_effort_timestamp);
      pending_time_ = ts >= 0 ? ts : last_video_time_ + frame_step_;
      last_video_time_ = pending_time_;
      pending_ = true;
    }
    // The first picture shows at once; later ones (and all of an undrawn clip) when due.
    if (pending_time_ > t && (have_picture_ || picture_.empty())) break;
    show_pending();
  }
  if (aindex_ >= 0) advance_audio(t);
  const bool audio_sounding = stream_ >= 0 && audio::stream_playing(stream_);
  // Gives the last picture its full time: one due at 0.96 with a step of 0.04 keeps the clip
  // running until 1.00.
  const bool picture_due = !video_done_ || pending_ || t < last_video_time_ + frame_step_;
  ended_ = video_done_ && !pending_ && audio_done_ && !audio_sounding &&
           (vindex_ < 0 || !picture_due) && (stream_ >= 0 || t >= last_audio_time_);
  return !ended_;
}

void Clip::draw(platform::Surface& dst, int x, int y) const {
  if (!have_picture_ || !dst.pixels) return;
  platform::Surface src;
  src.pixels = const_cast<uint16_t*>(picture_.data());
  src.width = pw_;
  src.height = ph_;
  // Surface pitch is given in pixels here, unlike the byte stride passed to the scaler.
  src.pitch = pw_;
  platform::surface_blit(dst, x, y, src, 0, 0, pw_, ph_);
}

// ---- Players ----------------------------------------------------------------------------------

// The players' state: the window of the media functions, the clip of the media task with its
// place on the screen, and the frame redraw the scene installs (reset() keeps it).
struct MediaState {
  MediaWindow window;
  Clip task;
  bool task_open = false;
  int task_x = 0, task_y = 0;
  void (*redraw_frames)() = nullptr;
  void reset() {  // keeps the redraw
    task.close();
    task_open = false;
    task_x = task_y = 0;
    window = MediaWindow{};
  }
};
MediaState g_media;

bool readable(const std::string& path) {
  const int fd = core::open_resource(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void play_blocking(const std::string& path) {
  Clip clip;
  if (!clip.open(path, g_media.window.width, g_media.window.height)) return;
  if (g_media.redraw_frames && platform::display_active()) g_media.redraw_frames();
  // A repeat count of zero or less still plays the clip once.
  const int passes = std::max(1, g_media.window.repeat);
  bool interrupted = false;
  for (int pass = 0; pass < passes && !interrupted; ++pass) {
    if (pass > 0) clip.rewind();
    clip.start();
    for (;;) {
      input::pump();
      // Any input ends the remaining passes too, not just the current one.
      if (input::any_input()) {
        interrupted = true;
        break;
      }
      const bool playing = clip.advance();
      // Drawn before the end test, so a picture that arrives with the final advance still reaches
      // the screen.
      if (clip.take_changed()) {
        clip.draw(platform::back_buffer(), g_media.window.x, g_media.window.y);
        platform::display_flip();
      }
      if (!playing) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
}

}  // namespace

// Hands out the live window. Its size is read when a clip opens, so a change affects the next
// clip.
MediaWindow& media_window() { return g_media.window; }
void media_window_reset() {
  // Resets the place alone; size and repeat count stay as set.
  g_media.window.x = 0;
  g_media.window.y = 0;
}

void play_media(const char* path, bool task) {
  if (!path || !*path) return;
  const std::string resolved = core::resolve_path(path);
  // Checked before the running task is closed, so a name that cannot be opened leaves that task
  // playing.
  if (!readable(resolved)) return;
  media_task_close();
  // play_blocking stops at any input, so a key still held from before would end the clip at its
  // first check.
  input::wait_release();
  if (!task) {
    play_blocking(resolved);
    return;
  }
  if (!g_media.task.open(resolved, g_media.window.width, g_media.window.height)) return;
  g_media.task_open = true;
  // The place is copied, so moving the window later does not move a running task. The repeat count
  // is not used here: a task plays one pass.
  g_media.task_x = g_media.window.x;
  g_media.task_y = g_media.window.y;
  g_media.task.start();
  // Decodes up to the first picture now, so the next frame already has something to draw.
  g_media.task.advance();
}

// An ended task is no longer playing but stays open until it is closed.
bool media_task_playing() { return g_media.task_open && !g_media.task.ended(); }
bool media_task_open() { return g_media.task_open; }

void media_task_close() {
  g_media.task.close();
  g_media.task_open = false;
}

void media_task_frame() {
  if (!g_media.task_open) return;
  // After the end this does nothing, and draw keeps showing the last picture until the task is
  // closed.
  g_media.task.advance();
  g_media.task.draw(platform::back_buffer(), g_media.task_x, g_media.task_y);
}

void set_media_frame_redraw(void (*redraw)()) { g_media.redraw_frames = redraw; }

}  // namespace sound
