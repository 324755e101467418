#include "programs/morph/morph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using morph::Vector3;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

std::set<uint8_t> Colours(const pc::Frame& f) { return {f.pixels.begin(), f.pixels.end()}; }
size_t Lit(const pc::Frame& f) { return f.pixels.size() - std::count(f.pixels.begin(), f.pixels.end(), 0); }
int Frames(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}
double Length(Vector3 v) { return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z); }

// --- The real program, headless ---------------------------------------------------------------

TEST(MorphRun, FirstPictureWireframeAndATurnThenEscEnds) {
  const std::string dir = TempDir("views");
  WriteFile(dir + "/s",
            "0.5 key f\n"      // wireframe
            "1.0 key f\n"      // shaded again
            "1.5 key Left\n"   // turned about the z axis
            "1.6 key Left\n"
            "1.7 key Up\n"     // and about the x axis
            "1.8 key Up\n"
            "2.0 key Esc\n");
  const auto r = RunProgram("morph", {"--headless", "--script", "s", "--until", "5", "--capture", "frames", "--shot",
                                      "0.4=first.png", "--shot", "0.7=wire.png", "--shot", "1.2=again.png",
                                      "--shot", "1.9=turned.png"},
                            dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Esc at 2 s ended it: about 70 frames a second were presented until then.
  EXPECT_LE(Frames(dir + "/frames"), 142);

  const pc::Frame first = ReadPng(dir + "/first.png");
  ASSERT_EQ(first.width, 320);
  ASSERT_EQ(first.height, 200);
  testing_support::ExpectGoldenFrame(first, "morph-first");
  // The four ramps: grey, red, green, blue.
  for (int i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(first.palette[i * 3 + c], i);
      EXPECT_EQ(first.palette[(64 + i) * 3 + c], c == 0 ? i : 0);
      EXPECT_EQ(first.palette[(128 + i) * 3 + c], c == 1 ? i : 0);
      EXPECT_EQ(first.palette[(192 + i) * 3 + c], c == 2 ? i : 0);
    }
  }
  // Seen from the front the cube shows its front face, lit squarely: grey 63 in the middle.
  EXPECT_EQ(first.pixels[100 * 320 + 160], 63);
  EXPECT_EQ(first.pixels[0], 0);
  EXPECT_EQ(ReadPng(dir + "/again.png"), first);

  // The wireframe: all 96 quads in white, back faces too (the back face's grid lies a few
  // pixels inside the front face's).
  const pc::Frame wire = ReadPng(dir + "/wire.png");
  EXPECT_EQ(Colours(wire), (std::set<uint8_t>{0, 63}));
  EXPECT_LT(Lit(wire), Lit(first) / 2);
  int lines = 0;  // white runs along a row between the grid's rows
  for (int x = 1; x < 320; ++x) lines += wire.pixels[90 * 320 + x] == 63 && wire.pixels[90 * 320 + x - 1] == 0;
  EXPECT_GE(lines, 7);
  for (int y = 0; y < 200; ++y)  // nothing outside the shaded picture's extent
    for (int x = 0; x < 320; ++x)
      if (wire.pixels[y * 320 + x]) {
        ASSERT_NE(first.pixels[y * 320 + x], 0) << x << "," << y;
      }

  // Turned, two side faces come into view, darker than the front.
  const pc::Frame turned = ReadPng(dir + "/turned.png");
  EXPECT_NE(turned, first);
  const std::set<uint8_t> shades = Colours(turned);
  EXPECT_GE(shades.size(), 3u);
  EXPECT_LE(*shades.rbegin(), 63);
}

