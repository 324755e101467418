// Edges in perspective: a point at depth z is scaled by (1 - z / 800), in the 16-bit integer
// arithmetic the objects are sized for (their radius stays near 175, so x * z fits).
#include "modules/wire3d/wire3d.h"
#include "platform/bgi/graph.h"

namespace wire3d {
namespace {
int16_t Scaled(int16_t v, int16_t z) {
  const auto product = static_cast<int16_t>(v * z);  // wraps as a 16-bit product would
  return static_cast<int16_t>(v - product / 800);
}
int16_t Add16(int a, int b) { return static_cast<int16_t>(a + b); }
}  // namespace

void Line3D(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2) {
  const int16_t cx = static_cast<int16_t>(bgi::GetMaxX() / 2), cy = static_cast<int16_t>(bgi::GetMaxY() / 2);
  x1 = Scaled(x1, z1);
  y1 = Scaled(y1, z1);
  x2 = Scaled(x2, z2);
  y2 = Scaled(y2, z2);
  const bool behind = Add16(z1, z2) > 0;  // the edge's mean depth is behind the centre plane
  if (behind) bgi::SetColor(12);
  bgi::Line(Add16(x1, cx), Add16(cy, -y1), Add16(x2, cx), Add16(cy, -y2));
  if (behind) bgi::SetColor(15);
}

}  // namespace wire3d
