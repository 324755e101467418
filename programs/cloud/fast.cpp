// ProjectCloud and DrawSpots for a whole frame at once.
//
// ProjectCloud: only the points of the depth band are projected, and those are one range of
// the cloud in order of z, found by binary search. Why it gives the same results: the band is
// low < z < high, and in an ascending list of z that is the range from the first z above low
// to the first z not below high; a z that is not a number is in no band (its comparisons
// fail) and is left out of the list. The band's points are projected by flight::ToWindowEach,
// which gives each ToWindow's verdict, IsAhead of q and, where visible, u, v, t and
// EyeDistance / t bit for bit; the remaining tests are the plain ones in the plain order, and
// the points outside the band get the plain -1. Which order the band's points are projected in
// does not matter: each writes only its own SpotX, SpotY and SpotDepth.
//
// DrawSpots: most spots are distant single pixels, whose size and light are divided two to an
// SSE2 instruction (each lane the bits of DrawSpot's own division). Within a near spot, the
// square root is skipped where no light can be added: from a squared distance `dark_from` on,
// k / sqrt(squared) - 42 rounds to 0 or below (k = 30 s). A rounded square root and a rounded
// quotient are monotone in their operands, so one square that passes the test stands for every
// larger one; the candidate is tested with the very operations that a pixel there would use.
// Every pixel is still read and written as the plain one is: the same bytes, in the same order.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/flight/flight.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"
#include "programs/cloud/cloud.h"

