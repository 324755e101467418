// The flight camera of ring and cloud: the view window, the projection through the eye, and
// the steering by buttons and mouse.
#include "modules/flight/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "modules/keys/keys.h"
#include "modules/mouse/mouse.h"
#include "tests/support/test_support.h"
#include "tests/support/vector_near.h"

namespace {
using testing_support::ExpectNear;
using vectors::RealVector3;

double Length(const RealVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double Dot(const RealVector3& a, const RealVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RealVector3 At(const RealVector3& base, const RealVector3& d, double k) {
  return {base.x + d.x * k, base.y + d.y * k, base.z + d.z * k};
}

// A mouse in its 0..200 range at 100, 100 and a camera at the ring's start.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    ASSERT_TRUE(mouse::MouseSoftReset() && mouse::MouseReset());
    mouse::MouseSetRange(0, 0, 200, 200);
    mouse::MouseMoveTo(100, 100);
    flight::ResetCamera();
    flight::EyeDistance = 20;
    flight::Position = {0, 0, 0};
    flight::Direction = {1, 0, 0};
    flight::SetupCamera();
    flight::PlaceViewWindow();
  }
  pc::Machine& machine() { return pc_.machine(); }
  void Steer(int frames, int16_t limit = 2) {
    for (int i = 0; i < frames; ++i) flight::SteerCamera(limit);
  }
  testing_support::MachineFixture pc_;
};

TEST_F(CameraTest, SetupCameraSpansTheWindowAcrossDirection) {
  ExpectNear(flight::Right, {0, -10, 0}, "Right");
  ExpectNear(flight::Up, {0, 0, 7.5}, "Up");
  ExpectNear(flight::Corner, {0, 5, -3.75}, "Corner");
  ExpectNear(flight::Eye, {-20, 0, 0}, "Eye");
  // The cloud's unnormalised start direction.
  flight::Direction = {0.001, 0, 1.001};
  flight::SetupCamera();
  EXPECT_NEAR(flight::Right.x, 0, 1e-12);
  EXPECT_LT(flight::Right.y, 0);
  EXPECT_NEAR(flight::Right.z, 0, 1e-12);
  EXPECT_NEAR(Length(flight::Right), 10, 1e-12);
  EXPECT_NEAR(Length(flight::Up), 7.5, 1e-12);
  EXPECT_NEAR(Dot(flight::Up, flight::Right), 0, 1e-12);
  EXPECT_NEAR(Dot(flight::Up, flight::Direction), 0, 1e-12);
}

TEST_F(CameraTest, ButtonsSetTheSpeedInTenthsUpToTheLimitAndReleasedItComesExactlyToRest) {
  struct Case {
    int16_t start_tenths;
    bool left, right;
    int frames;
    int16_t limit;
    int16_t tenths;
  };
  const Case cases[] = {
      {3, false, false, 3, 2, 0},      // no button: back to 0 in steps of 0.1
      {0, true, false, 19, 2, 19},     // left: up by 0.1 a frame ...
      {0, true, false, 40, 2, 20},     // ... until no longer below the limit
      {20, false, true, 10, 2, 0},     // right alone: down 0.2 a frame while forward
      {20, false, true, 40, 2, -20},   // then 0.1 a frame down to the limit backwards
      {-5, false, false, 5, 2, 0},
      {0, true, false, 200, 15, 150},  // the cloud's limit
      {20, true, true, 1, 2, 19},      // both: only the right one's step at the limit
  };
  for (const Case& c : cases) {
    flight::SpeedTenths = c.start_tenths;
    machine().MouseButton(0, c.left);
    machine().MouseButton(1, c.right);
    Steer(c.frames, c.limit);
    EXPECT_EQ(flight::SpeedTenths, c.tenths) << c.start_tenths << " over " << c.frames << " frames";
  }

  // A flight forward, then released: the camera stops dead and stays there.
  flight::SpeedTenths = 0;
  machine().MouseButton(1, false);
  machine().MouseButton(0, true);
  Steer(33);
  machine().MouseButton(0, false);
  Steer(20);
  EXPECT_EQ(flight::Speed(), 0.0);
  const RealVector3 rest = flight::Position;
  EXPECT_GT(rest.x, 40);
  Steer(50);
  EXPECT_EQ(flight::Position, rest);
}

TEST_F(CameraTest, SpeedMovesThePositionAlongDirection) {
  flight::SpeedTenths = 15;
  Steer(1);  // no button: 1.4 this frame
  ExpectNear(flight::Position, {1.4, 0, 0}, "Position");
}

TEST_F(CameraTest, SidewaysMotionRollsAndTheMouseIsRecentredOutside50To150) {
  struct Case {
    int dx;
    double roll;
    int16_t mouse_after;
  };
  const Case cases[] = {{10, -0.02, 110}, {60, -0.12, 100}, {-51, 0.102, 100}, {-20, 0.04, 80}};
  for (const Case& c : cases) {
    flight::Right = {0, -10, 0};
    flight::Up = {0, 0, 7.5};
    mouse::MouseMoveTo(100, 100);
    flight::LastMouseX = 100;
    machine().MouseMotion(c.dx, 0);
    Steer(1);
    EXPECT_NEAR(flight::RollAngle, c.roll, 1e-15) << c.dx;
    EXPECT_EQ(flight::LastMouseX, c.mouse_after) << c.dx;
    EXPECT_EQ(machine().mouse.x(), c.mouse_after) << c.dx;
    const double a = c.roll;
    ExpectNear(flight::Up, {0, -7.5 * std::sin(a), 7.5 * std::cos(a)}, "Up");
    ExpectNear(flight::Right, {0, -10 * std::cos(a), -10 * std::sin(a)}, "Right");
    ExpectNear(flight::Direction, {1, 0, 0}, "Direction");
  }
}

TEST_F(CameraTest, ForwardMotionPitchesDirectionTowardUp) {
  machine().MouseMotion(0, -10);  // to 90
  Steer(1);
  const double a = 0.02;
  EXPECT_NEAR(flight::PitchAngle, a, 1e-15);
  ExpectNear(flight::Direction, {std::cos(a), 0, std::sin(a)}, "Direction");
  ExpectNear(flight::Up, {-7.5 * std::sin(a), 0, 7.5 * std::cos(a)}, "Up");
  ExpectNear(flight::Right, {0, -10, 0}, "Right");
  EXPECT_EQ(machine().mouse.y(), 90);
  EXPECT_EQ(flight::LastMouseY, 90);
}

TEST_F(CameraTest, AnyKeySetsQuitAndTheFrameIsStillSteered) {
  ASSERT_TRUE(machine().PushKey(0, 72));  // an extended key: character 0, scan code
  machine().MouseButton(0, true);
  machine().MouseMotion(10, 0);
  Steer(1);
  EXPECT_TRUE(flight::Quit);
  EXPECT_FALSE(keys::KeyPressed());
  EXPECT_EQ(flight::SpeedTenths, 1);
  EXPECT_NEAR(flight::RollAngle, -0.02, 1e-15);
}

TEST_F(CameraTest, ProjectionOntoTheWindow) {
  const RealVector3 d = flight::Direction, c = flight::Corner, e = flight::Eye;
  const RealVector3 far_corner = At(At(c, flight::Right, 1), flight::Up, 1);
  struct Case {
    RealVector3 p;
    double u, v, t;
    bool ahead;
  };
  const Case cases[] = {
      {At(e, d, 60), 0.5, 0.5, 1.0 / 3, true},  // straight ahead, depth 60
      {c, 0, 0, 1, true},                       // on the window: its corner
      {At(e, {far_corner.x - e.x, far_corner.y - e.y, far_corner.z - e.z}, 3), 1, 1, 1.0 / 3, true},
      {At(e, d, -30), 0.5, 0.5, -2.0 / 3, false},  // behind the eye
  };
  for (const Case& k : cases) {
    flight::WindowPoint w;
    ASSERT_TRUE(flight::ToWindow(k.p, w));
    EXPECT_NEAR(w.u, k.u, 1e-12);
    EXPECT_NEAR(w.v, k.v, 1e-12);
    EXPECT_NEAR(w.t, k.t, 1e-12);
    EXPECT_EQ(flight::IsAhead(w.q), k.ahead);
  }
}

TEST_F(CameraTest, APointWithoutAUsableProjectionIsNotVisible) {
  const RealVector3 e = flight::Eye;
  const RealVector3 cases[] = {
      {e.x, e.y + 5, e.z + 1},     // the eye's own x: the divisor q.x is 0
      e,                           // the eye itself
      {e.x + 1e-9, e.y + 50, e.z},  // nearly beside the eye: far off the screen
  };
  for (const RealVector3& p : cases) {
    flight::WindowPoint w;
    EXPECT_FALSE(flight::ToWindow(p, w)) << p.x << "," << p.y << "," << p.z;
  }
  // The bound that keeps screen positions in the 16-bit line drawing's reach: 8000 pixels.
  flight::WindowPoint w;
  EXPECT_TRUE(flight::ToWindow({e.x + 1, e.y - 12, e.z}, w));  // 24 widths to the right
  EXPECT_NEAR(w.u * 319, 24.5 * 319, 1e-9);
  EXPECT_FALSE(flight::ToWindow({e.x + 1, e.y - 12.5, e.z}, w));
  EXPECT_FALSE(flight::ToWindow({e.x + 1, e.y, e.z + 20}, w));  // 53 heights down
}

bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Projects `points` through ToWindowEach's plain procedure and through its faster equivalent.
struct BothWays {
  std::vector<flight::Projected> plain, fast;
};
BothWays ProjectBothWays(const std::vector<RealVector3>& points, double scale) {
  const int count = static_cast<int>(points.size());
  BothWays r{std::vector<flight::Projected>(points.size()), std::vector<flight::Projected>(points.size())};
  flight::Fast = {};
  flight::ToWindowEach(count, points.data(), scale, r.plain.data());
  flight::Fast = flight::FastEquivalents();
  flight::ToWindowEach(count, points.data(), scale, r.fast.data());
  flight::Fast = {};
  return r;
}

// The frame's projection at once against the plain one, point by point: the same verdict and
// IsAhead for every point, and u, v, t and scale / t bit for bit where the point is visible.
// Batches of every length around the pairs and chunks it works in; points on the eye's own
// planes, at the eye, far off the screen, behind it and not a number, and points placed one
// unit in the last place either side of the off-screen bound and of the window's edges.
TEST_F(CameraTest, TheFramesProjectionAtOnceGivesThePlainOnesBits) {
  ASSERT_NE(flight::FastEquivalents().to_window_each, nullptr);
  std::mt19937 gen(7);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  const int counts[] = {1, 2, 3, 63, 64, 65, 127, 128, 129, 400, 1500};
  int visible = 0, hidden = 0;
  for (int camera = 0; camera < 120; ++camera) {
    flight::Position = {real(-500, 500), real(-500, 500), real(-500, 500)};
    flight::Direction = {real(-1, 1), real(-1, 1), real(-1, 1)};
    if (camera % 10 == 0) flight::Direction = {0, 0, 1};  // a window edge parallel to the eliminated axis
    flight::SetupCamera();
    flight::PlaceViewWindow();
    const int count = counts[camera % std::size(counts)];
    std::vector<RealVector3> points;
    for (int n = 0; n < count; ++n) {
      RealVector3 p = At(flight::Position, {real(-1, 1), real(-1, 1), real(-1, 1)}, real(0, 400));
      if (n % 97 == 5) p.x = flight::Eye.x;
      if (n % 89 == 7) p = flight::Eye;
      if (n % 83 == 11) p.y = std::nan("");
      if (n % 79 == 13) p = At(flight::Eye, flight::Right, real(-50, 50));  // on the eye's window plane
      if (n % 7 == 3) {
        // Through the window at u or v on an edge of the screen or of the bound, nudged.
        const double edges[] = {0, 1, 8000.0 / 319, -8000.0 / 319, 8000.0 / 199};
        const double e = edges[static_cast<size_t>(n / 7) % std::size(edges)];
        const double other = real(0, 1);
        const bool along_u = n % 2 == 0;
        RealVector3 on = At(At(flight::Corner, flight::Right, along_u ? e : other), flight::Up, along_u ? other : e);
        on = At(flight::Eye, {on.x - flight::Eye.x, on.y - flight::Eye.y, on.z - flight::Eye.z}, real(0.5, 40));
        const int ulps = n % 3 - 1;
        for (double* c : {&on.x, &on.y, &on.z})
          for (int k = 0; k < std::abs(ulps); ++k) *c = std::nextafter(*c, ulps > 0 ? 1e300 : -1e300);
        p = on;
      }
      points.push_back(p);
    }
    const double scale = real(0.5, 30);
    const BothWays seen = ProjectBothWays(points, scale);
    for (int n = 0; n < count; ++n) {
      const flight::Projected &plain = seen.plain[n], &fast = seen.fast[n];
      ASSERT_EQ(fast.visible, plain.visible) << camera << " " << n;
      ASSERT_EQ(fast.ahead, plain.ahead) << camera << " " << n;
      if (!plain.visible) {
        ++hidden;
        continue;
      }
      ++visible;
      ASSERT_TRUE(SameBits(fast.u, plain.u) && SameBits(fast.v, plain.v) && SameBits(fast.t, plain.t) &&
                  SameBits(fast.scaled, plain.scaled))
          << camera << " " << n;
    }
  }
  EXPECT_GT(visible, 5000);
  EXPECT_GT(hidden, 1000);
}

}  // namespace
