// The SDL2 window: shows frames, turns host input into PC input, plays the speaker.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/frontend/keymap.h"
#include "platform/frontend/window.h"

namespace pc::frontend {
namespace {

constexpr int kAudioBufferSamples = 512;
constexpr int kAudioPrefillMs = 50;
// The window starts at the largest integer scale that leaves this much of the display free.
constexpr int kComfortPercent = 90;
constexpr const char* kCaptureHint = " - Ctrl+F10 releases the mouse";

// The size a frame is shown at before scaling: a VGA monitor shows every mode at 4:3.
void DisplaySize(int width, int height, bool aspect, int* display_width, int* display_height) {
  *display_width = width;
  *display_height = aspect ? width * 3 / 4 : height;
}

class SdlWindow final : public Window {
 public:
  SdlWindow(const WindowOptions& options) : title_(options.title), aspect_(options.aspect) {}

  ~SdlWindow() override {
    if (audio_ != 0) {
      SDL_CloseAudioDevice(audio_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool Open(const WindowOptions& options, std::string* error) {
    // Pixels stay crisp; presenting never waits for the host's refresh (the machine paces
    // itself).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested == nullptr && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
      // Probing the drivers would only print their own complaints.
      SDL_SetError("no display found; is DISPLAY or WAYLAND_DISPLAY set?");
      return Fail(error);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(error);
    // Without a display SDL falls back on drivers that show nothing; only take them on request.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") &&
        (requested == nullptr || driver != requested)) {
      SDL_SetError("no display found; is DISPLAY or WAYLAND_DISPLAY set?");
      return Fail(error);
    }

    // The first frame is usually 320 x 200; size the window for it.
    int width = 0;
    int height = 0;
    DisplaySize(320, 200, aspect_, &width, &height);
    int scale = options.scale;
    if (scale <= 0) {
      scale = 1;
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int fit_w = usable.w * kComfortPercent / 100 / width;
        const int fit_h = usable.h * kComfortPercent / 100 / height;
        scale = std::max(1, std::min(fit_w, fit_h));
      }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width * scale, height * scale, flags);
    if (window_ == nullptr) return Fail(error);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return Fail(error);
    SDL_RenderSetVSync(renderer_, 0);
    Present();

    OpenAudio(options.audio_sample_rate);
    return true;
  }

  void Show(const Frame& frame) override {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      return;
    }
    if (texture_ == nullptr || frame.width != texture_width_ || frame.height != texture_height_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width, frame.height);
      if (texture_ == nullptr) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
    }

    std::array<uint32_t, 256> rgb;
    for (size_t i = 0; i < rgb.size(); ++i) {
      rgb[i] = 0xFF000000u | uint32_t{Expand6(frame.palette[3 * i])} << 16 |
               uint32_t{Expand6(frame.palette[3 * i + 1])} << 8 |
               uint32_t{Expand6(frame.palette[3 * i + 2])};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    const uint8_t* source = frame.pixels.data();
    for (int y = 0; y < frame.height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                  static_cast<ptrdiff_t>(y) * pitch);
      for (int x = 0; x < frame.width; ++x) row[x] = rgb[source[x]];
      source += frame.width;
    }
    SDL_UnlockTexture(texture_);
    Present();
  }

  void Pump(InputSink& sink, bool mouse_wanted) override {
    UpdateCapture(mouse_wanted);
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, sink, mouse_wanted);
  }