namespace cloud {

using vectors::Real;

namespace {
// The cloud in order of z, made again whenever CloudPoints differs from what it was made from
// (the program fills it once; a test may move points).
struct CloudByDepth {
  std::array<vectors::RealVector3, kPoints + 1> made_from;
  std::array<Real, kPoints> z;         // ascending
  std::array<int16_t, kPoints> point;  // the number of each
  std::array<vectors::RealVector3, kPoints> points;  // and the point itself
  int count = 0;
  bool made = false;
};
CloudByDepth g_by_depth;

const CloudByDepth& ByDepth() {
  CloudByDepth& c = g_by_depth;
  if (c.made && std::memcmp(c.made_from.data(), CloudPoints.data(), sizeof CloudPoints) == 0) return c;
  c.made_from = CloudPoints;
  c.count = 0;
  for (int n = 1; n <= kPoints; ++n)
    if (!std::isnan(CloudPoints[n].z)) c.point[c.count++] = static_cast<int16_t>(n);
  std::sort(c.point.begin(), c.point.begin() + c.count,
            [](int16_t a, int16_t b) { return CloudPoints[a].z < CloudPoints[b].z; });
  for (int k = 0; k < c.count; ++k) {
    c.points[k] = CloudPoints[c.point[k]];
    c.z[k] = c.points[k].z;
  }
  c.made = true;
  return c;
}

void ProjectBand() {
  const Real z = flight::Position.z;
  const Real nearest_t = flight::EyeDistance / CloudSize / 2;
  std::fill(SpotDepth.begin() + 1, SpotDepth.end(), -1);
  const Real low = z - 2 * CloudSize, high = z + 2 * CloudSize;
  const CloudByDepth& by_depth = ByDepth();
  const Real* const zs = by_depth.z.data();
  const int first = static_cast<int>(std::upper_bound(zs, zs + by_depth.count, low) - zs);
  const int end = static_cast<int>(std::lower_bound(zs, zs + by_depth.count, high) - zs);
  const int band_count = std::max(end - first, 0);
  const int16_t* const band = by_depth.point.data() + first;
  std::array<flight::Projected, kPoints> seen;
  flight::ToWindowEach(band_count, by_depth.points.data() + first, flight::EyeDistance, seen.data());
  for (int k = 0; k < band_count; ++k) {
    const flight::Projected& w = seen[k];
    if (!(w.visible && w.u >= 0 && w.u <= 1 && w.v >= 0 && w.v <= 1)) continue;
    if (!w.ahead) continue;
    if (!(w.t > nearest_t && w.t < 10)) continue;
    const int n = band[k];
    SpotX[n] = w.u * flight::kScreenColumns;
    SpotY[n] = w.v * flight::kScreenRows;
    SpotDepth[n] = w.scaled;  // EyeDistance / t
  }
}

// AddLight with the SSE unit's rounding (rt::RoundReal is rt::Round of a double).
void AddLightQuickly(int16_t x, int16_t y, Real b) {
  const uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  if (b < 0) b = 0;
  uint8_t c = 63;
  if (b <= 63) {
    c = static_cast<uint8_t>(vga::GetPixel(ux, uy) + rt::RoundReal(b));
    if (c > 63) c = 63;
  }
  vga::PutPixel(ux, uy, c);
}

// The squared distance (with its 0.001) from which a spot of brightness k = 30 s adds no light;
// infinity when the candidate does not pass.
Real DarkFrom(Real k) {
  const Real r = k / 42.5;
  const Real candidate = r * r * (1 + 0x1p-30);
  return k / std::sqrt(candidate) - 42 <= 0.5 ? candidate : std::numeric_limits<Real>::infinity();
}

// DrawSpot of a near spot (s >= 2).
void DrawNearSpot(Real x, Real y, Real s) {
  const int32_t top = rt::RoundReal(y - s / 2), bottom = rt::RoundReal(y + s / 2);
  const int32_t left = rt::RoundReal(x - s / 2), right = rt::RoundReal(x + s / 2);
  const Real k = s * 30;
  const Real dark_from = DarkFrom(k);
  for (int32_t j = std::max(top, 0); j <= std::min(bottom, 199); ++j) {
    const Real dy = y - j, dy2 = dy * dy;
    for (int32_t i = std::max(left, 0); i <= std::min(right, 319); ++i) {
      const Real dx = x - i;
      const Real squared = dx * dx + dy2 + 0.001;
      AddLightQuickly(static_cast<int16_t>(i), static_cast<int16_t>(j),
                      squared >= dark_from ? 0 : k / std::sqrt(squared) - 42);
    }
  }
}

typedef double Pair __attribute__((vector_size(16)));

// The points with a depth, in their order, into drawn; their count. Eight depths are compared
// with 0 at a time (an ordered comparison, false for NaN and true for -0, as >= is).
int PointsWithADepth(std::array<int16_t, kPoints>& drawn) {
  int count = 0;
  int n = 1;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  for (; n + 8 <= kPoints + 1; n += 8) {
    const double* d = SpotDepth.data() + n;
    auto two = [d, zero](int k) {
      return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpge_pd(_mm_loadu_pd(d + k), zero))) << k;
    };
    unsigned bits = two(0) | two(2) | two(4) | two(6);
    for (; bits != 0; bits &= bits - 1) drawn[count++] = static_cast<int16_t>(n + std::countr_zero(bits));
  }
#endif
  for (; n <= kPoints; ++n)
    if (SpotDepth[n] >= 0) drawn[count++] = static_cast<int16_t>(n);
  return count;
}

void DrawSpotsQuickly() {
  std::array<int16_t, kPoints> drawn;
  const int count = PointsWithADepth(drawn);
  constexpr int kChunk = 64;
  for (int first = 0; first < count; first += kChunk) {
    const int n_chunk = std::min(kChunk, count - first);
    Pair sizes[kChunk / 2], lights[kChunk / 2];
    for (int k = 0; k < n_chunk; k += 2) {
      const Pair depth{SpotDepth[drawn[first + k]], SpotDepth[drawn[first + std::min(k + 1, n_chunk - 1)]]};
      sizes[k / 2] = Pair{CloudSize, CloudSize} / depth;
      lights[k / 2] = depth * Pair{20, 20} / Pair{CloudSize, CloudSize};
    }
    for (int k = 0; k < n_chunk; ++k) {
      const int n = drawn[first + k];
      const Real s = sizes[k / 2][k % 2];
      if (!(s < 2)) {
        DrawNearSpot(SpotX[n], SpotY[n], s);
        continue;
      }
      AddLightQuickly(static_cast<int16_t>(rt::RoundReal(SpotX[n])), static_cast<int16_t>(rt::RoundReal(SpotY[n])),
                      63 - rt::RoundReal(lights[k / 2][k % 2]));
    }
  }
}
}  // namespace

FastPaths FastEquivalents() { return {ProjectBand, DrawSpotsQuickly}; }

}  // namespace cloud
