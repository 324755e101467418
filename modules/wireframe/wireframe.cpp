/*
 * Drives the animation through state shared at namespace level. AdvancePhases turns the phase
 * counters into swings and drifts, TurnVertex adds these to a vertex's angles and has wire3d
 * rebuild the point, and DrawEdge and DrawPlots put the result on the screen. AdvancePhases
 * belongs once per frame, before the vertices, so that they all turn by the same amounts.
 */
#include "modules/wireframe/wireframe.h"

#include <cmath>
#include <numbers>

#include "modules/wire3d/wire3d.h"
#include "platform/bgi/graph.h"
#include "platform/settings.h"

namespace wireframe {

int16_t Phase1, Phase2, Phase3;
Real Drift1, Drift2, Drift3;
Real Swing1, Swing2, Swing3;
std::string TextBuffer;

namespace {

// Maps a draw from 0 to 1 onto -0.02 to 0.02: 0.75 gives 0.03 - 0.02 = 0.01.
Real NewDrift() {
  rt::Randomize();
  return static_cast<Real>(rt::RandomReal() / 25.0L - 0.02L);
}

Real Swing(int16_t phase) { return static_cast<Real>(std::sin(phase / 180.0L * kPi)); }

}  // namespace

int16_t RoundTo16(long double v) { return static_cast<int16_t>(rt::Round(v)); }

// Empty until StartUp runs; DrawCurve then uses its own loop.
FastPaths Fast;

void StartUp() { Fast = pc::FastPathsUnlessPlain(FastEquivalents()); }

void RunUntilKey(void (*set_up)(), void (*frame)()) {
  set_up();
  do {
    frame();
  } while (!rt::KeyPressed());
  bgi::CloseGraph();
}

// Leaves the swings alone: they follow in AdvancePhases, which has to run before the first
// TurnVertex.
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
  // Testing for equality works because the steps hit these values: Phase2 stays even and Phase3 a
  // multiple of 3, even after wrapping (363 becomes 3).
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
  // RotatePoint takes the point by value, so X, Y and Z are out of date until this call; the next
  // turn starts from the rebuilt point.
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

void DrawCurve(int panel, int16_t y0, int16_t step, uint8_t colour, int16_t phase, Real drift) {
  // A faster equivalent may stand in (wireframe_fast.cpp).
  if (Fast.draw_curve) return Fast.draw_curve(panel, y0, step, colour, phase, drift);
  // Neighbouring degrees often land on the same pixel; it is set once.
  int16_t last_x = -1, last_y = 0;
  for (int16_t i = 0; i <= phase && i <= 360; ++i) {
    const auto x = static_cast<int16_t>(i / step);
    // At 90 degrees with drift 0.01 this is y0 - (1 + 0.5) * 20 = y0 - 30. LiftsFor repeats the
    // formula and must change with it.
    const auto y = static_cast<int16_t>(y0 - RoundTo16((std::sin(i * kPi / 180) + 50.0L * drift) * 20));
    // last_x starts at -1, which no x equals, so the first point is always set.
    if (x == last_x && y == last_y) continue;
    bgi::PutPixel(x, y, colour);
    last_x = x;
    last_y = y;
  }
}

void DrawPlots(const PanelRows& rows, Real x, Real y, Real z) {
  struct Panel {
    int16_t step;
    uint8_t colour;
    int16_t phase;
    Real drift;
  };
  // Step 5 spreads 360 degrees over the 72 pixels of the baseline; steps 10 and 15 end at 36 and
  // 24.
  const Panel panels[] = {{5, 12, Phase1, Drift1}, {10, 11, Phase2, Drift2}, {15, 13, Phase3, Drift3}};
  for (int k = 0; k < 3; ++k) {
    const Panel& p = panels[k];
    const int16_t y0 = rows.baseline[k];
    bgi::Line(0, y0, 72, y0);
    DrawCurve(k, y0, p.step, p.colour, p.phase, p.drift);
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
