#include "programs/ring/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "tests/support/test_support.h"
#include "tests/support/vector_near.h"

namespace {
using testing_support::ExpectNear;
using vectors::RealVector3;

class RingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
  }
  // Reads the unchained layout: a row is 80 addresses, each holding four neighbouring pixels, one
  // per plane, and vram keeps the four plane bytes together. With WorkOffset 0, (105, 110) is
  // address 8826, plane 1, byte 35305.
  uint8_t WorkPixel(int x, int y) {
    const uint32_t o = vgax::WorkOffset + 80u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x) / 4;
    return pc_.machine().vga.vram()[4 * o + static_cast<uint32_t>(x) % 4];
  }
  int WorkPixels() {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) n += WorkPixel(x, y) != 0;
    return n;
  }
  testing_support::MachineFixture pc_;
};

TEST_F(RingTest, SetUpBuildsTheRingThePaletteAndTheCamera) {
  ASSERT_TRUE(ring::SetUp());
  const RealVector3& p0 = ring::RingPoints[0];
  ExpectNear(p0, {100, 0, 10}, "point 0");
  ExpectNear(ring::RingPoints[1], {100, 0, -10}, "point 1");
  ExpectNear(ring::RingPoints[2], {120, 0, -10}, "point 2");
  ExpectNear(ring::RingPoints[3], {120, 0, 10}, "point 3");
  // Section 25 of 100 is a quarter turn, so its fourth corner, index 103, lies at about (0, 120,
  // 10).
  const double a = 25 / 100.0 * 2 * std::numbers::pi;
  ExpectNear(ring::RingPoints[4 * 25 + 3], {120 * std::cos(a), 120 * std::sin(a), 10}, "point 103");
  const auto& dac = pc_.machine().vga.dac.rgb;
  for (int c = 1; c <= 63; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dac[c * 3 + k], c);
  EXPECT_EQ(dac[64 * 3 + 0], pc_.machine().vga.dac.rgb[64 * 3 + 0]);
  EXPECT_FALSE(pc_.machine().vga.sequencer.chain4());
  EXPECT_EQ(pc_.machine().mouse.x(), 100);
  ExpectNear(flight::Position, {0.01, 0.01, 0.01}, "Position");
  ExpectNear(flight::Right, {0, -10, 0}, "Right");
  ExpectNear(flight::Up, {0, 0, 7.5}, "Up");
  EXPECT_EQ(flight::EyeDistance, 20);
}

TEST_F(RingTest, ShadeFallsOneStepPerTenUnitsOfDepthAndFarPointsKeepTheirs) {
  ASSERT_TRUE(ring::SetUp());
  flight::Position = {0, 0, 0};
  // The eye and window derive from Position, so they must be placed again before projecting.
  flight::PlaceViewWindow();  // the eye at (-20, 0, 0)
  ring::RingPoints[0] = {20, 0, 0};     // depth 40
  ring::RingPoints[1] = {280, 1, 0};    // depth 300
  ring::RingPoints[2] = {700, 0, 0};    // depth 720: below 0, the low 8 bits
  ring::RingPoints[3] = {-30, 0, 0};    // behind the eye
  ring::RingPoints[4] = {-10, 0, 0};    // between the eye and the window
  ring::RingPoints[5] = {500, 0, 1001};  // more than 1000 from the eye along z
  // A planted value shows that the shade is left alone; x = 500 would otherwise give 63 - 50 = 13.
  ring::Shade[5] = 42;
  ring::ProjectRing();
  // Shading counts from the window, 20 in front of the eye: depth 40 gives 63 - 2 = 61 and depth
  // 300 gives 63 - 28 = 35.
  EXPECT_EQ(ring::Shade[0], 61);
  EXPECT_EQ(ring::ScreenX[0], 160);  // Round(159.5): halves to even
  EXPECT_EQ(ring::ScreenY[0], 100);  // Round(99.5)
  EXPECT_EQ(ring::Shade[1], 35);
  EXPECT_EQ(ring::Shade[2], static_cast<uint8_t>(63 - 70));
  for (int n : {3, 4}) {
    EXPECT_EQ(ring::ScreenX[n], ring::kNotDrawable) << n;
    EXPECT_EQ(ring::ScreenY[n], ring::kNotDrawable) << n;
  }
  EXPECT_EQ(ring::ScreenX[5], 0);
  EXPECT_EQ(ring::ScreenY[5], 0);
  EXPECT_EQ(ring::Shade[5], 42);
}

