// The SDL2 window: shows frames, turns host input into PC input, plays the speaker.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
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
#include "platform/changes.h"
#include "platform/frontend/keymap.h"
#include "platform/frontend/window.h"
#ifdef VGADEMOS_X11_IMAGE
#include "platform/frontend/x11_image.h"
#endif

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
#ifdef VGADEMOS_X11_IMAGE
    image_.reset();  // before the display connection goes
#endif
    if (image_format_ != nullptr) SDL_FreeFormat(image_format_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (texture_format_ != nullptr) SDL_FreeFormat(texture_format_);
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
    FindDisplayConnection();
    if (!OpenRenderer() && !OpenImage() && SDL_GetWindowSurface(window_) == nullptr) return Fail(error);
    Present();

    OpenAudio(options.audio_sample_rate);
    return true;
  }

  void Show(const Frame& frame) override {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      return;
    }
    // The surface holds shown_: a frame of its size and colours is compared with it while
    // drawing, and only what differs is drawn, sent and taken into shown_.
    if (renderer_ == nullptr && drawn_valid_ && frame.width == shown_.width && frame.height == shown_.height &&
        frame.palette == shown_.palette) {
      PresentSurface(false, &frame);
      return;
    }
    // Drawing into a hidden page changes nothing on screen.
    if (frame == shown_) {
      shown_.serial = frame.serial;
      return;
    }
    shown_ = frame;
    drawn_valid_ = false;
    Present(false);
  }

  void Pump(InputSink& sink, bool mouse_wanted) override {
    UpdateCapture(mouse_wanted);
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, sink, mouse_wanted);
  }

  bool Wait(InputSink& sink, bool mouse_wanted, int64_t timeout_ns) override {
    const int64_t deadline = SteadyNs() + timeout_ns;
    UpdateCapture(mouse_wanted);
    bool readable = false;
    for (;;) {
      // Events may wait already: in SDL's queue, or read by Xlib while a frame went up.
      if (readable || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XlibHasQueued()) {
        bool delivered = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) delivered |= Handle(event, sink, mouse_wanted);
        if (delivered) return true;
        readable = false;
      }
      const int64_t remaining = deadline - SteadyNs();
      if (remaining <= 0) return false;
      if (x11_fd_ >= 0) {
        // The one system call of a wait: it ends at the deadline or when the display server
        // sends something, which the event pump then picks up.
        pollfd fd{x11_fd_, POLLIN, 0};
        const timespec ts{static_cast<time_t>(remaining / 1'000'000'000), static_cast<long>(remaining % 1'000'000'000)};
        const int ready = ppoll(&fd, 1, &ts, nullptr);
        if (ready <= 0) return false;  // the deadline, or a signal for the caller to look at
        readable = true;
        continue;
      }
      // Without the display's connection at hand: SDL's own wait, in whole milliseconds, then
      // a plain sleep for the rest.
      const int64_t wait_ms = remaining / 1'000'000;
      SDL_Event event;
      if (wait_ms > 0) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(wait_ms, 1 << 30))) &&
            Handle(event, sink, mouse_wanted)) {
          return true;
        }
        continue;
      }
      const timespec ts{0, static_cast<long>(remaining)};
      nanosleep(&ts, nullptr);
      return false;
    }
  }

  // Wait sleeps to the deadline itself, to the nanosecond.
  int64_t wait_margin_ns() const override { return 0; }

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

  static int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // The display server's connection, so that a wait can sleep on it directly (X11 only).
  void FindDisplayConnection() {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
      x11_display_ = info.info.x11.display;
      x11_window_ = info.info.x11.window;
      x11_fd_ = ConnectionNumber(x11_display_);
    }
#endif
  }

  // Our own shared image in place of SDL's window surface, where the display server is local.
  bool OpenImage() {
#if defined(VGADEMOS_X11_IMAGE) && defined(SDL_VIDEO_DRIVER_X11)
    if (x11_display_ == nullptr) return false;
    image_ = X11Image::Open(x11_display_, x11_window_);
    if (image_ == nullptr) return false;
    const Uint32 format =
        SDL_MasksToPixelFormatEnum(32, image_->red_mask(), image_->green_mask(), image_->blue_mask(), 0);
    image_format_ = format == SDL_PIXELFORMAT_UNKNOWN ? nullptr : SDL_AllocFormat(format);
    if (image_format_ == nullptr) {
      image_.reset();
      return false;
    }
    return true;
#else
    return false;
#endif
  }

  // Where a picture is drawn for the display: our shared image or SDL's window surface.
  struct Canvas {
    uint8_t* pixels = nullptr;
    ptrdiff_t pitch = 0;
    int w = 0, h = 0;
    const SDL_PixelFormat* format = nullptr;
    SDL_Surface* surface = nullptr;  // SDL's, or null for ours
    bool fresh = false;              // new since the last picture: holds nothing of it
  };

  bool GetCanvas(Canvas* canvas) {
#ifdef VGADEMOS_X11_IMAGE
    if (image_ != nullptr) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      const bool fresh = canvas_surface_ != nullptr || canvas_w_ != w || canvas_h_ != h;
      if (image_->Resize(w, h)) {
        *canvas = Canvas{image_->pixels(), image_->pitch(), w, h, image_format_, nullptr, fresh};
        canvas_w_ = w;
        canvas_h_ = h;
        return true;
      }
      // Refused at the new size: SDL's surface from now on.
      image_.reset();
      canvas_surface_ = nullptr;
    }
