// Beam position from emulated time. The dot clock runs from t = 0; a frame is
// dots_per_line * lines dots, so mode 0x13 refreshes at 25.175 MHz / (800 * 449) = 70.086 Hz.
#include "platform/clock.h"
#include "platform/vga/vga.h"

namespace pc {
namespace {
// Time of dot number `dot` (rounded up to a whole ns, so the dot has begun at that time).
int64_t DotTimeNs(int64_t dot, double dot_clock_hz) {
  return CycleTimeNs(dot, static_cast<int64_t>(dot_clock_hz));
}
int64_t DotsAt(int64_t t_ns, double dot_clock_hz) { return CyclesAt(t_ns, static_cast<int64_t>(dot_clock_hz)); }
}  // namespace

double Vga::refresh_hz() const {
  return timing_.dot_clock_hz / (double(timing_.dots_per_line) * timing_.lines);
}

int64_t Vga::FrameClock(int64_t now_ns) const {
  const int64_t frame_dots = int64_t{timing_.dots_per_line} * timing_.lines;
  return DotsAt(now_ns, timing_.dot_clock_hz) % frame_dots;
}

int64_t Vga::NextEdgeNs(int64_t now_ns) const {
  const int64_t frame_dots = int64_t{timing_.dots_per_line} * timing_.lines;
  const int64_t dots = DotsAt(now_ns, timing_.dot_clock_hz);
  const int64_t frame_start = dots - dots % frame_dots;
  const int64_t line_dots = timing_.dots_per_line;
  const int64_t edges[] = {int64_t{timing_.active_lines} * line_dots,
                           int64_t{timing_.vsync_start} * line_dots,
                           int64_t{timing_.vsync_end} * line_dots, frame_dots};
  for (int64_t e : edges) {
    const int64_t t = DotTimeNs(frame_start + e, timing_.dot_clock_hz);
    if (t > now_ns) return t;
  }
  return DotTimeNs(frame_start + frame_dots + edges[0], timing_.dot_clock_hz);
}

int64_t Vga::NextRetraceNs(int64_t now_ns) const {
  const int64_t frame_dots = int64_t{timing_.dots_per_line} * timing_.lines;
  const int64_t dots = DotsAt(now_ns, timing_.dot_clock_hz);
  int64_t start = dots - dots % frame_dots + int64_t{timing_.vsync_start} * timing_.dots_per_line;
  int64_t t = DotTimeNs(start, timing_.dot_clock_hz);
  if (t <= now_ns) t = DotTimeNs(start + frame_dots, timing_.dot_clock_hz);
  return t;
}

}  // namespace pc
