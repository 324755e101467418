// The beam timing from the registers, and the beam position from emulated time. The dot clock
// runs from t = 0; a frame is dots_per_line * lines dots, so mode 0x13 refreshes at
// 25.175 MHz / (800 * 449) = 70.086 Hz.
#include "platform/clock.h"
#include "platform/vga/vga.h"

namespace pc {
namespace {
// Time of dot number `dot` (rounded up to a whole ns, so the dot has begun at that time).
int64_t DotTimeNs(int64_t dot, double dot_clock_hz) {
  return CycleTimeNs(dot, static_cast<int64_t>(dot_clock_hz));
}
int64_t DotsAt(int64_t t_ns, double dot_clock_hz) { return CyclesAt(t_ns, static_cast<int64_t>(dot_clock_hz)); }

// The dot clocks misc output bits 2..3 select on this board.
constexpr double kDotClocksHz[] = {25'175'000.0, 28'322'000.0, 65'000'000.0, 36'000'000.0};

// An end register holds only the low bits of the counter: the end is the first count after
// `start` whose low bits match, a whole round of them when they match at the start.
int End(int start, int end_bits, int round) {
  const int ahead = (end_bits - start) & (round - 1);
  return start + (ahead ? ahead : round);
}
int Bit(uint8_t reg, int bit, int to) { return ((reg >> bit) & 1) << to; }
}  // namespace

VideoTiming TimingFromRegisters(const Crtc& crtc, const Sequencer& sequencer, uint8_t misc_output) {
  const auto& r = crtc.regs;
  const uint8_t clocking = sequencer.regs[1];
  VideoTiming t;
  t.dot_clock_hz = kDotClocksHz[(misc_output >> 2) & 3] / ((clocking & 0x08) ? 2 : 1);
  const int dots = (clocking & 0x01) ? 8 : 9;
  t.dots_per_line = (r[0x00] + 5) * dots;
  t.active_dots = (r[0x01] + 1) * dots;
  t.hblank_start = r[0x02] * dots;
  t.hblank_end = End(r[0x02], (r[0x03] & 0x1F) | Bit(r[0x05], 7, 5), 64) * dots;
  const int skew = (r[0x05] >> 5) & 3;  // the retrace comes this many characters late
  t.hsync_start = (r[0x04] + skew) * dots;
  t.hsync_end = (End(r[0x04], r[0x05] & 0x1F, 32) + skew) * dots;

  const uint8_t overflow = r[0x07];
  const int total = r[0x06] | Bit(overflow, 0, 8) | Bit(overflow, 5, 9);
  const int display_end = r[0x12] | Bit(overflow, 1, 8) | Bit(overflow, 6, 9);
  const int retrace = r[0x10] | Bit(overflow, 2, 8) | Bit(overflow, 7, 9);
  const int blank = r[0x15] | Bit(overflow, 3, 8) | Bit(r[0x09], 5, 9);
  // Mode control bit 2: the line counter counts every second line.
  const int scale = (r[0x17] & 0x04) ? 2 : 1;
  t.lines = (total + 2) * scale;
  t.active_lines = (display_end + 1) * scale;
  t.vsync_start = retrace * scale;
  t.vsync_end = End(retrace, r[0x11] & 0x0F, 16) * scale;
  t.vblank_start = blank * scale;
  t.vblank_end = End(blank, r[0x16], 256) * scale;
  return t;
}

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