#endif
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const bool fresh = surface != canvas_surface_ || surface->w != canvas_w_ || surface->h != canvas_h_;
    canvas_surface_ = surface;
    canvas_w_ = surface->w;
    canvas_h_ = surface->h;
    *canvas = Canvas{static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                     surface->format, surface, fresh};
    return true;
  }

  // Sends `rect` of the canvas (all of it without one) to the display.
  void Send(const Canvas& canvas, const SDL_Rect* rect) {
#ifdef VGADEMOS_X11_IMAGE
    if (canvas.surface == nullptr && image_ != nullptr) {
      if (rect == nullptr) {
        image_->Put(0, 0, canvas.w, canvas.h);
      } else {
        image_->Put(rect->x, rect->y, rect->w, rect->h);
      }
      return;
    }
#endif
    if (rect == nullptr) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, rect, 1);
    }
  }

  static void FillBlack(const Canvas& canvas) {
    if (canvas.format->BytesPerPixel != 4) {
      if (canvas.surface != nullptr) SDL_FillRect(canvas.surface, nullptr, SDL_MapRGB(canvas.format, 0, 0, 0));
      return;
    }
    const uint32_t black = SDL_MapRGB(canvas.format, 0, 0, 0);
    for (int y = 0; y < canvas.h; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(canvas.pixels + y * canvas.pitch), canvas.w, black);
  }

  // Events Xlib has read from the connection but SDL has not taken yet (no system call).
  bool XlibHasQueued() const {
#ifdef SDL_VIDEO_DRIVER_X11
    return x11_display_ != nullptr && QLength(x11_display_) > 0;
#else
    return false;
#endif
  }

  // A GPU scales a 320 x 200 texture for next to nothing. Without one, the GL stack is a
  // software rasteriser that costs more than our own scaling into the window surface, so the
  // texture path is taken only where a GPU is likely (a render node) or a render driver is
  // asked for by name (SDL_RENDER_DRIVER), and never on a software rasteriser unless asked.
  bool OpenRenderer() {
    const bool asked = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    if (!asked && access("/dev/dri/renderD128", F_OK) != 0) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_ = SDL_CreateRenderer(window_, -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info;
    const bool gpu = SDL_GetRendererInfo(renderer_, &info) == 0 &&
                     (info.flags & SDL_RENDERER_ACCELERATED) != 0 && !SoftwareRasteriser();
    texture_format_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    if ((gpu || asked) && texture_format_ != nullptr) return true;
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }

  static bool SoftwareRasteriser() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (SDL_GL_GetCurrentContext() == nullptr) return false;  // not GL: take the driver's word
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
    if (name == nullptr) return true;
    const std::string renderer(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
      if (renderer.find(software) != std::string::npos) return true;
    }
    return false;
  }

  // Where the frame goes in an output of the given size: as large as fits at its display
  // aspect, centred.
  SDL_Rect Letterbox(int out_w, int out_h) const {
    int disp_w = 0, disp_h = 0;
    DisplaySize(shown_.width, shown_.height, aspect_, &disp_w, &disp_h);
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
    return dst;
  }

  // The frame's 256 colours in the output's pixel format: one look-up per picture pixel.
  void MapColours(const SDL_PixelFormat* format, std::array<uint32_t, 256>* colour) const {
    for (size_t i = 0; i < colour->size(); ++i) {
      (*colour)[i] = SDL_MapRGB(format, Expand6(shown_.palette[3 * i]), Expand6(shown_.palette[3 * i + 1]),
                                Expand6(shown_.palette[3 * i + 2]));
    }
  }

  // After a new frame only what changed has to go to the display; after an expose or a
  // resize the whole window does.
  void Present(bool whole_window = true) {
    if (renderer_ != nullptr) {
      PresentTexture();
    } else {
      PresentSurface(whole_window);
    }
  }

  void PresentTexture() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (shown_.width > 0) {
      if (texture_ == nullptr || texture_w_ != shown_.width || texture_h_ != shown_.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     shown_.width, shown_.height);
        texture_w_ = shown_.width;
        texture_h_ = shown_.height;
      }
      void* pixels = nullptr;
      int pitch = 0;
      if (texture_ != nullptr && SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        std::array<uint32_t, 256> colour;
        MapColours(texture_format_, &colour);
        for (int y = 0; y < shown_.height; ++y) {
          const uint8_t* source = shown_.pixels.data() + static_cast<size_t>(y) * shown_.width;
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
          for (int x = 0; x < shown_.width; ++x) row[x] = colour[source[x]];
        }
        SDL_UnlockTexture(texture_);
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        const SDL_Rect dst = Letterbox(out_w, out_h);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      }
    }
    SDL_RenderPresent(renderer_);
  }

  // Draws a frame letterboxed into the window surface, scaling by nearest pixel ourselves: a
  // picture row is widened once, one colour look-up per picture pixel, and copied to the
  // further window rows it covers. Given the next frame (of shown_'s size and colours), only
  // the stretches that differ from shown_ are drawn, sent to the display and copied into
  // shown_, as every byte written to the surface shared with the display server costs; a
  // general scaler (or a software GL stack) costs more still. Without one, shown_ is drawn
  // whole where the surface lacks it, and an expose only sends the surface again.
  void PresentSurface(bool whole_window, const Frame* next = nullptr) {
    // Whatever happens, shown_ ends up holding the next frame.
    auto adopt = [&] {
      if (next != nullptr) shown_ = *next;
      next = nullptr;
    };
    Canvas canvas;
    if (!GetCanvas(&canvas)) {
      adopt();
      drawn_valid_ = false;
      return;
    }
    const bool new_surface = canvas.fresh;
    if (new_surface) {
      drawn_valid_ = false;
      whole_window = true;
      FillBlack(canvas);  // the borders
    }
    int top = 0, bottom = 0;  // the window rows drawn
    SDL_Surface* const surface = canvas.surface;  // to lock, where SDL's needs it
    if (shown_.width > 0 && canvas.format->BytesPerPixel == 4) {
      const SDL_Rect dst = Letterbox(canvas.w, canvas.h);
      if (new_surface || dst.w != dst_.w || dst.h != dst_.h || shown_.width != columns_for_ ||
          shown_.height != rows_for_) {
        if (!new_surface) FillBlack(canvas);
        whole_window = true;
        drawn_valid_ = false;
        dst_ = dst;
        columns_for_ = shown_.width;
        rows_for_ = shown_.height;
        column_.resize(static_cast<size_t>(std::max(0, dst.w)));
        for (int x = 0; x < dst.w; ++x) column_[x] = static_cast<int>(int64_t{x} * shown_.width / dst.w);
        FirstOfEach(shown_.width, dst.w, &first_column_);
        FirstOfEach(shown_.height, dst.h, &first_row_);
        repeat_ = dst.w % shown_.width == 0 ? dst.w / shown_.width : 0;
        span_colours_.resize(static_cast<size_t>(shown_.width));
      }
      if (!drawn_valid_) adopt();  // the whole picture is drawn from shown_
      const bool draw = next != nullptr || !drawn_valid_;
      drawn_valid_ = false;
      const bool lock = surface != nullptr && SDL_MUSTLOCK(surface);
      if (draw && lock && SDL_LockSurface(surface) != 0) {
        adopt();
        return;
      }
      std::array<uint32_t, 256> colour;
      if (draw) MapColours(canvas.format, &colour);
      // Locals, so the compiler knows the writes to the surface alias none of the inputs.
      uint8_t* const base = canvas.pixels;
      const uint8_t* const pixels = next != nullptr ? next->pixels.data() : shown_.pixels.data();
      uint8_t* const before = next != nullptr ? shown_.pixels.data() : nullptr;
      const int height = dst_.h, frame_w = shown_.width, frame_h = shown_.height;
      const ptrdiff_t pitch = canvas.pitch;
      uint8_t* const first_row = base + dst_.y * pitch + dst_.x * ptrdiff_t{sizeof(uint32_t)};
      // Where the scan-out says what changed since shown_, only that is compared.
      const bool known = before != nullptr && next->HasChangesSince(shown_.serial);
      const int words = Frame::ChangeWords(frame_w);
      top = height;
      for (int source_y = 0; draw && source_y < frame_h; ++source_y) {
        // Window rows y .. end - 1 show picture row source_y (none where the window is smaller).
        const int y = first_row_[source_y], end = first_row_[source_y + 1];
        const size_t row_at = static_cast<size_t>(source_y) * frame_w;
        auto* const row = reinterpret_cast<uint32_t*>(first_row + y * pitch);
        auto draw_stretch = [&](int c0, int c1) {
          if (end == y) return;
          const int x0 = first_column_[c0], x1 = first_column_[c1];
          WidenSpan(pixels + row_at, colour.data(), c0, c1, row);
          for (int copy = y + 1; copy < end; ++copy) {
            CopyPixels(reinterpret_cast<uint32_t*>(first_row + copy * pitch) + x0, row + x0, x1 - x0);
          }
        };
        const bool drawn =
            known ? ForEachChangeIn(next->changed.data() + static_cast<size_t>(source_y) * words, words,
                                    pixels + row_at, before + row_at, frame_w, draw_stretch)
                  : ForEachChange(pixels + row_at, before == nullptr ? nullptr : before + row_at, frame_w,
                                  draw_stretch);
        if (drawn && end > y) {
          top = std::min(top, y);
          bottom = end;
        }
      }
      if (draw && lock) SDL_UnlockSurface(surface);
      if (before != nullptr) shown_.serial = next->serial;  // shown_ has taken in all of next
      drawn_valid_ = true;  // the surface holds shown_ (Show)
    } else {
      adopt();
    }
    if (whole_window) {
      Send(canvas, nullptr);
    } else if (bottom > top) {
      const SDL_Rect band{dst_.x, dst_.y + top, dst_.w, bottom - top};
      Send(canvas, &band);
    }
  }

  // For each of `count` picture columns (or rows) shown on `size` window ones by nearest pixel,
  // the first window one showing it or a later one, and `size` at the end.
  static void FirstOfEach(int count, int size, std::vector<int>* first) {
    first->assign(static_cast<size_t>(count) + 1, size);
    for (int x = size - 1; x >= 0; --x) (*first)[static_cast<size_t>(int64_t{x} * count / size)] = x;
    for (int i = count - 1; i >= 0; --i) (*first)[i] = std::min((*first)[i], (*first)[i + 1]);
  }

  // Most stretches are short (a particle's old and new place): copied inline, 8 pixels at a
  // time, rather than through a library call each.
  static void CopyPixels(uint32_t* to, const uint32_t* from, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8 * sizeof(uint32_t));
    for (; i < n; ++i) to[i] = from[i];
  }

  // Picture columns c0 .. c1 - 1 of a row into the window row: each pixel's colour looked up
  // once and written over the window columns it covers (a fixed count at whole-number scales).
  void WidenSpan(const uint8_t* source, const uint32_t* lut, int c0, int c1, uint32_t* row) {
    switch (repeat_) {
      case 1: Repeat<1>(source + c0, c1 - c0, lut, row + c0); return;
      case 2: Repeat<2>(source + c0, c1 - c0, lut, row + 2 * c0); return;
      case 3: Repeat<3>(source + c0, c1 - c0, lut, row + 3 * c0); return;
      case 4: Repeat<4>(source + c0, c1 - c0, lut, row + 4 * c0); return;
      default: break;
    }
    uint32_t* const colours = span_colours_.data();
    for (int c = c0; c < c1; ++c) colours[c] = lut[source[c]];
    const int* const column = column_.data();
    for (int x = first_column_[c0]; x < first_column_[c1]; ++x) row[x] = colours[column[x]];
  }

  template <int kTimes>
  static void Repeat(const uint8_t* source, int count, const uint32_t* lut, uint32_t* row) {
    for (int x = 0; x < count; ++x) {
      const uint32_t c = lut[source[x]];
      for (int k = 0; k < kTimes; ++k) row[x * kTimes + k] = c;
    }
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
  SDL_Surface* canvas_surface_ = nullptr;  // SDL's window surface last drawn, or null: ours
  int canvas_w_ = 0, canvas_h_ = 0;
  SDL_Rect dst_{0, 0, 0, 0};    // where the frame goes in the window
  int columns_for_ = 0;          // the frame width column_ was made for
  std::vector<int> column_;      // picture column of each window column
  std::vector<int> first_column_;  // first window column of each picture column (and the end)
  int rows_for_ = 0;              // the frame height first_row_ was made for
  std::vector<int> first_row_;    // first window row of each picture row (and the end)
  int repeat_ = 0;               // window columns per picture column when that is whole
  std::vector<uint32_t> span_colours_;  // a picture row's colours, at a scale not whole
  bool drawn_valid_ = false;      // the surface holds shown_ at dst_
  SDL_Renderer* renderer_ = nullptr;  // the texture path, where a GPU scales
  SDL_Texture* texture_ = nullptr;
  SDL_PixelFormat* texture_format_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
#ifdef SDL_VIDEO_DRIVER_X11
  Display* x11_display_ = nullptr;
  unsigned long x11_window_ = 0;  // its X window
#endif
#ifdef VGADEMOS_X11_IMAGE
  std::unique_ptr<X11Image> image_;  // where the display can share memory with us
#endif
  SDL_PixelFormat* image_format_ = nullptr;
  int x11_fd_ = -1;  // the display connection, or -1: wait through SDL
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
