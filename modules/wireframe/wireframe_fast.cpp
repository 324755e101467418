// DrawCurve with each panel's heights worked out when its drift changes, rather than a sine and
// a rounding for every degree of every frame.
//
// Why it gives the same results: a height is RoundTo16((sin(i degrees) + 50 drift) * 20) of the
// degree i and the drift alone, formed here by the same operations in extended precision (the
// sines kept as the long doubles std::sin gives), so a panel's table made for a drift holds the
// plain heights for as long as its drift is that very Real. The points are then set as the
// plain loop sets them, the same pixels in the same order.
#include <array>
#include <cmath>

#include "modules/wireframe/wireframe.h"
#include "platform/bgi/graph.h"

namespace wireframe {

namespace {
const std::array<long double, 361>& DegreeSines() {
  static const auto table = [] {
    std::array<long double, 361> t{};
    for (int i = 0; i <= 360; ++i) t[i] = std::sin(i * kPi / 180);
    return t;
  }();
  return table;
}

struct CurveLifts {
  bool known = false;
  Real drift = 0;
  std::array<int16_t, 361> lift{};
};
CurveLifts g_curves[3];

const std::array<int16_t, 361>& LiftsFor(CurveLifts& curve, Real drift) {
  if (!curve.known || curve.drift != drift) {
    const auto& sines = DegreeSines();
    for (int i = 0; i <= 360; ++i) curve.lift[i] = RoundTo16((sines[i] + 50.0L * drift) * 20);
    curve.known = true;
    curve.drift = drift;
  }
  return curve.lift;
}

void DrawCurveFromTable(int panel, int16_t y0, int16_t step, uint8_t colour, int16_t phase, Real drift) {
  const auto& lifts = LiftsFor(g_curves[panel], drift);
  int16_t last_x = -1, last_y = 0;
  for (int16_t i = 0; i <= phase && i <= 360; ++i) {
    const auto x = static_cast<int16_t>(i / step), y = static_cast<int16_t>(y0 - lifts[i]);
    if (x == last_x && y == last_y) continue;
    bgi::PutPixel(x, y, colour);
    last_x = x;
    last_y = y;
  }
}
}  // namespace

FastPaths FastEquivalents() { return {DrawCurveFromTable}; }

}  // namespace wireframe
