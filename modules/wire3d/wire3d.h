// 3D wireframes without matrices: every vertex is held as X, Y, Z and as three plane angles
// with its distance from the origin. A turn about an axis changes one angle; the other two are
// rebuilt from it (RotatePoint) and the point from the angles (AnglesToPoint). Edges are drawn
// with a plain depth scaling through the graphics library (Line3D).
//
// The arithmetic is IEEE: a vertex exactly on an axis divides by zero and gives infinities or
// not-a-numbers rather than stopping the program.
#pragma once

#include <cstdint>
#include <numbers>
#include <string>

#include "platform/runtime.h"

namespace wire3d {

using rt::Real;

// The nearest Reals to pi / 2, pi, 3 pi / 2 and 2 pi: the angles PointToAngles stores for a
// point on an axis plane are these, so such an angle lies on its quadrant bound and satisfies
// both neighbouring quadrant tests.
inline constexpr Real kHalfPi = std::numbers::pi / 2;
inline constexpr Real kPi = std::numbers::pi;
inline constexpr Real kThreeHalfPi = 3 * std::numbers::pi / 2;
inline constexpr Real kTwoPi = 2 * std::numbers::pi;

// --- Angular vertex model ---
Real Tan(Real x);
void PointToAngles(Real X, Real Y, Real Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real& Radius);
// Message: empty, or "Vorzeichen-Fehler" when the angles name no octant.
void AnglesToPoint(Real& X, Real& Y, Real& Z, Real AngleXY, Real AngleXZ, Real AngleZY, Real Radius,
                   std::string& Message);

void NormalizeAngle(Real& a);
void NormalizeAngles(Real& a, Real& b, Real& c);
bool IsQuadrant1(Real a);
bool IsQuadrant2(Real a);
bool IsQuadrant3(Real a);
bool IsQuadrant4(Real a);
void MakeNegative(Real& v);

// Faster equivalents that may stand in for the plain procedures above (angles_fast.cpp): each
// gives the same bits. An empty entry leaves the plain procedure to run.
struct FastPaths {
  Real (*tan)(Real x) = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();
// Installs FastEquivalents(), nothing under --plain.
void StartUp();

// --- Axis rotation (axis 1: about z, 2: about y, 3: about x) ---
// The driving angle comes back normalised, the two others rebuilt and repaired; the repairs'
// report is drawn at (200, 10) at the end of every call.
void RotatePoint(Real X, Real Y, Real Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real Radius,
                 uint8_t axis);
// The report of the last RotatePoint: empty, "Koord-Vorzeichen-Fehler" never survives a call,
// "D1-Fehler" .. "D4-Fehler".
extern std::string RotationMessage;
void ToQuadrant1(Real& a);
void ToQuadrant2(Real& a);
void ToQuadrant3(Real& a);
void ToQuadrant4(Real& a);

// --- Perspective edges ---
// Depth-scaled and centred on the screen; an edge whose mean depth lies behind the centre
// plane is drawn in light red (12), and white (15) is the colour afterwards.
void Line3D(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2);

}  // namespace wire3d
