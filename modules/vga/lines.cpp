// Runs, rectangles, lines and scaled sprites in the banked 256-colour memory.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include "modules/vga/vga.h"
#include "platform/pc.h"
#include "platform/runtime.h"

namespace vga {

namespace {
constexpr uint16_t kWindow = 0xA000;

// 16-bit integer arithmetic as the machine does it: results wrap.
int16_t W16(int32_t v) { return static_cast<int16_t>(v); }
uint16_t U16(uint32_t v) { return static_cast<uint16_t>(v); }

void Fill(uint32_t from, uint32_t to, uint8_t colour) {
  for (uint32_t o = from; o <= to; ++o) pc::PokeB(kWindow, U16(o), colour);
}

}  // namespace

void HorizontalLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour) {
  if (x2 < x1) std::swap(x1, x2);
  const uint32_t start = uint32_t{y} * ScreenWidth + x1;
  const uint32_t end = uint32_t{y} * ScreenWidth + x2;
  const uint8_t start_bank = static_cast<uint8_t>(start >> 16);
  const uint8_t end_bank = static_cast<uint8_t>(end >> 16);
  SetBank(start_bank);
  if (start_bank == end_bank) {
    Fill(start & 0xFFFF, end & 0xFFFF, colour);
  } else {
    Fill(start & 0xFFFF, 0xFFFF, colour);
    SetBank(end_bank);
    Fill(0, end & 0xFFFF, colour);
  }
  SetBank(0);
}

void VerticalLine(uint16_t x, uint16_t y1, uint16_t y2, uint8_t colour) {
  uint16_t o = U16(uint32_t{ScreenBase.offset} + uint32_t{y1} * ScreenWidth + x);
  pc::PokeB(ScreenBase.segment, o, colour);
  for (uint16_t n = U16(uint32_t{y2} - y1); n > 0; --n) {
    o = U16(uint32_t{o} + ScreenWidth);
    pc::PokeB(ScreenBase.segment, o, colour);
  }
}

void FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t colour) {
  const uint32_t last_row = uint32_t{y} + h;
  if (last_row > 0xFFFF) return;  // the 16-bit end wrapped below the start
  for (uint32_t row = y; row <= last_row; ++row)
    HorizontalLine(x, U16(uint32_t{x} + w), U16(row), colour);
}

void SlopeLinePoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     const std::function<void(int32_t x, int32_t y)>& plot) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // d and c are stored in single precision; each pixel's d * i + c is evaluated in extended
  // precision from those stored values.
  float d = x1 == x2 ? 9999.0f
                     : static_cast<float>(static_cast<long double>(y2 - y1) / (x2 - x1));
  if (d >= -1.0f && d <= 1.0f) {
    const float c = static_cast<float>(y1 - static_cast<long double>(d) * x1);
    for (int32_t i = x1; i <= x2; ++i) plot(i, rt::Round(static_cast<long double>(d) * i + c));
    return;
  }
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  d = y1 == y2 ? 9999.0f : static_cast<float>(static_cast<long double>(x2 - x1) / (y2 - y1));
  const float c = static_cast<float>(x1 - static_cast<long double>(d) * y1);
  for (int32_t i = y1; i <= y2; ++i) plot(rt::Round(static_cast<long double>(d) * i + c), i);
}

void SlopeLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  SlopeLinePoints(x1, y1, x2, y2, [colour](int32_t x, int32_t y) {
    PutPixel(U16(static_cast<uint32_t>(x)), U16(static_cast<uint32_t>(y)), colour);
  });
}

void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  BresenhamLinePoints(x1, y1, x2, y2, [colour](int16_t x, int16_t y) {
    PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  });
}

namespace {
int OutCode(int16_t x, int16_t y) {
  int code = 0;
  if (x < ClipLeft) {
    code += 8;
  } else if (x > ClipRight) {
    code += 4;
  }
  if (y < ClipTop) {
    code += 2;
  } else if (y > ClipBottom) {
    code += 1;
  }
  return code;
}

// Moves (x, y) onto the window border for each bit of `code` whose intersection with the
// unclipped line y = m x + c lies on that border; a later success overwrites an earlier one.
int ClipEnd(int code, rt::Real m, rt::Real c, int16_t& x, int16_t& y) {
  int count = 0;
  auto in = [](int32_t t, int16_t lo, int16_t hi) { return lo <= t && t <= hi; };
  if (code & 1) {
    const int32_t t = rt::Round((static_cast<long double>(ClipBottom) - c) / m);
    if (in(t, ClipLeft, ClipRight)) x = W16(t), y = ClipBottom, ++count;
  }
  if (code & 2) {
    const int32_t t = rt::Round((static_cast<long double>(ClipTop) - c) / m);
    if (in(t, ClipLeft, ClipRight)) x = W16(t), y = ClipTop, ++count;
  }
  if (code & 4) {
    const int32_t t = rt::Round(static_cast<long double>(m) * ClipRight + c);
    if (in(t, ClipTop, ClipBottom)) x = ClipRight, y = W16(t), ++count;
  }
  if (code & 8) {
    const int32_t t = rt::Round(static_cast<long double>(m) * ClipLeft + c);
    if (in(t, ClipTop, ClipBottom)) x = ClipLeft, y = W16(t), ++count;
  }
  return count;
}
}  // namespace

bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  const int code1 = OutCode(x1, y1), code2 = OutCode(x2, y2);
  if (code1 == 0 && code2 == 0) return true;
  if (code1 & code2) return false;
  // The 0.0001 keeps the divisor non-zero for a vertical line; the differences are 16-bit.
  const rt::Real m = static_cast<rt::Real>(W16(y1 - y2) / (W16(x1 - x2) + 0.0001L));
  const rt::Real c = static_cast<rt::Real>(y1 - static_cast<long double>(m) * x1);
  int count = 0;
  if (code1 != 0) count += ClipEnd(code1, m, c, x1, y1);
  if (code2 != 0) count += ClipEnd(code2, m, c, x2, y2);
  return count > 0;
}

void ClippedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (ClipLine(x1, y1, x2, y2)) BresenhamLine(x1, y1, x2, y2, colour);
}

void StretchSprite(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr image,
                   uint16_t imageWidth, uint16_t imageHeight) {
  // The ends are 16-bit: an empty size or a start near 65535 gives a range that runs backwards,
  // and nothing is drawn (the scale factors are not needed then).
  const uint16_t last_row = U16(uint32_t{y} + h - 1);
  const uint16_t last_col = U16(uint32_t{x} + w - 1);
  if (last_row < y || last_col < x) return;
  const rt::Real sx = static_cast<rt::Real>(imageWidth) / w;
  const rt::Real sy = static_cast<rt::Real>(imageHeight) / h;
  rt::Real fy = 0;
  for (uint32_t row = y; row <= last_row; ++row) {
    rt::Real fx = 0;
    const int32_t image_row = rt::Round(static_cast<long double>(fy) - 0.49L);
    for (uint32_t col = x; col <= last_col; ++col) {
      const int32_t image_col = rt::Round(static_cast<long double>(fx) - 0.49L);
      const uint32_t index =
          static_cast<uint32_t>(image_col) + static_cast<uint32_t>(image_row) * imageWidth;
      const uint8_t p = pc::PeekB(image.segment, U16(image.offset + index));
      if (p != 0) PutPixel(U16(col), U16(row), p);
      fx += sx;
    }
    fy += sy;
  }
}

}  // namespace vga
