#include "modules/wireframe/wireframe.h"

#include <cmath>
#include <numbers>

#include "modules/wire3d/wire3d.h"
#include "platform/bgi/graph.h"

namespace wireframe {

int16_t Phase1, Phase2, Phase3;
Real Drift1, Drift2, Drift3;
Real Swing1, Swing2, Swing3;
std::string TextBuffer;

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;

Real NewDrift() {
  rt::Randomize();
  return static_cast<Real>(rt::RandomReal() / 25.0L - 0.02L);
}

Real Swing(int16_t phase) { return static_cast<Real>(std::sin(phase / 180.0L * kPi)); }

// sin(i degrees) for the curves, worked out once.
const std::array<long double, 361>& DegreeSines() {
  static const auto table = [] {
    std::array<long double, 361> t{};
    for (int i = 0; i <= 360; ++i) t[i] = std::sin(i * kPi / 180);
    return t;
  }();
  return table;
}

// Round to a 16-bit integer argument: the low 16 bits of the rounded value.
int16_t RoundTo16(long double v) { return static_cast<int16_t>(rt::Round(v)); }

// A curve's heights above its baseline depend on its drift alone, which changes at two phases
// of a swing: they are worked out again only then.
struct CurveLifts {
  bool known = false;
  Real drift = 0;
  std::array<int16_t, 361> lift{};
};
const std::array<int16_t, 361>& LiftsFor(CurveLifts& curve, Real drift) {
  if (!curve.known || curve.drift != drift) {
    const auto& sines = DegreeSines();
    for (int i = 0; i <= 360; ++i) curve.lift[i] = RoundTo16((sines[i] + 50.0L * drift) * 20);
    curve.known = true;
    curve.drift = drift;
  }
  return curve.lift;
}
CurveLifts g_curves[3];
}  // namespace

void RunUntilKey(void (*set_up)(), void (*frame)()) {
  set_up();
  do {
    frame();
  } while (!rt::KeyPressed());
  bgi::CloseGraph();
}

void StartPhases() {
  Phase1 = Phase2 = Phase3 = 0;
  Drift1 = Drift2 = Drift3 = 0.01;
}

void AdvancePhases() {
  Phase1 = static_cast<int16_t>(Phase1 + 1);
  Phase2 = static_cast<int16_t>(Phase2 + 2);
  Phase3 = static_cast<int16_t>(Phase3 + 3);
  // The draws see 360 before it wraps.
  if (Phase1 == 180 || Phase1 == 360) Drift1 = NewDrift();
  if (Phase2 == 50 || Phase2 == 230) Drift2 = NewDrift();
  if (Phase3 == 120 || Phase3 == 300) Drift3 = NewDrift();
  for (int16_t* phase : {&Phase1, &Phase2, &Phase3})
    if (*phase > 360) *phase = static_cast<int16_t>(*phase - 360);
  Swing1 = Swing(Phase1);
  Swing2 = Swing(Phase2);
  Swing3 = Swing(Phase3);
}

void TurnVertex(Real& X, Real& Y, Real& Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real& Radius) {
  // Different divisors give the three axes different speeds.
  AngleXY = static_cast<Real>(Swing1 / 17.0L + AngleXY + Drift1);
  wire3d::RotatePoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, 1);
  wire3d::AnglesToPoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, TextBuffer);
  AngleXZ = static_cast<Real>(Swing2 / 24.0L + AngleXZ + Drift2);
  wire3d::RotatePoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, 2);
  wire3d::AnglesToPoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, TextBuffer);
  AngleZY = static_cast<Real>(Swing3 / 39.0L + AngleZY + Drift3);
  wire3d::RotatePoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, 3);
  wire3d::AnglesToPoint(X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius, TextBuffer);
}

void DrawEdge(Real xa, Real ya, Real za, Real xb, Real yb, Real zb) {
  wire3d::Line3D(RoundTo16(xa), RoundTo16(ya), RoundTo16(za), RoundTo16(xb), RoundTo16(yb), RoundTo16(zb));
}

void DrawPlots(const PanelRows& rows, Real x, Real y, Real z) {
  struct Panel {
    int16_t step;
    uint8_t colour;
    int16_t phase;
    Real drift;
  };
  const Panel panels[] = {{5, 12, Phase1, Drift1}, {10, 11, Phase2, Drift2}, {15, 13, Phase3, Drift3}};
  for (int k = 0; k < 3; ++k) {
    const Panel& p = panels[k];
    const int16_t y0 = rows.baseline[k];
    bgi::Line(0, y0, 72, y0);
    // A sine of 20 pixels over the degrees gone through, raised by 1000 times the drift.
    // Neighbouring degrees often land on the same pixel; it is set once.
    const auto& lifts = LiftsFor(g_curves[k], p.drift);
    int16_t last_x = -1, last_y = 0;
    for (int16_t i = 0; i <= p.phase && i <= 360; ++i) {
      const auto x = static_cast<int16_t>(i / p.step), y = static_cast<int16_t>(y0 - lifts[i]);
      if (x == last_x && y == last_y) continue;
      bgi::PutPixel(x, y, p.colour);
      last_x = x;
      last_y = y;
    }
  }
  const int16_t phases[] = {Phase1, Phase2, Phase3};
  for (int k = 0; k < 3; ++k) {
    TextBuffer = rt::Str(phases[k]);
    bgi::OutTextXY(1, rows.number_y[k], TextBuffer);
  }
  bgi::OutTextXY(70, 10, "P1");
  const Real coordinates[] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    TextBuffer = rt::Str(coordinates[k], 7, 3);
    bgi::OutTextXY(static_cast<int16_t>(100 * (k + 1)), 10, TextBuffer);
  }
}

}  // namespace wireframe
