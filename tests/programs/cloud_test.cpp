#include "programs/cloud/cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"
#include "tests/support/test_support.h"

namespace {
using vectors::RealVector3;

RealVector3 Along(const RealVector3& from, const RealVector3& to, double k) {
  return {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.z + (to.z - from.z) * k};
}

class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::SetRandSeed(0);  // as at the start of a run
    keys::StartUp();
    vga::StartUp();
  }
  const uint8_t* Screen() { return pc_.machine().vga.vram().data(); }
  // A window point in world space, beyond the window by the factor k along the ray from the eye.
  RealVector3 Through(double u, double v, double k) {
    const RealVector3 on = {flight::Corner.x + u * flight::Right.x + v * flight::Up.x,
                            flight::Corner.y + u * flight::Right.y + v * flight::Up.y,
                            flight::Corner.z + u * flight::Right.z + v * flight::Up.z};
    return Along(flight::Eye, on, k);
  }
  testing_support::MachineFixture pc_;
};

TEST_F(CloudTest, SetUpBuildsTheSameCloudEveryRunAndTheBluishPalette) {
  ASSERT_TRUE(cloud::SetUp());
  EXPECT_EQ(pc_.machine().vga.mode(), 0x13);
  const auto points = cloud::CloudPoints;
  double min_z = 1e9, max_z = -1e9;
  for (int n = 1; n <= cloud::kPoints; ++n) {
    const RealVector3& p = points[n];
    EXPECT_TRUE(p.x >= -50 && p.x <= 49 && p.y >= -50 && p.y <= 49 && p.z >= 0 && p.z <= 999) << n;
    EXPECT_EQ(p.x, std::trunc(p.x));
    min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
  }
  EXPECT_LT(min_z, 10);
  EXPECT_GT(max_z, 990);
  rt::SetRandSeed(0);
  ASSERT_TRUE(cloud::SetUp());
  EXPECT_EQ(cloud::CloudPoints, points);

  const auto& dac = pc_.machine().vga.dac.rgb;
  for (int c : {1, 20, 63}) {
    EXPECT_EQ(dac[c * 3 + 0], c);
    EXPECT_EQ(dac[c * 3 + 1], c);
    EXPECT_EQ(dac[c * 3 + 2], std::nearbyint(63 * std::sin(c / 63.0 * std::numbers::pi / 2))) << c;
  }
  EXPECT_EQ(dac[1 * 3 + 2], 2);
  EXPECT_EQ(flight::EyeDistance, 10);
  EXPECT_NEAR(flight::Right.y, -10, 1e-9);
}

TEST_F(CloudTest, LightAddsUpAndSaturatesAt63) {
  ASSERT_TRUE(cloud::SetUp());
  struct Case {
    uint8_t before;
    double b;
    uint8_t after;
  };
  const Case cases[] = {
      {10, 5.4, 15}, {10, 5.5, 16}, {10, 4.5, 14},  // rounded, halves to even
      {60, 10, 63}, {0, -5, 0}, {7, -0.2, 7}, {5, 63.5, 63}, {0, 63, 63}, {40, 23, 63},
  };
  for (const Case& c : cases) {
    vga::PutPixel(12, 34, c.before);
    cloud::AddLight(12, 34, c.b);
    EXPECT_EQ(vga::GetPixel(12, 34), c.after) << int{c.before} << " + " << c.b;
  }
}

