#include "programs/bounce/bounce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using bounce::RealVector3;

constexpr double kPi = std::numbers::pi;

class BounceTracer : public ::testing::Test {
 protected:
  void SetUp() override {
    vga::StartUp(vga::kBankedCopy);
    keys::StartUp();
    bounce::ResetScene();
  }
  testing_support::MachineFixture pc_;
};

// Floor colours below: I = 40 / |light - F|^2, darkened by ContactShade = 0.1 * (|F - centre| - 1)
// + 0.5 in the shadow, colour = 128 + nearest(63 * I), + 64 on the grey squares.
TEST_F(BounceTracer, TracePixelOnCasesComputedByHand) {
  struct Case {
    const char* what;
    RealVector3 centre, scale, origin, direction;
    int colour;
  };
  const RealVector3 one{1, 1, 1};
  const Case cases[] = {
      // From the eye, level (D.z = 0 never meets the floor) and upwards: nothing is hit.
      {"level ray", {0, 0, 0}, one, {3.12, -6.24, 4.09}, {-1, 2, 0}, 0},
      {"above the horizon", {0, 0, 0}, one, {3.12, -6.24, 4.09}, {-1, 2, 0.5}, 0},
      // F = (-1.275, 0.85, -1.7) lies on the line from the light through the centre.
      // |L|^2 = 4.275^2 + 2.85^2 + 5.7^2 = 58.888125, I = 0.679254; |F| = 2.288695, shade
      // 0.628870, I = 0.427162, 63 I = 26.91; squares 1001 and 997 are both odd: red.
      {"shadow under the ball", {0, 0, 0}, one, {-1.275, 0.85, 0}, {0, 0, -1}, 128 + 27},
      // The same floor point, lit (63 I = 42.79): what the shadow takes away.
      {"same point, no ball above", {0, 0, 10}, one, {-1.275, 0.85, 0}, {0, 0, -1}, 128 + 43},
      // F = (-3, 2, -1.7): |L|^2 = 84.49, I = 0.473429; |F| = 3.986226, shade 0.798623,
      // 63 I = 23.82; squares 1004 and 994 both even: red.
      {"shadow of the unstretched ball", {0, 0, 0}, one, {-3, 2, 0}, {0, 0, -1}, 128 + 24},
      // Squashed to half its height the ball no longer lies on that point's way to the light,
      // but the shadow test still uses the round ball.
      {"shadow of the squashed ball", {0, 0, 0}, {1, 1, 0.5}, {-3, 2, 0}, {0, 0, -1}, 128 + 24},
      // Half sunk into the floor, met where it enters the floor: both hits at sqrt(2). The
      // floor wins; F = (1, 0, -1.7) is on the ball's lit side (t = 0), so it is lit:
      // I = 40 / 40.49 = 0.987898, 63 I = 62.24; squares 1000 and 1002: red.
      {"floor and ball at the same distance", {0, 0, -1.7}, one, {2, 0, -0.7}, {-1, 0, -1}, 128 + 62},
      // Straight from the light onto the ball's nearest point H = light / |light|:
      // |L| = sqrt(29) - 1 = 4.385165, a = 1 / |L| = 0.228041, arccos = 1.340723,
      // s = (1 - 0.853530) * 6 = 0.878820, 0.9 s + s / |L| = 0.991344, (127 s + 80) / 2 = 102.95.
      {"ball facing the light", {0, 0, 0}, one, {3, -2, 4}, {-3, 2, -4}, 103},
      // H = (-1, 0, 0), L = (4, -2, 4): a = -4 / 36, the far side: s < 0 gives the darkest 40.
      {"ball turned away", {0, 0, 0}, one, {-5, 0, 0}, {5, 0, 0}, 40},
  };
  for (const Case& c : cases) {
    bounce::BallCentre = c.centre;
    bounce::BallScale = c.scale;
    EXPECT_EQ(bounce::TracePixel(c.origin, c.direction), c.colour) << c.what;
  }
}

