// What ring and cloud share as programs of the flight camera: no mouse, no flight; the first
// picture, of the view ahead at rest; a scripted flight that turns, moves and comes to rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "platform/runtime.h"
#include "programs/cloud/cloud.h"
#include "programs/ring/ring.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

int Lit(const pc::Frame& f) {
  return static_cast<int>(std::count_if(f.pixels.begin(), f.pixels.end(), [](uint8_t p) { return p != 0; }));
}

// Ring point 0, the inner top corner of section 0 at (100, 0, 10), seen from the start: the eye
// 20 behind the window at x = 0.01 (the camera at 0.01, 0.01, 0.01 looking along x), the window
// 10 wide to the left and 7.5 high downward. The ray meets the window at t = 20 / 119.99, so
// column 319 * (0.5 + 0.001 t) and row 199 * (3.75 + 9.99 t) / 7.5 round to 160 and 144; 99.99
// beyond the window the line is 9 steps below 63. Nothing drawn later covers it.
void CheckRingPoint(const pc::Frame& f) {
  EXPECT_EQ(f.pixels[144 * 320 + 160], 54);
  for (int c = 1; c <= 63; ++c) EXPECT_EQ(f.palette[c * 3], c) << "grey ramp";
}

// Every point of the cloud in view shows as light at its place, and light is nowhere else than
// within the square of a point in view. The cloud is the one a run makes (the generator's start
// state); the camera's projection is the flight module's, tested on its own.
void CheckCloudPoints(const pc::Frame& f) {
  testing_support::MachineFixture pc;
  rt::SetRandSeed(0);
  keys::StartUp();
  vga::StartUp();
  ASSERT_TRUE(cloud::SetUp());
  flight::PlaceViewWindow();
  struct Spot {
    double x, y, half;
  };
  std::vector<Spot> spots;
  for (int n = 1; n <= cloud::kPoints; ++n) {
    flight::WindowPoint w;
    if (!flight::ToWindow(cloud::CloudPoints[n], w) || !flight::IsAhead(w.q)) continue;
    const double depth = flight::EyeDistance / w.t;  // along the view, from the eye
    if (w.u < 0 || w.u > 1 || w.v < 0 || w.v > 1 || depth <= 1 || depth >= 200) continue;
    // The square runs from Round(x - s / 2) to Round(x + s / 2), s = 100 / depth.
    spots.push_back({w.u * flight::kScreenColumns, w.v * flight::kScreenRows, 50 / depth + 0.5 + 1e-9});
  }
  EXPECT_GT(spots.size(), 100u);
  EXPECT_LT(spots.size(), 750u);  // the far half of the cloud lies beyond 200
  for (const Spot& s : spots) {
    const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
    EXPECT_GT(f.pixels[y * 320 + x], 0) << "a point in view at " << x << "," << y;
  }
  int stray = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (f.pixels[y * 320 + x] == 0) continue;
      stray += std::none_of(spots.begin(), spots.end(), [&](const Spot& s) {
        return std::abs(x - s.x) <= s.half && std::abs(y - s.y) <= s.half;
      });
    }
  }
  EXPECT_EQ(stray, 0) << "lit pixels beside every point in view";
}

struct FlightProgram {
  const char* name;
  void (*start_ups)();
  bool (*set_up)();
  // The first picture checked without the golden.
  void (*check_first)(const pc::Frame&);
  // Lit pixels a view of it has at least.
  int lit;
};

const FlightProgram kPrograms[] = {
    {"ring",
     [] {
       keys::StartUp();
       vga::StartUp();
       vgax::StartUp();
     },
     ring::SetUp, CheckRingPoint, 1000},
    {"cloud",
     [] {
       keys::StartUp();
       vga::StartUp();
     },
     cloud::SetUp, CheckCloudPoints, 100},
};

void PrintTo(const FlightProgram& p, std::ostream* os) { *os << p.name; }

class FlightProgramTest : public ::testing::TestWithParam<FlightProgram> {};

TEST_P(FlightProgramTest, WithoutAMouseItSaysMausBeforeAnyGraphicsAndEnds) {
  {
    testing_support::MachineFixture pc(testing_support::WithoutMouse());
    GetParam().start_ups();
    auto& calls = pc.TraceInterrupts();
    EXPECT_FALSE(GetParam().set_up());
    EXPECT_EQ(pc.text, "Maus?\n");
    for (const pc::InterruptCall& call : calls) EXPECT_NE(call.number, 0x10);
    EXPECT_EQ(pc.machine().vga.mode(), 3);
  }
  const auto r = RunProgram(GetParam().name, {"--headless", "--no-mouse"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Maus?\n");
}

TEST_P(FlightProgramTest, FirstPictureIsTheViewAheadAtRest) {
  const std::string name = GetParam().name;
  const std::string dir = TempDir(name + "-first");
  const auto r = RunProgram(name, {"--headless", "--until", "0.5", "--shot", "0.3=a.png", "--shot", "0.45=b.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const pc::Frame first = ReadPng(dir + "/a.png");
  ASSERT_EQ(first.width, 320);
  ASSERT_EQ(first.height, 200);
  EXPECT_EQ(ReadPng(dir + "/b.png"), first);  // no input, no motion
  EXPECT_GT(Lit(first), GetParam().lit);
  GetParam().check_first(first);
  testing_support::ExpectGoldenFrame(first, name + "-first");
}

TEST_P(FlightProgramTest, AScriptedFlightTurnsAndMovesTheViewComesToRestAndAKeyEndsIt) {
  const std::string name = GetParam().name;
  const std::string dir = TempDir(name + "-flight");
  WriteFile(dir + "/s",
            "0.2 button left down\n"
            "0.3 mouse 30 0\n"    // roll
            "0.35 mouse 0 -20\n"  // pitch
            "0.5 button left up\n"
            "2.5 key x\n");
  const auto r = RunProgram(name, {"--headless", "--script", "s", "--until", "10", "--shot", "0.1=start.png",
                                   "--shot", "0.45=moving.png", "--shot", "1.6=rest1.png", "--shot",
                                   "2.4=rest2.png", "--shot", "3=late.png"},
                            dir);
  // The key ended the run at 2.5 s, before the last shot.
  EXPECT_NE(r.err.find("shot at 3.000 s not taken: the run ended at 2.5"), std::string::npos) << r.err;
  const pc::Frame start = ReadPng(dir + "/start.png"), moving = ReadPng(dir + "/moving.png");
  const pc::Frame rest1 = ReadPng(dir + "/rest1.png"), rest2 = ReadPng(dir + "/rest2.png");
  EXPECT_NE(moving, start);
  EXPECT_NE(rest1, moving);
  EXPECT_EQ(rest2, rest1);  // at rest within 1.1 s of the release
  EXPECT_GT(Lit(rest1), GetParam().lit);  // still the ring or the cloud ahead, not an empty sky
}

INSTANTIATE_TEST_SUITE_P(, FlightProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<FlightProgram>& info) { return std::string(info.param.name); });

}  // namespace