  bool Wait(InputSink& sink, bool mouse_wanted, int64_t timeout_ns) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::nanoseconds(timeout_ns);
    UpdateCapture(mouse_wanted);
    bool delivered = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) delivered |= Handle(event, sink, mouse_wanted);
    // Whole milliseconds are waited here; the caller sleeps the remainder precisely.
    while (!delivered) {
      const int64_t wait_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (wait_ms <= 0) break;
      if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(wait_ms, 1 << 30)))) {
        continue;
      }
      delivered |= Handle(event, sink, mouse_wanted);
      while (SDL_PollEvent(&event)) delivered |= Handle(event, sink, mouse_wanted);
    }
    return delivered;
  }

  void QueueAudio(const int16_t* samples, size_t count) override {
    if (audio_ == 0 || count == 0) return;
    SDL_QueueAudio(audio_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
  }

  size_t QueuedAudio() const override {
    if (audio_ == 0) return 0;
    return SDL_GetQueuedAudioSize(audio_) / sizeof(int16_t);
  }

 private:
  bool Fail(std::string* error) {
    if (error != nullptr) *error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }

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
   private:
    int saved_;
  };

  void OpenAudio(int sample_rate) {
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
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio_ == 0) {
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
    QueueAudio(silence.data(), silence.size());
    SDL_PauseAudioDevice(audio_, 0);
  }

  // Draws the current texture letterboxed into the window.
  void Present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
      int out_w = 0;
      int out_h = 0;
      SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
      int disp_w = 0;
      int disp_h = 0;
      DisplaySize(texture_width_, texture_height_, aspect_, &disp_w, &disp_h);
      SDL_Rect dst;
      if (int64_t{out_w} * disp_h > int64_t{out_h} * disp_w) {
        dst.h = out_h;
        dst.w = static_cast<int>(int64_t{out_h} * disp_w / disp_h);
      } else {
        dst.w = out_w;
        dst.h = static_cast<int>(int64_t{out_w} * disp_h / disp_w);
      }
      dst.x = (out_w - dst.w) / 2;
      dst.y = (out_h - dst.h) / 2;
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
  }

  void SetCaptured(bool captured) {
    if (captured == captured_) return;
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) {
      released_ = true;  // not again on every pump; a click tries once more
      return;
    }
    captured_ = captured;
    SDL_SetWindowTitle(window_, captured ? (title_ + kCaptureHint).c_str() : title_.c_str());
  }

  void UpdateCapture(bool mouse_wanted) {
    if (!mouse_wanted) {
      SetCaptured(false);
    } else if (!released_) {
      SetCaptured(true);
    }
  }

  // Handles one event; returns true when it delivered input to the sink.
  bool Handle(const SDL_Event& event, InputSink& sink, bool mouse_wanted) {
    switch (event.type) {
      case SDL_QUIT:
        sink.Quit();
        return true;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            sink.Quit();
            return true;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (captured_) released_ = true;
            SetCaptured(false);
            return false;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Present();
            return false;
          default:
            return false;
        }
      case SDL_KEYDOWN:
        return HandleKey(event.key, sink);
      case SDL_MOUSEMOTION:
        if (!captured_) return false;
        if (event.motion.xrel == 0 && event.motion.yrel == 0) return false;
        sink.MouseMotion(event.motion.xrel, event.motion.yrel);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        return HandleButton(event.button, sink, mouse_wanted);
      default:
        return false;
    }
  }

  bool HandleKey(const SDL_KeyboardEvent& key, InputSink& sink) {
    const SDL_Keycode code = key.keysym.sym;
    const uint16_t mod = key.keysym.mod;
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0) {
      if (!key.repeat) {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        Present();
      }
      return false;
    }
    if (code == SDLK_PRINTSCREEN) {
      if (key.repeat) return false;
      sink.Screenshot();
      return true;
    }
    if (code == SDLK_F10 && (mod & KMOD_CTRL) != 0 && captured_) {
      released_ = true;
      SetCaptured(false);
      return false;
    }
    uint8_t character = 0;
    uint8_t scan = 0;
    if (!TranslateKey(code, mod, &character, &scan)) return false;
    sink.Key(character, scan);
    return true;
  }

  bool HandleButton(const SDL_MouseButtonEvent& button, InputSink& sink, bool mouse_wanted) {
    int index = -1;
    switch (button.button) {
      case SDL_BUTTON_LEFT:
        index = 0;
        break;
      case SDL_BUTTON_RIGHT:
        index = 1;
        break;
      case SDL_BUTTON_MIDDLE:
        index = 2;
        break;
      default:
        return false;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    const unsigned bit = 1u << index;
    if (!captured_) {
      // A click into the window takes the mouse back; the program never sees that click.
      if (down && mouse_wanted) {
        released_ = false;
        SetCaptured(true);
        if (captured_) swallowed_buttons_ |= bit;
      }
      return false;
    }
    if (!down && (swallowed_buttons_ & bit) != 0) {
      swallowed_buttons_ &= ~bit;
      return false;
    }
    if (down) swallowed_buttons_ &= ~bit;
    sink.MouseButton(index, down);
    return true;
  }

  std::string title_;
  bool aspect_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  bool captured_ = false;
  bool released_ = false;  // the user took the mouse away; a click gives it back
  unsigned swallowed_buttons_ = 0;
};

}  // namespace

std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string* error) {
  auto window = std::make_unique<SdlWindow>(options);
  if (!window->Open(options, error)) return nullptr;
  return window;
}

}  // namespace pc::frontend
