#include "programs/ring/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/mouse/mouse.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;
using vectors::RealVector3;

double Length(const RealVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double Dot(const RealVector3& a, const RealVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RealVector3 At(const RealVector3& base, const RealVector3& d, double k) {
  return {base.x + d.x * k, base.y + d.y * k, base.z + d.z * k};
}
void ExpectNear(const RealVector3& got, const RealVector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-12) << what;
  EXPECT_NEAR(got.y, want.y, 1e-12) << what;
  EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

// --- The flight camera ----------------------------------------------------------------------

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
    ASSERT_TRUE(flight::ProjectToWindow(k.p, w));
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
    EXPECT_FALSE(flight::ProjectToWindow(p, w)) << p.x << "," << p.y << "," << p.z;
  }
  // The bound that keeps screen positions in the 16-bit line drawing's reach: 8000 pixels.
  flight::WindowPoint w;
  EXPECT_TRUE(flight::ProjectToWindow({e.x + 1, e.y - 12, e.z}, w));  // 24 widths to the right
  EXPECT_NEAR(w.u * 319, 24.5 * 319, 1e-9);
  EXPECT_FALSE(flight::ProjectToWindow({e.x + 1, e.y - 12.5, e.z}, w));
  EXPECT_FALSE(flight::ProjectToWindow({e.x + 1, e.y, e.z + 20}, w));  // 53 heights down
}

// --- The program in this process ----------------------------------------------------------

class RingTest : public ::testing::Test {
 protected:
  explicit RingTest(pc::MachineConfig config = {}) : pc_(config) {}
  void SetUp() override {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
  }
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

class RingWithoutMouseTest : public RingTest {
 protected:
  RingWithoutMouseTest() : RingTest(testing_support::WithoutMouse()) {}
};

TEST_F(RingWithoutMouseTest, SaysMausAndStopsBeforeTheGraphicsMode) {
  auto& calls = pc_.TraceInterrupts();
  EXPECT_FALSE(ring::SetUp());
  EXPECT_EQ(pc_.text, "Maus?\n");
  for (const pc::InterruptCall& call : calls) EXPECT_NE(call.number, 0x10);
  EXPECT_EQ(pc_.machine().vga.mode(), 3);
}

TEST_F(RingTest, SetUpBuildsTheRingThePaletteAndTheCamera) {
  ASSERT_TRUE(ring::SetUp());
  const RealVector3& p0 = ring::RingPoints[0];
  ExpectNear(p0, {100, 0, 10}, "point 0");
  ExpectNear(ring::RingPoints[1], {100, 0, -10}, "point 1");
  ExpectNear(ring::RingPoints[2], {120, 0, -10}, "point 2");
  ExpectNear(ring::RingPoints[3], {120, 0, 10}, "point 3");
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
  flight::PlaceViewWindow();  // the eye at (-20, 0, 0)
  ring::RingPoints[0] = {20, 0, 0};     // depth 40
  ring::RingPoints[1] = {280, 1, 0};    // depth 300
  ring::RingPoints[2] = {700, 0, 0};    // depth 720: below 0, the low 8 bits
  ring::RingPoints[3] = {-30, 0, 0};    // behind the eye
  ring::RingPoints[4] = {-10, 0, 0};    // between the eye and the window
  ring::RingPoints[5] = {500, 0, 1001};  // more than 1000 from the eye along z
  ring::Shade[5] = 42;
  ring::ProjectRing();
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

TEST_F(RingTest, SectionsDrawTheirSquareAndTheEdgesToTheNextOneButNotPastSection98) {
  ASSERT_TRUE(ring::SetUp());
  ring::ScreenX.fill(ring::kNotDrawable);
  ring::ScreenY.fill(ring::kNotDrawable);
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
  EXPECT_NEAR((pc_.machine().now_ns() - start) * 70.086 / 1e9, 2.0, 0.01);
  // Both pages hold the same start picture.
  const auto& vram = pc_.machine().vga.vram();
  EXPECT_TRUE(std::equal(vram.begin(), vram.begin() + 4 * 16000, vram.begin() + 4 * 16000));
  EXPECT_GT(std::count_if(vram.begin(), vram.begin() + 4 * 16000, [](uint8_t b) { return b != 0; }), 1000);
}

// --- The real program, headless -------------------------------------------------------------

TEST(RingRun, WithoutAMouseItSaysMausAndEnds) {
  const auto r = RunProgram("ring", {"--headless", "--no-mouse"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Maus?\n");
}

TEST(RingRun, AKeyEndsTheRun) {
  const std::string dir = TempDir("ring-key");
  WriteFile(dir + "/s", "0.5 key x\n");
  const auto r = RunProgram("ring", {"--headless", "--script", "s", "--until", "10", "--shot", "5=late.png"}, dir);
  EXPECT_NE(r.err.find("the run ended at 0.5"), std::string::npos) << r.err;  // so no shot at 5 s
}

TEST(RingRun, FirstPictureIsTheInsideOfTheRingAhead) {
  const std::string dir = TempDir("ring-first");
  const auto r = RunProgram("ring", {"--headless", "--until", "0.5", "--shot", "0.3=a.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  testing_support::ExpectGoldenFrame(ReadPng(dir + "/a.png"), "ring-first");
}

TEST(RingRun, AScriptedFlightTurnsAndMovesTheViewAndComesToRestAfterTheButtonIsReleased) {
  const std::string dir = TempDir("ring-flight");
  WriteFile(dir + "/s",
            "0.2 button left down\n"
            "0.3 mouse 30 0\n"    // roll
            "0.35 mouse 0 -20\n"  // pitch
            "0.45 button left up\n"
            "3.0 key x\n");
  const auto r = RunProgram("ring", {"--headless", "--script", "s", "--until", "10", "--shot", "0.1=start.png",
                                     "--shot", "0.4=moving.png", "--shot", "1.5=rest1.png", "--shot",
                                     "2.5=rest2.png"},
                            dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const pc::Frame start = ReadPng(dir + "/start.png"), moving = ReadPng(dir + "/moving.png");
  const pc::Frame rest1 = ReadPng(dir + "/rest1.png"), rest2 = ReadPng(dir + "/rest2.png");
  EXPECT_NE(moving, start);
  EXPECT_NE(rest1, moving);
  EXPECT_EQ(rest2, rest1);  // at rest within 0.3 s of the release
  // Still the ring ahead, nearer and turned, not an empty sky.
  EXPECT_GT(std::count_if(rest1.pixels.begin(), rest1.pixels.end(), [](uint8_t p) { return p != 0; }), 1000);
}

}  // namespace