// ProjectRing's faster equivalent against the plain one, for cameras flown about the ring and
// points moved to where the verdicts change: the far limit, one unit in the last place either
// side; the window plane (t = 1); beside the eye; behind it; and points whose shade falls below 0.
// Shades start alike and differently for far points, which keep theirs.
TEST_F(RingTest, TheFastProjectionGivesThePlainPositionsAndShades) {
  ASSERT_TRUE(ring::SetUp());
  ASSERT_NE(ring::FastEquivalents().project_ring, nullptr);
  flight::Fast = flight::FastEquivalents();
  std::mt19937 gen(3);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  const auto ring_points = ring::RingPoints;
  int drawable = 0, marked = 0, far = 0;
  for (int round = 0; round < 200; ++round) {
    flight::Position = {real(-300, 300), real(-300, 300), real(-40, 40)};
    flight::Direction = {real(-1, 1), real(-1, 1), real(-0.3, 0.3)};
    flight::SetupCamera();
    flight::PlaceViewWindow();
    ring::RingPoints = ring_points;
    const vectors::RealVector3 e = flight::Eye;
    for (int n = round % 5; n < ring::kPoints; n += 5) {
      vectors::RealVector3& p = ring::RingPoints[n];
      switch (n % 6) {
        case 0: {  // on the far limit along one axis, nudged
          const double edge = std::nextafter(ring::kFarLimit, n % 4 < 2 ? 0.0 : 2e3);
          p.x = n % 3 == 0 ? e.x + edge : n % 3 == 1 ? e.x - edge : std::nextafter(e.x + ring::kFarLimit, 0.0);
          break;
        }
        case 1: {  // on the window plane, nudged toward or away from the eye
          const double u = real(-0.5, 1.5), v = real(-0.5, 1.5);
          p = {flight::Corner.x + u * flight::Right.x + v * flight::Up.x,
               flight::Corner.y + u * flight::Right.y + v * flight::Up.y,
               flight::Corner.z + u * flight::Right.z + v * flight::Up.z};
          p.x = std::nextafter(p.x, n % 4 < 2 ? -1e9 : 1e9);
          break;
        }
        case 2: p = {e.x, e.y + real(-5, 5), e.z + real(-5, 5)}; break;  // the eye's own x
        case 3: p = {e.x - flight::Direction.x * 50, e.y - flight::Direction.y * 50, e.z}; break;
        case 4: p = {e.x + flight::Direction.x * 900, e.y + flight::Direction.y * 900, e.z}; break;  // shade < 0
        default: break;
      }
    }
    std::array<uint8_t, ring::kPoints> shades;
    for (uint8_t& c : shades) c = static_cast<uint8_t>(gen());
    ring::Shade = shades;
    ring::Fast = {};
    ring::ProjectRing();
    const auto x = ring::ScreenX, y = ring::ScreenY;
    const auto shade = ring::Shade;
    ring::ScreenX.fill(7), ring::ScreenY.fill(7);
    ring::Shade = shades;
    ring::Fast = ring::FastEquivalents();
    ring::ProjectRing();
    ring::Fast = {};
    ASSERT_EQ(ring::ScreenX, x) << round;
    ASSERT_EQ(ring::ScreenY, y) << round;
    ASSERT_EQ(ring::Shade, shade) << round;
    for (int n = 0; n < ring::kPoints; ++n) {
      drawable += x[n] > ring::kNotDrawable && !(x[n] == 0 && y[n] == 0);
      marked += x[n] == ring::kNotDrawable;
      far += x[n] == 0 && y[n] == 0;
    }
  }
  flight::Fast = {};
  EXPECT_GT(drawable, 5000);
  EXPECT_GT(marked, 5000);
  EXPECT_GT(far, 1000);
}