TEST_F(CloudTest, SpotsAreSaturatedInTheMiddleAndCutAtTheScreenEdge) {
  ASSERT_TRUE(cloud::SetUp());
  // Depth 5: size 20. The centre is saturated; at half the size from it the light is 18.
  cloud::DrawSpot(100, 100, 5);
  EXPECT_EQ(vga::GetPixel(100, 100), 63);
  EXPECT_EQ(vga::GetPixel(110, 100), 18);
  EXPECT_EQ(vga::GetPixel(100, 90), 18);
  EXPECT_EQ(vga::GetPixel(111, 100), 0);
  EXPECT_EQ(vga::GetPixel(90, 90), 0);  // the corner: about 0
  // A distant point: one pixel of 63 - Round(depth * 20 / 100).
  cloud::DrawSpot(200.4, 50.6, 60);
  EXPECT_EQ(vga::GetPixel(200, 51), 51);
  cloud::DrawSpot(250, 50, 200);
  EXPECT_EQ(vga::GetPixel(250, 50), 23);

  // Spots over the corners and edges: nothing outside the screen is read or written.
  vga::ClearScreen();
  auto& trace = pc_.TracePorts();
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {319, 199}, {2, 190}, {318, 3}, {160, 0.4}})
    cloud::DrawSpot(x, y, 2);  // size 50
  for (const pc::PortWrite& w : trace) EXPECT_EQ(w.value, 0) << "bank " << w.value;
  EXPECT_EQ(std::count(Screen() + 64000, Screen() + 65536 * 16, 0), 65536 * 16 - 64000);
  EXPECT_EQ(vga::GetPixel(0, 0), 63);
  EXPECT_EQ(vga::GetPixel(319, 199), 63);
  EXPECT_GT(vga::GetPixel(25, 0), 0);   // the corner spot reaches 25 pixels either way ...
  EXPECT_EQ(vga::GetPixel(26, 26), 0);  // ... within its square
}

TEST_F(CloudTest, ProjectionKeepsPointsOnTheWindowInTheDepthBand) {
  ASSERT_TRUE(cloud::SetUp());
  flight::PlaceViewWindow();
  struct Case {
    RealVector3 p;
    bool drawn;
    double column;
  };
  const Case cases[] = {
      {Through(0.5, 0.5, 3), true, 159.5},    // depth 30
      {Through(0.0005, 0.3, 2), true, 0.1595},  // on the left edge: column 0
      {Through(0.9995, 0.3, 2), true, 318.8405},  // on the right edge: column 319
      {Through(1.001, 0.3, 2), false, 0},    // just beside the window
      {Through(0.5, -0.001, 2), false, 0},
      {Through(0.5, 0.5, 0.095), false, 0},  // depth 0.95: too near
      {Through(0.5, 0.5, 0.11), true, 159.5},
      {Through(0.5, 0.5, 19.9), true, 159.5},  // depth 199
      {Through(0.5, 0.5, 20.1), false, 0},   // beyond 200 along the view
      {Through(0.5, 0.5, -2), false, 0},     // behind the eye
  };
  for (size_t i = 0; i < std::size(cases); ++i) cloud::CloudPoints[i + 1] = cases[i].p;
  cloud::ProjectCloud();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int n = static_cast<int>(i + 1);
    EXPECT_EQ(cloud::SpotDepth[n] >= 0, cases[i].drawn) << i;
    if (cases[i].drawn) {
      EXPECT_NEAR(cloud::SpotX[n], cases[i].column, 1e-9) << i;
    }
  }
  EXPECT_NEAR(cloud::SpotY[1], 99.5, 1e-9);
  EXPECT_NEAR(cloud::SpotDepth[1], 30, 1e-9);

  // The depth band looks at z alone: far out along x the point ahead is still drawn.
  flight::Position.x += 5000;
  flight::PlaceViewWindow();
  cloud::CloudPoints[1] = Through(0.5, 0.5, 3);
  cloud::ProjectCloud();
  EXPECT_NEAR(cloud::SpotDepth[1], 30, 1e-9);
}

