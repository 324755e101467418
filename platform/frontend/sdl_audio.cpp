#include "platform/frontend/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pc::frontend {
namespace {

constexpr int kAudioBufferSamples = 512;
constexpr int kAudioPrefillMs = 50;

// The sound libraries SDL tries print their own chatter on stderr when there is no device;
// our one warning line says what matters.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::Open(int sample_rate) {
  std::string failure;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = SDL_GetError();
    } else {
      SDL_AudioSpec want{};
      want.freq = sample_rate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kAudioBufferSamples;
      // No allowed changes: SDL converts to whatever the device really plays.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (device_ == 0) {
        failure = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "warning: no audio device (%s); running without sound\n", failure.c_str());
    return;
  }
  // A little silence up front absorbs the jitter of the emulation's pacing.
  const std::vector<int16_t> silence(static_cast<size_t>(sample_rate) * kAudioPrefillMs / 1000);
  Queue(silence.data(), silence.size());
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::Queue(const int16_t* samples, size_t count) {
  if (device_ == 0 || count == 0) return;
  SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
}

size_t SdlAudio::Queued() const {
  if (device_ == 0) return 0;
  return SDL_GetQueuedAudioSize(device_) / sizeof(int16_t);
}

}  // namespace pc::frontend