TEST(MorphRun, TheMorphStepsReachTheSphereAndGoBack) {
  const std::string dir = TempDir("morph");
  std::string script;
  // Press 1 turns the direction round at the cube; presses 2..11 reach the sphere; press 12
  // turns round there; presses 13..22 bring the cube back. Press n comes at n / 5 seconds.
  for (int press = 1; press <= 22; ++press) script += std::to_string(press * 0.2) + " key t\n";
  script += "4.6 key Enter\n";
  WriteFile(dir + "/s", script);
  auto at = [](double press) { return std::to_string(press * 0.2 + 0.1); };
  const auto r = RunProgram("morph", {"--headless", "--script", "s", "--until", "10", "--capture", "frames",
                                      "--shot", at(0) + "=cube.png", "--shot", at(1) + "=still.png", "--shot",
                                      at(2) + "=step9.png", "--shot", at(11) + "=sphere.png", "--shot",
                                      at(12) + "=turning.png", "--shot", at(13) + "=step1.png", "--shot",
                                      at(22) + "=back.png"},
                            dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Enter at 4.6 s ended the run.
  EXPECT_LE(Frames(dir + "/frames"), 4.6 * 70.1 + 2);

  const pc::Frame cube = ReadPng(dir + "/cube.png"), sphere = ReadPng(dir + "/sphere.png");
  testing_support::ExpectGoldenFrame(sphere, "morph-sphere");
  EXPECT_EQ(ReadPng(dir + "/still.png"), cube);
  EXPECT_EQ(ReadPng(dir + "/turning.png"), sphere);
  EXPECT_EQ(ReadPng(dir + "/back.png"), cube);
  const pc::Frame step9 = ReadPng(dir + "/step9.png"), step1 = ReadPng(dir + "/step1.png");
  EXPECT_NE(step9, cube);
  EXPECT_NE(step1, sphere);
  // The sphere (radius 1.4) stands out past the cube's faces (1) and within its corners.
  EXPECT_GT(Lit(sphere), Lit(cube));
  EXPECT_GE(Colours(sphere).size(), 8u);  // many faces, many shades
}

// --- The program in this process ------------------------------------------------------------

class MorphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    vga::StartUp();
    morph::Filled = true;
    morph::Direction = {-0.01f, 15.01f, -0.01f};
    morph::BuildObject();
  }
  void Press(uint8_t c, uint8_t scan) {
    ASSERT_TRUE(pc_.machine().PushKey(c, scan));
    morph::HandleKey();
  }
  void Draw() {
    morph::PlaceCamera();
    morph::ProjectPoints();
    morph::DrawObject();
  }
  testing_support::MachineFixture pc_;
};

