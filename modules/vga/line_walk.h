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
}  // namespace line_walk

// The points BresenhamLine plots, in its order, each handed to plot(x, y) (int16_t each), for a
// drawer with a pixel operation of its own (the unchained mode's LineX).
template <class Plot>
void BresenhamLinePoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot&& plot) {
  using line_walk::Below;
  using line_walk::W16;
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
  int16_t x = x1, y = y1;
  plot(x, y);

  bool steep;
  int16_t step_x, step_y;
  int16_t e, a, b;
  if (dy < 0 && -dy > std::abs(dx)) {  // walked downward after the exchange, x decreasing
    steep = true, step_x = -1, step_y = 1;
    e = W16(2 * ax - ddy), a = W16(2 * ax), b = W16(2 * (ax - ddy));
  } else if (dy < 0) {
    steep = false, step_x = 1, step_y = -1;
    e = W16(2 * ay - ddx), a = W16(2 * ay), b = W16(2 * (ay - ddx));
  } else if (std::abs(dx) >= dy) {
    steep = false, step_x = 1, step_y = 1;
    e = W16(2 * ddy - ddx), a = W16(2 * ddy), b = W16(2 * (ddy - ddx));
  } else {
    steep = true, step_x = 1, step_y = 1;
    e = W16(2 * ddx - ddy), a = W16(2 * ddx), b = W16(2 * (ddx - ddy));
  }

  while (steep ? Below(y, y2) : Below(x, x2)) {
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
