// The frame logic of a rotating wireframe, whatever its shape: three phase counters swing the
// turning speeds, three random drifts are drawn again at fixed phases, each vertex is turned
// about the three axes in turn, and three curve panels and a text row show the phases and the
// coordinates of one vertex.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <string>

#include "platform/runtime.h"

namespace wireframe {

using rt::Real;

extern int16_t Phase1, Phase2, Phase3;  // degrees, kept in 1..360
extern Real Drift1, Drift2, Drift3;     // added to the matching angle every frame
extern Real Swing1, Swing2, Swing3;     // sin(Phase k degrees) of the current frame
extern std::string TextBuffer;          // number texts, and the message of AnglesToPoint

// The programs' life: start-up, frames until a key is pressed (at least one), back to text
// mode; the key stays in the buffer.
void RunUntilKey(void (*set_up)(), void (*frame)());

// Phases 0, drifts 0.01.
void StartPhases();
// The phases move on by 1, 2 and 3 degrees, drifts are drawn where due (the generator reseeded
// from the time of day before each draw), the phases wrap and the swings follow.
void AdvancePhases();
// One vertex turned about z, y and x, its point rebuilt after each turn.
void TurnVertex(Real& X, Real& Y, Real& Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real& Radius);
// One edge between two vertices, rounded to whole screen units.
void DrawEdge(Real xa, Real ya, Real za, Real xb, Real yb, Real zb);

// Where the curve panels go: their baselines and the rows of the phase numbers.
struct PanelRows {
  std::array<int16_t, 3> baseline;
  std::array<int16_t, 3> number_y;
};
// The curve panels, the phase numbers, "P1" and the coordinates of the vertex (x, y, z).
void DrawPlots(const PanelRows& rows, Real x, Real y, Real z);
// Panel panel's curve (0..2) on baseline y0: for i = 0 .. phase, a point at (i div step,
// y0 - Round((sin(i degrees) + 50 drift) * 20)), a sine of 20 pixels over the degrees gone
// through, raised by 1000 times the drift.
void DrawCurve(int panel, int16_t y0, int16_t step, uint8_t colour, int16_t phase, Real drift);

inline constexpr long double kPi = std::numbers::pi_v<long double>;
// Round to a 16-bit integer argument: the low 16 bits of the rounded value.
int16_t RoundTo16(long double v);

// Faster equivalents that may stand in for the plain procedures above (wireframe_fast.cpp):
// each gives the same results and makes the same accesses in the same order. An empty entry
// leaves the plain procedure to run.
struct FastPaths {
  void (*draw_curve)(int panel, int16_t y0, int16_t step, uint8_t colour, int16_t phase, Real drift) = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();
// Installs FastEquivalents(), nothing under --plain.
void StartUp();

}  // namespace wireframe