TEST_F(RingTest, SectionsDrawTheirSquareAndTheEdgesToTheNextOneButNotPastSection98) {
  ASSERT_TRUE(ring::SetUp());
  ring::ScreenX.fill(ring::kNotDrawable);
  ring::ScreenY.fill(ring::kNotDrawable);
  // Corners run upper left, lower left, lower right, upper right; their differing shades reveal
  // which one colours the lines.
  auto place = [](int section, int x, int y) {
    const int16_t xs[4] = {0, 0, 10, 10}, ys[4] = {0, 10, 10, 0};
    for (int k = 0; k < 4; ++k) {
      ring::ScreenX[4 * section + k] = static_cast<int16_t>(x + xs[k]);
      ring::ScreenY[4 * section + k] = static_cast<int16_t>(y + ys[k]);
      ring::Shade[4 * section + k] = static_cast<uint8_t>(20 + k);
    }
  };
  // Section 5 drawable, section 6 not: the connecting lines run toward (-1000, -1000).
  place(5, 100, 100);
  vgax::SetWorkPage(1);
  ring::DrawRing();
  EXPECT_EQ(WorkPixel(100, 100), 20);  // in the colour of the section's first point
  EXPECT_EQ(WorkPixel(105, 110), 20);
  // The line from (100, 100) to (-1000, -1000) is an exact diagonal, so it crosses these three
  // pixels before leaving the screen.
  EXPECT_EQ(WorkPixel(99, 99), 20);    // toward the upper left
  EXPECT_EQ(WorkPixel(50, 50), 20);
  EXPECT_EQ(WorkPixel(0, 0), 20);
  EXPECT_EQ(WorkPixel(111, 111), 0);

  // Sections 99 and 0 drawable: neither section 99's square nor a line from it to section 0.
  ring::ScreenX.fill(ring::kNotDrawable);
  place(99, 200, 100);
  place(0, 250, 100);
  ring::DrawRing();
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(WorkPixel(250 + k, 100), 20) << k;  // section 0's square
    EXPECT_EQ(WorkPixel(260, 100 + k), 20) << k;
  }
  // Section 0 still sends lines toward undrawable section 1, but the one from (250, 110) rises
  // above row 100 near x = 239, so it misses this area.
  for (int y = 100; y <= 110; ++y)
    for (int x = 195; x < 226; ++x) EXPECT_EQ(WorkPixel(x, y), 0) << x << "," << y;  // section 99, the gap
  // ClearWorkPage first: nothing of the first drawing is left.
  EXPECT_EQ(WorkPixel(105, 110), 0);
}

TEST_F(RingTest, EachFrameDrawsTheHiddenPageAndShowsItOnARetrace) {
  ASSERT_TRUE(ring::SetUp());
  EXPECT_EQ(vgax::WorkPage, 0);
  const int64_t start = pc_.machine().now_ns();
  ring::Frame();
  EXPECT_EQ(vgax::ShownPage, 0);
  EXPECT_EQ(vgax::WorkPage, 1);
  ring::Frame();
  EXPECT_EQ(vgax::ShownPage, 1);
  EXPECT_EQ(vgax::WorkPage, 0);
  // Two frames must take two retrace periods, about 28.5 ms at 70.086 Hz.
  EXPECT_NEAR((pc_.machine().now_ns() - start) * 70.086 / 1e9, 2.0, 0.01);
  // Both pages hold the same start picture.
  const auto& vram = pc_.machine().vga.vram();
  // A page is 16000 addresses of four planes, 64000 bytes, and the second follows directly. No
  // input came between the frames, so they must match; the count below rules out two blank pages.
  EXPECT_TRUE(std::equal(vram.begin(), vram.begin() + 4 * 16000, vram.begin() + 4 * 16000));
  EXPECT_GT(std::count_if(vram.begin(), vram.begin() + 4 * 16000, [](uint8_t b) { return b != 0; }), 1000);
}

}  // namespace
