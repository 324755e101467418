// --record FILE.mp4 / FILE.webm, read back as a player reads them, through FFmpeg's demuxers
// and decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;

struct Picture {
  double time_s = 0;  // from the video's first picture on
  std::vector<uint8_t> rgb;
};

struct Video {
  std::string video_codec, audio_codec;
  int width = 0, height = 0;
  AVRational sample_aspect{0, 1};
  double video_end_s = 0;  // the last picture's end, from the first picture's start
  double audio_end_s = 0;  // from the same start
  int sample_rate = 0;
  std::vector<Picture> pictures;
  std::vector<float> sound;  // decoded, from the same start (priming skipped as a player does)
  double sound_start_s = 0;
  double duration_s = 0;  // as the container states it
};

double Seconds(int64_t ts, AVRational tb) { return ts * av_q2d(tb); }

// Decodes the whole file; pictures as RGB24.
Video ReadVideo(const std::string& path) {
  Video v;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return v;
  }
  avformat_find_stream_info(format, nullptr);
  const int vi = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  EXPECT_GE(vi, 0) << "no video stream";
  EXPECT_GE(ai, 0) << "no audio stream";
  if (vi < 0 || ai < 0) {
    avformat_close_input(&format);
    return v;
  }
  AVStream* vs = format->streams[vi];
  AVStream* as = format->streams[ai];
  AVCodecContext* decoders[2] = {};
  const int streams[2] = {vi, ai};
  for (int k = 0; k < 2; ++k) {
    const AVCodec* codec = avcodec_find_decoder(format->streams[streams[k]]->codecpar->codec_id);
    decoders[k] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[k], format->streams[streams[k]]->codecpar);
    avcodec_open2(decoders[k], codec, nullptr);
  }
  v.video_codec = avcodec_get_name(vs->codecpar->codec_id);
  v.audio_codec = avcodec_get_name(as->codecpar->codec_id);
  v.width = vs->codecpar->width;
  v.height = vs->codecpar->height;
  v.sample_aspect = av_guess_sample_aspect_ratio(format, vs, nullptr);
  v.sample_rate = as->codecpar->sample_rate;
  v.duration_s = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0;

  bool have_start = false, have_sound_start = false;
  double start_s = 0;
  SwsContext* to_rgb = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&](int k) {
    while (avcodec_receive_frame(decoders[k], frame) == 0) {
      if (k == 0) {
        const double t = Seconds(frame->best_effort_timestamp, vs->time_base);
        if (!have_start) {
          have_start = true;
          start_s = t;
        }
        Picture p;
        p.time_s = t - start_s;
        p.rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3);
        to_rgb = sws_getCachedContext(to_rgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGB24,
                                      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                      nullptr);
        uint8_t* out[1] = {p.rgb.data()};
        const int stride[1] = {frame->width * 3};
        sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, out, stride);
        v.pictures.push_back(std::move(p));
        v.video_end_s = std::max(v.video_end_s, t - start_s + Seconds(frame->pkt_duration, vs->time_base));
      } else {
        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
        ASSERT_EQ(frame->format, AV_SAMPLE_FMT_FLTP) << av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
        v.sound.insert(v.sound.end(), samples, samples + frame->nb_samples);
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    const int k = packet->stream_index == vi ? 0 : packet->stream_index == ai ? 1 : -1;
    if (k == 1 && !have_sound_start) {
      // Where the first sample played lies: after the priming that the decoder drops.
      have_sound_start = true;
      size_t size = 0;
      const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
      uint32_t skipped = 0;
      if (skip && size >= 4) {
        std::memcpy(&skipped, skip, 4);
      } else {
        skipped = static_cast<uint32_t>(as->codecpar->initial_padding);  // Matroska's codec delay
      }
      v.sound_start_s = Seconds(packet->pts, as->time_base) + static_cast<double>(skipped) / v.sample_rate;
    }
    if (k >= 0) {
      avcodec_send_packet(decoders[k], packet);
      take(k);
    }
    av_packet_unref(packet);
  }
  for (int k = 0; k < 2; ++k) {
    avcodec_send_packet(decoders[k], nullptr);
    take(k);
  }
  v.sound_start_s -= start_s;
  v.audio_end_s = v.sound_start_s + static_cast<double>(v.sound.size()) / v.sample_rate;
  sws_freeContext(to_rgb);
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (auto*& d : decoders) avcodec_free_context(&d);
  avformat_close_input(&format);
  return v;
}

