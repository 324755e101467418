#include "programs/cloud/cloud.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"

namespace cloud {

using vectors::Real;

std::array<vectors::RealVector3, kPoints + 1> CloudPoints;
std::array<Real, kPoints + 1> SpotX;
std::array<Real, kPoints + 1> SpotY;
std::array<Real, kPoints + 1> SpotDepth;

namespace {
constexpr int16_t kSpeedLimit = 15;
// The points ProjectCloud gave a depth, in their order: the spots a frame draws.
std::array<int16_t, kPoints> g_drawn;
int g_drawn_count = 0;
}  // namespace

bool SetUp() {
  if (!flight::StartMouse()) return false;

  vga::SetVideoMode(19);
  // A block 100 wide and high around the z axis from z = 0 to 999, the same on every run.
  for (int n = 1; n <= kPoints; ++n) {
    const Real x = rt::Random(CloudSize) - 50.0;
    const Real y = rt::Random(CloudSize) - 50.0;
    const Real z = rt::Random(CloudSize * 10);
    CloudPoints[n] = {x, y, z};
  }
  // Grey rising linearly, blue along a quarter sine: bright is white, dim light bluish.
  for (int c = 1; c <= 63; ++c) {
    const uint8_t b = static_cast<uint8_t>(rt::Round(63 * std::sin(c / 63.0 * std::numbers::pi / 2)));
    vga::SetPaletteEntry(static_cast<uint8_t>(c), static_cast<uint8_t>(c), static_cast<uint8_t>(c), b);
  }

  flight::Quit = false;
  flight::EyeDistance = 10;
  flight::Position = {0, 0, 0};
  flight::Direction = {0.001, 0, 1.001};
  flight::ViewHeight = flight::ViewWidth * 0.75;
  flight::SetupCamera();
  return true;
}

namespace {
// The cloud in order of z, for the depth band: one range of it, found by binary search. Made
// again whenever CloudPoints differs from what it was made from (the program fills it once;
// a test may move points); points whose z is not a number are in no band and left out.
struct CloudByDepth {
  std::array<vectors::RealVector3, kPoints + 1> made_from;
  std::array<Real, kPoints> z;          // ascending
  std::array<int16_t, kPoints> point;   // the point of each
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
  for (int k = 0; k < c.count; ++k) c.z[k] = CloudPoints[c.point[k]].z;
  c.made = true;
  return c;
}
}  // namespace

void ProjectCloud() {
  const Real z = flight::Position.z;
  const Real nearest_t = flight::EyeDistance / CloudSize / 2;
  std::fill(SpotDepth.begin() + 1, SpotDepth.end(), -1);
  // Only the depth band along z is tested before projecting, not x or y: the points with
  // low < z < high, taken in order of z (the order of the points matters only for drawing).
  const Real low = z - 2 * CloudSize, high = z + 2 * CloudSize;
  const CloudByDepth& by_depth = ByDepth();
  const Real* const zs = by_depth.z.data();
  const int first = static_cast<int>(std::upper_bound(zs, zs + by_depth.count, low) - zs);
  const int end = static_cast<int>(std::lower_bound(zs, zs + by_depth.count, high) - zs);
  const int band_count = std::max(end - first, 0);
  const int16_t* const band = by_depth.point.data() + first;
  std::array<flight::Projected, kPoints> seen;
  flight::Projection().ToWindowEach(
      band_count, [band](int k) -> const vectors::RealVector3& { return CloudPoints[band[k]]; },
      flight::EyeDistance, seen.data());
  // The points given a depth, marked by number so that they are listed in their order.
  std::array<uint64_t, (kPoints + 1 + 63) / 64> drawn{};
  for (int k = 0; k < band_count; ++k) {
    const flight::Projected& w = seen[k];
    // On the window, so well within the projection's off-screen bound: its answer is that of
    // the divisors and of t alone.
    if (!(w.visible && w.u >= 0 && w.u <= 1 && w.v >= 0 && w.v <= 1)) continue;
    if (!w.ahead) continue;
    if (!(w.t > nearest_t && w.t < 10)) continue;
    const int n = band[k];
    SpotX[n] = w.u * flight::kScreenColumns;
    SpotY[n] = w.v * flight::kScreenRows;
    SpotDepth[n] = w.scaled;  // EyeDistance / t
    drawn[n / 64] |= uint64_t{1} << (n % 64);
  }
  g_drawn_count = 0;
  for (size_t word = 0; word < drawn.size(); ++word) {
    for (uint64_t bits = drawn[word]; bits != 0; bits &= bits - 1)
      g_drawn[g_drawn_count++] = static_cast<int16_t>(64 * word + static_cast<size_t>(std::countr_zero(bits)));
  }
}

void AddLight(int16_t x, int16_t y, Real b) {
  const uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  if (b < 0) b = 0;
  uint8_t c = 63;
  if (b <= 63) {
    c = static_cast<uint8_t>(vga::GetPixel(ux, uy) + rt::RoundReal(b));
    if (c > 63) c = 63;
  }
  vga::PutPixel(ux, uy, c);
}

namespace {
// The squared distance (with its 0.001) from which a spot of brightness k = 30 s adds no light:
// k / sqrt(squared) - 42 rounds to 0 there. Rounded square roots and quotients are monotone, so
// one square that passes the test stands for every larger one; infinity when none is found.
Real DarkFrom(Real k) {
  const Real r = k / 42.5;
  const Real candidate = r * r * (1 + 0x1p-30);
  return k / std::sqrt(candidate) - 42 <= 0.5 ? candidate : std::numeric_limits<Real>::infinity();
}
}  // namespace

void DrawSpot(Real x, Real y, Real depth) {
  const Real s = CloudSize / depth;
  if (s < 2) {  // a distant point: one pixel
    AddLight(static_cast<int16_t>(rt::RoundReal(x)), static_cast<int16_t>(rt::RoundReal(y)),
             63 - rt::RoundReal(depth * 20 / CloudSize));
    return;
  }
  const int32_t top = rt::RoundReal(y - s / 2), bottom = rt::RoundReal(y + s / 2);
  const int32_t left = rt::RoundReal(x - s / 2), right = rt::RoundReal(x + s / 2);
  const Real k = s * 30;
  const Real dark_from = DarkFrom(k);
  for (int32_t j = top; j <= bottom; ++j) {
    if (j < 0 || j > 199) continue;
    const Real dy = y - j, dy2 = dy * dy;
    for (int32_t i = left; i <= right; ++i) {
      if (i < 0 || i > 319) continue;
      const Real dx = x - i;
      const Real squared = dx * dx + dy2 + 0.001;
      AddLight(static_cast<int16_t>(i), static_cast<int16_t>(j),
               squared >= dark_from ? 0 : k / std::sqrt(squared) - 42);
    }
  }
}

namespace {
// DrawSpot for every spot of the frame, in their order. Most are distant single pixels: their
// sizes and lights are worked out first, two spots to an SSE2 instruction (each lane the bits
// of DrawSpot's own division), and only the near ones go through DrawSpot.
void DrawSpots() {
  using flight::detail::Both;
  using flight::detail::Pair;
  constexpr int kChunk = 64;
  for (int first = 0; first < g_drawn_count; first += kChunk) {
    const int count = std::min(kChunk, g_drawn_count - first);
    Pair sizes[kChunk / 2], lights[kChunk / 2];
    for (int k = 0; k < count; k += 2) {
      const Pair depth{SpotDepth[g_drawn[first + k]], SpotDepth[g_drawn[first + std::min(k + 1, count - 1)]]};
      sizes[k / 2] = Both(CloudSize) / depth;
      lights[k / 2] = depth * Both(20) / Both(CloudSize);
    }
    for (int k = 0; k < count; ++k) {
      const int n = g_drawn[first + k];
      if (!(sizes[k / 2][k % 2] < 2)) {
        DrawSpot(SpotX[n], SpotY[n], SpotDepth[n]);
        continue;
      }
      AddLight(static_cast<int16_t>(rt::RoundReal(SpotX[n])), static_cast<int16_t>(rt::RoundReal(SpotY[n])),
               63 - rt::RoundReal(lights[k / 2][k % 2]));
    }
  }
}
}  // namespace

void Frame() {
  flight::PlaceViewWindow();
  ProjectCloud();
  vga::ClearScreen();
  DrawSpots();
  flight::SteerCamera(kSpeedLimit);
  // The loop has no wait of its own and was paced only by the machine's speed: one vertical
  // refresh per frame stands in for that.
  vga::WaitRetrace();
}

void Main() {
  if (!SetUp()) return;
  do {
    Frame();
  } while (!flight::Quit);
  if (keys::KeyPressed()) {
    uint8_t scan;
    keys::ReadKey(scan);
  }
  vga::SetTextMode();
}

}  // namespace cloud
