// Vector arithmetic for the 3D programs' cameras, normals and visibility tests: Vector3 in
// single precision (worked in the FPU's extended precision), RealVector3 in Real.
#pragma once

#include "platform/runtime.h"

namespace vectors {

using rt::Real;

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};
static_assert(sizeof(Vector3) == 12);

struct RealVector3 {
  Real x = 0, y = 0, z = 0;
  bool operator==(const RealVector3&) const = default;
};

// a.x * b.x + a.y * b.y + a.z * b.z, summed from x to z.
Real VecDot(Vector3 a, Vector3 b);
// r := a x b; r may be a or b.
void VecCross(Vector3 a, Vector3 b, Vector3& r);
// v scaled to length 1 (never called with a zero vector).
void VecNormalize(Vector3& v);
// a . b > 0, decided as |a - b|^2 < |a + b|^2.
bool SameDirection(Vector3 a, Vector3 b);

Real RealDot(const RealVector3& a, const RealVector3& b);
// c := a x b; both operands are copied first, so c may be a or b.
void RealCross(const RealVector3& a, const RealVector3& b, RealVector3& c);
// The length is taken once, before any component changes.
void RealNormalize(RealVector3& v);

}  // namespace vectors
