// The video module's encoder (video_recorder.h): FFmpeg's encoders and muxers writing to the
// descriptor the programs' side opened.
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/frontend/video_recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#define VGADEMOS_EXPORT __attribute__((visibility("default")))

namespace pc::frontend {
namespace {

constexpr AVRational kMillisecond{1, 1000};
// A still picture is given again once a second, so that a player seeking into it finds it near.
constexpr int64_t kLongestFrameMs = 1000;
// The rate of the 70 Hz modes, as a hint to the rate control: timestamps say the real times.
constexpr AVRational kTypicalRate{70, 1};
// Text screens held back before the first graphics picture, whose size the video takes.
constexpr size_t kMaxLeadingTextScreens = 16;

// The text mode's picture (80 x 25 cells of 9 x 16); no graphics mode has this size.
bool IsTextScreen(const pc::Frame& frame) { return frame.width == 720 && frame.height == 400; }

bool ValidFrame(const pc::Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.width % 2 == 0 && frame.height % 2 == 0 &&
         frame.width <= 4096 && frame.height <= 4096 &&
         frame.pixels.size() == static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}

int64_t MillisecondsAt(int64_t ns) { return ns >= 0 ? (ns + 500'000) / 1'000'000 : 0; }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class Encoder final : public VideoEncoder {
 public:
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() override;

  bool Open(const VideoEncoderSettings& settings, std::string* error);
  void Add(const pc::Frame& frame, int64_t time_ns) override;
  void AddSound(const int16_t* samples, size_t count) override;
  bool Finish(int64_t end_ns, std::string* error) override;

 private:
  // The video takes the size of its first picture after the leading text.
  bool Start(int width, int height);
  bool OpenVideo(int width, int height);
  bool OpenAudio();
  void Picture(const pc::Frame& frame, int64_t ms);
  void EncodePending(int64_t until_ms);
  void ConvertSound(const int16_t* samples, size_t count);
  void EncodeSound(bool last);
  void Drain(AVCodecContext* codec, AVStream* stream, bool video);
  void Fail(const std::string& what);
  void FailAv(const std::string& what, int code) { Fail(what + ": " + AvError(code)); }

  static int WritePacket(void* opaque, uint8_t* data, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  VideoEncoderSettings settings_;
  std::string error_;  // the first failure
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  bool header_written_ = false;

  AVCodecContext* video_ = nullptr;
  AVStream* video_stream_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* picture_ = nullptr;  // the pending frame, converted
  bool picture_current_ = false;  // picture_ holds pending_
  std::vector<uint8_t> rgb_;
  std::map<int64_t, int64_t> durations_ms_;  // by pts, until its packet comes out
  int width_ = 0;
  int height_ = 0;
  int64_t video_offset_ms_ = 0;  // added to the pictures' times (webm)

  AVCodecContext* audio_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* sound_ = nullptr;
  int64_t sound_pts_ = 0;
  std::vector<int16_t> early_sound_;  // before the header could be written

  AVPacket* packet_ = nullptr;

  std::vector<std::pair<pc::Frame, int64_t>> leading_text_;
  bool have_pending_ = false;
  pc::Frame pending_;
  int64_t pending_ms_ = 0;
};

// An encoder dropped before Finish leaves its file unfinished: the programs' side removes it.
Encoder::~Encoder() {
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  sws_freeContext(scaler_);
  swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  if (format_) avformat_free_context(format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

void Encoder::Fail(const std::string& what) {
  if (error_.empty()) error_ = settings_.path + ": " + what;
}

int Encoder::WritePacket(void* opaque, uint8_t* data, int size) {
  auto* self = static_cast<Encoder*>(opaque);
  for (int done = 0; done < size;) {
    const ssize_t n = write(self->settings_.fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      self->Fail(std::string("cannot write: ") + std::strerror(code));
      return AVERROR(code);
    }
    done += static_cast<int>(n);
  }
  return size;
}

int64_t Encoder::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<Encoder*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    return fstat(self->settings_.fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = lseek(self->settings_.fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

bool Encoder::Open(const VideoEncoderSettings& settings, std::string* error) {
  settings_ = settings;
  const char* container = settings.format == VideoFormat::kWebm ? "webm" : "mp4";
  int code = avformat_alloc_output_context2(&format_, nullptr, container, nullptr);
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  packet_ = av_packet_alloc();
  if (code < 0 || !buffer || !packet_) {
    av_free(buffer);
    *error = settings.path + ": cannot start the video: " + (code < 0 ? AvError(code) : "out of memory");
    return false;
  }
  io_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, WritePacket, settings.seekable ? Seek : nullptr);
  if (!io_) {
    av_free(buffer);
    *error = settings.path + ": cannot start the video: out of memory";
    return false;
  }
  io_->seekable = settings.seekable ? AVIO_SEEKABLE_NORMAL : 0;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The encoders are chosen now, so that a missing one is said at the start of the run.
  const AVCodec* probe = nullptr;
  if (settings.format == VideoFormat::kMp4) {
    probe = avcodec_find_encoder_by_name(settings.lossless ? "libx264rgb" : "libx264");
    if (!probe && !settings.lossless) probe = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  } else {
    probe = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!probe && !settings.lossless) probe = avcodec_find_encoder_by_name("libvpx");
  }
  if (!probe) {
    *error = settings.path + ": this FFmpeg has no encoder for the video's pictures";
    return false;
  }
  return true;
}

bool Encoder::OpenVideo(int width, int height) {
  const bool mp4 = settings_.format == VideoFormat::kMp4;
  const bool lossless = settings_.lossless;
  const AVCodec* codec = nullptr;
  if (mp4) {
    codec = avcodec_find_encoder_by_name(lossless ? "libx264rgb" : "libx264");
    if (!codec && !lossless) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  } else {
    codec = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!codec && !lossless) codec = avcodec_find_encoder_by_name("libvpx");
  }
  if (!codec) {
    Fail("no encoder for the pictures");
    return false;
  }
  video_ = avcodec_alloc_context3(codec);
  video_stream_ = avformat_new_stream(format_, nullptr);
  picture_ = av_frame_alloc();
  if (!video_ || !video_stream_ || !picture_) {
    Fail("out of memory");
    return false;
  }
  video_->width = width;
  video_->height = height;
  video_->time_base = kMillisecond;
  video_->framerate = kTypicalRate;
  // Shown at 4:3 as the window shows it: the pixels are as wide as 4:3 makes them.
  av_reduce(&video_->sample_aspect_ratio.num, &video_->sample_aspect_ratio.den, int64_t{4} * height,
            int64_t{3} * width, 1 << 16);
  video_->gop_size = 350;  // a key frame every 5 s or so at 70 pictures a second
  const std::string name = codec->name;
  if (lossless) {
    video_->pix_fmt = mp4 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_GBRP;
    video_->colorspace = AVCOL_SPC_RGB;
    video_->color_range = AVCOL_RANGE_JPEG;
  } else {
    // The pictures are small and their colours change from pixel to pixel (a red and grey
    // floor): halving the colour's resolution costs them much (25 dB against 38). The mp4 keeps
    // to 4:2:0, which every player takes; the webm gives each pixel its own colour (VP9's
    // profile 1, which the browsers play).
    video_->pix_fmt = mp4 || name == "libvpx" ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_SMPTE170M;  // the scaler's RGB to YUV is BT.601's
    video_->color_primaries = AVCOL_PRI_SMPTE170M;
    video_->color_trc = AVCOL_TRC_SMPTE170M;
  }
  video_->thread_count = 0;
  if (name == "libx264" || name == "libx264rgb") {
    av_opt_set(video_->priv_data, "preset", "slow", 0);
    // Flat colours and hard edges: few, long-lived blocks that "animation" keeps sharp.
    av_opt_set(video_->priv_data, "tune", "animation", 0);
    av_opt_set(video_->priv_data, lossless ? "qp" : "crf", lossless ? "0" : "20", 0);
  } else if (name == "libvpx-vp9") {
    video_->bit_rate = 0;  // constant quality
    av_opt_set(video_->priv_data, "crf", lossless ? "0" : "30", 0);
    av_opt_set(video_->priv_data, "deadline", "good", 0);
    av_opt_set(video_->priv_data, "cpu-used", "4", 0);
    av_opt_set(video_->priv_data, "row-mt", "1", 0);
    if (lossless) av_opt_set(video_->priv_data, "lossless", "1", 0);
  } else if (name == "libvpx") {
    video_->bit_rate = 2'000'000;  // VP8's constant quality is capped by a bit rate
    av_opt_set(video_->priv_data, "crf", "8", 0);
    av_opt_set(video_->priv_data, "deadline", "good", 0);
    av_opt_set(video_->priv_data, "cpu-used", "2", 0);
  } else {  // MPEG-4 part 2
    video_->flags |= AV_CODEC_FLAG_QSCALE;
    video_->global_quality = FF_QP2LAMBDA * 3;
    video_->max_b_frames = 2;
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(video_, codec, nullptr);
  if (code < 0) {
    FailAv("cannot start the " + name + " encoder", code);
    return false;
  }
  code = avcodec_parameters_from_context(video_stream_->codecpar, video_);
  if (code < 0) {
    FailAv("cannot describe the video stream", code);
    return false;
  }
  video_stream_->time_base = video_->time_base;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  picture_->format = video_->pix_fmt;
  picture_->width = width;
  picture_->height = height;
  code = av_frame_get_buffer(picture_, 0);
  if (code < 0) {
    FailAv("cannot hold a picture", code);
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

bool Encoder::OpenAudio() {
  const bool mp4 = settings_.format == VideoFormat::kMp4;
  const AVCodec* codec = mp4 ? avcodec_find_encoder(AV_CODEC_ID_AAC) : avcodec_find_encoder_by_name("libopus");
  if (!codec && !mp4) codec = avcodec_find_encoder_by_name("libvorbis");
  if (!codec) {
    Fail("no encoder for the sound");
    return false;
  }
  audio_ = avcodec_alloc_context3(codec);
  audio_stream_ = avformat_new_stream(format_, nullptr);
  sound_ = av_frame_alloc();
  if (!audio_ || !audio_stream_ || !sound_) {
    Fail("out of memory");
    return false;
  }
  // The speaker's rate where the encoder takes it (AAC does), else 48 kHz (Opus).
  int rate = settings_.sample_rate;
  if (codec->supported_samplerates) {
    bool supported = false;
    for (const int* r = codec->supported_samplerates; *r; ++r) supported = supported || *r == rate;
    if (!supported) rate = 48000;
  }
  audio_->sample_rate = rate;
  audio_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&audio_->ch_layout, 1);
  audio_->bit_rate = 96'000;  // a square wave's harmonics want more than speech does
  audio_->time_base = AVRational{1, rate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(audio_, codec, nullptr);
  if (code < 0) {
    FailAv(std::string("cannot start the ") + codec->name + " encoder", code);
    return false;
  }
  code = avcodec_parameters_from_context(audio_stream_->codecpar, audio_);
  if (code < 0) {
    FailAv("cannot describe the sound stream", code);
    return false;
  }
  audio_stream_->time_base = audio_->time_base;
  AVChannelLayout mono{};
  av_channel_layout_default(&mono, 1);
  code = swr_alloc_set_opts2(&resampler_, &audio_->ch_layout, audio_->sample_fmt, rate, &mono, AV_SAMPLE_FMT_S16,
                             settings_.sample_rate, 0, nullptr);
  if (code >= 0) code = swr_init(resampler_);
  if (code < 0) {
    FailAv("cannot convert the sound", code);
    return false;
  }
  fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, 1, rate);
  if (!fifo_) {
    Fail("out of memory");
    return false;
  }
  return true;
}

bool Encoder::Start(int width, int height) {
  if (!error_.empty() || header_written_) return header_written_;
  if (!OpenVideo(width, height) || !OpenAudio()) return false;
  // Matroska's muxer moves every stream later by the sound's priming (Opus's 6.5 ms, which the
  // player then drops from the sound alone): the pictures start that much earlier to meet it.
  if (settings_.format == VideoFormat::kWebm)
    video_offset_ms_ = -av_rescale_rnd(audio_->initial_padding, 1000, audio_->sample_rate, AV_ROUND_NEAR_INF);
  AVDictionary* options = nullptr;
  // A pipe cannot take the index written at the end: the mp4 comes in fragments instead.
  if (!settings_.seekable && settings_.format == VideoFormat::kMp4)
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int code = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (code < 0) {
    FailAv("cannot write the video's header", code);
    return false;
  }
  header_written_ = true;
  auto early = std::move(early_sound_);
  early_sound_.clear();
  if (!early.empty()) AddSound(early.data(), early.size());
  auto held = std::move(leading_text_);
  leading_text_.clear();
  for (const auto& [frame, ms] : held) Picture(frame, ms);
  return true;
}

void Encoder::Add(const pc::Frame& frame, int64_t time_ns) {
  if (!error_.empty() || !ValidFrame(frame)) return;
  const int64_t ms = MillisecondsAt(time_ns);
  if (!header_written_) {
    // A program that prints in text mode before it sets its graphics mode gets a video of its
    // graphics' size, with the text screens scaled into it; one that stays in text stays text.
    if (IsTextScreen(frame) && leading_text_.size() < kMaxLeadingTextScreens) {
      if (leading_text_.empty() || !(leading_text_.back().first == frame)) leading_text_.emplace_back(frame, ms);
      return;
    }
    if (!Start(frame.width, frame.height)) return;
  }
  Picture(frame, ms);
}

void Encoder::Picture(const pc::Frame& frame, int64_t ms) {
  if (!error_.empty()) return;
  if (!have_pending_) {
    pending_ = frame;
    pending_ms_ = 0;  // the first picture is there from the start, as the sound is
    have_pending_ = true;
    picture_current_ = false;
    return;
  }
  if (frame == pending_) {
    if (ms - pending_ms_ >= kLongestFrameMs) {
      EncodePending(ms);
      pending_ms_ = ms;
    }
    return;
  }
  // Pictures within one millisecond share it: the later one is shown.
  if (ms > pending_ms_) {
    EncodePending(ms);
    pending_ms_ = ms;
  }
  pending_ = frame;
  picture_current_ = false;
}

// The pending picture goes to the encoder, shown from pending_ms_ until UNTIL_MS.
void Encoder::EncodePending(int64_t until_ms) {
  if (!error_.empty()) return;
  int code = av_frame_make_writable(picture_);
  if (code < 0) {
    FailAv("cannot hold a picture", code);
    return;
  }
  if (!picture_current_) {
    uint8_t colours[768];
    for (int i = 0; i < 768; ++i) colours[i] = Expand6(pending_.palette[i]);
    const size_t pixels = pending_.pixels.size();
    rgb_.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb_[i * 3], &colours[pending_.pixels[i] * 3], 3);
    // Another mode's picture (the text screen) is scaled into the video's size.
    const bool same = pending_.width == width_ && pending_.height == height_;
    scaler_ = sws_getCachedContext(scaler_, pending_.width, pending_.height, AV_PIX_FMT_RGB24, width_, height_,
                                   video_->pix_fmt,
                                   (same ? SWS_BICUBIC | SWS_FULL_CHR_H_INT : SWS_AREA) | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
    if (!scaler_) {
      Fail("cannot convert the pictures");
      return;
    }
    const uint8_t* source[1] = {rgb_.data()};
    const int stride[1] = {pending_.width * 3};
    sws_scale(scaler_, source, stride, 0, pending_.height, picture_->data, picture_->linesize);
    picture_current_ = true;
  }
  picture_->pts = pending_ms_ + video_offset_ms_;
  durations_ms_[picture_->pts] = std::max<int64_t>(until_ms - pending_ms_, 1);
  code = avcodec_send_frame(video_, picture_);
  if (code < 0) {
    FailAv("cannot encode a picture", code);
    return;
  }
  Drain(video_, video_stream_, true);
}

void Encoder::AddSound(const int16_t* samples, size_t count) {
  if (!error_.empty() || count == 0) return;
  if (!header_written_) {
    early_sound_.insert(early_sound_.end(), samples, samples + count);
    return;
  }
  constexpr size_t kChunk = 1 << 15;  // the resampler's counts are ints
  for (size_t done = 0; done < count && error_.empty(); done += kChunk)
    ConvertSound(samples + done, std::min(kChunk, count - done));
  EncodeSound(false);
}

void Encoder::ConvertSound(const int16_t* samples, size_t count) {
  const int room = swr_get_out_samples(resampler_, static_cast<int>(count));
  uint8_t** out = nullptr;
  int code = av_samples_alloc_array_and_samples(&out, nullptr, 1, std::max(room, 1), audio_->sample_fmt, 0);
  if (code < 0) {
    FailAv("cannot convert the sound", code);
    return;
  }
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  const int made = swr_convert(resampler_, out, std::max(room, 1), samples ? in : nullptr, static_cast<int>(count));
  if (made < 0) {
    FailAv("cannot convert the sound", made);
  } else if (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out), made) < made) {
    Fail("out of memory");
  }
  av_freep(&out[0]);
  av_freep(&out);
}

// Whole frames of sound to the encoder; the last, shorter one at the end.
void Encoder::EncodeSound(bool last) {
  const int frame_size = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  while (error_.empty() && (av_audio_fifo_size(fifo_) >= frame_size || (last && av_audio_fifo_size(fifo_) > 0))) {
    const int n = std::min(frame_size, av_audio_fifo_size(fifo_));
    av_frame_unref(sound_);
    sound_->nb_samples = n;
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    int code = av_frame_get_buffer(sound_, 0);
    if (code < 0) {
      FailAv("cannot hold the sound", code);
      return;
    }
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), n);
    sound_->pts = sound_pts_;
    sound_pts_ += n;
    code = avcodec_send_frame(audio_, sound_);
    if (code < 0) {
      FailAv("cannot encode the sound", code);
      return;
    }
    Drain(audio_, audio_stream_, false);
  }
}

void Encoder::Drain(AVCodecContext* codec, AVStream* stream, bool video) {
  for (;;) {
    int code = avcodec_receive_packet(codec, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
    if (code < 0) {
      FailAv("cannot encode", code);
      return;
    }
    if (video) {
      // Each picture lasts until the next one: the last one's length makes the video's.
      const auto it = durations_ms_.find(packet_->pts);
      if (it != durations_ms_.end()) {
        packet_->duration = it->second;
        durations_ms_.erase(it);
      }
    }
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0) {
      FailAv("cannot write", code);
      return;
    }
  }
}

bool Encoder::Finish(int64_t end_ns, std::string* error) {
  if (error_.empty() && !header_written_) {
    if (leading_text_.empty()) {
      Fail("no picture was presented");
    } else {
      Start(leading_text_.front().first.width, leading_text_.front().first.height);
    }
  }
  if (error_.empty() && have_pending_) EncodePending(std::max(MillisecondsAt(end_ns), pending_ms_ + 1));
  if (error_.empty()) {
    avcodec_send_frame(video_, nullptr);
    Drain(video_, video_stream_, true);
  }
  if (error_.empty()) {
    ConvertSound(nullptr, 0);  // what the resampler still holds
    EncodeSound(true);
  }
  if (error_.empty()) {
    avcodec_send_frame(audio_, nullptr);
    Drain(audio_, audio_stream_, false);
  }
  if (error_.empty()) {
    const int code = av_write_trailer(format_);
    if (code < 0) FailAv("cannot finish the video", code);
    avio_flush(io_);
    if (io_->error < 0) FailAv("cannot write", io_->error);
  }
  header_written_ = false;
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  return true;
}

}  // namespace
}  // namespace pc::frontend

extern "C" {
VGADEMOS_EXPORT const char* vgademos_video_build() { return VGADEMOS_BUILD_ID; }

VGADEMOS_EXPORT pc::frontend::VideoEncoder* vgademos_open_video(const pc::frontend::VideoEncoderSettings* settings,
                                                                std::string* error) {
  av_log_set_level(AV_LOG_QUIET);  // the run says what failed itself, in one line
  auto encoder = std::make_unique<pc::frontend::Encoder>();
  if (!encoder->Open(*settings, error)) return nullptr;
  return encoder.release();
}
}