// The projection against the plain one point by point (the band, ToWindow, IsAhead, the
// depth limits) for clouds moved between frames: points on the band's edges, sharing a z, with
// a z of -0 or not a number, and cameras flown along and across the cloud.
TEST_F(CloudTest, ProjectionGivesEachPointThePlainVerdictAndBits) {
  ASSERT_TRUE(cloud::SetUp());
  std::mt19937 gen(11);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  int drawn = 0;
  for (int round = 0; round < 60; ++round) {
    flight::Position = {real(-20, 20), real(-20, 20), real(-100, 1100)};
    flight::Direction = {real(-0.3, 0.3), real(-0.3, 0.3), round % 5 == 0 ? -1.0 : 1.0};
    flight::SetupCamera();
    flight::PlaceViewWindow();
    const double z = flight::Position.z;
    if (round % 3 == 0) {  // the cloud moved: some points on the band's edges, some alike
      for (int n = 1; n <= cloud::kPoints; n += 7) {
        const double choices[] = {z - 200, z + 200, z, std::nan(""), -0.0, cloud::CloudPoints[1].z};
        cloud::CloudPoints[n].z = choices[static_cast<size_t>(n) % std::size(choices)];
      }
    }
    cloud::ProjectCloud();
    for (int n = 1; n <= cloud::kPoints; ++n) {
      const RealVector3& p = cloud::CloudPoints[n];
      flight::WindowPoint w;
      const bool seen = z - 200 < p.z && p.z < z + 200 && flight::ProjectToWindow(p, w) && w.u >= 0 && w.u <= 1 &&
                        w.v >= 0 && w.v <= 1 && flight::IsAhead(w.q) && w.t > 0.05 && w.t < 10;
      ASSERT_EQ(cloud::SpotDepth[n] >= 0, seen) << round << " " << n;
      if (!seen) {
        ASSERT_EQ(cloud::SpotDepth[n], -1) << round << " " << n;
        continue;
      }
      ++drawn;
      const double x = w.u * 319, y = w.v * 199, depth = flight::EyeDistance / w.t;
      ASSERT_EQ(std::memcmp(&cloud::SpotX[n], &x, sizeof x), 0) << round << " " << n;
      ASSERT_EQ(std::memcmp(&cloud::SpotY[n], &y, sizeof y), 0) << round << " " << n;
      ASSERT_EQ(std::memcmp(&cloud::SpotDepth[n], &depth, sizeof depth), 0) << round << " " << n;
    }
  }
  EXPECT_GT(drawn, 2000);
}

// Spots as plainly written: the light of every pixel worked out and added. The program skips
// the square root where no light can be added; the screen must come out the same.
// Returns the pixels the spot covers on the screen: each is written, lit or not.
uint64_t PlainSpot(std::vector<uint8_t>& screen, double x, double y, double depth) {
  const double s = cloud::CloudSize / depth;
  uint64_t covered = 0;
  auto add = [&screen, &covered](int32_t i, int32_t j, double b) {
    ++covered;
    if (b < 0) b = 0;
    uint8_t& c = screen[j * 320 + i];
    c = b <= 63 ? static_cast<uint8_t>(std::min(static_cast<uint8_t>(c + rt::Round(b)), uint8_t{63})) : 63;
  };
  if (s < 2) {
    add(rt::Round(x), rt::Round(y), 63 - rt::Round(depth * 20 / cloud::CloudSize));
    return covered;
  }
  for (int32_t j = rt::Round(y - s / 2); j <= rt::Round(y + s / 2); ++j) {
    for (int32_t i = rt::Round(x - s / 2); i <= rt::Round(x + s / 2); ++i) {
      if (j < 0 || j > 199 || i < 0 || i > 319) continue;
      const double dx = x - i, dy = y - j;
      add(i, j, s * 30 / std::sqrt(dx * dx + dy * dy + 0.001) - 42);
    }
  }
  return covered;
}

