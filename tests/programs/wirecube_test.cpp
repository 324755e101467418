/*
 * Tests the rotating wire cube through the real program's captured pictures and through its frame
 * routine run in an emulated machine. The main test ties the two together: it proves both give the
 * same first frame, then uses the vertex positions left in the in-process arrays to predict where
 * edges, colours and texts must appear in the captured picture.
 */
#include "programs/wirecube/wirecube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/wireframe/wireframe.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::CountFiles;
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::TextMismatch;

TEST(WirecubeRun, TheClockSeedsTheDriftsAndPinningItRepeatsTheRun) {
  // The first drift is drawn at frame 25 (Phase2 = 50); by 3 s three have been drawn.
  const std::string dir = TempDir("clock");
  for (const char* run : {"a", "b", "c"}) {
    const char* clock = std::string(run) == "c" ? "08:00:01" : "12:34:56";
    const auto r = RunProgram("wirecube", {"--headless", "--clock", clock, "--until", "3.1", "--shot",
                                           std::string("3=") + run + ".png"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_EQ(ReadFile(dir + "/a.png"), ReadFile(dir + "/b.png"));
  // Compares decoded pictures, not file bytes, so the difference must be in the image itself.
  EXPECT_NE(ReadPng(dir + "/a.png"), ReadPng(dir + "/c.png"));
}

class WirecubeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::CurrentSettings().bgi_dir = VGADEMOS_BGI_DIR;
    wirecube::SetUp();
  }
  testing_support::MachineFixture pc_;
};

// The screen position Line3D gives a vertex (the depth scaling restated).
struct ScreenPoint {
  int x, y, z;
};
// Rounds each coordinate first, then scales with truncating integer division. With x = 80, z =
// -100 and cx = 319 the column is 80 + 10 + 319 = 409; a positive z pulls points towards the
// centre instead. y grows upwards, hence the subtraction from cy.
ScreenPoint Project(rt::Real x, rt::Real y, rt::Real z, int cx, int cy) {
  const int ix = rt::Round(x), iy = rt::Round(y), iz = rt::Round(z);
  return {ix - ix * iz / 800 + cx, cy - (iy - iy * iz / 800), iz};
}

// Every sampled point of the edge has a pixel of its colour next to it.
void ExpectEdge(const pc::Frame& f, ScreenPoint a, ScreenPoint b, uint8_t colour, const std::string& what) {
  // The samples avoid the ends, where edges meet, and the middle, where the space diagonals cross
  // and a later line hides an earlier one. Points must lie at least one pixel inside the frame,
  // since the neighbour lookup does not check bounds.
  for (double t : {0.2, 0.35, 0.65, 0.8}) {
    const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t));
    const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        found |= f.pixels[static_cast<size_t>(y + dy) * f.width + x + dx] == colour;
    EXPECT_TRUE(found) << what << " at t = " << t << " (" << x << "," << y << ")";
  }
}

TEST_F(WirecubeTest, FirstFrameOfTheBinaryMatchesTheGoldenTheEdgesTheirColoursAndTheTexts) {
  const std::string dir = TempDir("first");
  const auto r = RunProgram("wirecube", {"--headless", "--clock", "12:34:56", "--until", "0.02", "--capture", "frames"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(CountFiles(dir + "/frames"), 1);  // the first refresh at 15.6 ms shows frame 1
  const pc::Frame shown = ReadPng(dir + "/frames/000001.png");
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  testing_support::ExpectGoldenFrame(shown, "wirecube-first-frame");

  // Has to run before the edge checks, which read X, Y and Z as this frame leaves them. The clock
  // need not be pinned here, because no random drift is drawn until frame 25.
  wirecube::Frame();
  ASSERT_EQ(shown, pc_.machine().Screen()) << "the binary's first frame is frame 1";
  EXPECT_EQ(wireframe::Phase1, 1);
  EXPECT_EQ(wireframe::Drift1, 0.01);
  const int edges[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
                          {4, 0}, {5, 1}, {6, 2}, {7, 3}, {0, 6}, {1, 7}, {2, 4}, {3, 5}};
  int far = 0;
  for (const auto& e : edges) {
    const ScreenPoint a = Project(wirecube::X[e[0]], wirecube::Y[e[0]], wirecube::Z[e[0]], 319, 239);
    const ScreenPoint b = Project(wirecube::X[e[1]], wirecube::Y[e[1]], wirecube::Z[e[1]], 319, 239);
    // The sign of the sum is the sign of the edge's middle depth: z of -30 and 50 gives 20, so the
    // edge counts as far and is drawn in 12.
    const bool behind = a.z + b.z > 0;
    far += behind;
    // The edges along z still point at the centre, where the depth scaling moves points: they
    // lie under the space diagonals drawn after them.
    const bool under_a_diagonal = e[1] == e[0] - 4;
    if (!under_a_diagonal) ExpectEdge(shown, a, b, behind ? 12 : 15, std::to_string(e[0]) + "-" + std::to_string(e[1]));
  }
  // Neither colour may take nearly all sixteen lines, or the colour rule would go largely
  // untested.
  EXPECT_GE(far, 4);
  EXPECT_LE(far, 12);
  EXPECT_EQ(TextMismatch(shown, 70, 10, "P1", 15), "");
  EXPECT_EQ(TextMismatch(shown, 100, 10, rt::Str(wirecube::X[0], 7, 3), 15), "");
  EXPECT_EQ(TextMismatch(shown, 200, 10, rt::Str(wirecube::Y[0], 7, 3), 15), "");
  EXPECT_EQ(TextMismatch(shown, 300, 10, rt::Str(wirecube::Z[0], 7, 3), 15), "");
  EXPECT_EQ(rt::Str(wirecube::X[0], 7, 3).size(), 7u);
  for (auto [text, y] : {std::pair{"1", 265}, {"2", 345}, {"3", 425}}) EXPECT_EQ(TextMismatch(shown, 1, y, text, 15), "") << text;
  // Panel 1 at i = 0 with drift 0.01: 260 - round(0.5 * 20).
  EXPECT_EQ(shown.pixels[250 * 640 + 0], 12);
  for (int x = 0; x <= 72; ++x) EXPECT_EQ(shown.pixels[260 * 640 + x], 15) << x;
}

TEST_F(WirecubeTest, AFramePausesTenMilliseconds) {
  const int64_t before = pc_.machine().now_ns();
  wirecube::Frame();
  // Measured on the emulated clock in nanoseconds, so the host's speed has no influence; 9.9 to
  // 10.1 ms passes.
  EXPECT_NEAR(static_cast<double>(pc_.machine().now_ns() - before), 10e6, 0.1e6);
}

}  // namespace
