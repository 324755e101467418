// The floor that bench/run sets each program's window CPU beside: the least an X client can do
// to show that program's pictures. It wakes once a retrace, changes N picture pixels, draws
// each as the window scales it into the image it shares with the server, and sends the band
// of rows they lie in, as the window does (pc::frontend::X11Image, no round trip). What a
// program needs beyond this is its own work, the emulation, the scan-out and the comparison.
//
//   x11_floor [--picture WxH] [--pixels N] [--rows R] [--hz F] [--scale N] [--seconds S]
//
// The window is the picture at 4:3, scale times its width, as the program's window opens (by
// default twice the 320-wide pictures, the wider ones at their own width). Defaults: a 320 x
// 200 picture, 1000 pixels a picture spread over the middle 200 rows, 70.086 retraces a
// second, until SIGINT or SIGTERM.
#include <X11/Xlib.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frontend/x11_image.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

struct Options {
  int picture_w = 320, picture_h = 200;
  int pixels = 1000;
  int rows = 200;
  double hz = 70.086;
  int scale = 0;  // 0: the window's default
  int window_w = 0, window_h = 0;
  double seconds = 0;  // 0: until a signal
};

bool ParseSize(const char* text, int* w, int* h) {
  return std::sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 8192 && *h <= 8192;
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    char* end = nullptr;
    bool ok = true;
    if (name == "--picture") {
      ok = ParseSize(value, &o->picture_w, &o->picture_h);
    } else if (name == "--scale") {
      o->scale = static_cast<int>(std::strtol(value, &end, 10));
      ok = *end == '\0' && o->scale >= 1 && o->scale <= 8;
    } else if (name == "--pixels") {
      o->pixels = static_cast<int>(std::strtol(value, &end, 10));
      ok = *end == '\0' && o->pixels >= 0;
    } else if (name == "--rows") {
      o->rows = static_cast<int>(std::strtol(value, &end, 10));
      ok = *end == '\0' && o->rows >= 0;
    } else if (name == "--hz") {
      o->hz = std::strtod(value, &end);
      ok = *end == '\0' && o->hz > 0 && o->hz <= 1000;
    } else if (name == "--seconds") {
      o->seconds = std::strtod(value, &end);
      ok = *end == '\0' && o->seconds >= 0;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  const int scale = o->scale > 0 ? o->scale : o->picture_w <= 320 ? 2 : 1;
  o->window_w = o->picture_w * scale;
  o->window_h = o->picture_w * 3 / 4 * scale;
  o->rows = std::min(o->rows, o->picture_h);
  if (o->rows == 0) o->pixels = 0;
  o->pixels = std::min(o->pixels, o->picture_w * o->rows);
  return true;
}

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The window rows (or columns) that picture row (column) i of n covers in m, nearest pixel.
int Edge(int i, int n, int m) { return static_cast<int>(int64_t{i} * m / n); }

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: x11_floor [--picture WxH] [--pixels N] [--rows R] [--hz F] [--scale N] [--seconds S]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_floor: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                            static_cast<unsigned>(o.window_w), static_cast<unsigned>(o.window_h), 0,
                                            BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "x11_floor");
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != MapNotify);
  auto image = pc::frontend::X11Image::Open(display, window);
  if (image == nullptr) {
    std::fprintf(stderr, "x11_floor: the display cannot share an image with us (MIT-SHM, 24-bit true colour)\n");
    XCloseDisplay(display);
    return 1;
  }

  // The changed pixels: the same N each picture, their colour turned over every time, at
  // places spread over the middle `rows` rows of the picture.
  const int first_row = (o.picture_h - o.rows) / 2;
  struct Block {
    int x0, x1, y0, y1;  // the window pixels of one picture pixel
  };
  std::vector<Block> places;
  uint32_t seed = 12345;
  std::vector<bool> taken(static_cast<size_t>(o.picture_w) * o.picture_h);
  while (static_cast<int>(places.size()) < o.pixels) {
    seed = seed * 1103515245 + 12345;
    const int row = first_row + static_cast<int>((seed >> 8) % static_cast<uint32_t>(o.rows));
    seed = seed * 1103515245 + 12345;
    const int column = static_cast<int>((seed >> 8) % static_cast<uint32_t>(o.picture_w));
    const int at = row * o.picture_w + column;
    if (taken[static_cast<size_t>(at)]) continue;
    taken[static_cast<size_t>(at)] = true;
    places.push_back({Edge(column, o.picture_w, o.window_w), Edge(column + 1, o.picture_w, o.window_w),
                      Edge(row, o.picture_h, o.window_h), Edge(row + 1, o.picture_h, o.window_h)});
  }
  const int band_top = Edge(first_row, o.picture_h, o.window_h);
  const int band_bottom = Edge(first_row + o.rows, o.picture_h, o.window_h);

  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  const int64_t start = MonotonicNs();
  const double period_ns = 1e9 / o.hz;
  uint32_t colour = 0x00C08040;
  for (int64_t frame = 1; !g_stop; ++frame) {
    const int64_t due = start + static_cast<int64_t>(static_cast<double>(frame) * period_ns);
    if (o.seconds > 0 && static_cast<double>(due - start) > o.seconds * 1e9) break;
    const timespec at{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
    if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) continue;  // a signal
    while (XPending(display) > 0) XNextEvent(display, &event);
    if (places.empty()) continue;
    colour ^= 0x00FFFFFF;  // between two colours, neither black
    uint8_t* pixels = image->pixels();
    const ptrdiff_t pitch = image->pitch();
    for (const Block& b : places) {
      for (int y = b.y0; y < b.y1; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        std::fill(out + b.x0, out + b.x1, colour);
      }
    }
    image->Put(0, band_top, o.window_w, band_bottom - band_top);
  }
  image.reset();
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
