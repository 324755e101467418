// The SDL2 window: shows frames, turns host input into PC input, plays the speaker.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
// Twice the VGA's size by default (640 x 480): every window pixel costs host time at 70 frames
// a second. The window can be resized, or started larger with --scale.
constexpr int kDefaultMaxScale = 2;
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
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool Open(const WindowOptions& options, std::string* error) {
    // Presenting never waits for the host's refresh: the machine paces itself. The window
    // surface goes straight to the display server: a GL stack behind it only adds copies (and,
    // without a GPU, a software rasteriser's threads).
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
        scale = std::max(1, std::min({fit_w, fit_h, kDefaultMaxScale}));
      }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width * scale, height * scale, flags);
    if (window_ == nullptr) return Fail(error);
    if (SDL_GetWindowSurface(window_) == nullptr) return Fail(error);
    Present();

    OpenAudio(options.audio_sample_rate);
    return true;
  }

  void Show(const Frame& frame) override {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      return;
    }
    // Drawing into a hidden page changes nothing on screen: compare before drawing again.
    if (frame == shown_) return;
    shown_ = frame;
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

  // Draws the last frame letterboxed into the window surface, scaling by nearest pixel
  // ourselves: each source row is expanded once and copied to the screen rows it covers, which
  // costs a fraction of a general scaler (or of a software GL stack under a virtual display).
  void Present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const bool new_surface = surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_;
    if (new_surface) {
      surface_ = surface;
      surface_w_ = surface->w;
      surface_h_ = surface->h;
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the borders
    }
    if (shown_.width > 0 && surface->format->BytesPerPixel == 4) {
      int disp_w = 0, disp_h = 0;
      DisplaySize(shown_.width, shown_.height, aspect_, &disp_w, &disp_h);
      SDL_Rect dst;
      if (int64_t{surface->w} * disp_h > int64_t{surface->h} * disp_w) {
        dst.h = surface->h;
        dst.w = static_cast<int>(int64_t{surface->h} * disp_w / disp_h);
      } else {
        dst.w = surface->w;
        dst.h = static_cast<int>(int64_t{surface->w} * disp_h / disp_w);
      }
      dst.x = (surface->w - dst.w) / 2;
      dst.y = (surface->h - dst.h) / 2;
      if (new_surface || dst.w != dst_.w || dst.h != dst_.h || shown_.width != columns_for_) {
        if (!new_surface) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        dst_ = dst;
        columns_for_ = shown_.width;
        column_.resize(static_cast<size_t>(std::max(0, dst.w)));
        for (int x = 0; x < dst.w; ++x) column_[x] = static_cast<int>(int64_t{x} * shown_.width / dst.w);
      }
      std::array<uint32_t, 256> colour;
      for (size_t i = 0; i < colour.size(); ++i) {
        colour[i] = SDL_MapRGB(surface->format, Expand6(shown_.palette[3 * i]),
                               Expand6(shown_.palette[3 * i + 1]), Expand6(shown_.palette[3 * i + 2]));
      }
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      // Locals, so the compiler knows the writes to the surface alias none of the inputs.
      auto* const base = static_cast<uint8_t*>(surface->pixels);
      const int* const column = column_.data();
      const uint8_t* const pixels = shown_.pixels.data();
      const uint32_t* const lut = colour.data();
      const int width = dst_.w, height = dst_.h, frame_w = shown_.width, frame_h = shown_.height;
      int previous_source = -1;
      const uint32_t* previous_row = nullptr;
      for (int y = 0; y < height; ++y) {
        const int source_y = static_cast<int>(int64_t{y} * frame_h / height);
        auto* const row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(dst_.y + y) * surface->pitch) + dst_.x;
        if (source_y == previous_source) {
          std::memcpy(row, previous_row, static_cast<size_t>(width) * sizeof(uint32_t));
        } else {
          const uint8_t* const source = pixels + static_cast<size_t>(source_y) * frame_w;
          for (int x = 0; x < width; ++x) row[x] = lut[source[column[x]]];
        }
        previous_source = source_y;
        previous_row = row;
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurface(window_);
  }

  void SetStatus(const std::string& status) override {
    status_ = status;
    UpdateTitle();
  }

  void UpdateTitle() {
    std::string title = title_;
    if (!status_.empty()) title += " - " + status_;
    if (captured_) title += kCaptureHint;
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void SetCaptured(bool captured) {
    if (captured == captured_) return;
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) {
      released_ = true;  // not again on every pump; a click tries once more
      return;
    }
    captured_ = captured;
    UpdateTitle();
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
    // The keys people know from PC emulators: a screenshot, a recording, a pause.
    if (code == SDLK_PRINTSCREEN || (code == SDLK_F5 && (mod & KMOD_CTRL) != 0)) {
      if (key.repeat) return false;
      sink.Screenshot();
      return true;
    }
    if (code == SDLK_F6 && (mod & KMOD_CTRL) != 0) {
      if (!key.repeat) sink.ToggleRecording();
      return true;
    }
    if (code == SDLK_PAUSE) {
      if (!key.repeat) sink.TogglePause();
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
  std::string status_;
  bool aspect_;
  SDL_Window* window_ = nullptr;
  Frame shown_;                 // the frame on screen, drawn again after a resize
  SDL_Surface* surface_ = nullptr;
  int surface_w_ = 0, surface_h_ = 0;
  SDL_Rect dst_{0, 0, 0, 0};    // where the frame goes in the window
  int columns_for_ = 0;          // the frame width column_ was made for
  std::vector<int> column_;      // source column of each window column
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
