#include "platform/frontend/gif_recorder.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/frontend/temp_file.h"

namespace pc::frontend {
namespace {

// Emulated nanoseconds to the GIF's hundredths of a second, rounded half up.
int64_t CentisecondsAt(int64_t time_ns) {
  constexpr int64_t kNsPerCs = 10'000'000;
  return time_ns >= 0 ? (time_ns + kNsPerCs / 2) / kNsPerCs
                      : -((-time_ns + kNsPerCs / 2) / kNsPerCs);
}

constexpr int kMaxDelayCs = 65535;  // the delay field is 16 bits
// Browsers and most viewers show a delay below 2 hundredths as 10; no frame of ours is shorter.
constexpr int64_t kMinDelayCs = 2;

bool ValidFrame(const pc::Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.width <= 65535 && frame.height <= 65535 &&
         frame.pixels.size() ==
             static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}

// The text mode's picture (80 x 25 cells of 9 x 16); no graphics mode has this size.
bool IsTextScreen(const pc::Frame& frame) { return frame.width == 720 && frame.height == 400; }

// Text screens held back before the first graphics picture; a run that shows more stays text.
constexpr size_t kMaxLeadingTextScreens = 16;

}  // namespace

GifRecorder::~GifRecorder() { Abort(); }

bool GifRecorder::Open(const std::string& path, std::string* error) {
  Abort();
  int fd = OpenOutputFile(path, &temp_path_, error);
  if (fd < 0) return false;
  int gif_error = 0;
  gif_ = EGifOpenFileHandle(fd, &gif_error);
  if (!gif_) {
    if (error) *error = path + ": cannot start GIF: " + GifErrorString(gif_error);
    close(fd);
    DiscardTempFile(&temp_path_);
    return false;
  }
  path_ = path;
  error_.clear();
  header_written_ = false;
  have_pending_ = false;
  have_held_ = false;
  return true;
}

void GifRecorder::Fail(const std::string& what) {
  const int write_errno = errno;  // from the write giflib made, before anything else sets it
  if (!error_.empty()) return;
  const int gif_error = gif_ ? gif_->Error : E_GIF_ERR_WRITE_FAILED;
  error_ = gif_error == E_GIF_ERR_WRITE_FAILED && write_errno != 0
               ? WriteFailure(path_, write_errno)
               : path_ + ": " + what + ": " + GifErrorString(gif_error);
}

bool GifRecorder::WriteHeader(int width, int height) {
  EGifSetGifVersion(gif_, true);
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
    Fail("cannot write the GIF header");
    return false;
  }
  // NETSCAPE2.0 application extension: loop count 0 = for ever.
  static const char kApplication[] = "NETSCAPE2.0";
  const unsigned char loop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, kApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    Fail("cannot write the loop extension");
    return false;
  }
  header_written_ = true;
  return true;
}

bool GifRecorder::WriteFrame(const pc::Frame& frame, int delay_cs) {
  // The palette changes from frame to frame, so every frame carries its own 256 colours.
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].Red = Expand6(frame.palette[i * 3]);
    colours[i].Green = Expand6(frame.palette[i * 3 + 1]);
    colours[i].Blue = Expand6(frame.palette[i * 3 + 2]);
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (!map) {
    if (error_.empty()) error_ = path_ + ": out of memory";
    return false;
  }
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  size_t extension_size = EGifGCBToExtension(&control, extension);
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_size),
                             extension) != GIF_ERROR &&
            EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map) != GIF_ERROR;
  GifFreeMapObject(map);
  // giflib wants non-const lines but only reads them.
  auto* pixels = const_cast<GifPixelType*>(frame.pixels.data());
  for (int y = 0; ok && y < frame.height; ++y) {
    ok = EGifPutLine(gif_, pixels + static_cast<size_t>(y) * frame.width, frame.width) != GIF_ERROR;
  }
  if (!ok) Fail("cannot write a frame");
  return ok;
}

void GifRecorder::Add(const pc::Frame& frame, int64_t time_ns) {
  if (!gif_ || !error_.empty() || !ValidFrame(frame)) return;
  // A program that prints a line in text mode before it sets its graphics mode is recorded in
  // its graphics mode's size (a GIF has one), the time of the text a blank picture of that size,
  // so that the delays still add up to the whole run; one that stays in text mode is recorded
  // as text.
  if (!header_written_ && IsTextScreen(frame)) {
    if (leading_text_.size() < kMaxLeadingTextScreens) {
      if (leading_text_.empty() || !(leading_text_.back().first == frame))
        leading_text_.emplace_back(frame, time_ns);
      return;
    }
    RecordLeadingText();
  }
  if (!header_written_ && !leading_text_.empty()) {
    pc::Frame blank = frame;
    std::fill(blank.pixels.begin(), blank.pixels.end(), uint8_t{0});
    Record(blank, leading_text_.front().second);
  }
  leading_text_.clear();
  Record(frame, time_ns);
}

