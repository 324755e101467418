#include "programs/cloud/cloud.h"

#include <array>
#include <cmath>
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

FastPaths Fast;

namespace {
constexpr int16_t kSpeedLimit = 15;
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

void ProjectCloud() {
  if (Fast.project_cloud) return Fast.project_cloud();  // a faster equivalent may stand in (fast.cpp)
  const Real z = flight::Position.z;
  for (int n = 1; n <= kPoints; ++n) {
    const vectors::RealVector3& p = CloudPoints[n];
    SpotDepth[n] = -1;
    // Only the depth band along z is tested before projecting, not x or y.
    if (!(z - 2 * CloudSize < p.z && p.z < z + 2 * CloudSize)) continue;
    flight::WindowPoint w;
    if (!(flight::ToWindow(p, w) && w.u >= 0 && w.u <= 1 && w.v >= 0 && w.v <= 1)) continue;
    if (!flight::IsAhead(w.q)) continue;
    if (!(w.t > flight::EyeDistance / CloudSize / 2 && w.t < 10)) continue;  // depth 1 to 200
    SpotX[n] = w.u * flight::kScreenColumns;
    SpotY[n] = w.v * flight::kScreenRows;
    SpotDepth[n] = flight::EyeDistance / w.t;
  }
}

void AddLight(int16_t x, int16_t y, Real b) {
  const uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  if (b < 0) b = 0;
  uint8_t c = 63;
  if (b <= 63) {
    c = static_cast<uint8_t>(vga::GetPixel(ux, uy) + rt::Round(b));
    if (c > 63) c = 63;
  }
  vga::PutPixel(ux, uy, c);
}

void DrawSpot(Real x, Real y, Real depth) {
  const Real s = CloudSize / depth;
  if (s < 2) {  // a distant point: one pixel
    AddLight(static_cast<int16_t>(rt::Round(x)), static_cast<int16_t>(rt::Round(y)),
             63 - rt::Round(depth * 20 / CloudSize));
    return;
  }
  for (int32_t j = rt::Round(y - s / 2); j <= rt::Round(y + s / 2); ++j) {
    for (int32_t i = rt::Round(x - s / 2); i <= rt::Round(x + s / 2); ++i) {
      if (i < 0 || i > 319 || j < 0 || j > 199) continue;
      AddLight(static_cast<int16_t>(i), static_cast<int16_t>(j),
               s * 30 / std::sqrt((x - i) * (x - i) + (y - j) * (y - j) + 0.001) - 42);
    }
  }
}

void DrawSpots() {
  if (Fast.draw_spots) return Fast.draw_spots();  // a faster equivalent may stand in (fast.cpp)
  for (int n = 1; n <= kPoints; ++n)
    if (SpotDepth[n] >= 0) DrawSpot(SpotX[n], SpotY[n], SpotDepth[n]);
}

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