// The picture shown at T: the last one that began at or before it.
const Picture* PictureAt(const Video& v, double t_s) {
  const Picture* shown = nullptr;
  for (const Picture& p : v.pictures)
    if (p.time_s <= t_s + 1e-6) shown = &p;
  return shown;
}

std::vector<uint8_t> RgbOf(const pc::Frame& frame) {
  std::vector<uint8_t> rgb;
  for (uint8_t index : frame.pixels)
    for (int c = 0; c < 3; ++c) rgb.push_back(pc::Expand6(frame.palette[index * 3 + c]));
  return rgb;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// The first loud sample, in seconds from the start; -1 for none.
double OnsetOfSound(const std::vector<float>& samples, int rate, double start_s = 0) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > 0.1f) return start_s + static_cast<double>(i) / rate;
  return -1;
}

std::vector<float> ReadWav(const std::string& path) {
  const std::string data = testing_support::ReadFile(path);
  std::vector<float> samples;
  for (size_t i = 44; i + 1 < data.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, data.data() + i, 2);
    samples.push_back(s / 32768.0f);
  }
  return samples;
}

void ExpectNoTemporaryFiles(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
}

struct Format {
  const char* extension;
  const char* video_codec;
  const char* audio_codec;
};
constexpr Format kFormats[] = {{"mp4", "h264", "aac"}, {"webm", "vp9", "opus"}};

// Three seconds of bounce: its text, the rendering, the beep when the rendering ends, the replay.
TEST(VideoRecording, HoldsTheRunsPicturesAtFourToThreeWithItsSoundInStep) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string dir = TempDir(std::string("video-") + f.extension);
    const std::string name = std::string("b.") + f.extension;
    const auto r = RunProgram("bounce", {"--headless", "--until", "3", "--record", name, "--audio", "a.wav",
                                         "--shot", "2=s.png"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Video v = ReadVideo(dir + "/" + name);
    EXPECT_EQ(v.video_codec, f.video_codec);
    EXPECT_EQ(v.audio_codec, f.audio_codec);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 200);
    // 4:3 on the screen; webm states it in whole display pixels (267 x 200).
    ASSERT_GT(v.sample_aspect.num, 0);
    EXPECT_NEAR(v.width * av_q2d(v.sample_aspect) / v.height, 4.0 / 3.0, 0.003);
    EXPECT_NEAR(v.duration_s, 3.0, 0.02);
    EXPECT_NEAR(v.audio_end_s, 3.0, 0.03);
    // The beep is heard where the WAV of the same run has it: the sound keeps in step.
    const double beep_s = OnsetOfSound(ReadWav(dir + "/a.wav"), 44100);
    ASSERT_GT(beep_s, 0.5);
    EXPECT_NEAR(OnsetOfSound(v.sound, v.sample_rate, v.sound_start_s), beep_s, 0.003);
    // The picture at 2 s is the shot's, as near as the codec gets: nearer than the replay's
    // steps before and after it (the mp4's halved colour resolution costs the floor much).
    const Picture* at2 = PictureAt(v, 2.0);
    ASSERT_NE(at2, nullptr);
    const auto shot = RgbOf(testing_support::ReadPng(dir + "/s.png"));
    const double difference = MeanDifference(at2->rgb, shot);
    EXPECT_LT(difference, 10.0);
    EXPECT_LT(difference, 0.8 * MeanDifference(PictureAt(v, 1.97)->rgb, shot));
    EXPECT_LT(difference, 0.8 * MeanDifference(PictureAt(v, 2.03)->rgb, shot));
    ExpectNoTemporaryFiles(dir);
  }
}

