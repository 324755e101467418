// The window projection of a frame's points at once, in place of ToWindowEach's point by point.
//
// Why it gives the same bits: every lane of a vector instruction is an IEEE double operation
// rounded as the lone double operation would be (SSE2 on x86-64, built with
// -ffp-contract=off, so no multiply and add is fused), and each value below is formed from the
// same operands by the same operations in the same order as ToWindow forms it:
// - what depends on the camera alone is worked out once (-Right, -Up, Corner - Eye): the same
//   operations on the same globals as in every call of ToWindow;
// - ToWindow's refusals become a mask: the divisors and q.x compared with 0, |u * 319| and
//   |v * 199| with 8000 (false for NaN as fabs(NaN) <= 8000 is), and isfinite(t) as
//   |t| <= DBL_MAX (false for infinities and NaN alike). Where ToWindow stops early the lanes
//   go on with whatever the arithmetic gives; their values are not used, only the verdict;
// - t, and scale / t, are divided for every point: where ToWindow would not have got as far
//   the point is not visible anyway, and a division has no side effect that anything reads;
// - IsAhead's two sums of squares are the same expressions of q and Direction.
#include <cstdint>
#include <limits>

#include "modules/flight/flight.h"

namespace flight {

namespace {
// Two doubles worked by one instruction, each lane rounded as a lone double would be; and the
// lanes' comparison results, all ones or zero.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairMask __attribute__((vector_size(16)));
Pair Both(Real r) { return Pair{r, r}; }
Pair Abs(Pair p) { return (Pair)((PairMask)p & PairMask{INT64_MAX, INT64_MAX}); }

// What every point's projection shares: the camera as it stands.
struct Camera {
  RealVector3 eye, direction, minus_right, minus_up;
  RealVector3 corner;  // from the eye
  Real corner_x, right_x, up_x;
};

// In two passes over a chunk, u and v and then t: a pass that waits on one division at a time
// leaves the processor free to start the next points' meanwhile.
constexpr int kChunk = 64;

// Points [0, n) of a chunk; a whole chunk (kWhole) has kChunk of them, known when compiled.
template <bool kWhole>
void ProjectChunk(const Camera& c, const RealVector3* __restrict points, int n, Real scale,
                  Projected* __restrict out) {
  if constexpr (kWhole) n = kChunk;
  constexpr int kPairs = kChunk / 2;
  Pair us[kPairs], vs[kPairs], qxs[kPairs];
  PairMask solved[kPairs], ahead[kPairs];
  for (int k = 0; k < n; k += 2) {
    const RealVector3& a = points[k];
    const RealVector3& b = points[k + 1 < n ? k + 1 : k];
    const Pair qx = Pair{a.x, b.x} - Both(c.eye.x), qy = Pair{a.y, b.y} - Both(c.eye.y),
               qz = Pair{a.z, b.z} - Both(c.eye.z);
    const Pair X1 = qz * Both(c.minus_right.x) - qx * Both(c.minus_right.z);
    const Pair X2 = qy * Both(c.minus_right.x) - qx * Both(c.minus_right.y);
    const Pair Y1 = qy * Both(c.minus_up.x) - qx * Both(c.minus_up.y);
    const Pair Y2 = qz * Both(c.minus_up.x) - qx * Both(c.minus_up.z);
    const Pair W1 = qy * Both(c.corner.x) - qx * Both(c.corner.y);
    const Pair W2 = qz * Both(c.corner.x) - qx * Both(c.corner.z);
    const Pair v_divisor = X1 * Y1 - X2 * Y2, u_divisor = Y2 * X2 - Y1 * X1;
    const Pair zero = Both(0);
    vs[k / 2] = (X1 * W1 - X2 * W2) / v_divisor;
    us[k / 2] = (Y2 * W1 - Y1 * W2) / u_divisor;
    qxs[k / 2] = qx;
    solved[k / 2] = (v_divisor != zero) & (u_divisor != zero) & (qx != zero);
    const Pair dx = Both(c.direction.x), dy = Both(c.direction.y), dz = Both(c.direction.z);
    const Pair mx = qx - dx, my = qy - dy, mz = qz - dz, px = qx + dx, py = qy + dy, pz = qz + dz;
    ahead[k / 2] = mx * mx + my * my + mz * mz < px * px + py * py + pz * pz;
  }
  for (int k = 0; k < n; k += 2) {
    const Pair u = us[k / 2], v = vs[k / 2];
    const Pair t = (Both(c.corner_x) + u * Both(c.right_x) + v * Both(c.up_x) - Both(c.eye.x)) / qxs[k / 2];
    const Pair scaled = Both(scale) / t;
    const Pair far = Both(kFarOffScreen);
    const PairMask visible = solved[k / 2] & (Abs(u * Both(kScreenColumns)) <= far) &
                             (Abs(v * Both(kScreenRows)) <= far) &
                             (Abs(t) <= Both(std::numeric_limits<Real>::max()));  // finite
    for (int lane = 0; lane < 2 && k + lane < n; ++lane) {
      out[k + lane] = {u[lane], v[lane], t[lane], scaled[lane], visible[lane] != 0, ahead[k / 2][lane] != 0};
    }
  }
}

void ToWindowEachAtOnce(int count, const RealVector3* points, Real scale, Projected* out) {
  const Camera c{Eye,
                 Direction,
                 {Right.x * -1, Right.y * -1, Right.z * -1},
                 {Up.x * -1, Up.y * -1, Up.z * -1},
                 {Corner.x - Eye.x, Corner.y - Eye.y, Corner.z - Eye.z},
                 Corner.x,
                 Right.x,
                 Up.x};
  int first = 0;
  for (; first + kChunk <= count; first += kChunk) ProjectChunk<true>(c, points + first, kChunk, scale, out + first);
  if (first < count) ProjectChunk<false>(c, points + first, count - first, scale, out + first);
}
}  // namespace

FastPaths FastEquivalents() { return {ToWindowEachAtOnce}; }

}  // namespace flight
