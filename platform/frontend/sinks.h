// Where a run's output goes. Session hands every presented frame to each frame sink (window,
// shots, capture, GIF or video, the window's recording) and every stretch of sound to each sound
// sink (audio device, WAV, the videos); a new output is a class here and one line in
// Session::Open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/frontend/gif_recorder.h"
#include "platform/frontend/options.h"
#include "platform/frontend/video_recorder.h"
#include "platform/frontend/wav_writer.h"
#include "platform/frontend/window.h"

namespace pc::frontend {

// Failures a sink meets on the way: any of them ends the run, the first is the one reported.
using SinkErrors = std::vector<std::string>;

// Whether an output due at `due` (a shot, an inspection) can still be taken when the run ends at
// end_ns; if not, says so in *errors ("<what> at 2.000 s not taken: ...").
bool DueByEnd(const char* what, const Shot& due, int64_t end_ns, SinkErrors* errors);

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Whether the sink takes the next presented frame; when none does, there is no scan-out.
  virtual bool wanted() const { return true; }
  // `frame` is presented at the retrace at t_ns; its serial changes whenever the picture may have.
  virtual void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) = 0;
  // The run has ended at end_ns with `last` on screen: what is still due, and the file's end.
  virtual void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) {}
  // Removes what is half-written.
  virtual void Abort() {}
};

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Signed 16-bit mono samples at the speaker's rate, in the order played.
  virtual void Write(const int16_t* samples, size_t count) = 0;
  // A line for the user that a Write left, once; empty for none.
  virtual std::string TakeWarning() { return {}; }
  virtual void Finish(SinkErrors* errors) {}
  virtual void Abort() {}
};

// The pictures of --shot: a shot at time T is the picture presented last at or before T.
class ShotSink final : public FrameSink {
 public:
  explicit ShotSink(std::vector<Shot> shots);
  bool wanted() const override { return !pending_.empty(); }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  // Shots still due at the end show the last picture; one past the end is an error.
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;

 private:
  std::vector<Shot> pending_;  // sorted by time
  Frame presented_;  // the last frame presented, while a shot may still want it; serial 0: none yet
};

// --capture DIR: every presented frame as DIR/000001.png, ...
class CaptureSink final : public FrameSink {
 public:
  explicit CaptureSink(std::string dir) : dir_(std::move(dir)) {}
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;

 private:
  std::string dir_;
  int index_ = 0;
};

// --record FILE.gif.
class GifSink final : public FrameSink {
 public:
  // On failure *error is one line.
  bool Open(const std::string& path, std::string* error) { return gif_.Open(path, error); }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;
  void Abort() override { gif_.Abort(); }

 private:
  GifRecorder gif_;
};

// --record FILE.mp4 or FILE.webm: the pictures here, the sound through a VideoSoundSink.
class VideoSink final : public FrameSink {
 public:
  bool Open(const std::string& path, int sample_rate, std::string* error) {
    return video_.Open(path, sample_rate, 0, error);
  }
  VideoRecorder& video() { return video_; }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override { video_.Add(frame, t_ns); }
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;
  void Abort() override { video_.Abort(); }

 private:
  VideoRecorder video_;
};

// A video's sound, while it records; the video's sink finishes the file.
class VideoSoundSink final : public SoundSink {
 public:
  explicit VideoSoundSink(VideoRecorder& video) : video_(video) {}
  void Write(const int16_t* samples, size_t count) override { video_.AddSound(samples, count); }

 private:
  VideoRecorder& video_;
};

// The recording the window's key starts and stops (a GIF, or by the name's extension a video,
// whose sound comes through a VideoSoundSink); takes frames only while one runs.
class WindowRecordingSink final : public FrameSink {
 public:
  bool recording() const { return gif_ != nullptr || video_.recording(); }
  int64_t started_ns() const { return started_ns_; }
  VideoRecorder& video() { return video_; }
  // Starts recording into `path` with `frame` on screen at now_ns.
  bool Start(const std::string& path, const Frame& frame, int64_t now_ns, std::string* error);
  // Ends the recording with `frame` on screen until end_ns.
  bool Stop(const Frame& frame, int64_t end_ns, std::string* error);

  bool wanted() const override { return recording(); }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  void Abort() override;

 private:
  std::unique_ptr<GifRecorder> gif_;
  VideoRecorder video_;
  int64_t started_ns_ = 0;
};

// The window's picture: shown again only when the picture may have changed.
class WindowSink final : public FrameSink {
 public:
  explicit WindowSink(PictureOut& window) : window_(window) {}
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;

 private:
  PictureOut& window_;
  uint64_t shown_serial_ = 0;
};

// --audio FILE.wav.
class WavSink final : public SoundSink {
 public:
  bool Open(const std::string& path, int sample_rate, std::string* error) {
    return wav_.Open(path, sample_rate, error);
  }
  void Write(const int16_t* samples, size_t count) override { wav_.Write(samples, count); }
  std::string TakeWarning() override { return wav_.TakeWarning(); }
  void Finish(SinkErrors* errors) override;
  void Abort() override { wav_.Abort(); }

 private:
  WavWriter wav_;
};

// The window's audio device.
class AudioDeviceSink final : public SoundSink {
 public:
  AudioDeviceSink(SoundOut& window, int sample_rate) : window_(window), sample_rate_(sample_rate) {}
  void Write(const int16_t* samples, size_t count) override;

 private:
  SoundOut& window_;
  int sample_rate_;
};

}  // namespace pc::frontend
