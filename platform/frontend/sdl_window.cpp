// The SDL2 window: opens the window, picks the presenter for its path, waits for events and
// hands them to the input, and plays the speaker through the audio device.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame.h"
#include "platform/frontend/presenter.h"
#include "platform/frontend/sdl_audio.h"
#include "platform/frontend/sdl_input.h"
#include "platform/frontend/window.h"
#include "platform/frontend/window_module.h"
#ifdef VGADEMOS_X11_IMAGE
#include "platform/frontend/x11_connection.h"
#endif

namespace pc::frontend {
namespace {

// By default a mode's picture is shown at twice its size for the 320-wide modes and at its own
// size for the wider ones (about 640 x 480 for all): every window pixel costs host time at 70
// frames a second. Where the display is smaller, at the largest whole scale that leaves a tenth
// of it free. --scale asks for another; the window can be resized.
constexpr int kComfortPercent = 90;
int DefaultScale(int mode_width) { return mode_width <= 320 ? 2 : 1; }
constexpr const char* kCaptureHint = " - Ctrl+F10 releases the mouse";

class SdlWindow final : public HostWindow,
                        public StatusLine,
                        public TitleBar,
                        public HelpView,
                        public PanelView,
                        private WindowControl {
 public:
  explicit SdlWindow(const WindowOptions& options) : title_(options.title), aspect_(options.aspect) {}

  ~SdlWindow() override {
    audio_.reset();
    input_.reset();      // releases the mouse
    presenter_.reset();  // before the window and the display connection go
#ifdef VGADEMOS_X11_IMAGE
    // Nothing is left to close, and SDL would wait for the server's answer for ever.
    if (DisplayConnectionLost()) return;
#endif
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool Open(const WindowOptions& options, std::string* error) {
    // Presenting never waits for the host's refresh: the machine paces itself. The window
    // surface goes straight to the display server: a GL stack behind it only adds copies (and,
    // without a GPU, a software rasteriser's threads).
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An empty variable names nothing.
    auto variable = [](const char* name) -> const char* {
      const char* value = SDL_getenv(name);
      return value != nullptr && *value != '\0' ? value : nullptr;
    };
    const char* requested = variable("SDL_VIDEODRIVER");
    const char* x11 = variable("DISPLAY");
    const char* wayland = variable("WAYLAND_DISPLAY");
    if (requested == nullptr && x11 == nullptr && wayland == nullptr) {
      // Probing the drivers would only print their own complaints.
      SDL_SetError("no display found; is DISPLAY or WAYLAND_DISPLAY set?");
      return Fail(error);
    }
    // A display named by one variable only is the one to open: were it refused, SDL would go on
    // to try the other kind (and let its library print a line of its own) before failing.
    const char* named = nullptr;
    if (requested == nullptr && (x11 == nullptr) != (wayland == nullptr)) {
      named = x11 != nullptr ? x11 : wayland;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 != nullptr ? "x11" : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      if (named == nullptr) return Fail(error);
      if (error != nullptr) *error = std::string("cannot open display '") + named + "'";
      return false;
    }
    // Without a display SDL falls back on drivers that show nothing; only take them on request.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") &&
        (requested == nullptr || driver != requested)) {
      SDL_SetError("no display found; is DISPLAY or WAYLAND_DISPLAY set?");
      return Fail(error);
    }

    // The first frame is usually 320 x 200; the window is sized for it, and again for each
    // mode the program sets.
    scale_ = options.scale;
    int width = 0, height = 0;
    WindowSizeFor(320, 200, &width, &height);
    sized_for_w_ = 320;
    sized_for_h_ = 200;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) return Fail(error);
    set_w_ = width;
    set_h_ = height;
    FindDisplayConnection();
    presenter_ = OpenPresenter();
    if (presenter_ == nullptr) return Fail(error);
    presenter_->Redraw();

    input_ = std::make_unique<SdlInput>(static_cast<WindowControl&>(*this));
    // The display server's own messages, for the modifiers that came with each key press.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    audio_ = std::make_unique<SdlAudio>();
    audio_->Open(options.audio_sample_rate);
    return true;
  }

  void Show(const Frame& frame) override {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      return;
    }
    if (frame.width != sized_for_w_ || frame.height != sized_for_h_) SizeFor(frame.width, frame.height);
    presenter_->Show(frame);
  }

