// Records the presented frames as an animated GIF that loops for ever. Every GIF frame lasts at
// least 2 hundredths of a second (browsers show a shorter delay as a tenth), and the delays add
// up to the recorded emulated time (a text screen before the first graphics picture, which has
// another size, as a blank picture). Frames are streamed to the file as they become final; only
// the one being shown and the one before it are held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame.h"

struct GifFileType;

namespace pc::frontend {

class GifRecorder {
 public:
  GifRecorder() = default;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  ~GifRecorder();  // an unfinished recording is aborted

  // Starts a recording; the data go to a temporary file beside PATH until Finish.
  bool Open(const std::string& path, std::string* error);
  // FRAME is on the screen from emulated time TIME_NS on. Times never go backwards.
  void Add(const pc::Frame& frame, int64_t time_ns);
  // The last frame stays until END_TIME_NS; writes the trailer and renames the file into place.
  // Returns false (and removes the temporary file) if anything failed along the way.
  bool Finish(int64_t end_time_ns, std::string* error);
  // Drops the recording and its temporary file.
  void Abort();

 private:
  void Record(const pc::Frame& frame, int64_t time_ns);
  void RecordLeadingText();
  void CloseSlot(int64_t end_cs);
  bool WriteHeld();
  bool WriteHeader(int width, int height);
  bool WriteFrame(const pc::Frame& frame, int delay_cs);
  void Fail(const std::string& what);

  GifFileType* gif_ = nullptr;
  std::string path_;
  std::string temp_path_;
  std::string error_;  // first failure, reported by Finish
  bool header_written_ = false;
  int width_ = 0;  // logical screen: the first frame's size
  int height_ = 0;
  // The open slot: the latest picture shown since SLOT_START_CS_ (in hundredths of a second).
  bool have_pending_ = false;
  pc::Frame pending_;
  int64_t slot_start_cs_ = 0;
  // The slot before it, closed but held back so that a last slot shorter than 2 hundredths can
  // join it.
  bool have_held_ = false;
  pc::Frame held_;
  int64_t held_delay_cs_ = 0;
  std::vector<std::pair<pc::Frame, int64_t>> leading_text_;  // text screens before any graphics
};

}  // namespace pc::frontend