// With the test knob the pictures are lossless: each shot is exactly the picture the video
// shows at its time, also after the text screen that came before them at another size.
TEST(VideoRecording, ShowsEachPictureFromTheTimeItWasPresented) {
  struct Lossless {
    Lossless() { setenv("VGADEMOS_VIDEO_LOSSLESS", "1", 1); }
    ~Lossless() { unsetenv("VGADEMOS_VIDEO_LOSSLESS"); }
  } lossless;
  const double times[] = {0.6, 1.0, 1.713, 2.0, 2.95};
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string dir = TempDir(std::string("lossless-") + f.extension);
    const std::string name = std::string("b.") + f.extension;
    std::vector<std::string> args = {"--headless", "--until", "3", "--record", name};
    auto shot_name = [](double t) {
      char name[32];
      std::snprintf(name, sizeof name, "s%.3f.png", t);
      return std::string(name);
    };
    for (double t : times) {
      char time[32];
      std::snprintf(time, sizeof time, "%.3f=", t);
      args.insert(args.end(), {"--shot", time + shot_name(t)});
    }
    const auto r = RunProgram("bounce", args, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Video v = ReadVideo(dir + "/" + name);
    ASSERT_GT(v.pictures.size(), 100u);
    for (double t : times) {
      SCOPED_TRACE(t);
      const Picture* p = PictureAt(v, t);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->rgb == RgbOf(testing_support::ReadPng(dir + "/" + shot_name(t))));
    }
  }
}

// A signal, and the script's quit (the window's close), end the run with the video finished.
TEST(VideoRecording, IsFinishedWhenASignalOrAQuitEndsTheRun) {
  const std::string dir = TempDir("video-endings");
  testing_support::WriteFile(dir + "/quit", "1.5 quit\n");
  const auto quit = RunProgram("bounce", {"--headless", "--script", "quit", "--record", "q.webm"}, dir);
  EXPECT_EQ(quit.exit_code, 0) << quit.err;
  const Video q = ReadVideo(dir + "/q.webm");
  EXPECT_NEAR(q.duration_s, 1.5, 0.03);
  EXPECT_NEAR(q.audio_end_s, 1.5, 0.03);

  // Without --until the replay goes on until the signal comes.
  const auto term = RunProgram("/usr/bin/timeout", {"--preserve-status", "-s", "TERM", "2",
                                                    std::string(VGADEMOS_BIN_DIR) + "/bounce", "--headless",
                                                    "--record", "t.mp4"}, dir);
  EXPECT_EQ(term.exit_code, 128 + SIGTERM) << term.err;
  const Video t = ReadVideo(dir + "/t.mp4");
  EXPECT_GT(t.duration_s, 3.0);
  EXPECT_NEAR(t.audio_end_s, t.duration_s, 0.03);
  EXPECT_NEAR(t.video_end_s, t.duration_s, 0.03);
  ExpectNoTemporaryFiles(dir);
}

// Each of these is one line and leaves nothing behind.
TEST(VideoRecording, RefusesWhatItCannotWrite) {
  const std::string dir = TempDir("video-refused");
  std::filesystem::create_directory(dir + "/d.mp4");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"--record", "b.mkv"}, 2, "bad value 'b.mkv' for --record (expected FILE.gif, FILE.mp4 or FILE.webm)"},
      {{"--record", "b.AVI"}, 2, "bad value 'b.AVI' for --record"},
      {{"--window-record", "mkv"}, 2, "bad value 'mkv' for --window-record (expected gif, mp4 or webm)"},
      {{"--record", "no/such/dir/b.mp4"}, 1, "no/such/dir/b.mp4: cannot create file: No such file or directory"},
      {{"--record", "d.mp4"}, 1, "d.mp4: cannot write: is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"--headless", "--until", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram("bounce", args, dir);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(testing_support::CountFiles(dir), 0);
}

}  // namespace
