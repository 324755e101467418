/*
 * Passes presented frames and stretches of sound on to PNG files, recorders, the window or the
 * audio device. Present is fed frames in time order, and Finish gets the picture on screen at the
 * end together with the end time. Sinks report failures by appending to the caller's error list,
 * so one failed output does not keep the others from finishing. The window's recording differs:
 * Start and Stop frame it, and they return their failure directly.
 */
#include "platform/frontend/sinks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/frontend/png_writer.h"
#include "platform/speaker.h"

namespace pc::frontend {
namespace {

void WriteShot(const std::string& path, const Frame& frame, SinkErrors* errors) {
  std::string error;
  if (!WritePng(path, frame, &error)) errors->push_back(error);
}

}  // namespace

// An output due exactly at end_ns still counts as reached. One due at 2.5 s in a run that ended at
// 2.0 s adds a message and yields false.
bool DueByEnd(const char* what, const Shot& due, int64_t end_ns, SinkErrors* errors) {
  if (due.time_ns <= end_ns) return true;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s at %.3f s not taken: the run ended at %.3f s", what, due.time_ns / 1e9,
                end_ns / 1e9);
  errors->push_back(buf);
  return false;
}

// Present looks only at the front, so the earliest shot must stand there; the stable sort keeps
// shots of equal time in the order given.
ShotSink::ShotSink(std::vector<Shot> shots) : pending_(std::move(shots)) {
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Shot& a, const Shot& b) { return a.time_ns < b.time_ns; });
}

// A shot is written only once a later frame arrives, from the copy of the one before. With frames
// at 0, 14 and 28 ms, a shot at 20 ms is written at 28 ms and shows the 14 ms frame. The
// comparison is strict, so a shot at 14 ms also waits until 28 ms and shows the frame presented at
// its own time. Before any copy exists, the current frame stands in.
void ShotSink::Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) {
  while (!pending_.empty() && pending_.front().time_ns < t_ns) {
    WriteShot(pending_.front().path, presented_.serial != 0 ? presented_ : frame, errors);
    pending_.erase(pending_.begin());
  }
  // Copied only when it may differ from the copy held.
  if (!pending_.empty() && presented_.serial != frame.serial) presented_ = frame;
}

void ShotSink::Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) {
  for (const Shot& shot : pending_)
    if (DueByEnd("shot", shot, end_ns, errors)) WriteShot(shot.path, last, errors);
  pending_.clear();
}

void CaptureSink::Present(const Frame& frame, int64_t, SinkErrors* errors) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d.png", ++index_);
  WriteShot((std::filesystem::path(dir_) / name).string(), frame, errors);
}

void GifSink::Present(const Frame& frame, int64_t t_ns, SinkErrors*) { gif_.Add(frame, t_ns); }

void GifSink::Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) {
  gif_.Add(last, end_ns);
  std::string error;
  if (!gif_.Finish(end_ns, &error)) errors->push_back(error);
}

void VideoSink::Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) {
  video_.Add(last, end_ns);
  std::string error;
  if (!video_.Finish(end_ns, &error)) errors->push_back(error);
}

// The path's extension picks the recorder. started_ns_ is set only on success, so a failed start
// leaves the earlier value.
bool WindowRecordingSink::Start(const std::string& path, const Frame& frame, int64_t now_ns, std::string* error) {
  if (VideoFormatOf(path) != VideoFormat::kNone) {
    if (!video_.Open(path, Speaker::kDefaultSampleRate, now_ns, error)) return false;
    video_.Add(frame, now_ns);
    started_ns_ = now_ns;
    return true;
  }
  gif_ = std::make_unique<GifRecorder>();
  if (!gif_->Open(path, error)) {
    // recording() tests this pointer, so a recorder that failed to open must not stay behind.
    gif_.reset();
    return false;
  }
  gif_->Add(frame, now_ns);
  started_ns_ = now_ns;
  return true;
}

// Call only while recording() is true: without a running video, gif_ is dereferenced unchecked.
// The GIF recorder is dropped even when finishing fails, so a new recording can start.
bool WindowRecordingSink::Stop(const Frame& frame, int64_t end_ns, std::string* error) {
  if (video_.recording()) {
    video_.Add(frame, end_ns);
    return video_.Finish(end_ns, error);
  }
  gif_->Add(frame, end_ns);
  const bool ok = gif_->Finish(end_ns, error);
  gif_.reset();
  return ok;
}

void WindowRecordingSink::Present(const Frame& frame, int64_t t_ns, SinkErrors*) {
  if (video_.recording()) {
    video_.Add(frame, t_ns);
  } else {
    gif_->Add(frame, t_ns);
  }
}

void WindowRecordingSink::Abort() {
  video_.Abort();
  if (gif_) gif_->Abort();
  gif_.reset();
}

void WindowSink::Present(const Frame& frame, int64_t, SinkErrors*) {
  if (shown_serial_ == frame.serial) return;
  shown_serial_ = frame.serial;
  window_.Show(frame);
}

void WavSink::Finish(SinkErrors* errors) {
  std::string error;
  if (!wav_.Finish(&error)) errors->push_back(error);
}

// A stretch is queued whole or dropped whole. At 44100 samples a second the limit is 11025; it is
// tested before queuing, so an accepted stretch may carry the queue past it.
void AudioDeviceSink::Write(const int16_t* samples, size_t count) {
  // Should the device play slower than the emulated clock runs, drop sound rather than let the
  // delay behind the picture grow without end.
  if (window_.QueuedAudio() < static_cast<size_t>(sample_rate_ / 4)) window_.QueueAudio(samples, count);
}

}  // namespace pc::frontend
