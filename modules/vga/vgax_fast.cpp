// Faster equivalents of vgax's line drawing. Each hands the card the line's pixels as one run
// of places (pc::AccessRun::Places): the place of pixel (x, y) of the work page is
// 4 * offset + plane = 4 * (WorkOffset + 80 y + x div 4) + x mod 4 = 4 WorkOffset + 320 y + x,
// and a run of places stands for PutPixelX's map-mask word and byte for each, in their order,
// the offset taken to 16 bits as PutPixelX's address arithmetic wraps. The card's bytes, its
// map mask and index, the bytes counted and the frame's port writes are then what PutPixelX
// for every point leaves.
#include <algorithm>
#include <array>
#include <span>

#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"

namespace vgax {
namespace {

// A clipped line fits one batch; an unclipped one may run to 65536 points.
constexpr size_t kBatch = 1024;
std::array<uint32_t, kBatch> g_places;

void Send(size_t count, uint8_t colour) {
  pc::WriteRun(pc::AccessRun::Places(std::span<const uint32_t>(g_places.data(), count), colour));
}

uint32_t PlaceOf(uint16_t work_offset, int16_t x, int16_t y) {
  const auto ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  return 4u * static_cast<uint16_t>(work_offset + 80u * uy + ux / 4u) + (ux & 3u);
}

// Where a line's walk is the textbook one and its places plain sums: its ends between 0 and
// kPlainReach. Then
//  - the walk's doubled differences (at most 2 * 4095) and its error term (between -2 and +2
//    times the longer difference) stay inside 16 bits, so no W16 wraps;
//  - the running coordinate starts at or above 0, so Below is the plain comparison and the walk
//    has end - start + 1 points, known before it starts;
//  - every point lies between the ends, so its place is the sum 4 WorkOffset + 320 y + x without
//    wrapping (below 2^22), and a step of x or y is a move of the place by 1 or 320 (x by
//    step_x, y by step_y): the card takes the place's offset to 16 bits as PlaceOf does.
constexpr int16_t kPlainReach = 4095;
bool InPlainReach(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  auto in = [](int16_t c) { return c >= 0 && c <= kPlainReach; };
  return in(x1) && in(y1) && in(x2) && in(y2);
}

void LineInPlaces(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  const uint16_t work_offset = WorkOffset;  // in a register: the stores below could alias it
  if (!InPlainReach(x1, y1, x2, y2)) {
    size_t count = 0;
    vga::BresenhamLinePoints(x1, y1, x2, y2, [&](int16_t x, int16_t y) {
      g_places[count++] = PlaceOf(work_offset, x, y);
      if (count == kBatch) {
        Send(count, colour);
        count = 0;
      }
    });
    return Send(count, colour);
  }
  // The walk as it is there, a batch of points at a time: the running coordinate counts up by
  // one from its start to its end, the other moves by its step where e >= 0.
  const vga::line_walk::Walk w = vga::line_walk::Start(x1, y1, x2, y2);
  const int32_t run_move = w.steep ? 320 : 1;
  const int32_t other_move = w.steep ? w.step_x : 320 * w.step_y;
  uint32_t place = 4u * work_offset + 320u * static_cast<uint16_t>(w.y) + static_cast<uint16_t>(w.x);
  int16_t e = w.e;
  for (size_t left = static_cast<size_t>(w.end - (w.steep ? w.y : w.x)) + 1; left > 0;) {
    const size_t count = std::min(left, kBatch);
    for (size_t i = 0; i < count; ++i) {
      g_places[i] = place;
      const bool both = e >= 0;  // one step past the last point is never sent
      e = vga::line_walk::W16(e + (both ? w.b : w.a));
      place += static_cast<uint32_t>(run_move + (both ? other_move : 0));
    }
    Send(count, colour);
    left -= count;
  }
}

// Whether both ends lie beyond the same edge of the clip window: ClipLine's out-codes share a
// bit (left before right, top before bottom, as it codes them), and it draws nothing. Worked
// without a branch: a ring's lines fall off the screen at random.
bool BeyondOneEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  using vga::ClipBottom, vga::ClipLeft, vga::ClipRight, vga::ClipTop;
  const bool left1 = x1 < ClipLeft, left2 = x2 < ClipLeft, top1 = y1 < ClipTop, top2 = y2 < ClipTop;
  const bool right1 = !left1 & (x1 > ClipRight), right2 = !left2 & (x2 > ClipRight);
  const bool bottom1 = !top1 & (y1 > ClipBottom), bottom2 = !top2 & (y2 > ClipBottom);
  return (left1 & left2) | (right1 & right2) | (top1 & top2) | (bottom1 & bottom2);
}

void ClippedLineInPlaces(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (BeyondOneEdge(x1, y1, x2, y2)) return;  // as ClipLine decides first, without its branches
  if (vga::ClipLine(x1, y1, x2, y2)) LineInPlaces(x1, y1, x2, y2, colour);
}

}  // namespace

const FastPaths kFastPaths{LineInPlaces, ClippedLineInPlaces};

}  // namespace vgax
