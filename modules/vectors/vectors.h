// Vector arithmetic for the 3D programs' cameras, normals and visibility tests: Vector3 in
// single precision (worked in the FPU's extended precision), RealVector3 in Real.
#pragma once

#include <cmath>

#include "platform/runtime.h"

namespace vectors {

using rt::Real;
// The FPU's working precision: products of singles are exact in it.
using Ext = long double;

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};
static_assert(sizeof(Vector3) == 12);

struct RealVector3 {
  Real x = 0, y = 0, z = 0;
  bool operator==(const RealVector3&) const = default;
};

// The routines the projections call per point are inline: a call into another unit per star
// or pixel costs more than their arithmetic.

// a.x * b.x + a.y * b.y + a.z * b.z, summed from x to z.
inline Real VecDot(Vector3 a, Vector3 b) {
  return static_cast<Real>(Ext{a.x} * b.x + Ext{a.y} * b.y + Ext{a.z} * b.z);
}
// r := a x b; r may be a or b.
void VecCross(Vector3 a, Vector3 b, Vector3& r);
// v scaled to length 1 (never called with a zero vector).
void VecNormalize(Vector3& v);
// a . b > 0, decided as |a - b|^2 < |a + b|^2.
inline bool SameDirection(Vector3 a, Vector3 b) {
  const Vector3 s{static_cast<float>(Ext{a.x} + b.x), static_cast<float>(Ext{a.y} + b.y),
                  static_cast<float>(Ext{a.z} + b.z)};
  const Vector3 d{static_cast<float>(Ext{a.x} - b.x), static_cast<float>(Ext{a.y} - b.y),
                  static_cast<float>(Ext{a.z} - b.z)};
  auto squared = [](Vector3 v) { return Ext{v.x} * v.x + Ext{v.y} * v.y + Ext{v.z} * v.z; };
  return squared(d) < squared(s);
}

inline Real RealDot(const RealVector3& a, const RealVector3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
// c := a x b; both operands are copied first, so c may be a or b.
inline void RealCross(const RealVector3& a_in, const RealVector3& b_in, RealVector3& c) {
  const RealVector3 a = a_in, b = b_in;
  c.x = a.y * b.z - a.z * b.y;
  c.y = -(a.x * b.z - a.z * b.x);
  c.z = a.x * b.y - a.y * b.x;
}
// The length is taken once, before any component changes.
inline void RealNormalize(RealVector3& v) {
  const Real length = std::sqrt(RealDot(v, v));
  v.x = v.x / length;
  v.y = v.y / length;
  v.z = v.z / length;
}

}  // namespace vectors
