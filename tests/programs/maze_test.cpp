#include "programs/maze/maze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/maze/image_data.h"
#include "programs/maze/images.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr double kPi = std::numbers::pi;

uint8_t At(const pc::Frame& f, int x, int y) { return f.pixels[static_cast<size_t>(y * f.width + x)]; }

// The small wall's texture column that the centre column of the first picture shows: the wall
// of cell (7, 1) is met at yh = 1.5 + 4.5 tan(heading), eight repeats per face.
std::vector<uint8_t> CentreWall() {
  const double heading = kPi / 180 + 0.001;
  const double yh = 1.5 + 4.5 * std::tan(heading);
  const int tu = static_cast<int>(std::nearbyint(std::fmod(yh - 1, 1.0 / 8) * 8 * 20));
  const maze::Image small = maze::SmallWallImage();
  std::vector<uint8_t> rows;
  for (int k = 0; k <= 9; ++k) {
    const int tv = static_cast<int>(std::nearbyint(std::fmod(k * 3.0 / 9, 1.0) * 20));
    rows.push_back(small.pixels[(tv * 20 + tu) % 400]);
  }
  return rows;
}

// --- The real program, headless ---------------------------------------------------------------

TEST(MazeRun, FirstPictureAfterTheMouseSetsTheHeadingShowsTheSmallWallAhead) {
  const std::string dir = TempDir("maze-first");
  // Nothing is shown before an input: a key brings up the picture composed after the first wait.
  WriteFile(dir + "/s", "0.5 key x\n");
  const auto r = RunProgram("maze", {"--headless", "--script", "s", "--until", "1", "--shot", "0.8=a.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const pc::Frame f = ReadPng(dir + "/a.png");
  ASSERT_EQ(f.width, 320);
  const std::vector<uint8_t> wall = CentreWall();
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(At(f, 160, 98 + k), wall[k]) << "row " << 98 + k;
  EXPECT_EQ(At(f, 160, 97), 9);  // ceiling
  EXPECT_GE(At(f, 160, 108), 60);  // floor picture
  EXPECT_LE(At(f, 160, 108), 97);
  // Map: the camera's point and a wall cell of the border.
  EXPECT_EQ(At(f, 62, 57), 10);
  EXPECT_EQ(At(f, 50, 60), 1);
  // The palettes are loaded: entry 20 is the wall record's first colour, a quarter of each byte.
  const auto& wall_record = maze::data::kWallImageRecord;
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(f.palette[20 * 3 + c], wall_record[4 + 10000 + 20 * 3 + c] >> 2);
}

TEST(MazeRun, EnterShowsThePlainStyleOnTheNextButOnePictureAndEnterAgainTheTextures) {
  const std::string dir = TempDir("maze-enter");
  WriteFile(dir + "/s",
            "0.5 key x\n"       // textured picture shown
            "1.0 key Enter\n"   // still the textured one
            "1.5 key x\n"       // plain
            "2.0 key Enter\n"   // still plain
            "2.5 key x\n");     // textured again
  const auto r = RunProgram("maze", {"--headless", "--script", "s", "--until", "3", "--shot", "0.8=t1.png",
                                     "--shot", "1.2=t2.png", "--shot", "1.8=p1.png", "--shot", "2.2=p2.png",
                                     "--shot", "2.8=t3.png"},
                            dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const pc::Frame t1 = ReadPng(dir + "/t1.png");
  EXPECT_EQ(ReadPng(dir + "/t2.png"), t1);
  EXPECT_EQ(ReadPng(dir + "/t3.png"), t1);
  const pc::Frame p = ReadPng(dir + "/p1.png");
  EXPECT_EQ(ReadPng(dir + "/p2.png"), p);

  // Centre column: ceiling 9, the x-line wall in 15 with edge pixels 9, floor 15.
  for (int y = 0; y < 200; ++y) {
    const uint8_t want = y <= 97 ? 9 : y == 98 || y == 107 ? 9 : 15;
    EXPECT_EQ(At(p, 160, y), want) << "row " << y;
  }
  std::set<uint8_t> colours(p.pixels.begin(), p.pixels.end());
  EXPECT_EQ(colours, (std::set<uint8_t>{1, 7, 9, 10, 12, 15}));
  // A y-line wall somewhere: colour 12 between edge pixels of colour 15.
  int y_line_columns = 0;
  for (int x = 0; x < 320; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 200; ++y)
      if (At(p, x, y) == 12) {
        if (top < 0) top = y;
        bottom = y;
      }
    if (top < 0 || x < 140) continue;  // clear of the map
    ++y_line_columns;
    EXPECT_EQ(At(p, x, top - 1), 15) << x;
    if (bottom < 198) {
      EXPECT_EQ(At(p, x, bottom + 1), 15) << x;
    }
  }
  EXPECT_GT(y_line_columns, 50);
}

TEST(MazeRun, WithoutAMouseItSaysSoWalksWithTheArrowsAndEndsOnEsc) {
  const std::string dir = TempDir("maze-nomouse");
  WriteFile(dir + "/s", "0.5 key Up\n0.7 key Up\n0.9 key Left\n1.1 key Esc\n");
  const auto r = RunProgram("maze", {"--headless", "--no-mouse", "--script", "s", "--until", "5", "--capture",
                                     "frames", "--shot", "0.6=a.png", "--shot", "0.8=b.png"},
                            dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "keine Maus?!\n");
  const pc::Frame a = ReadPng(dir + "/a.png"), b = ReadPng(dir + "/b.png");
  EXPECT_EQ(At(a, 62, 57), 10);  // the start (2.5, 1.5) on the map
  EXPECT_EQ(At(b, 63, 57), 10);  // one step of 0.1 along x later
  EXPECT_NE(At(b, 62, 57), 10);
  // Esc at 1.1 s ended the run long before 5 s (70 frames a second).
  int frames = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/frames")) frames += e.is_regular_file();
  EXPECT_LT(frames, 100);
}

// --- The program in this process ------------------------------------------------------------

class MazeTest : public ::testing::Test {
 protected:
  explicit MazeTest(pc::MachineConfig config = {}) : pc_(config) {}
  void SetUp() override {
    keys::StartUp();
    vga::StartUp(vga::kBothBanksClearTo640);
    maze::SetUp();
  }
  void Key(uint8_t c, uint8_t scan) { ASSERT_TRUE(pc_.machine().PushKey(c, scan)); }
  const uint8_t* Page(int n) { return pc_.machine().vga.vram().data() + (n - 1) * 65536; }
  testing_support::MachineFixture pc_;
};

class MazeWithoutMouseTest : public MazeTest {
 protected:
  MazeWithoutMouseTest() : MazeTest(testing_support::WithoutMouse()) {}
};

TEST_F(MazeTest, SetUpTablesPalettesAndMouse) {
  EXPECT_TRUE(maze::MousePresent);
  EXPECT_EQ(pc_.text, "");
  EXPECT_EQ(vga::PageStart2, 16384);
  EXPECT_EQ(maze::MouseHomeY, 20);
  EXPECT_EQ(pc_.machine().mouse.x(), 719);
  EXPECT_EQ(pc_.machine().mouse.y(), 20);
  EXPECT_NEAR(maze::FloorDistance[0], 57.30, 0.005);
  EXPECT_NEAR(maze::FloorDistance[50], 1.112, 0.0005);
  EXPECT_NEAR(maze::FloorDistance[99], 0.5495, 0.00005);
  EXPECT_EQ(maze::FastSin(0), 0.0f);
  EXPECT_EQ(maze::FastCos(0), 1.0f);
  EXPECT_EQ(maze::FastSin(6.2842f), maze::SineTable[3142]);
  EXPECT_FLOAT_EQ(maze::SineTable[3142], static_cast<float>(std::sin(3142 / 500.0)));
  const auto& dac = pc_.machine().vga.dac.rgb;
  const auto& wall = maze::data::kWallImageRecord;
  const auto& floor = maze::data::kFloorImageRecord;
  for (int i = 20; i <= 59; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac[i * 3 + c], wall[4 + 10000 + i * 3 + c] >> 2) << i;
  for (int i = 60; i <= 99; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac[i * 3 + c], floor[4 + 19400 + i * 3 + c] >> 2) << i;
}

TEST_F(MazeTest, WallColumnLevelOfDetailAndClipping) {
  const maze::Image small = maze::SmallWallImage(), big = maze::WallImage();
  struct Case {
    int top, bottom;
    const maze::Image* image;  // nullptr: solid colour 43
  };
  const Case cases[] = {
      {96, 103, nullptr}, {92, 107, &small}, {88, 113, &small}, {87, 113, &big}, {-61, 300, &big},
      // (row numbers chosen so that no texture row falls on a rounding tie)
  };
  for (const Case& c : cases) {
    vga::SetBank(0);
    vga::ClearBank();
    const double u = 0.3;  // texture column Round(Frac(2.4) * W)
    maze::DrawWallColumn(7, c.top, c.bottom, u);
    const uint8_t* page = Page(1);
    const int h = c.bottom - c.top;
    for (int y = 0; y < 200; ++y) {
      const uint8_t got = page[y * 320 + 7];
      if (y < c.top || y > c.bottom) {
        EXPECT_EQ(got, 0) << c.top << ".." << c.bottom << " row " << y;
        continue;
      }
      uint8_t want = 43;
      if (c.image) {
        const int w = c.image->width, ih = c.image->height;
        const int tu = static_cast<int>(std::nearbyint(0.4 * w));
        const int tv = static_cast<int>(std::nearbyint(std::fmod(double(y - c.top) / h * 3, 1.0) * ih));
        want = c.image->pixels[(tv * w + tu) % (w * ih)];
      }
      EXPECT_EQ(got, want) << c.top << ".." << c.bottom << " row " << y;
    }
    // Nothing beside the column.
    for (int y = 0; y < 200; ++y) EXPECT_EQ(page[y * 320 + 6] | page[y * 320 + 8], 0);
  }
}

TEST_F(MazeTest, TheMapLandsInThePageBeingComposedWithTheGraphicsModulesShapes) {
  maze::CameraX = 5.3, maze::CameraY = 8.6, maze::Heading = 2.2;
  // Page 2 (bank 1) is composed first.
  maze::MazeFrame();  // the mouse at 719 ends the wait at once
  std::vector<uint8_t> map2(Page(2), Page(2) + 64000);
  // Nothing went into page 1 (bank 0), which was cleared at set-up.
  EXPECT_EQ(std::count(Page(1), Page(1) + 65536, 0), 65536);
  // The same shapes drawn by the graphics module onto a cleared bank 0.
  vga::SetBank(0);
  vga::ClearBank();
  for (int iy = 0; iy < 12; ++iy)
    for (int ix = 0; ix < 16; ++ix)
      if (maze::MazeMap[ix * 12 + iy]) {
        vga::FillRect(50 + 5 * ix, 60 - 5 * iy, 5, 5, 1);
      }
  const int px = 76, py = 22;  // Round(26.5) = 26, 65 - Round(43.0)
  const double fov = 75 * kPi / 180;
  for (double e : {2.2 - fov / 2, 2.2 + fov / 2})
    vga::SlopeLine(px, py, px + std::lrint(std::cos(e) * 20), py - std::lrint(std::sin(e) * 20), 7);
  vga::PutPixel(px, py, 10);
  const uint8_t* expected = Page(1);
  for (int y = 0; y < 70; ++y)
    for (int x = 45; x < 135; ++x)
      if (expected[y * 320 + x] != 0) {
        EXPECT_EQ(map2[y * 320 + x], expected[y * 320 + x]) << x << "," << y;
      }
  EXPECT_EQ(map2[py * 320 + px], 10);
  // Page 2 is shown now; page 1 is next.
  EXPECT_EQ(vga::HiddenPage, 1);
  EXPECT_EQ(vga::VisiblePage, 2);
  EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), 16384u);
}