void GifRecorder::RecordLeadingText() {
  auto held = std::move(leading_text_);
  leading_text_.clear();
  for (const auto& [frame, time_ns] : held) Record(frame, time_ns);
}

void GifRecorder::Record(const pc::Frame& frame, int64_t time_ns) {
  if (!error_.empty()) return;
  if (!header_written_) {
    width_ = frame.width;
    height_ = frame.height;
    if (!WriteHeader(width_, height_)) return;
  }
  // A GIF has one screen size. A mode change to another size (text 720 x 400 after 320 x 200)
  // is left out of the recording rather than scaled: the recording shows the first mode only.
  if (frame.width != width_ || frame.height != height_) return;
  int64_t start_cs = CentisecondsAt(time_ns);
  if (!have_pending_) {
    pending_ = frame;
    slot_start_cs_ = start_cs;
    have_pending_ = true;
    return;
  }
  if (frame == pending_) return;  // nothing changed: the pending frame just lasts longer
  // Pictures that follow each other within 2 hundredths share one GIF frame, which shows the
  // latest of them for the whole slot: a picture replaced that soon is hardly seen on the screen
  // either, and the latest one is where the motion has got to when the slot ends.
  if (start_cs - slot_start_cs_ >= kMinDelayCs) CloseSlot(start_cs);
  pending_ = frame;
}

// The open slot ends at END_CS (at least 2 hundredths after it began); the held one is written.
void GifRecorder::CloseSlot(int64_t end_cs) {
  int64_t delay_cs = end_cs - slot_start_cs_;
  slot_start_cs_ = end_cs;
  if (have_held_ && held_ == pending_) {  // the same picture again after a merged slot
    held_delay_cs_ += delay_cs;
    return;
  }
  if (have_held_ && !WriteHeld()) return;
  std::swap(held_, pending_);
  held_delay_cs_ = delay_cs;
  have_held_ = true;
}

bool GifRecorder::WriteHeld() {
  have_held_ = false;
  // Delays are absolute times rounded to hundredths and then subtracted, so the rounding never
  // adds up over a long recording: the delays sum to the recorded time within a hundredth.
  for (int64_t left = held_delay_cs_; left > 0;) {
    int64_t part = left > kMaxDelayCs ? kMaxDelayCs : left;
    if (left - part > 0 && left - part < kMinDelayCs) part -= kMinDelayCs;  // no short last part
    if (!WriteFrame(held_, static_cast<int>(part))) return false;
    left -= part;
  }
  return true;
}

bool GifRecorder::Finish(int64_t end_time_ns, std::string* error) {
  if (!gif_) {
    if (error) *error = "no GIF recording is open";
    return false;
  }
  if (!header_written_) RecordLeadingText();
  if (error_.empty() && !have_pending_) {
    error_ = path_ + ": no frame of the recording's size was presented";
  }
  if (error_.empty()) {
    int64_t end_cs = CentisecondsAt(end_time_ns);
    if (end_cs - slot_start_cs_ >= kMinDelayCs) {
      CloseSlot(end_cs);
    } else if (have_held_) {
      // A last picture shown for less than 2 hundredths takes the slot before it, as above.
      std::swap(held_, pending_);
      held_delay_cs_ += end_cs - slot_start_cs_;
    } else {
      // A recording shorter than 2 hundredths: its one frame still lasts the shortest delay.
      CloseSlot(slot_start_cs_ + kMinDelayCs);
    }
    if (error_.empty()) WriteHeld();
  }
  int close_error = 0;
  errno = 0;
  bool closed = EGifCloseFile(gif_, &close_error) == GIF_OK;
  const int close_errno = errno;
  gif_ = nullptr;
  if (!closed && error_.empty()) {
    error_ = (close_error == E_GIF_ERR_WRITE_FAILED || close_error == E_GIF_ERR_CLOSE_FAILED) && close_errno != 0
                 ? WriteFailure(path_, close_errno)
                 : path_ + ": cannot finish GIF: " + GifErrorString(close_error);
  }
  have_pending_ = false;
  have_held_ = false;
  pending_ = pc::Frame{};
  held_ = pc::Frame{};
  return FinishTempFile(&temp_path_, path_, &error_, error);
}

void GifRecorder::Abort() {
  if (gif_) {
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
    gif_ = nullptr;
  }
  DiscardTempFile(&temp_path_);
  have_pending_ = false;
  have_held_ = false;
  pending_ = pc::Frame{};
  held_ = pc::Frame{};
  leading_text_.clear();
}

}  // namespace pc::frontend
