// Points to plane angles and back. Every result is stored as a Real between steps; the
// expressions in between are worked in long double, as the FPU does.
#include <math.h>

#include <cmath>
#include <cstdint>

#include "modules/wire3d/wire3d.h"
#include "platform/settings.h"

namespace wire3d {
namespace {
// Stepping by 2 pi never brings an infinity or a not-a-number into range and takes for ever on
// a huge angle: the first stay as they are, the second are reduced at once.
constexpr Real kReduceAbove = 64 * kTwoPi;

bool InRange(Real a) { return a >= 0 && a < kTwoPi; }
bool Settled(Real a) { return !std::isfinite(a) || InRange(a); }
void Reduce(Real& a) {
  if (std::isfinite(a) && std::fabs(a) >= kReduceAbove) a = std::fmod(a, kTwoPi);
}
void AddTurnIfBelow(Real& a) {
  if (a < 0) a = static_cast<Real>(static_cast<long double>(a) + kTwoPi);
}
void SubtractTurnIfAbove(Real& a) {
  if (a >= kTwoPi) a = static_cast<Real>(static_cast<long double>(a) - kTwoPi);
}

// The angle of (h, v) from the +h axis towards +v, for h != 0; `angle` is left alone for h = 0
// apart from the sign step (the caller sets it afterwards).
void PlaneAngle(Real h, Real v, Real& angle) {
  if (h != 0) angle = static_cast<Real>(std::fabs(std::atan(static_cast<long double>(v) / h)));
  if (v >= 0 && h < 0) angle = static_cast<Real>(static_cast<long double>(kPi) - angle);
  if (v < 0) angle = h < 0 ? static_cast<Real>(static_cast<long double>(angle) + kPi) : -angle;
}

Real OnAxisAngle(Real v) { return static_cast<Real>(v >= 0 ? kHalfPi : kThreeHalfPi); }

long double Square(long double v) { return v * v; }

// The eight octants, tried in order; a row names the coordinates it makes negative.
struct OctantRow {
  bool (*xy)(Real);
  bool (*xz)(Real);
  bool (*zy)(Real);
  bool negate_x, negate_y, negate_z;
};
constexpr OctantRow kOctants[] = {
    {IsQuadrant1, IsQuadrant1, IsQuadrant1, false, false, false},
    {IsQuadrant1, IsQuadrant4, IsQuadrant2, false, false, true},
    {IsQuadrant4, IsQuadrant1, IsQuadrant4, false, true, false},
    {IsQuadrant4, IsQuadrant4, IsQuadrant3, false, true, true},
    {IsQuadrant2, IsQuadrant2, IsQuadrant1, true, false, false},
    {IsQuadrant2, IsQuadrant3, IsQuadrant2, true, false, true},
    {IsQuadrant3, IsQuadrant2, IsQuadrant4, true, true, false},
    {IsQuadrant3, IsQuadrant3, IsQuadrant3, true, true, true},
};

void ApplyOctantSigns(Real& X, Real& Y, Real& Z, Real AngleXY, Real AngleXZ, Real AngleZY, std::string& Message) {
  Message = "Vorzeichen-Fehler";
  for (const OctantRow& row : kOctants) {
    if (!(row.xy(AngleXY) && row.xz(AngleXZ) && row.zy(AngleZY))) continue;
    if (!row.negate_x && !row.negate_y && !row.negate_z) Message.clear();
    // Each sign step empties the message, whether or not it changed the sign.
    if (row.negate_x) {
      MakeNegative(X);
      Message.clear();
    }
    if (row.negate_y) {
      MakeNegative(Y);
      Message.clear();
    }
    if (row.negate_z) {
      MakeNegative(Z);
      Message.clear();
    }
    return;
  }
}

}  // namespace

FastPaths Fast;

void StartUp() { Fast = pc::FastPathsUnlessPlain(FastEquivalents()); }

Real Tan(Real x) {
  if (Fast.tan) return Fast.tan(x);  // a faster equivalent may stand in (angles_fast.cpp)
  const long double c = cosl(x);
  if (c != 0) return static_cast<Real>(sinl(x) / c);
  // Compared as reals: no conversion to an integer, whatever x is.
  return std::nearbyint(x) == 3 ? 500 : -500;
}

void NormalizeAngle(Real& a) {
  Reduce(a);
  while (!Settled(a)) {
    if (a < 0) {
      AddTurnIfBelow(a);
    } else {
      SubtractTurnIfAbove(a);
    }
  }
}

void NormalizeAngles(Real& a, Real& b, Real& c) {
  Reduce(a);
  Reduce(b);
  Reduce(c);
  while (!(Settled(a) && Settled(b) && Settled(c))) {
    AddTurnIfBelow(a);
    AddTurnIfBelow(b);
    AddTurnIfBelow(c);
    SubtractTurnIfAbove(a);
    SubtractTurnIfAbove(b);
    SubtractTurnIfAbove(c);
  }
}

bool IsQuadrant1(Real a) { return a <= kHalfPi; }
bool IsQuadrant2(Real a) { return a >= kHalfPi && a <= kPi; }
bool IsQuadrant3(Real a) { return a >= kPi && a <= kThreeHalfPi; }
bool IsQuadrant4(Real a) { return a >= kThreeHalfPi; }

void MakeNegative(Real& v) {
  if (v > 0) v = -v;
}

void PointToAngles(Real X, Real Y, Real Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real& Radius) {
  Radius = static_cast<Real>(std::sqrt(Square(X) + Square(Y) + Square(Z)));
  PlaneAngle(X, Y, AngleXY);
  PlaneAngle(X, Z, AngleXZ);
  PlaneAngle(Z, Y, AngleZY);
  if (X == 0) AngleXY = OnAxisAngle(Y);
  if (X == 0) AngleXZ = OnAxisAngle(Z);
  if (Z == 0) AngleZY = OnAxisAngle(Y);
  NormalizeAngles(AngleXY, AngleXZ, AngleZY);
}

void AnglesToPoint(Real& X, Real& Y, Real& Z, Real AngleXY, Real AngleXZ, Real AngleZY, Real Radius,
                   std::string& Message) {
  NormalizeAngles(AngleXY, AngleXZ, AngleZY);
  // Tan depends on its argument alone: one call per angle serves all three magnitudes.
  const Real tA = Tan(AngleXY), tB = Tan(AngleXZ);
  X = static_cast<Real>(Radius / std::sqrt(Square(tA) + 1 + Square(tB)));
  Y = static_cast<Real>(Radius / std::sqrt((Square(tB) + 1) / Square(tA) + 1));
  Z = static_cast<Real>(Radius / std::sqrt((Square(tA) + 1) / Square(tB) + 1));
  ApplyOctantSigns(X, Y, Z, AngleXY, AngleXZ, AngleZY, Message);
}

}  // namespace wire3d