TEST_F(MorphTest, TheObjectsTables) {
  // Point 25 f + 5 r + c of face f at grid row r and column c, a = c / 2 - 1, b = r / 2 - 1.
  EXPECT_EQ(morph::Points[0], (Vector3{-1, -1, 1}));
  EXPECT_EQ(morph::Points[25 + 5 * 1 + 3], (Vector3{0.5f, -0.5f, -1}));
  EXPECT_EQ(morph::Points[50 + 5 * 4 + 0], (Vector3{1, 1, -1}));
  EXPECT_EQ(morph::Points[75 + 12], (Vector3{-1, 0, 0}));
  EXPECT_EQ(morph::Points[100 + 5 * 2 + 4], (Vector3{1, 1, 0}));
  EXPECT_EQ(morph::Points[125 + 5 * 3 + 1], (Vector3{-0.5f, -1, 0.5f}));
  EXPECT_EQ(morph::PointLength[12], 1.0f);  // a face's centre
  EXPECT_FLOAT_EQ(morph::PointLength[0], std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(morph::PointLength[1], 1.5f);  // (-0.5, -1, 1)
  // Quad 16 f + 4 r + c is (p, p + 1, p + 6, p + 5), p = 25 f + 5 r + c.
  EXPECT_EQ(morph::Quads[0], (std::array<uint8_t, 4>{0, 1, 6, 5}));
  EXPECT_EQ(morph::Quads[16 * 5 + 4 * 3 + 3], (std::array<uint8_t, 4>{143, 144, 149, 148}));
  EXPECT_EQ(morph::MorphStep, 10);
  EXPECT_TRUE(morph::MorphGrowing);
  EXPECT_FALSE(morph::Quit);
  const auto& dac = pc_.machine().vga.dac.rgb;
  EXPECT_EQ(dac[(64 + 40) * 3 + 0], 40);
  EXPECT_EQ(dac[(128 + 7) * 3 + 1], 7);
  EXPECT_EQ(dac[(192 + 63) * 3 + 2], 63);
  EXPECT_EQ(dac[(192 + 63) * 3 + 0], 0);
}

TEST_F(MorphTest, TheCameraLooksAlongYWithUpOnTheScreenUpward) {
  morph::PlaceCamera();
  EXPECT_NEAR(morph::Right.x, 3, 1e-5);
  EXPECT_NEAR(morph::Right.y, 0.002, 1e-5);
  EXPECT_EQ(morph::Right.z, 0);
  EXPECT_NEAR(morph::Up.z, -2.25, 1e-5);  // v runs down the screen, z up
  EXPECT_NEAR(Length(morph::Direction), 1, 1e-6);
  EXPECT_NEAR(morph::Eye.y, -25.01, 1e-4);
  EXPECT_NEAR(morph::Corner.x, 0.01 - 1.5, 1e-4);
  EXPECT_NEAR(morph::Corner.z, 0.01 + 1.125, 1e-4);
  morph::ProjectPoints();
  // The front face (y = -1) is seen 24 units from the eye through a window 10 units away.
  const double scale = 10 / 24.0;
  const vga::Point centre = morph::ScreenPoints[125 + 12];     // (0, -1, 0)
  const vga::Point top_left = morph::ScreenPoints[125 + 20];   // (-1, -1, 1)
  EXPECT_NEAR(centre.x, 159.5, 1);
  EXPECT_NEAR(centre.y, 99.5, 1);
  EXPECT_NEAR(top_left.x, 159.5 - scale / 3 * 319, 1);
  EXPECT_NEAR(top_left.y, 99.5 - scale / 2.25 * 199, 1);
  EXPECT_NEAR(morph::EyeDistances[125 + 12], 24.01, 1e-3);
}

TEST_F(MorphTest, ShadedDrawsTheFrontFacesFarthestFirstAndTheWireframeAllQuads) {
  Draw();
  int visible = 0;
  for (const auto& d : morph::DrawList) {
    visible += d.Visible;
    EXPECT_GE(d.Shade, 25);  // the ambient part alone
    EXPECT_LE(d.Shade, 63);
  }
  EXPECT_EQ(visible, 16);  // the front face only
  for (int i = 1; i < morph::kQuads; ++i) EXPECT_LE(morph::DrawList[i - 1].Depth, morph::DrawList[i].Depth);
  // A quad's normal is its face's axis, outwards: +z, -z, +x, -x, +y, -y.
  const Vector3 axes[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int q = 0; q < morph::kQuads; ++q) {
    Vector3 centre{};
    for (uint8_t p : morph::Quads[q]) {
      centre.x += morph::Points[p].x / 4, centre.y += morph::Points[p].y / 4, centre.z += morph::Points[p].z / 4;
    }
    Vector3 n = morph::QuadNormal(q, centre);
    vectors::VecNormalize(n);
    EXPECT_NEAR(vectors::VecDot(n, axes[q / 16]), 1, 1e-6) << q;
  }
  const auto& vram = pc_.machine().vga.vram();
  const std::set<uint8_t> shaded(vram.begin(), vram.begin() + 64000);
  EXPECT_EQ(shaded.count(63), 1u);

  Press('f', 0x21);
  EXPECT_FALSE(morph::Filled);
  Draw();
  EXPECT_EQ(std::set<uint8_t>(vram.begin(), vram.begin() + 65536), (std::set<uint8_t>{0, 63}));
  Press('f', 0x21);
  EXPECT_TRUE(morph::Filled);
}

TEST_F(MorphTest, KeysTurnMorphAndEnd) {
  const auto start = morph::Points;
  // Left arrow: x := cos x + sin y, then y := cos y - sin x with the new x.
  Press(0, 0x4B);
  const double c = std::cos(0.05), s = std::sin(0.05);
  for (int n : {0, 37, 149}) {
    const float x = static_cast<float>(c * start[n].x + s * start[n].y);
    EXPECT_FLOAT_EQ(morph::Points[n].x, x) << n;
    EXPECT_FLOAT_EQ(morph::Points[n].y, static_cast<float>(c * start[n].y - s * x)) << n;
    EXPECT_EQ(morph::Points[n].z, start[n].z) << n;
  }
  // Every turn scales areas by cos^2 of the step: the object shrinks a little.
  for (auto [character, scan] : {std::pair<uint8_t, uint8_t>{0, 0x4D}, {0, 0x48}, {0, 0x50}, {'+', 0x0D}, {'-', 0x0C}})
    Press(character, scan);
  EXPECT_LT(Length(morph::Points[0]), Length(start[0]));
  EXPECT_GT(Length(morph::Points[0]), Length(start[0]) * 0.99);

  // 't': the first press at the cube turns round, ten more reach the sphere, one more turns
  // round, and the way back begins.
  struct Step {
    uint16_t step;
    bool growing;
  };
  const Step steps[] = {{10, false}, {9, false}, {8, false}, {7, false}, {6, false}, {5, false}, {4, false},
                        {3, false},  {2, false}, {1, false}, {0, false}, {0, true},  {1, true}};
  for (const Step& want : steps) {
    Press('t', 0x14);
    EXPECT_EQ(morph::MorphStep, want.step);
    EXPECT_EQ(morph::MorphGrowing, want.growing);
    if (want.step == 0) {
      for (const Vector3& p : morph::Points) EXPECT_NEAR(Length(p), 1.4, 1e-6);
    }
  }
  // The morph restores the distances the turns took away.
  for (int i = 0; i < 9; ++i) Press('t', 0x14);
  EXPECT_EQ(morph::MorphStep, 10);
  for (int n = 0; n < morph::kPoints; ++n) EXPECT_NEAR(Length(morph::Points[n]), morph::PointLength[n], 1e-6);

  // Any other key changes nothing; Enter and Esc end.
  const auto before = morph::Points;
  Press('x', 0x2D);
  EXPECT_EQ(morph::Points, before);
  EXPECT_FALSE(morph::Quit);
  Press(13, 0x1C);
  EXPECT_TRUE(morph::Quit);
  morph::Quit = false;
  Press(27, 0x01);
  EXPECT_TRUE(morph::Quit);
  EXPECT_EQ(morph::Points, before);
}

}  // namespace
