// Records the presented frames and the speaker's sound as a video: H.264 and AAC in .mp4, VP9
// and Opus in .webm (MPEG-4 part 2, VP8 or Vorbis where the host's FFmpeg lacks the first
// choice). Each picture lasts as long as it was shown (timestamps in milliseconds from emulated
// time), at the mode's own size with the sample aspect that shows it at 4:3, so the video is as
// long as the run and the sound stays in step with it.
//
// FFmpeg's libraries bring some hundred and thirty shared libraries with them, a good part of a
// short run's start, so they live in a module of their own (vgademos-video.so, beside the
// programs or in PREFIX/libexec/vgademos), loaded when a video is recorded; the recorder here is
// the programs' side of it. A build without FFmpeg has no module, and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame.h"

namespace pc::frontend {

enum class VideoFormat { kNone, kMp4, kWebm };

// The format a --record name asks for: kMp4 or kWebm by its extension (any case), else kNone.
VideoFormat VideoFormatOf(const std::string& path);
// Whether this build can record videos at all (FFmpeg's libraries were there).
bool VideoRecordingBuilt();
// The line a run says when it cannot.
inline constexpr char kNoVideoRecording[] =
    "this build has no video recording (it was built without FFmpeg's libraries)";

// The module's side: one open video, written through the descriptor it is given.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // FRAME is on the screen from TIME_NS (since the recording began) on; times never go back.
  virtual void Add(const pc::Frame& frame, int64_t time_ns) = 0;
  // Signed 16-bit mono samples at the settings' rate, from the recording's start on.
  virtual void AddSound(const int16_t* samples, size_t count) = 0;
  // The last picture stays until END_NS; flushes the encoders and writes the file's end.
  // Returns false with the first failure met along the way.
  virtual bool Finish(int64_t end_ns, std::string* error) = 0;
};

struct VideoEncoderSettings {
  int fd = -1;             // written, never closed, by the encoder
  bool seekable = true;    // a regular file; a pipe gets a fragmented mp4
  VideoFormat format = VideoFormat::kMp4;
  int sample_rate = 0;
  bool lossless = false;   // RGB without loss, for the tests that compare decoded pictures
  std::string path;        // for messages
};

class VideoRecorder {
 public:
  VideoRecorder() = default;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;
  ~VideoRecorder();  // an unfinished recording is aborted

  // Starts a recording at emulated time START_NS into a temporary file beside PATH (a .mp4 or
  // .webm name) until Finish; the sound that follows starts there too.
  // VGADEMOS_VIDEO_LOSSLESS=1 in the environment makes the pictures lossless (a test aid).
  bool Open(const std::string& path, int sample_rate, int64_t start_ns, std::string* error);
  bool recording() const { return encoder_ != nullptr; }
  // FRAME is on the screen from emulated time TIME_NS on; the first one from the start on.
  void Add(const pc::Frame& frame, int64_t time_ns);
  void AddSound(const int16_t* samples, size_t count);
  // The last frame stays until END_TIME_NS; the file is finished and renamed into place, or
  // removed when anything failed.
  bool Finish(int64_t end_time_ns, std::string* error);
  void Abort();

 private:
  std::unique_ptr<VideoEncoder> encoder_;
  int fd_ = -1;
  std::string path_;
  std::string temp_path_;
  int64_t start_ns_ = 0;
};

}  // namespace pc::frontend

extern "C" {
// The build the video module comes from: its classes must be the programs' classes.
const char* vgademos_video_build();
// Opens an encoder, or returns null with *error set to one line; the caller owns it.
pc::frontend::VideoEncoder* vgademos_open_video(const pc::frontend::VideoEncoderSettings* settings,
                                                std::string* error);
}
