#include "modules/vectors/vectors.h"

#include <cmath>

namespace vectors {
namespace {
// The FPU's working precision: products of singles are exact in it.
using Ext = long double;
}  // namespace

Real VecDot(Vector3 a, Vector3 b) {
  return static_cast<Real>(Ext{a.x} * b.x + Ext{a.y} * b.y + Ext{a.z} * b.z);
}

void VecCross(Vector3 a, Vector3 b, Vector3& r) {
  r.x = static_cast<float>(Ext{a.y} * b.z - Ext{a.z} * b.y);
  r.y = static_cast<float>(-(Ext{a.x} * b.z - Ext{a.z} * b.x));
  r.z = static_cast<float>(Ext{a.x} * b.y - Ext{a.y} * b.x);
}

void VecNormalize(Vector3& v) {
  const Real len = static_cast<Real>(std::sqrt(Ext{VecDot(v, v)}));
  v.x = static_cast<float>(v.x / Ext{len});
  v.y = static_cast<float>(v.y / Ext{len});
  v.z = static_cast<float>(v.z / Ext{len});
}

bool SameDirection(Vector3 a, Vector3 b) {
  const Vector3 s{static_cast<float>(Ext{a.x} + b.x), static_cast<float>(Ext{a.y} + b.y),
                  static_cast<float>(Ext{a.z} + b.z)};
  const Vector3 d{static_cast<float>(Ext{a.x} - b.x), static_cast<float>(Ext{a.y} - b.y),
                  static_cast<float>(Ext{a.z} - b.z)};
  auto squared = [](Vector3 v) { return Ext{v.x} * v.x + Ext{v.y} * v.y + Ext{v.z} * v.z; };
  return squared(d) < squared(s);
}

Real RealDot(const RealVector3& a, const RealVector3& b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

void RealCross(const RealVector3& a_in, const RealVector3& b_in, RealVector3& c) {
  const RealVector3 a = a_in, b = b_in;
  c.x = a.y * b.z - a.z * b.y;
  c.y = -(a.x * b.z - a.z * b.x);
  c.z = a.x * b.y - a.y * b.x;
}

void RealNormalize(RealVector3& v) {
  const Real length = std::sqrt(RealDot(v, v));
  v.x = v.x / length;
  v.y = v.y / length;
  v.z = v.z / length;
}

}  // namespace vectors
