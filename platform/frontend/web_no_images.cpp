// The browser build writes no picture files (--shot, --capture, --record): the page shows the
// picture itself, and libpng and giflib are not there.
#include "platform/frontend/gif_recorder.h"
#include "platform/frontend/png_writer.h"

namespace pc::frontend {
namespace {
constexpr const char* kNoFiles = "pictures are not written to files in the browser";
}  // namespace

bool WritePng(const std::string&, const pc::Frame&, std::string* error) {
  if (error != nullptr) *error = kNoFiles;
  return false;
}

bool WriteRgbPng(const std::string&, int, int, const std::vector<uint8_t>&, std::string* error) {
  if (error != nullptr) *error = kNoFiles;
  return false;
}

bool ReadIndexedPng(const std::string&, pc::Frame*, std::string* error) {
  if (error != nullptr) *error = kNoFiles;
  return false;
}

GifRecorder::~GifRecorder() = default;

bool GifRecorder::Open(const std::string&, std::string* error) {
  if (error != nullptr) *error = kNoFiles;
  return false;
}
void GifRecorder::Add(const pc::Frame&, int64_t) {}
bool GifRecorder::Finish(int64_t, std::string* error) {
  if (error != nullptr) *error = kNoFiles;
  return false;
}
void GifRecorder::Abort() {}

}  // namespace pc::frontend
