// The integer Bresenham walk of BresenhamLine, as a template: the pixel step of the caller is
// inlined into the walk (a line of the unchained mode is thousands of them).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vga {
namespace line_walk {
// 16-bit integer arithmetic as the machine does it: results wrap.
inline int16_t W16(int32_t v) { return static_cast<int16_t>(v); }
// The walk's loop test: the running coordinate read as unsigned, the end value as signed, so a
// walk that starts at a negative coordinate stops at once.
inline bool Below(int16_t running, int16_t end) { return int32_t{static_cast<uint16_t>(running)} < int32_t{end}; }

// Where BresenhamLine's walk starts and how it steps: from (x, y) while the running coordinate
// (y when steep, else x) is Below its end; a negative e steps that coordinate alone and adds a,
// any other steps both and adds b.
struct Walk {
  int16_t x, y, end;
  bool steep;
  int16_t step_x, step_y;
  int16_t e, a, b;
};
inline Walk Start(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int16_t dx = W16(x2 - x1), dy = W16(y2 - y1);  // these decide the walker
  if (std::abs(dx) < std::abs(dy) && y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int16_t ax = W16(std::abs(W16(x2 - x1))), ay = W16(std::abs(W16(y2 - y1)));
  const int16_t ddx = W16(x2 - x1), ddy = W16(y2 - y1);
  Walk w{x1, y1, x2, false, 1, 1, 0, 0, 0};
  if (dy < 0 && -dy > std::abs(dx)) {  // walked downward after the exchange, x decreasing
    w.steep = true, w.step_x = -1, w.step_y = 1;
    w.e = W16(2 * ax - ddy), w.a = W16(2 * ax), w.b = W16(2 * (ax - ddy));
  } else if (dy < 0) {
    w.step_y = -1;
    w.e = W16(2 * ay - ddx), w.a = W16(2 * ay), w.b = W16(2 * (ay - ddx));
  } else if (std::abs(dx) >= dy) {
    w.e = W16(2 * ddy - ddx), w.a = W16(2 * ddy), w.b = W16(2 * (ddy - ddx));
  } else {
    w.steep = true;
    w.e = W16(2 * ddx - ddy), w.a = W16(2 * ddx), w.b = W16(2 * (ddx - ddy));
  }
  if (w.steep) w.end = y2;
  return w;
}
}  // namespace line_walk

// The points BresenhamLine plots, in its order, each handed to plot(x, y) (int16_t each), for a
// drawer with a pixel operation of its own.
template <class Plot>
void BresenhamLinePoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot&& plot) {
  using line_walk::Below;
  using line_walk::W16;
  auto [x, y, end, steep, step_x, step_y, e, a, b] = line_walk::Start(x1, y1, x2, y2);
  plot(x, y);
  while (steep ? Below(y, end) : Below(x, end)) {
    if (e < 0) {
      e = W16(e + a);
      if (steep) {
        y = W16(y + step_y);
      } else {
        x = W16(x + step_x);
      }
    } else {
      e = W16(e + b);
      x = W16(x + step_x);
      y = W16(y + step_y);
    }
    plot(x, y);
  }
}

}  // namespace vga
