// The programs' side of the video module (video_recorder.h): the output file is opened here,
// as every output is, and the module only writes into it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/frontend/temp_file.h"
#include "platform/frontend/video_recorder.h"

#ifndef VGADEMOS_VIDEO
#define VGADEMOS_VIDEO 0  // the browser's build, or one without FFmpeg
#endif
#if VGADEMOS_VIDEO
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/settings.h"
#endif

namespace pc::frontend {

VideoFormat VideoFormatOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A dot with a slash after it belongs to a directory: clips.mp4/run has no extension and gives
  // kNone.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return VideoFormat::kNone;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "mp4") return VideoFormat::kMp4;
  if (extension == "webm") return VideoFormat::kWebm;
  return VideoFormat::kNone;
}

namespace {

using OpenFunction = VideoEncoder* (*)(const VideoEncoderSettings*, std::string*);

#if VGADEMOS_VIDEO
constexpr char kVideoModuleFile[] = "vgademos-video.so";

// The module is looked for beside the executable, then in the libexec tree next to that directory.
// With neither there, the first path is returned all the same, so that dlopen's failure has a file
// to name.
std::filesystem::path FindModule() {
  std::error_code ec;
  const std::filesystem::path dir = ExecutableDirectory(".");
  const std::filesystem::path candidates[] = {dir / kVideoModuleFile,
                                              dir.parent_path() / "libexec" / "vgademos" / kVideoModuleFile};
  for (const auto& c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c.lexically_normal();
  return candidates[0].lexically_normal();
}

// Loaded once and kept for the process's life.
OpenFunction LoadModule(std::string* error) {
  // Set only after a full success, so a failed load is tried again at the next Open.
  static OpenFunction open = nullptr;
  if (open != nullptr) return open;
  using BuildFunction = const char* (*)();
  const std::filesystem::path path = FindModule();
  // RTLD_NOW resolves the module's functions here, so a missing FFmpeg symbol is reported before
  // any recording begins.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    *error = "cannot record a video: " + std::string(why != nullptr ? why : path.string());
    return nullptr;
  }
  auto build = reinterpret_cast<BuildFunction>(dlsym(module, "vgademos_video_build"));
  auto entry = reinterpret_cast<OpenFunction>(dlsym(module, "vgademos_open_video"));
  // Settings, strings and an object with virtual functions cross this boundary, so both sides must
  // share one layout: the entry is used only when the build ids are equal.
  if (build == nullptr || entry == nullptr || std::strcmp(build(), VGADEMOS_BUILD_ID) != 0) {
    *error = "cannot record a video: " + path.string() + " is not this build's video module";
    dlclose(module);
    return nullptr;
  }
  open = entry;
  return open;
}
#else
OpenFunction LoadModule(std::string* error) {
  *error = kNoVideoRecording;
  return nullptr;
}
#endif

}  // namespace

bool VideoRecordingBuilt() { return VGADEMOS_VIDEO != 0; }

VideoRecorder::~VideoRecorder() { Abort(); }

// A recording still open is dropped first. The module is loaded before the output is created, so a
// missing module leaves no new file behind, and fd_ and path_ are set only once the encoder has
// opened.
bool VideoRecorder::Open(const std::string& path, int sample_rate, int64_t start_ns, std::string* error) {
  Abort();
  const OpenFunction open = LoadModule(error);
  if (open == nullptr) return false;
  const int fd = OpenOutputFile(path, &temp_path_, error);
  if (fd < 0) return false;
  VideoEncoderSettings settings;
  settings.fd = fd;
  // A pipe refuses lseek; the encoder then gets no seek function and writes an mp4 in fragments.
  settings.seekable = lseek(fd, 0, SEEK_CUR) >= 0;
  settings.format = VideoFormatOf(path);
  if (settings.format == VideoFormat::kNone) settings.format = VideoFormat::kMp4;
  settings.sample_rate = sample_rate;
  const char* lossless = std::getenv("VGADEMOS_VIDEO_LOSSLESS");
  settings.lossless = lossless != nullptr && std::strcmp(lossless, "1") == 0;
  settings.path = path;
  encoder_.reset(open(&settings, error));
  if (!encoder_) {
    // The encoder does not close the descriptor, so it is still ours to close here.
    close(fd);
    DiscardTempFile(&temp_path_);
    return false;
  }
  fd_ = fd;
  path_ = path;
  start_ns_ = start_ns;
  return true;
}

void VideoRecorder::Add(const pc::Frame& frame, int64_t time_ns) {
  // Times count from the recording's start and do not go below zero: with start_ns_ at 2 s, a
  // frame at 2.5 s is passed as 0.5 s.
  if (encoder_) encoder_->Add(frame, std::max<int64_t>(time_ns - start_ns_, 0));
}

void VideoRecorder::AddSound(const int16_t* samples, size_t count) {
  if (encoder_) encoder_->AddSound(samples, count);
}

bool VideoRecorder::Finish(int64_t end_time_ns, std::string* error) {
  if (!encoder_) {
    if (error) *error = "no video recording is open";
    return false;
  }
  std::string failure;
  if (!encoder_->Finish(std::max<int64_t>(end_time_ns - start_ns_, 0), &failure) && failure.empty())
    failure = path_ + ": cannot finish the video";
  encoder_.reset();
  if (close(fd_) != 0 && failure.empty()) failure = path_ + ": cannot write: " + std::strerror(errno);
  fd_ = -1;
  return FinishTempFile(&temp_path_, path_, &failure, error);
}

void VideoRecorder::Abort() {
  encoder_.reset();
  // After Finish fd_ is -1, so the destructor's call does not close a number the system may have
  // given to another file.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  DiscardTempFile(&temp_path_);
}

}  // namespace pc::frontend