TEST_F(MazeTest, HoldingTheLeftButtonWalksUntilTheNextStepWouldEnterAWall) {
  pc_.machine().MouseButton(0, true);
  double last = 0;
  int moving = 0;
  for (int frame = 0; frame < 80; ++frame) {
    last = maze::CameraX;
    maze::MazeFrame();
    moving += maze::CameraX != last;
  }
  // Along the corridor of row 1 towards the wall of cell (7, 1), 0.07 a frame.
  EXPECT_EQ(moving, 64);
  EXPECT_EQ(maze::CameraX, last);
  EXPECT_GT(maze::CameraX, 6.9);
  EXPECT_LT(maze::CameraX, 7.0);
  EXPECT_EQ(rt::Trunc(maze::CameraY), 1);
  // Esc while the button is held: the key wins and ends the program after this frame.
  Key(27, 1);
  const double x = maze::CameraX;
  maze::MazeFrame();
  EXPECT_TRUE(maze::Quit);
  EXPECT_EQ(maze::CameraX, x);
}

TEST_F(MazeTest, MouseBeyondTheLeftEdgeIsLiftedAndTheHeadingTurnsOnThroughTwoPi) {
  maze::MazeFrame();  // the start position 719 sets the heading to 1 degree + 0.001
  EXPECT_DOUBLE_EQ(maze::Heading, kPi / 180 + 0.001);
  struct Case {
    int dx;
    int16_t mouse_x;
    double degrees;
  };
  // The driver clamps to 0..1079; between frames the position is kept in 360..720.
  for (const Case c : {Case{-400, 679, 41}, Case{300, 619, 101}, Case{-5, 614, 106}, Case{-1000, 360, 360}}) {
    pc_.machine().MouseMotion(c.dx, 7);  // vertical movement is put back
    maze::MazeFrame();
    EXPECT_EQ(maze::MouseX, c.mouse_x) << c.dx;
    EXPECT_EQ(pc_.machine().mouse.x(), c.mouse_x) << c.dx;
    EXPECT_EQ(pc_.machine().mouse.y(), 20) << c.dx;
    EXPECT_NEAR(maze::Heading, c.degrees * kPi / 180 + 0.001, 1e-12) << c.dx;
  }
}

TEST_F(MazeWithoutMouseTest, ArrowKeysTurnAndStepAndMayLeaveTheMazeWithoutHarm) {
  EXPECT_FALSE(maze::MousePresent);
  EXPECT_EQ(pc_.text, "keine Maus?!\n");
  Key(0, 77);  // right arrow from 0.01 degree
  maze::MazeFrame();
  EXPECT_NEAR(maze::Heading, kPi / 18000 - 4 * kPi / 180 + 2 * kPi, 1e-12);
  Key(0, 75);
  maze::MazeFrame();
  EXPECT_NEAR(maze::Heading, kPi / 18000, 1e-12);
  // Backwards through the border wall and far beyond, then turning and rendering out there.
  for (int i = 0; i < 60; ++i) {
    Key(0, 80);
    maze::MazeFrame();
  }
  EXPECT_LT(maze::CameraX, -3);
  for (int i = 0; i < 90; ++i) {
    Key(0, i % 3 == 0 ? 72 : 75);
    maze::MazeFrame();
  }
  Key(13, 28);  // plain style out there too
  maze::MazeFrame();
  Key(0, 72);
  maze::MazeFrame();
  EXPECT_FALSE(maze::Quit);
}

}  // namespace
