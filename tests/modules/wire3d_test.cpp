#include "modules/wire3d/wire3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "platform/bgi/graph.h"
#include "tests/support/test_support.h"

namespace {
using rt::Real;
using wire3d::kHalfPi;
using wire3d::kPi;
using wire3d::kThreeHalfPi;
using wire3d::kTwoPi;
constexpr Real kQuarterPi = std::numbers::pi / 4;

struct Angles {
  Real xy, xz, zy, radius;
};

Angles ToAngles(Real x, Real y, Real z) {
  Angles a{-7, -7, -7, -7};
  wire3d::PointToAngles(x, y, z, a.xy, a.xz, a.zy, a.radius);
  return a;
}

TEST(Wire3dAngles, PointToAnglesOfTheListedPoints) {
  struct Case {
    Real x, y, z;
    Angles want;
  };
  const Case cases[] = {
      {100, 100, 100, {kQuarterPi, kQuarterPi, kQuarterPi, 173.20508075688772}},
      {-100, -100, -100, {5 * kQuarterPi, 5 * kQuarterPi, 5 * kQuarterPi, 173.20508075688772}},
      {100, -100, 100, {7 * kQuarterPi, kQuarterPi, 7 * kQuarterPi, 173.20508075688772}},
      {0, 5, 0, {kHalfPi, kHalfPi, kHalfPi, 5}},
      {0, -5, 0, {kThreeHalfPi, kHalfPi, kThreeHalfPi, 5}},
      {15, -20, -100,
       {kTwoPi - std::atan(20.0 / 15), kTwoPi - std::atan(100.0 / 15), kPi + std::atan(20.0 / 100), 103.07764064044152}},
  };
  for (const Case& c : cases) {
    const Angles a = ToAngles(c.x, c.y, c.z);
    const std::string what = std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
    EXPECT_NEAR(a.xy, c.want.xy, 1e-12) << what;
    EXPECT_NEAR(a.xz, c.want.xz, 1e-12) << what;
    EXPECT_NEAR(a.zy, c.want.zy, 1e-12) << what;
    EXPECT_NEAR(a.radius, c.want.radius, 1e-9) << what;
  }
  // On an axis plane the stored angles are exactly the Reals of pi / 2 and 3 pi / 2.
  const Angles down = ToAngles(0, -5, 0);
  EXPECT_EQ(down.xy, kThreeHalfPi);
  EXPECT_EQ(down.xz, kHalfPi);
}

TEST(Wire3dAngles, PointsComeBackFromTheirAnglesInEveryOctant) {
  const Real points[][3] = {{100, 100, 100},  {100, 100, -100},  {100, -100, 100},  {100, -100, -100},
                            {-100, 100, 100}, {-100, 100, -100}, {-100, -100, 100}, {-100, -100, -100},
                            {15, -20, -100},  {133, -5, 54},     {-30, 40, 20},     {0.5, 170, -3}};
  for (const auto& p : points) {
    const Angles a = ToAngles(p[0], p[1], p[2]);
    Real x = 0, y = 0, z = 0;
    std::string message = "stale";
    wire3d::AnglesToPoint(x, y, z, a.xy, a.xz, a.zy, a.radius, message);
    const std::string what = std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    EXPECT_EQ(message, "") << what;
    EXPECT_NEAR(x, p[0], 1e-9) << what;
    EXPECT_NEAR(y, p[1], 1e-9) << what;
    EXPECT_NEAR(z, p[2], 1e-9) << what;
  }
  // On the y axis the bounds overlap: 3 pi / 2 is in quadrants 3 and 4, and row 3 (y negative)
  // is the first to match.
  Real x, y, z;
  std::string message;
  wire3d::AnglesToPoint(x, y, z, kThreeHalfPi, kHalfPi, kThreeHalfPi, 5, message);
  EXPECT_EQ(message, "");
  EXPECT_LT(y, 0);
}

TEST(Wire3dAngles, AVertexOnAnAxisDividesByZeroTheIeeeWayAndComesBack) {
  // Angles 0, 0 and pi / 2: the tangents of 0 divide by zero in the Y and Z formulas, which
  // gives infinities and so coordinates of 0, not a stop.
  const Angles a = ToAngles(100, 0, 0);
  EXPECT_EQ(a.xy, 0);
  EXPECT_EQ(a.xz, 0);
  Real x, y, z;
  std::string message;
  wire3d::AnglesToPoint(x, y, z, a.xy, a.xz, a.zy, a.radius, message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  // On the axis of rotation T is 1: the first rebuilt angle's divisor is 0.
  Angles b = ToAngles(0, 0, 100);
  wire3d::RotatePoint(0, 0, 100, b.xy, b.xz, b.zy, b.radius, 1);
  EXPECT_NEAR(b.xz, kHalfPi, 1e-12);
}

TEST(Wire3dAngles, AnglesOfNoOctantReportASignErrorAndKeepTheMagnitudes) {
  Real x, y, z;
  std::string message;
  wire3d::AnglesToPoint(x, y, z, kQuarterPi, 3 * kQuarterPi, kQuarterPi, 100, message);
  EXPECT_EQ(message, "Vorzeichen-Fehler");
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_GE(z, 0);
  EXPECT_NEAR(x * x + y * y + z * z, 100.0 * 100, 1e-6);
}

TEST(Wire3dAngles, NormalizationQuadrantsAndTangent) {
  struct Norm {
    Real in, out;
  };
  for (const Norm& n : {Norm{-0.5, kTwoPi - 0.5}, Norm{kTwoPi, 0}, Norm{13, 13 - 2 * kTwoPi}, Norm{1, 1}}) {
    Real a = n.in;
    wire3d::NormalizeAngle(a);
    EXPECT_NEAR(a, n.out, 1e-12) << n.in;
  }
  Real a = -0.5, b = kTwoPi, c = 13;
  wire3d::NormalizeAngles(a, b, c);
  EXPECT_NEAR(a, kTwoPi - 0.5, 1e-12);
  EXPECT_EQ(b, 0);
  EXPECT_NEAR(c, 13 - 2 * kTwoPi, 1e-12);
  // Nothing brings these into range: they are left alone rather than looped on for ever.
  Real nan = std::nan(""), inf = HUGE_VAL, big = 1e300;
  wire3d::NormalizeAngles(nan, inf, big);
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(inf, HUGE_VAL);
  EXPECT_TRUE(big >= 0 && big < kTwoPi);

  struct Quadrants {
    Real a;
    bool q1, q2, q3, q4;
  };
  const Quadrants table[] = {{0, true, false, false, false},           {kHalfPi, true, true, false, false},
                             {2, false, true, false, false},           {kPi, false, true, true, false},
                             {kThreeHalfPi, false, false, true, true}, {6, false, false, false, true},
                             {-1, true, false, false, false},          {7, false, false, false, true}};
  for (const Quadrants& q : table) {
    EXPECT_EQ(wire3d::IsQuadrant1(q.a), q.q1) << q.a;
    EXPECT_EQ(wire3d::IsQuadrant2(q.a), q.q2) << q.a;
    EXPECT_EQ(wire3d::IsQuadrant3(q.a), q.q3) << q.a;
    EXPECT_EQ(wire3d::IsQuadrant4(q.a), q.q4) << q.a;
  }
  EXPECT_DOUBLE_EQ(wire3d::Tan(kQuarterPi), 1);
  EXPECT_TRUE(std::isnan(wire3d::Tan(std::nan(""))));
  Real v = 3;
  wire3d::MakeNegative(v);
  EXPECT_EQ(v, -3);
  wire3d::MakeNegative(v);
  EXPECT_EQ(v, -3);
}

// Tan's faster equivalent, which remembers recent angles, against the plain one: every answer,
// whether first asked or asked again among others, has the plain one's bits (-0 and +0 apart, a
// not-a-number, more angles in turn than are remembered, huge angles, angles whose cosine is 0
// in extended precision and random ones).
TEST(Wire3dAngles, RememberedTangentsHaveThePlainOnesBits) {
  ASSERT_NE(wire3d::FastEquivalents().tan, nullptr);
  const Real angles[] = {0.0, -0.0, 1e-300, kQuarterPi, 3.0, 1.0, 4.5, kPi, kThreeHalfPi, 6.2, 5e6, -2.0, std::nan("")};
  auto same = [](Real a, Real b) { return std::memcmp(&a, &b, sizeof(Real)) == 0; };
  auto both = [&same](Real x) {
    wire3d::Fast = {};
    const Real plain = wire3d::Tan(x);
    wire3d::Fast = wire3d::FastEquivalents();
    const Real fast = wire3d::Tan(x);
    wire3d::Fast = {};
    return same(plain, fast) || (std::isnan(plain) && std::isnan(fast));
  };
  const int orders[][8] = {{0, 1, 0, 1, 2, 2, 1, 0}, {3, 4, 3, 5, 4, 3, 6, 3}, {7, 8, 9, 10, 11, 7, 8, 3},
                           {11, 10, 9, 8, 7, 6, 5, 11}, {12, 0, 12, 1, 12, 12, 0, 1}};
  for (const auto& order : orders) {
    for (const int i : order) {
      EXPECT_TRUE(both(angles[i])) << angles[i];
    }
  }
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<Real> turn(-20, 20);
  for (int n = 0; n < 20000; ++n) {
    const Real x = n % 100 == 0 ? std::ldexp(turn(gen), 60) : turn(gen);
    ASSERT_TRUE(both(x)) << x;
    if (n % 3 == 0) {
      ASSERT_TRUE(both(x)) << x;  // asked again
    }
  }
  wire3d::Fast = {};
  EXPECT_TRUE(std::signbit(wire3d::Tan(-0.0)));
  EXPECT_FALSE(std::signbit(wire3d::Tan(0.0)));
}

TEST(Wire3dRotation, QuadrantRepairsAndTheirReports) {
  struct Case {
    void (*repair)(Real&);
    Real in, out;
    const char* message;
  };
  const Case cases[] = {
      {wire3d::ToQuadrant1, -0.5, 0.5, ""},
      {wire3d::ToQuadrant1, 0.3, 0.3, ""},
      {wire3d::ToQuadrant1, -kHalfPi, kThreeHalfPi, "D1-Fehler"},
      {wire3d::ToQuadrant2, 0.3, kPi - 0.3, ""},
      {wire3d::ToQuadrant2, -0.3, kPi - 0.3, ""},
      {wire3d::ToQuadrant2, 4, 4, "D2-Fehler"},
      {wire3d::ToQuadrant3, -0.3, kPi + 0.3, ""},
      {wire3d::ToQuadrant3, 2, 2, "D3-Fehler"},
      {wire3d::ToQuadrant4, 0.3, kTwoPi - 0.3, ""},
      {wire3d::ToQuadrant4, -0.3, kTwoPi - 0.3, ""},
      {wire3d::ToQuadrant4, 0, 0, "D4-Fehler"},
      {wire3d::ToQuadrant4, 5, 5, ""},
  };
  for (const Case& c : cases) {
    Real a = c.in;
    wire3d::RotationMessage = "Koord-Vorzeichen-Fehler";
    c.repair(a);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in << " " << c.message;
    EXPECT_EQ(wire3d::RotationMessage, c.message) << c.in;
  }
}

// A turn of 2 pi or pi added to or taken from a small angle needs more bits than a Real holds:
// worked in double it is rounded once differently than when worked in extended and then stored.
TEST(Wire3dAngles, SumsWithPiAreWorkedInExtendedPrecisionAndRoundedOnceWhenStored) {
  auto extended = [](long double v) { return static_cast<Real>(v); };
  const Real a1 = 0x1.9c3fbef680072p-18, a2 = 0x1.e745ffce85d0cp-37;
  Real n = -a1;
  wire3d::NormalizeAngle(n);
  EXPECT_EQ(n, extended(static_cast<long double>(-a1) + kTwoPi));
  Real p = -a1, q = 1, r = 1;
  wire3d::NormalizeAngles(p, q, r);
  EXPECT_EQ(p, extended(static_cast<long double>(-a1) + kTwoPi));
  Real t2 = a2;
  wire3d::ToQuadrant2(t2);
  EXPECT_EQ(t2, extended(static_cast<long double>(kPi) - a2));
  Real t3 = 0x1.7cb8d02fffda2p-24;
  wire3d::ToQuadrant3(t3);
  EXPECT_EQ(t3, extended(static_cast<long double>(0x1.7cb8d02fffda2p-24) + kPi));
  // Left of the y axis the plane angle is pi minus, below it pi plus, the arc tangent.
  const Real y = 0x1.e745ffce85d0cp-37;
  const Angles up = ToAngles(-1, y, 1), down = ToAngles(-1, -y, 1);
  const Real at = static_cast<Real>(std::atan(static_cast<long double>(y)));
  EXPECT_EQ(up.xy, extended(static_cast<long double>(kPi) - at));
  EXPECT_EQ(down.xy, extended(static_cast<long double>(at) + kPi));
}

class Wire3dDrawing : public ::testing::Test {
 protected:
  void Init(int16_t mode) {
    int16_t driver = bgi::VGA;
    bgi::InitGraph(driver, mode, VGADEMOS_BGI_DIR);
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
  }
  uint8_t Pixel(int x, int y) {
    const pc::Frame& f = pc_.machine().Screen();
    return f.pixels[static_cast<size_t>(y) * f.width + x];
  }
  testing_support::MachineFixture pc_;
};

TEST_F(Wire3dDrawing, AQuarterTurnAboutEachAxisAndTheSignRowsItUses) {
  Init(bgi::VGAHi);
  struct Case {
    uint8_t axis;
    Real want[3];
  };
  const Case cases[] = {{1, {-100, 100, 100}}, {2, {-100, 100, 100}}, {3, {100, 100, -100}}};
  for (const Case& c : cases) {
    Angles a = ToAngles(100, 100, 100);
    Real* driving = c.axis == 1 ? &a.xy : c.axis == 2 ? &a.xz : &a.zy;
    *driving = 3 * kQuarterPi;
    wire3d::RotatePoint(100, 100, 100, a.xy, a.xz, a.zy, a.radius, c.axis);
    EXPECT_EQ(wire3d::RotationMessage, "") << int(c.axis);
    Real x, y, z;
    std::string message;
    wire3d::AnglesToPoint(x, y, z, a.xy, a.xz, a.zy, a.radius, message);
    EXPECT_EQ(message, "");
    EXPECT_NEAR(x, c.want[0], 1e-9) << int(c.axis);
    EXPECT_NEAR(y, c.want[1], 1e-9) << int(c.axis);
    EXPECT_NEAR(z, c.want[2], 1e-9) << int(c.axis);
  }
  // The worked example: row 5 of axis 1 gives 3 pi / 4 and pi / 4.
  Angles a = ToAngles(100, 100, 100);
  a.xy = 3 * kQuarterPi;
  wire3d::RotatePoint(100, 100, 100, a.xy, a.xz, a.zy, a.radius, 1);
  EXPECT_NEAR(a.xz, 3 * kQuarterPi, 1e-12);
  EXPECT_NEAR(a.zy, kQuarterPi, 1e-12);
  // A turn keeps the radius and the coordinate along the axis.
  a = ToAngles(15, -20, -100);
  a.xy += 0.3;
  wire3d::RotatePoint(15, -20, -100, a.xy, a.xz, a.zy, a.radius, 1);
  Real x, y, z;
  std::string message;
  wire3d::AnglesToPoint(x, y, z, a.xy, a.xz, a.zy, a.radius, message);
  EXPECT_NEAR(z, -100, 1e-9);
  EXPECT_NEAR(std::hypot(x, y), 25, 1e-9);
  EXPECT_NEAR(std::atan2(y, x), std::atan2(-20.0, 15.0) + 0.3, 1e-9);
}

TEST_F(Wire3dDrawing, AFailedRepairIsDrawnAt200_10AndAnUnknownAxisIsReportedOnTheTextOutput) {
  Init(bgi::VGAHi);
  // Driving angle exactly pi: both sign holders of axis 1 are -1 (row 7), and the raw AngleZY
  // of -1e-16 ends at 0 after ToQuadrant4.
  Angles a = ToAngles(-100, 0, 100);
  ASSERT_EQ(a.xy, kPi);
  wire3d::RotatePoint(-100, 0, 100, a.xy, a.xz, a.zy, a.radius, 1);
  EXPECT_EQ(wire3d::RotationMessage, "D4-Fehler");
  EXPECT_NEAR(a.xz, 3 * kQuarterPi, 1e-12);
  EXPECT_EQ(testing_support::TextMismatch(pc_.machine().Screen(), 200, 10, "D4-Fehler", 15), "");

  for (uint8_t axis : {0, 4}) {
    pc_.text.clear();
    Angles b = ToAngles(100, 100, 100);
    const Angles before = b;
    wire3d::RotatePoint(100, 100, 100, b.xy, b.xz, b.zy, b.radius, axis);
    EXPECT_EQ(pc_.text, "kein Drehwinkel ausgesucht!\n") << int(axis);
    EXPECT_EQ(wire3d::RotationMessage, "");
    EXPECT_EQ(b.xy, before.xy);
    EXPECT_EQ(b.xz, before.xz);
    EXPECT_EQ(b.zy, before.zy);
  }
}

TEST_F(Wire3dDrawing, EdgesAreDepthScaledCentredAndFarOnesRed) {
  Init(bgi::VGAHi);
  struct Case {
    int16_t p[6];
    int x1, y1, x2, y2;
    uint8_t colour;
  };
  const Case cases[] = {
      {{100, 100, 100, -100, 100, 100}, 319 + 88, 239 - 88, 319 - 88, 239 - 88, 12},     // behind: 10000 div 800 = 12
      {{100, 100, -100, 100, -100, -100}, 319 + 112, 239 - 112, 319 + 112, 239 + 112, 14},  // in front: current colour
      {{10, 20, 0, 30, 40, 0}, 329, 219, 349, 199, 14},                                    // not scaled
      {{-50, 0, 100, 50, 0, -100}, 319 - 44, 239, 319 + 56, 239, 14},                      // mean depth 0: not far
  };
  for (const Case& c : cases) {
    bgi::ClearDevice();
    bgi::SetColor(14);
    wire3d::Line3D(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
    EXPECT_EQ(Pixel(c.x1, c.y1), c.colour) << c.x1 << "," << c.y1;
    EXPECT_EQ(Pixel(c.x2, c.y2), c.colour) << c.x2 << "," << c.y2;
    EXPECT_EQ(bgi::GetColor(), c.colour == 12 ? 15u : 14u);
  }
  Init(bgi::VGAMed);  // 640 x 350: the centre is (319, 174)
  wire3d::Line3D(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Pixel(319, 174), 15);
}

}  // namespace