  void Pump(InputSink& sink, bool mouse_wanted) override {
    input_->UpdateCapture(mouse_wanted);
    SDL_Event event;
    while (!sink.Ending() && SDL_PollEvent(&event)) input_->Handle(event, sink, mouse_wanted);
  }

  bool Wait(InputSink& sink, bool mouse_wanted, int64_t timeout_ns) override {
    const int64_t deadline = SteadyNs() + timeout_ns;
    input_->UpdateCapture(mouse_wanted);
    bool readable = false;
    for (;;) {
      // Events may wait already: in SDL's queue, or read by Xlib while a frame went up.
      if (readable || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XlibHasQueued()) {
        bool delivered = false;
        SDL_Event event;
        while (!sink.Ending() && SDL_PollEvent(&event)) delivered |= input_->Handle(event, sink, mouse_wanted);
        if (delivered || sink.Ending()) return true;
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
            input_->Handle(event, sink, mouse_wanted)) {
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

  void QueueAudio(const int16_t* samples, size_t count) override { audio_->Queue(samples, count); }
  size_t QueuedAudio() const override { return audio_->Queued(); }

  StatusLine* status_line() override { return this; }
  TitleBar* title_bar() override { return this; }
  HelpView* help_view() override { return this; }
  PanelView* panel_view() override { return this; }

  void SetTitle(const std::string& title) override {
    title_ = title;
    UpdateTitle();
  }

  void SetHelp(const std::string& program_keys) override {
    help_keys_ = program_keys;
    if (help_shown_) ShowHelp();
  }

  void SetStatus(const std::string& status) override {
    status_ = status;
    UpdateTitle();
  }

  void ShowPanel(const inspect::RgbImage* panel) override {
    const int width = panel != nullptr ? panel->width : 0;
    if (width != panel_w_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
      // The window widens by the panel (and grows to its height), the picture keeps its size.
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      if (panel_w_ == 0) height_without_panel_ = h;
      const int new_h = panel != nullptr ? std::max(height_without_panel_, panel->height) : height_without_panel_;
      const int new_w = std::max(1, w - panel_w_ + width);
      SDL_SetWindowSize(window_, new_w, new_h);
      // Wider to the right, but not off the display: moved left where it would be.
      SDL_Rect usable;
      int x = 0, y = 0;
      SDL_GetWindowPosition(window_, &x, &y);
      if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable) == 0 &&
          x + new_w > usable.x + usable.w) {
        SDL_SetWindowPosition(window_, std::max(usable.x, usable.x + usable.w - new_w), y);
      }
    }
    panel_w_ = width;
    panel_ = panel;
    const bool zoomed = UpdatePanelZoom();
    presenter_->SetPanel(panel);
    if (zoomed) presenter_->Redraw();
  }

 private:
  bool Fail(std::string* error) {
    if (error != nullptr) *error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }

  // The window's size for a mode's picture: the scale times the picture at 4:3 (square pixels
  // with --no-aspect).
  void WindowSizeFor(int mode_w, int mode_h, int* width, int* height) const {
    const int w = mode_w;
    const int h = aspect_ ? mode_w * 3 / 4 : mode_h;
    int scale = scale_;
    if (scale <= 0) {
      scale = DefaultScale(mode_w);
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int fit_w = usable.w * kComfortPercent / 100 / w;
        const int fit_h = usable.h * kComfortPercent / 100 / h;
        scale = std::max(1, std::min({fit_w, fit_h, scale}));
      }
    }
    *width = w * scale;
    *height = h * scale;
  }

  // A new mode: the window takes its size, unless the user has made it fullscreen or resized it.
  void SizeFor(int mode_w, int mode_h) {
    sized_for_w_ = mode_w;
    sized_for_h_ = mode_h;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
    int now_w = 0, now_h = 0;
    SDL_GetWindowSize(window_, &now_w, &now_h);
    if (now_w != set_w_ || now_h != set_h_) return;
    int width = 0, height = 0;
    WindowSizeFor(mode_w, mode_h, &width, &height);
    if (width == set_w_ && height == set_h_) return;
    SDL_SetWindowSize(window_, width, height);
    set_w_ = width;
    set_h_ = height;
  }

