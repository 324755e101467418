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

bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// ProjectCloud's faster equivalent against the plain one point by point, for clouds moved
// between frames: points on the band's edges and one unit in the last place either side, points
// sharing a z, with a z of -0 or not a number, and cameras flown along and across the cloud.
TEST_F(CloudTest, TheFastProjectionGivesEachPointThePlainVerdictAndBits) {
  ASSERT_TRUE(cloud::SetUp());
  ASSERT_NE(cloud::FastEquivalents().project_cloud, nullptr);
  flight::Fast = flight::FastEquivalents();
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
        const double choices[] = {z - 200, z + 200, std::nextafter(z - 200, -1e9), std::nextafter(z - 200, 1e9),
                                  std::nextafter(z + 200, -1e9), std::nextafter(z + 200, 1e9), z, std::nan(""),
                                  -0.0, cloud::CloudPoints[1].z};
        cloud::CloudPoints[n].z = choices[static_cast<size_t>(n / 7) % std::size(choices)];
      }
    }
    cloud::SpotX.fill(-5), cloud::SpotY.fill(-5);
    cloud::Fast = {};
    cloud::ProjectCloud();
    const auto x = cloud::SpotX, y = cloud::SpotY, depth = cloud::SpotDepth;
    cloud::SpotX.fill(-5), cloud::SpotY.fill(-5);
    cloud::Fast = cloud::FastEquivalents();
    cloud::ProjectCloud();
    for (int n = 1; n <= cloud::kPoints; ++n) {
      ASSERT_TRUE(SameBits(cloud::SpotDepth[n], depth[n])) << round << " " << n;
      ASSERT_TRUE(SameBits(cloud::SpotX[n], x[n]) && SameBits(cloud::SpotY[n], y[n])) << round << " " << n;
      drawn += depth[n] >= 0;
    }
  }
  cloud::Fast = {};
  flight::Fast = {};
  EXPECT_GT(drawn, 2000);
}

// What drawing the spots did to the machine: the screen, the bytes written and the port writes.
struct Drawn {
  std::vector<uint8_t> screen;
  uint64_t written;
  std::vector<pc::PortWrite> ports;
};

// DrawSpots' faster equivalent against the plain one, spot by spot on a screen already lit
// (light adds to what is there, above 63 too): the same bytes in the same order. Depths from
// the nearest spot the projection lets through to single pixels, spots over the screen's edges,
// and pixels placed one unit in the last place either side of where a near spot's light comes
// to round to 0.
TEST_F(CloudTest, TheFastSpotsAddTheSameLightInTheSameOrder) {
  ASSERT_TRUE(cloud::SetUp());
  ASSERT_NE(cloud::FastEquivalents().draw_spots, nullptr);
  std::mt19937 gen(5);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  int discs = 0;
  for (int round = 0; round < 300; ++round) {
    cloud::SpotDepth.fill(-1);
    for (int k = 0; k < 12; ++k) {
      const int n = static_cast<int>(real(1, cloud::kPoints + 1));
      double depth = std::exp(real(std::log(0.5), std::log(80)));
      const bool pixel = cloud::CloudSize / depth < 2;
      double x = pixel ? real(0, 319) : real(-20, 340), y = pixel ? real(0, 199) : real(-20, 220);
      if (!pixel && k % 3 == 0) {
        // The pixel (i, Round(y)) a little inside the distance where the light rounds to 0:
        // (x - i)^2 + 0.001 = (30 s / 42.5)^2, to within a few units in the last place.
        y = std::nearbyint(y);
        const double s = cloud::CloudSize / depth, r = 30 * s / 42.5;
        const double i = std::nearbyint(x);
        x = i + std::sqrt(r * r - 0.001) * (1 + real(-1, 1) * 1e-9);
        for (int step = static_cast<int>(real(-8, 8)); step != 0; step += step > 0 ? -1 : 1)
          x = std::nextafter(x, step > 0 ? 1e9 : -1e9);
      }
      cloud::SpotX[n] = x, cloud::SpotY[n] = y, cloud::SpotDepth[n] = depth;
      discs += !pixel;
    }
    // The same lit screen for both: colours up to 255.
    std::vector<uint8_t> start(64000);
    for (uint8_t& c : start) c = static_cast<uint8_t>(gen() % 4 == 0 ? gen() % 256 : gen() % 64);
    auto draw = [&]() {
      for (int o = 0; o < 64000; ++o) pc::PokeB(0xA000, static_cast<uint16_t>(o), start[static_cast<size_t>(o)]);
      auto& trace = pc_.TracePorts();
      const uint64_t before = pc_.machine().vga.video_memory().bytes_written();
      cloud::DrawSpots();
      return Drawn{std::vector<uint8_t>(Screen(), Screen() + 64000),
                   pc_.machine().vga.video_memory().bytes_written() - before, trace};
    };
    cloud::Fast = {};
    const Drawn plain = draw();
    cloud::Fast = cloud::FastEquivalents();
    const Drawn fast = draw();
    cloud::Fast = {};
    ASSERT_EQ(fast.written, plain.written) << round;
    ASSERT_TRUE(fast.screen == plain.screen) << round;
    ASSERT_EQ(fast.ports, plain.ports) << round;
  }
  EXPECT_GT(discs, 1000);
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

// Whole frames with the faster equivalents against the plain ones: the same screen, bytes
// written and port writes, through a flight that speeds forward (near spots grow to discs),
// turns and slows down again.
TEST_F(CloudTest, FastFramesAreThePlainOnes) {
  ASSERT_TRUE(cloud::SetUp());
  pc::Machine& m = pc_.machine();
  auto draw = [&](const cloud::FastPaths& fast, const flight::FastPaths& flight_fast) {
    cloud::Fast = fast;
    flight::Fast = flight_fast;
    auto& trace = pc_.TracePorts();
    const uint64_t before = m.vga.video_memory().bytes_written();
    flight::PlaceViewWindow();
    cloud::ProjectCloud();
    vga::ClearScreen();
    cloud::DrawSpots();
    return Drawn{std::vector<uint8_t>(Screen(), Screen() + 64000), m.vga.video_memory().bytes_written() - before,
                 trace};
  };
  int discs = 0;
  for (int frame = 0; frame < 160; ++frame) {
    if (frame == 0) m.MouseButton(0, true);
    if (frame == 60) m.MouseButton(0, false);
    if (frame % 7 == 3) m.MouseMotion(frame % 2 ? 4 : -3, frame % 3 ? 2 : -2);
    const RealVector3 position = flight::Position, direction = flight::Direction;
    const Drawn plain = draw({}, {});
    for (int n = 1; n <= cloud::kPoints; ++n) discs += cloud::SpotDepth[n] >= 0 && cloud::SpotDepth[n] <= 50;
    flight::Position = position, flight::Direction = direction;
    const Drawn fast = draw(cloud::FastEquivalents(), flight::FastEquivalents());
    ASSERT_EQ(fast.written, plain.written) << frame;
    ASSERT_TRUE(fast.screen == plain.screen) << frame;
    ASSERT_EQ(fast.ports, plain.ports) << frame;
    flight::SteerCamera(15);
  }
  cloud::Fast = {};
  flight::Fast = {};
  EXPECT_GT(discs, 100);
}

}  // namespace