TEST_F(BounceTracer, ABallHitJustNearerThanTheFloorShowsTheBall) {
  // As "floor and ball at the same distance", the ball moved a little towards the ray's origin.
  bounce::BallCentre = {0.01, 0, -1.7};
  const uint8_t colour = bounce::TracePixel({2, 0, -0.7}, {-1, 0, -1});
  EXPECT_GE(colour, 40);
  EXPECT_LE(colour, 104);
}

TEST_F(BounceTracer, ShadowTestStopsAFewThousandthsBeyondThePoint) {
  // A floor point inside the ball, a distance `depth` below its surface towards the light.
  // The way out meets the surface at t = depth / |light - P| (|light - P| = 6.745): up to
  // t = 0.001 the point counts as lit.
  struct Case {
    double depth;
    bool shadow;
  };
  const RealVector3 p{0, 0, -1.7};
  const RealVector3 l{3, -2, 4};
  const RealVector3 toward{l.x - p.x, l.y - p.y, l.z - p.z};
  const double len = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
  for (const Case c : {Case{0.005, false}, Case{0.006, false}, Case{0.008, true}, Case{0.5, true}}) {
    const double k = (1 - c.depth) / len;
    bounce::BallCentre = {p.x - k * toward.x, p.y - k * toward.y, p.z - k * toward.z};
    EXPECT_EQ(bounce::InShadow(p), c.shadow) << c.depth;
  }
  // Outside the ball, with the ball behind the point: lit.
  bounce::BallCentre = {-1, 0.5, -1.7};
  EXPECT_FALSE(bounce::InShadow({0, 0, -1.7}));
}

TEST_F(BounceTracer, ContactShadeGrowsFromHalfAtTheSurfaceToOneFiveUnitsAway) {
  bounce::BallCentre = {0, 0, 1};
  struct Case {
    RealVector3 p;
    double shade;
  };
  for (const Case c : {Case{{0, 0, 0}, 0.5}, Case{{0, 0, -2.5}, 0.75}, Case{{0, 6, 1}, 1.0}, Case{{0, 0, -20}, 1.0}})
    EXPECT_DOUBLE_EQ(bounce::ContactShade(c.p), c.shade) << c.p.z;
}

TEST_F(BounceTracer, ArcCosIsTheStepSearchWithinItsLastStep) {
  const double last_step = kPi / 2 / 65536;
  for (double x = -0.999; x < 1; x += 0.037) {
    const double angle = bounce::ArcCos(x);
    EXPECT_NEAR(angle, -std::acos(x), last_step) << x;
    EXPECT_LE(angle, 0);
  }
  EXPECT_EQ(bounce::ArcCos(-1), -kPi);
  EXPECT_EQ(bounce::ArcCos(1), 0);
  EXPECT_TRUE(pc_.text.empty());
}

