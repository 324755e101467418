/*
 * Computes cross products and unit vectors in extended precision, rounding each component to
 * single when stored.
 */
#include "modules/vectors/vectors.h"

#include <cmath>

namespace vectors {

// a and b are copies, so writing r cannot disturb them.
void VecCross(Vector3 a, Vector3 b, Vector3& r) {
  r.x = static_cast<float>(Ext{a.y} * b.z - Ext{a.z} * b.y);
  r.y = static_cast<float>(-(Ext{a.x} * b.z - Ext{a.z} * b.x));
  r.z = static_cast<float>(Ext{a.x} * b.y - Ext{a.y} * b.x);
}

void VecNormalize(Vector3& v) {
  // Taken before v changes: (3, 0, 4) gives 5, then about (0.6, 0, 0.8).
  const Real len = static_cast<Real>(std::sqrt(Ext{VecDot(v, v)}));
  v.x = static_cast<float>(v.x / Ext{len});
  v.y = static_cast<float>(v.y / Ext{len});
  v.z = static_cast<float>(v.z / Ext{len});
}

}  // namespace vectors
