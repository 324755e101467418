#include "programs/ring/ring.h"

#include <cmath>
#include <numbers>

#include "modules/flight/flight.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "platform/runtime.h"

namespace ring {

std::array<vectors::RealVector3, kPoints> RingPoints;
std::array<int16_t, kPoints> ScreenX;
std::array<int16_t, kPoints> ScreenY;
std::array<uint8_t, kPoints> Shade;

namespace {
constexpr int16_t kSpeedLimit = 2;
constexpr vectors::Real kInner = 100, kOuter = 120, kHalfHeight = 10;
}  // namespace

bool SetUp() {
  // Tested before the mode switch below, because Main returns on failure without going back to
  // text mode.
  if (!flight::StartMouse()) return false;

  vgax::InitModeX();
  vgax::ClearAllPages();
  for (int i = 0; i < kSections; ++i) {
    // Sections are 3.6 degrees apart: i = 25 gives a quarter turn, so its points lie on the y axis
    // at 100 and 120.
    const vectors::Real a = i / 100.0 * std::numbers::pi * 2;
    const vectors::Real c = std::cos(a), s = std::sin(a);
    RingPoints[4 * i] = {kInner * c, kInner * s, kHalfHeight};
    RingPoints[4 * i + 1] = {kInner * c, kInner * s, -kHalfHeight};
    RingPoints[4 * i + 2] = {kOuter * c, kOuter * s, -kHalfHeight};
    RingPoints[4 * i + 3] = {kOuter * c, kOuter * s, kHalfHeight};
  }
  for (int c = 1; c <= 63; ++c) {
    const uint8_t grey = static_cast<uint8_t>(c);
    vga::SetPaletteEntry(grey, grey, grey, grey);
  }

  // Main's loop ends on this flag, so a value left by an earlier flight must not survive.
  flight::Quit = false;
  vgax::SetWorkPage(0);
  vgax::ShowPage(0);
  flight::EyeDistance = 20;
  flight::Position = {0.01, 0.01, 0.01};
  flight::Direction = {1, 0, 0};
  flight::ViewHeight = flight::ViewWidth * 0.75;
  flight::SetupCamera();
  return true;
}

void ProjectRing() {
  if (Fast.project_ring) return Fast.project_ring();  // a faster equivalent may stand in (fast.cpp)
  const vectors::RealVector3& eye = flight::Eye;
  for (int n = 0; n < kPoints; ++n) {
    const vectors::RealVector3& p = RingPoints[n];
    if (!(std::fabs(eye.x - p.x) < kFarLimit && std::fabs(eye.y - p.y) < kFarLimit &&
          std::fabs(eye.z - p.z) < kFarLimit)) {
      ScreenX[n] = ScreenY[n] = 0;  // too far on some axis; the shade stays as it was
      continue;
    }
    flight::WindowPoint w;
    // Unlimited u and v: points beside the window lie off the screen, and the lines are clipped.
    if (flight::ToWindow(p, w) && flight::IsAhead(w.q) && w.t < 1) {
      ScreenX[n] = static_cast<int16_t>(rt::Round(w.u * flight::kScreenColumns));
      ScreenY[n] = static_cast<int16_t>(rt::Round(w.v * flight::kScreenRows));
      // 63 just beyond the window, one step darker per 10 units of depth; the low 8 bits.
      Shade[n] = static_cast<uint8_t>(63 - rt::Trunc((1 / w.t - 1) * 2));
    } else {
      ScreenX[n] = ScreenY[n] = kNotDrawable;
    }
  }
}

void DrawRing() {
  vgax::ClearWorkPage();
  // Section 99 is reached only as the neighbour of section 98: the ring shows a gap there.
  for (int i = 0; i < kSections - 1; ++i) {
    const int b = 4 * i;
    bool drawable = true;
    // Testing X is enough, since both coordinates are marked together. One marked corner drops the
    // section's square and its edges to the next one.
    for (int k = 0; k < 4; ++k) drawable = drawable && ScreenX[b + k] > kNotDrawable;
    if (!drawable) continue;
    const uint8_t colour = Shade[b];
    auto line = [colour](int from, int to) {
      vgax::ClippedLineX(ScreenX[from], ScreenY[from], ScreenX[to], ScreenY[to], colour);
    };
    for (int k = 0; k < 4; ++k) line(b + k, b + (k + 1) % 4);  // the section's square
    // The edges to the next section, whose points are taken as they are, marked or not.
    for (int k = 0; k < 4; ++k) line(b + k, b + 4 + k);
  }
}

void Frame() {
  flight::PlaceViewWindow();
  ProjectRing();
  DrawRing();
  flight::SteerCamera(kSpeedLimit);
  // The page just drawn becomes the visible one, and the next frame is drawn on the other.
  if (vgax::WorkPage == 0) {
    vgax::SetWorkPage(1);
    vgax::ShowPage(0);
  } else {
    vgax::SetWorkPage(0);
    vgax::ShowPage(1);
  }
}

FastPaths Fast;

void Main() {
  if (!SetUp()) return;
  do {
    Frame();
  } while (!flight::Quit);
  vga::SetTextMode();
}

}  // namespace ring
