// The window's sound: the speaker's samples queued to SDL's audio device.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace pc::frontend {

class SdlAudio {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio();

  // Opens the device for signed 16-bit mono samples at `sample_rate`; without one, warns once
  // on stderr and does nothing from then on.
  void Open(int sample_rate);
  void Queue(const int16_t* samples, size_t count);
  // Samples queued and not yet played.
  size_t Queued() const;

 private:
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace pc::frontend