TEST_F(CloudTest, SpotsAddTheSameLightAsEveryPixelWorkedOut) {
  ASSERT_TRUE(cloud::SetUp());
  vga::ClearScreen();
  std::vector<uint8_t> expected(64000);
  std::mt19937 gen(5);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  for (int round = 0; round < 4000; ++round) {
    if (round % 100 == 0) {  // a fresh screen now and then, so that the sums do not all saturate
      vga::ClearScreen();
      std::fill(expected.begin(), expected.end(), 0);
    }
    // Depths from the nearest spot the projection lets through to single pixels.
    const double depth = std::exp(real(std::log(0.5), std::log(80)));
    // A single pixel lies on the screen as the projection leaves it; discs may hang over.
    const bool pixel = cloud::CloudSize / depth < 2;
    const double x = pixel ? real(0, 319) : real(-20, 340), y = pixel ? real(0, 199) : real(-20, 220);
    const uint64_t written = pc_.machine().vga.video_memory().bytes_written();
    cloud::DrawSpot(x, y, depth);
    const uint64_t covered = PlainSpot(expected, x, y, depth);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), Screen())) << round << ": depth " << depth;
    // The machine sees the same writes: the time saved is the host's arithmetic alone.
    ASSERT_EQ(pc_.machine().vga.video_memory().bytes_written() - written, covered) << round;
  }
}

TEST_F(CloudTest, EachFrameClearsDrawsAndTakesOneVerticalRefresh) {
  ASSERT_TRUE(cloud::SetUp());
  cloud::Frame();
  const std::vector<uint8_t> first(Screen(), Screen() + 64000);
  EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint8_t p) { return p != 0; }), 100);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 63);
  const int64_t start = pc_.machine().now_ns();
  cloud::Frame();
  EXPECT_NEAR((pc_.machine().now_ns() - start) * 70.086 / 1e9, 1.0, 0.01);
  // Standing still, the next frame is the same picture, not one drawn over the other.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), Screen()));
}

// A frame draws its spots as DrawSpot draws each point with a depth, in their order: the same
// screen, the same bytes written and the same port writes, all through a flight that speeds
// forward (near spots grow to discs), turns and slows down again.
TEST_F(CloudTest, FramesDrawEverySpotAsDrawSpotDoes) {
  ASSERT_TRUE(cloud::SetUp());
  pc::Machine& m = pc_.machine();
  int discs = 0, pixels = 0;
  for (int frame = 0; frame < 160; ++frame) {
    if (frame == 0) m.MouseButton(0, true);
    if (frame == 60) m.MouseButton(0, false);
    if (frame % 7 == 3) m.MouseMotion(frame % 2 ? 4 : -3, frame % 3 ? 2 : -2);
    const RealVector3 position = flight::Position, direction = flight::Direction, right = flight::Right,
                      up = flight::Up;
    const int16_t speed = flight::SpeedTenths;
    auto& trace = pc_.TracePorts();
    const uint64_t before = m.vga.video_memory().bytes_written();
    cloud::Frame();
    const uint64_t written = m.vga.video_memory().bytes_written() - before;
    const std::vector<pc::PortWrite> ports = trace;
    const std::vector<uint8_t> screen(Screen(), Screen() + 64000);
    // The same frame point by point: the camera as it was, the spots drawn one by one.
    flight::Position = position, flight::Direction = direction, flight::Right = right, flight::Up = up;
    flight::SpeedTenths = speed;
    pc_.TracePorts();
    const uint64_t plain_before = m.vga.video_memory().bytes_written();
    flight::PlaceViewWindow();
    cloud::ProjectCloud();
    vga::ClearScreen();
    for (int n = 1; n <= cloud::kPoints; ++n) {
      if (cloud::SpotDepth[n] < 0) continue;
      cloud::DrawSpot(cloud::SpotX[n], cloud::SpotY[n], cloud::SpotDepth[n]);
      (cloud::CloudSize / cloud::SpotDepth[n] < 2 ? pixels : discs)++;
    }
    ASSERT_EQ(m.vga.video_memory().bytes_written() - plain_before, written) << frame;
    ASSERT_TRUE(std::equal(screen.begin(), screen.end(), Screen())) << frame;
    ASSERT_EQ(trace, ports) << frame;
    flight::Position = position, flight::Direction = direction, flight::Right = right, flight::Up = up;
    flight::SpeedTenths = speed;
    flight::SteerCamera(15);  // as the frame went on
  }
  EXPECT_GT(discs, 100);
  EXPECT_GT(pixels, 10000);
}

}  // namespace