  // The GPU texture where a GPU scales, else our own scaling into the image shared with a
  // local X server, else into SDL's window surface.
  std::unique_ptr<Presenter> OpenPresenter() {
    if (auto texture = OpenTexturePresenter(window_, aspect_)) return texture;
#if defined(VGADEMOS_X11_IMAGE) && defined(SDL_VIDEO_DRIVER_X11)
    if (x11_display_ != nullptr) {
      if (auto image = OpenX11ImagePresenter(window_, x11_display_, x11_window_, aspect_)) return image;
    }
#endif
    return OpenSurfacePresenter(window_, aspect_);
  }

  // In full screen the picture and the panel scale together to fill it; in a window the panel
  // keeps its own size. Returns true when the zoom changed.
  bool UpdatePanelZoom() {
    double zoom = 1;
    if (panel_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
      int w = 0, h = 0, picture_w = 0, picture_h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      WindowSizeFor(sized_for_w_, sized_for_h_, &picture_w, &picture_h);
      zoom = FullscreenPanelZoom(picture_w, picture_h, *panel_, w, h);
    }
    if (zoom == panel_zoom_) return false;
    panel_zoom_ = zoom;
    presenter_->SetPanelZoom(zoom);
    return true;
  }

  // WindowControl
  void Redraw() override {
    UpdatePanelZoom();
    if (help_shown_) {
      ShowHelp();  // laid out again for the window's size
    } else {
      presenter_->Redraw();
    }
  }
  void ToggleHelp() override {
    help_shown_ = !help_shown_;
    if (help_shown_) {
      ShowHelp();
    } else {
      presenter_->SetOverlay(nullptr);
      presenter_->Redraw();
    }
  }
  bool help_shown() const override { return help_shown_; }

  // The help over the picture, its lines as wide as the window leaves room for.
  void ShowHelp() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    help_image_ = RenderHelp(HelpLines(help_keys_, std::clamp((w - 32) / 8, 24, 72)));
    presenter_->SetOverlay(&help_image_);
    presenter_->Redraw();
  }
  void ToggleFullscreen() override {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    UpdatePanelZoom();
    presenter_->Redraw();
  }
  void CaptureChanged() override { UpdateTitle(); }
  bool PanelPoint(int x, int y, int* panel_x, int* panel_y) const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const SDL_Rect at = PanelRect(panel_, panel_zoom_, w, h);
    if (at.w == 0 || x < at.x || y < at.y || y >= at.y + at.h) return false;
    *panel_x = static_cast<int>((x - at.x) / panel_zoom_);
    *panel_y = static_cast<int>((y - at.y) / panel_zoom_);
    return true;
  }

  void UpdateTitle() {
    std::string title = title_;
    if (!status_.empty()) title += " - " + status_;
    if (input_ != nullptr && input_->captured()) title += kCaptureHint;
    SDL_SetWindowTitle(window_, title.c_str());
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
#ifdef VGADEMOS_X11_IMAGE
      WatchDisplayConnection(x11_display_);
#endif
    }
#endif
  }

  // Events Xlib has read from the connection but SDL has not taken yet (no system call).
  bool XlibHasQueued() const {
#ifdef SDL_VIDEO_DRIVER_X11
    return x11_display_ != nullptr && QLength(x11_display_) > 0;
#else
    return false;
#endif
  }

  std::string title_;
  std::string status_;
  int panel_w_ = 0;  // the inspector panel's, 0 when hidden
  const inspect::RgbImage* panel_ = nullptr;
  double panel_zoom_ = 1;  // the panel's (and so the picture's) scale in full screen
  int height_without_panel_ = 0;
  bool aspect_;
  SDL_Window* window_ = nullptr;
  int scale_ = 0;                          // --scale, or 0: the default for each mode
  int sized_for_w_ = 0, sized_for_h_ = 0;  // the mode the window was last sized for
  int set_w_ = 0, set_h_ = 0;              // the size asked for then
  std::unique_ptr<Presenter> presenter_;
  std::string help_keys_;
  bool help_shown_ = false;
  HelpImage help_image_;  // the help as the presenter draws it, while shown
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<SdlAudio> audio_;
#ifdef SDL_VIDEO_DRIVER_X11
  Display* x11_display_ = nullptr;
  unsigned long x11_window_ = 0;  // its X window
#endif
  int x11_fd_ = -1;  // the display connection, or -1: wait through SDL
};

}  // namespace

std::unique_ptr<HostWindow> OpenSdlWindow(const WindowOptions& options, std::string* error) {
  auto window = std::make_unique<SdlWindow>(options);
  if (!window->Open(options, error)) return nullptr;
  return window;
}

}  // namespace pc::frontend