TEST_F(BounceTracer, ArcCosOutsideItsRangeEndsTheProgramInTextMode) {
  vga::SetVideoMode(19);
  for (double x : {1.0000001, -1.5}) {
    pc_.text.clear();
    try {
      bounce::ArcCos(x);
      ADD_FAILURE() << "ArcCos(" << x << ") returned";
    } catch (const pc::ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(pc_.text, "ArcCos-Fehler\n");
    EXPECT_EQ(pc_.machine().vga.mode(), 3);
  }
}

TEST_F(BounceTracer, CameraKeepsItsViewFrameToFrameAndShowsTheFloorBelow) {
  bounce::PlaceCamera();
  const RealVector3 right = bounce::Right, up = bounce::Up, eye = bounce::Eye;
  // Eye = position - 5 * direction / |direction|, |direction| = sqrt(5.5625) = 2.358495.
  EXPECT_NEAR(eye.x, 1 + 5 / 2.358495, 1e-6);
  EXPECT_NEAR(eye.y, -2 - 10 / 2.358495, 1e-6);
  EXPECT_NEAR(eye.z, 2.5 + 3.75 / 2.358495, 1e-6);
  EXPECT_LT(up.z, 0);  // rows run downwards
  EXPECT_NEAR(std::hypot(right.x, right.y, right.z), 7, 1e-12);
  EXPECT_NEAR(std::hypot(up.x, up.y, up.z), 7 * 0.7485893417, 1e-12);
  bounce::PlaceCamera();  // now from the normalised direction
  EXPECT_NEAR(bounce::Right.x, right.x, 1e-14);
  EXPECT_NEAR(bounce::Up.z, up.z, 1e-14);
  EXPECT_NEAR(bounce::Eye.y, eye.y, 1e-14);
}

TEST_F(BounceTracer, StartPaletteAndFadeTable) {
  vga::SetVideoMode(19);
  bounce::SetStartPalette();
  const auto& dac = pc_.machine().vga.dac;
  struct Entry {
    int index;
    std::array<uint8_t, 3> rgb;
  };
  // Blue ramp, light blue ramp, red squares (i div 2 + 15), grey squares (i div 2 + 10).
  for (const Entry e : {Entry{0, {0, 0, 0}}, Entry{63, {0, 0, 63}}, Entry{64, {0, 0, 63}},
                        Entry{100, {36, 36, 63}}, Entry{128, {15, 0, 0}}, Entry{191, {46, 0, 0}},
                        Entry{192, {10, 10, 10}}, Entry{255, {41, 41, 41}}}) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac.rgb[e.index * 3 + c], e.rgb[c]) << e.index << "/" << c;
  }

  bounce::ComputePaletteTable();
  using Rgb = std::array<uint8_t, 3>;
  const auto& table = bounce::PaletteTable;
  // k = 100: the green scheme (0, j, 0) and (j, 63, j).
  for (int j = 0; j <= 63; ++j) {
    EXPECT_EQ(table[100][j], (Rgb{0, uint8_t(j), 0}));
    EXPECT_EQ(table[100][64 + j], (Rgb{uint8_t(j), 63, uint8_t(j)}));
  }
  // k = 1: almost the start palette; 0.99 * 63 = 62.37.
  EXPECT_EQ(table[1][63], (Rgb{0, 1, 62}));
  EXPECT_EQ(table[1][64], (Rgb{0, 1, 62}));
  // Halves go to the even neighbour: at k = 50, 0.5 * 1 = 0.5 -> 0, 0.5 * 3 = 1.5 -> 2,
  // 31.5 + 0.5 * 2 = 32.5 -> 32, 31.5 + 0.5 * 3 = 33 -> 33.
  EXPECT_EQ(table[50][1], (Rgb{0, 0, 0}));
  EXPECT_EQ(table[50][3], (Rgb{0, 2, 2}));
  EXPECT_EQ(table[50][64 + 2], (Rgb{2, 32, 32}));
  EXPECT_EQ(table[50][64 + 3], (Rgb{3, 33, 33}));
}

TEST_F(BounceTracer, BallFallsWithACubicEaseThenSquashes) {
  struct Case {
    int frame;
    double height, xy, z;
  };
  const Case cases[] = {
      {1, 3.998, 1, 1},        {12, 0.665, 1, 1},         {13, -0.0700, 1.0025, 0.8464},
      {14, -0.2675, 1.0617, 0.6905}, {15, -0.3333, 1.2, 0.5455},
  };
  for (const Case& c : cases) {
    bounce::AnimateBall(c.frame);
    EXPECT_NEAR(bounce::BallHeight, c.height, 0.0005) << c.frame;
    EXPECT_NEAR(bounce::BallScale.x, c.xy, 0.00005) << c.frame;
    EXPECT_EQ(bounce::BallScale.y, bounce::BallScale.x) << c.frame;
    EXPECT_NEAR(bounce::BallScale.z, c.z, 0.00005) << c.frame;
  }
}

}  // namespace
