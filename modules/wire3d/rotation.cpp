// One turn step of a vertex about a coordinate axis: the driving angle has been changed by the
// caller; the two other plane angles are rebuilt from it, the radius and the coordinate along
// the axis, and an eight-row sign table puts each back into its quadrant.
#include <cmath>

#include "modules/wire3d/wire3d.h"
#include "platform/bgi/graph.h"

namespace wire3d {

std::string RotationMessage;

namespace {
constexpr long double kZeroDivisor = 0.000001L;  // stands in for k squared when k is 0

using QuadrantRepair = void (*)(Real&);
constexpr QuadrantRepair kRepairs[] = {nullptr, ToQuadrant1, ToQuadrant2, ToQuadrant3, ToQuadrant4};

// The quadrants of the first and second rebuilt angle, per row; rows in the order
// (+,+,+), (+,+,-), (+,-,+), ... (-,-,-) of the three values tested.
struct SignRow {
  uint8_t first, second;
};
using SignTable = SignRow[8];
constexpr SignTable kAboutZ = {{1, 1}, {4, 2}, {1, 4}, {4, 3}, {2, 1}, {3, 2}, {2, 4}, {3, 3}};
constexpr SignTable kAboutY = {{1, 1}, {1, 2}, {4, 4}, {4, 3}, {2, 1}, {2, 2}, {3, 4}, {3, 3}};
constexpr SignTable kAboutX = {{1, 1}, {1, 4}, {4, 1}, {4, 4}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

// -1 when the driving angle lies in [lo, hi], else +1.
Real SignHolder(Real d, Real lo, Real hi) { return d >= lo && d <= hi ? -1 : 1; }

long double Square(long double v) { return v * v; }

Real RadiusRatio(Real radius, Real k) {
  return static_cast<Real>(Square(radius) / (k != 0 ? Square(k) : kZeroDivisor));
}

void RepairQuadrants(const SignTable& table, Real x, Real y, Real z, Real& first, Real& second) {
  RotationMessage = "Koord-Vorzeichen-Fehler";
  const SignRow& row = table[(x < 0 ? 4 : 0) + (y < 0 ? 2 : 0) + (z < 0 ? 1 : 0)];
  kRepairs[row.first](first);
  kRepairs[row.second](second);
}
}  // namespace

void ToQuadrant1(Real& a) {
  if (a > -kHalfPi && a < 0) a = -a;
  RotationMessage.clear();
  NormalizeAngle(a);
  if (!(a >= 0 && a <= kHalfPi)) RotationMessage = "D1-Fehler";
}

void ToQuadrant2(Real& a) {
  if (a >= -kHalfPi && a < kHalfPi) a = static_cast<Real>(static_cast<long double>(kPi) - std::fabs(a));
  RotationMessage.clear();
  NormalizeAngle(a);
  if (!(a >= kHalfPi && a <= kPi)) RotationMessage = "D2-Fehler";
}

void ToQuadrant3(Real& a) {
  if (a >= -kHalfPi && a < kHalfPi) a = static_cast<Real>(static_cast<long double>(std::fabs(a)) + kPi);
  RotationMessage.clear();
  NormalizeAngle(a);
  if (!(a >= kPi && a <= kThreeHalfPi)) RotationMessage = "D3-Fehler";
}

void ToQuadrant4(Real& a) {
  if (a < kHalfPi) MakeNegative(a);
  RotationMessage.clear();
  NormalizeAngle(a);
  if (!(a >= kThreeHalfPi && a <= kTwoPi)) RotationMessage = "D4-Fehler";
}

void RotatePoint(Real X, Real Y, Real Z, Real& AngleXY, Real& AngleXZ, Real& AngleZY, Real Radius,
                 uint8_t axis) {
  RotationMessage.clear();
  switch (axis) {
    case 1: {  // about z: AngleXY drives, Z stays
      NormalizeAngle(AngleXY);
      const Real sY = SignHolder(AngleXY, kPi, kTwoPi), sX = SignHolder(AngleXY, kHalfPi, kThreeHalfPi);
      const Real T = RadiusRatio(Radius, Z);
      const Real tXY = Tan(AngleXY);
      AngleXZ = static_cast<Real>(std::atan(std::sqrt(std::fabs((Square(tXY) + 1) / (T - 1.0L)))));
      AngleZY = static_cast<Real>(std::atan(static_cast<long double>(tXY) / Tan(AngleXZ)));
      RepairQuadrants(kAboutZ, sX, sY, Z, AngleXZ, AngleZY);
      break;
    }
    case 2: {  // about y: AngleXZ drives, Y stays
      NormalizeAngle(AngleXZ);
      const Real sZ = SignHolder(AngleXZ, kPi, kTwoPi), sX = SignHolder(AngleXZ, kHalfPi, kThreeHalfPi);
      const Real T = RadiusRatio(Radius, Y);
      const Real tXZ = Tan(AngleXZ);
      AngleXY = static_cast<Real>(std::atan(std::sqrt(std::fabs((Square(tXZ) + 1) / (T - 1.0L)))));
      AngleZY = static_cast<Real>(std::atan(static_cast<long double>(Tan(AngleXY)) / tXZ));
      RepairQuadrants(kAboutY, sX, Y, sZ, AngleXY, AngleZY);
      break;
    }
    case 3: {  // about x: AngleZY drives, X stays
      NormalizeAngle(AngleZY);
      const Real sY = SignHolder(AngleZY, kPi, kTwoPi), sZ = SignHolder(AngleZY, kHalfPi, kThreeHalfPi);
      const Real T = RadiusRatio(Radius, X);
      const Real tZY = Tan(AngleZY);
      AngleXZ = static_cast<Real>(std::atan(std::sqrt(std::fabs((T - 1.0L) / (Square(tZY) + 1)))));
      AngleXY = static_cast<Real>(std::atan(static_cast<long double>(Tan(AngleXZ)) * tZY));
      RepairQuadrants(kAboutX, X, sY, sZ, AngleXY, AngleXZ);
      break;
    }
    default:
      rt::WriteLn("kein Drehwinkel ausgesucht!");
      break;
  }
  bgi::OutTextXY(200, 10, RotationMessage);
}

}  // namespace wire3d
