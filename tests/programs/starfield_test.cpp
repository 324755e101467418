#include "programs/starfield/starfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "programs/starfield/fast.h"
#include "tests/support/test_support.h"

namespace {
using starfield::Real;
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int64_t kSecond = pc::kNsPerSecond;

// --- the real binary ---

TEST(StarfieldRun, WithoutADriverOnlyTheModulesTwoLines) {
  const auto r = RunProgram("starfield", {"--headless", "--no-xms", "--until", "5"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Ein Fehler ist bei der Initialisierung des XMS-Speichers aufgetreten!\n"
            "Es darf kein Ramlaufwerk oder EMS eingerichtet sein!\n");
}

TEST(StarfieldRun, ARefusedReservationSaysSoInTextMode) {
  const std::string dir = TempDir("starfield-refused");
  const auto r = RunProgram("starfield", {"--headless", "--xms-kib", "0", "--until", "5"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "XMS ?\n");
}

// Consecutive different pictures of a capture, as file hashes (equal frames give equal files).
std::vector<size_t> DistinctFrames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<size_t> frames;
  for (const std::string& n : names) {
    const size_t h = std::hash<std::string>{}(ReadFile(n));
    if (frames.empty() || frames.back() != h) frames.push_back(h);
  }
  return frames;
}

TEST(StarfieldRun, RecordsWhatTheBlockHoldsThenReplaysTheSameFramesEveryPass) {
  const std::string dir = TempDir("starfield-replay");
  // 640 KiB hold 10 frames; each replay pass takes 0.3 s.
  const auto r = RunProgram("starfield", {"--headless", "--xms-kib", "640", "--until", "1.5", "--capture", "frames"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<size_t> frames = DistinctFrames(dir + "/frames");
  ASSERT_GE(frames.size(), 10u + 3 * 10);
  EXPECT_EQ(std::set<size_t>(frames.begin(), frames.begin() + 10).size(), 10u);
  for (size_t i = 10; i < frames.size(); ++i) ASSERT_EQ(frames[i], frames[i % 10]) << "frame " << i;
}

TEST(StarfieldRun, AKeyInTheReplayEndsTheRunByItself) {
  const std::string dir = TempDir("starfield-end");
  WriteFile(dir + "/s", "0.5 key x\n");  // in the second of the 0.3 s passes over 10 frames
  const auto r = RunProgram("starfield", {"--headless", "--xms-kib", "640", "--script", "s", "--capture", "frames"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Ten recorded frames and two whole passes: the pass the key fell in ran to its end.
  const std::vector<size_t> frames = DistinctFrames(dir + "/frames");
  ASSERT_EQ(frames.size(), 10u + 2 * 10);
  EXPECT_EQ(frames.back(), frames[9]);
}

TEST(StarfieldRun, ShotsRepeatForTheSameClockAndFollowTheClock) {
  const std::string dir = TempDir("starfield-clock");
  auto shot = [&](const std::string& clock, const std::string& name) {
    const auto r = RunProgram("starfield", {"--headless", "--clock", clock, "--until", "1.1", "--shot", "1=" + name}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadFile(dir + "/" + name);
  };
  const std::string a = shot("12:00:00", "a.png"), b = shot("12:00:00", "b.png"), c = shot("12:00:01", "c.png");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const pc::Frame f = ReadPng(dir + "/a.png");
  // The blue-white ramp: red and green i div 4, blue a quarter sine.
  auto entry = [&](int i) { return std::array<int, 3>{f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]}; };
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(1), (std::array<int, 3>{0, 0, 0}));  // 63 sin(pi / 510) = 0.39
  EXPECT_EQ(entry(2), (std::array<int, 3>{0, 0, 1}));
  // 63 sin(pi / 6) is 31.5 exactly; worked in extended precision it comes out just above the
  // half, in double just below it (31).
  EXPECT_EQ(entry(85), (std::array<int, 3>{21, 21, 32}));
  EXPECT_EQ(entry(128), (std::array<int, 3>{32, 32, 45}));
  EXPECT_EQ(entry(255), (std::array<int, 3>{63, 63, 63}));
  testing_support::ExpectGoldenFrame(f, "starfield-1s");
}

// Sum of the colour numbers: the light on the screen.
long Light(const pc::Frame& f) { return std::accumulate(f.pixels.begin(), f.pixels.end(), 0L); }

TEST(StarfieldRun, PlusAndMinusDuringTheRecordingMakeFramesBrighterAndDimmer) {
  const std::string dir = TempDir("starfield-keys");
  auto light_after = [&](char key, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) script += std::to_string(0.1 + 0.03 * i) + " key " + key + "\n";
    WriteFile(dir + "/s", script);
    const auto r = RunProgram("starfield", {"--headless", "--script", "s", "--until", "1.1", "--shot", "1=x.png"}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return Light(ReadPng(dir + "/x.png"));
  };
  const long plain = light_after('+', 0);
  const long brighter = light_after('+', 10);  // 30 exposures
  const long dimmer = light_after('-', 15);    // 5 exposures
  EXPECT_GT(brighter, plain * 11 / 10);
  EXPECT_LT(dimmer, plain * 9 / 10);
}

// --- in the test's own machine ---

// Types a key when the emulated clock reaches `at_ns`.
struct KeyAt : pc::Host {
  int64_t at_ns;
  bool typed = false;
  explicit KeyAt(int64_t at) : at_ns(at) {}
  int64_t NextEventNs(int64_t) const override { return typed ? INT64_MAX : at_ns; }
  void Poll(pc::Machine& m) override {
    if (!typed && m.now_ns() >= at_ns) typed = m.PushKey('x', 0x2D);
  }
  void Retrace(pc::Machine&, int64_t) override {}
};

class StarfieldTest : public ::testing::Test {
 protected:
  explicit StarfieldTest(uint16_t kib = 16384, int64_t key_at_ns = INT64_MAX)
      : host_(key_at_ns), pc_(Config(kib, &host_)) {
    starfield::ResetState();
    starfield::Fast = starfield::FastEquivalents();  // as the program runs without --plain
    keys::StartUp();
    vga::StartUp();
    xms::StartUp();
  }
  static pc::MachineConfig Config(uint16_t kib, pc::Host* host) {
    pc::MachineConfig c;
    c.xms_kib = kib;
    c.host = host;
    return c;
  }
  void SetUpFlight() {
    starfield::SetupScene();
    starfield::SetupCamera();
  }
  std::vector<uint8_t> Screen() {
    const auto& vram = pc_.machine().vga.vram();
    return {vram.begin(), vram.begin() + 64000};
  }
  KeyAt host_;
  testing_support::MachineFixture pc_;
};

TEST_F(StarfieldTest, TheFullFlightIs133FramesOf1995Units) {
  SetUpFlight();
  EXPECT_EQ(starfield::MaxFrames, 256);
  starfield::Record();
  EXPECT_EQ(starfield::FrameCount, 133);
  EXPECT_NEAR(starfield::Position.z, 1995, 0.5);
  // Each frame in its place in the block, the rest still zero.
  const auto& block = *pc_.machine().xms.Block(xms::XmsHandle);
  EXPECT_TRUE(std::equal(block.begin() + 132 * 64000, block.begin() + 133 * 64000, Screen().begin()));
  EXPECT_TRUE(std::all_of(block.begin() + 133 * 64000, block.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(StarfieldTest, CameraAndTheRulesOfProjection) {
  SetUpFlight();
  starfield::Fast = {};  // the rules as the plain procedures keep them
  EXPECT_NEAR(std::hypot(starfield::Right.x, starfield::Right.y, starfield::Right.z), 25, 1e-4);
  EXPECT_NEAR(std::hypot(starfield::Up.x, starfield::Up.y, starfield::Up.z), 18.75, 1e-4);
  EXPECT_NEAR(starfield::Right.x * starfield::Up.x + starfield::Right.y * starfield::Up.y, 0, 1e-3);
  starfield::PlaceViewWindow();
  // Stars straight ahead: on the centre of the screen with their distance from the eye; behind
  // the observer, too near or beyond 1000 units: not projected.
  struct Case {
    int16_t z;
    bool shown;
  };
  for (const Case& c : {Case{100, true}, Case{999, true}, Case{0, false}, Case{1000, false}, Case{-50, false}}) {
    starfield::Stars.fill({0, 0, 30000});
    starfield::Stars[7] = {0, 0, c.z};
    starfield::ProjectStars();
    ASSERT_EQ(starfield::ProjectedCount, c.shown ? 1 : 0) << c.z;
    if (!c.shown) continue;
    EXPECT_NEAR(starfield::Projected[1].x, 159.5, 0.1) << c.z;
    EXPECT_NEAR(starfield::Projected[1].y, 99.5, 0.1) << c.z;
    EXPECT_NEAR(starfield::Projected[1].depth, c.z + 25, 0.01) << c.z;
  }
  // Where the depth solve would divide by zero (the ray has no x component), the star is skipped.
  starfield::Stars[7] = {0, 0, 100};
  starfield::Eye.x = 0;
  starfield::ProjectStars();
  EXPECT_EQ(starfield::ProjectedCount, 0);
  starfield::PlaceViewWindow();
  // At most 1759 stars an exposure.
  for (int i = 1; i <= starfield::kStars; ++i) starfield::Stars[i] = {0, 0, static_cast<int16_t>(100 + i % 800)};
  starfield::ProjectStars();
  EXPECT_EQ(starfield::ProjectedCount, 1759);
}

TEST_F(StarfieldTest, StarsAddLightAndFullBrightnessStaysAt255) {
  SetUpFlight();
  starfield::Fast = {};
  starfield::SubSteps = 4;
  starfield::SubStep = 4;
  vga::PutPixel(10, 10, 250);
  starfield::DrawStar(10.4, 9.6, 1000 / 600.001, 600);  // s < 2: one pixel of (255 - 180) * 4 / 4
  EXPECT_EQ(vga::GetPixel(10, 10), 255);
  starfield::DrawStar(20, 20, 1000 / 1000.001, 1000);  // 255 - 300 < 0: the last exposure's 25
  EXPECT_EQ(vga::GetPixel(20, 20), 25);
  starfield::SubStep = 1;
  starfield::DrawStar(30, 30, 1000 / 1000.001, 1000);  // not the last exposure: nothing
  EXPECT_EQ(vga::GetPixel(30, 30), 0);
  // A near star at the corner: a disc clipped to the screen, brightest in the middle.
  starfield::SubStep = 4;
  starfield::DrawStar(0, 0, 40, 25);
  EXPECT_EQ(vga::GetPixel(0, 0), 255);
  EXPECT_GT(vga::GetPixel(5, 5), vga::GetPixel(9, 9));
  EXPECT_EQ(vga::GetPixel(19, 19), 0);
}

// What a drawing leaves on the card: the screen, the port writes in their order, the bytes
// written to the window.
struct CardEffects {
  std::vector<uint8_t> screen;
  std::vector<pc::PortWrite> ports;
  uint64_t bytes = 0;
  bool operator==(const CardEffects&) const = default;
};

// Each fast equivalent of ProjectStars this CPU runs, by name.
std::vector<std::pair<const char*, void (*)()>> FastProjections() {
  std::vector<std::pair<const char*, void (*)()>> all{{"pairs", starfield::fast::ProjectStarsInPairs}};
  if (starfield::fast::CanEstimateInFours()) {
    all.emplace_back("fours", starfield::fast::ProjectStarsInFours);
  } else {
    GTEST_LOG_(INFO) << "this CPU has no AVX2: the estimate in fours goes untested";
  }
  return all;
}

// Projected as ProjectStars leaves it with `fast` in its place (none: the plain procedure).
std::vector<starfield::ProjectedStar> Projection(void (*fast)()) {
  starfield::Fast.project_stars = fast;
  starfield::ProjectStars();
  return {starfield::Projected.begin() + 1, starfield::Projected.begin() + 1 + starfield::ProjectedCount};
}

bool SameBits(const std::vector<starfield::ProjectedStar>& a, const std::vector<starfield::ProjectedStar>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(starfield::ProjectedStar)) == 0);
}

class StarfieldFastTest : public StarfieldTest {
 protected:
  // `draw` on a cleared screen with the plain procedures, then with the fast ones.
  std::pair<CardEffects, CardEffects> PlainAndFast(const std::function<void()>& draw) {
    auto effects = [&](starfield::FastPaths paths) {
      vga::ClearScreen();
      starfield::Fast = paths;
      std::vector<pc::PortWrite>& ports = pc_.TracePorts();
      const uint64_t written = pc_.machine().vga.video_memory().bytes_written();
      draw();
      CardEffects e{Screen(), ports, pc_.machine().vga.video_memory().bytes_written() - written};
      pc_.machine().port_trace = nullptr;
      return e;
    };
    return {effects({}), effects(starfield::FastEquivalents())};
  }
};

TEST_F(StarfieldFastTest, ProjectionsGiveThePlainOnesBitsForAnyCamera) {
  SetUpFlight();
  const auto fast_ones = FastProjections();
  std::mt19937 gen(2024);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  auto single = [&](double lo, double hi) { return static_cast<float>(real(lo, hi)); };
  size_t projected = 0;
  for (int round = 0; round < 400; ++round) {
    // The flight's own cameras, then turned and stretched ones with fields packed close.
    if (round < 100) {
      // Whole-numbered depths too, where stars lie on the band's edges; and two far out, past
      // every star, and one not a number.
      starfield::Position.z = round % 4 == 0 ? std::floor(single(0, 2000)) : single(0, 2000);
      if (round == 97) starfield::Position.z = 2e6f;
      if (round == 98) starfield::Position.z = -2e6f;
      if (round == 99) starfield::Position.z = std::numeric_limits<float>::quiet_NaN();
      starfield::PlaceViewWindow();
    } else {
      starfield::Direction = {single(-1, 1), single(-1, 1), single(-1, 1)};
      starfield::Right = {single(-30, 30), single(-30, 30), round % 2 ? 0.0f : single(-5, 5)};
      starfield::Up = {single(-20, 20), single(-20, 20), single(-20, 20)};
      starfield::Position = {single(-100, 100), single(-100, 100), single(0, 2000)};
      starfield::PlaceViewWindow();
      const int spread = round % 3 == 0 ? 3 : 500;  // near-degenerate rays too
      for (int i = 1; i <= starfield::kStars; ++i) {
        starfield::Stars[i] = {static_cast<int16_t>(std::uniform_int_distribution<int>(-spread, spread)(gen)),
                               static_cast<int16_t>(std::uniform_int_distribution<int>(-spread, spread)(gen)),
                               static_cast<int16_t>(std::uniform_int_distribution<int>(-500, 3000)(gen))};
      }
    }
    if (round >= 398) {
      starfield::Direction = {0, 0, 1};
      starfield::Right = {25, 0, 0};
      starfield::Up = {0, 18.75f, 0};
      starfield::Position = {0, 0, 0};
      starfield::PlaceViewWindow();
    }
    if (round == 398) {
      // More stars in the window than an exposure takes.
      for (int i = 1; i <= starfield::kStars; ++i) {
        starfield::Stars[i] = {static_cast<int16_t>(std::uniform_int_distribution<int>(-10, 10)(gen)),
                               static_cast<int16_t>(std::uniform_int_distribution<int>(-7, 7)(gen)),
                               static_cast<int16_t>(std::uniform_int_distribution<int>(50, 950)(gen))};
      }
    }
    if (round == 399) {
      // A square camera whose window edges pass through whole-numbered stars: u or v exactly
      // 0 or 1, and a unit beside.
      int n = 1;
      for (int zz = 7; zz < 1000 && n + 12 <= starfield::kStars; zz += 8) {  // 8 divides z + 25
        const int x_edge = (zz + 25) / 2, y_edge = 3 * (zz + 25) / 8;
        for (int side : {-1, 1}) {
          for (int k : {-1, 0, 1}) {
            starfield::Stars[n++] = {static_cast<int16_t>(side * x_edge + k), static_cast<int16_t>(k), static_cast<int16_t>(zz)};
            starfield::Stars[n++] = {static_cast<int16_t>(k), static_cast<int16_t>(side * y_edge + k), static_cast<int16_t>(zz)};
          }
        }
      }
      for (; n <= starfield::kStars; ++n) starfield::Stars[n] = {0, 0, -100};
    }
    const auto plain = Projection(nullptr);
    if (round == 398) {
      ASSERT_EQ(plain.size(), starfield::kMaxProjected);
    }
    for (const auto& [name, fast] : fast_ones) ASSERT_TRUE(SameBits(Projection(fast), plain)) << round << " " << name;
    projected += plain.size();
  }
  EXPECT_GT(projected, 20000u);  // the sweep reached the window, not only the refusals
}

// The estimate that refuses stars before the exact solve, against Det itself: on rays one unit
// in the last place either side of the window's four edges, where the roundings of the estimate
// and of Det decide which side a star is on, its error bound must hold and a star it refuses
// must be one the plain quotient puts outside 0..1.
TEST(StarfieldEstimate, HoldsItsBoundAndRefusesOnlyStarsOffTheWindowAtItsEdges) {
  using starfield::Column;
  using starfield::Det;
  namespace fast = starfield::fast;
  std::mt19937 gen(5);
  auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  auto single = [&](double lo, double hi) { return Real{static_cast<float>(real(lo, hi))}; };
  int on_edge = 0, inside = 0, outside = 0, refused = 0;
  for (int camera = 0; camera < 300; ++camera) {
    // Columns as ProjectStars forms them from a camera's singles, turned any way.
    const Column minus_right{-single(-30, 30), -single(-30, 30), camera % 2 ? 0.0 : -single(-5, 5)};
    const Column minus_up{-single(-20, 20), -single(-20, 20), -single(-20, 20)};
    const Real eye[3] = {single(-600, 600), single(-600, 600), single(-100, 3000)};
    const Column rhs{single(-600, 600) - eye[0], single(-600, 600) - eye[1], single(-100, 3000) - eye[2]};
    for (int ray = 0; ray < 60; ++ray) {
      // A point of an edge (u or v 0 or 1, the other anywhere on it, corners too), seen along
      // the ray from the eye through it, near and far.
      const int edge = ray % 4;
      const double along = ray % 15 == 0 ? (ray / 4) % 2 : real(0, 1);
      const double u0 = edge < 2 ? edge : along, v0 = edge < 2 ? along : edge - 2;
      const double t = std::exp(real(0, std::log(80.0)));
      const double far = ray % 20 == 1 ? real(2, 5) : 0;  // now and then a ray far off the window
      const Column d0{t * (rhs.x - (u0 + far) * minus_right.x - v0 * minus_up.x),
                      t * (rhs.y - (u0 + far) * minus_right.y - v0 * minus_up.y),
                      t * (rhs.z - (u0 + far) * minus_right.z - v0 * minus_up.z)};
      for (int component = 0; component < 3; ++component) {
        for (int ulps = -2; ulps <= 2; ++ulps) {
          Column d = d0;
          Real& moved = component == 0 ? d.x : component == 1 ? d.y : d.z;
          for (int k = 0; k < std::abs(ulps); ++k) moved = std::nextafter(moved, ulps < 0 ? -INFINITY : INFINITY);
          const Real det = Det(d, minus_right, minus_up), u_num = Det(d, rhs, minus_up), v_num = Det(d, minus_right, rhs);
          const fast::Estimate det_near = fast::EstimateDet(minus_right, minus_up, d),
                               u_near = fast::EstimateDet(rhs, minus_up, d), v_near = fast::EstimateDet(minus_right, rhs, d);
          for (const auto& [exact, near] : {std::pair{det, det_near}, std::pair{u_num, u_near}, std::pair{v_num, v_near}}) {
            ASSERT_LE(std::fabs(near.value - exact), near.error) << camera << " " << ray << " " << component << " " << ulps;
          }
          const Real u = u_num / det, v = v_num / det;
          const bool u_off = fast::SurelyOffWindow(u_near, det_near), v_off = fast::SurelyOffWindow(v_near, det_near);
          ASSERT_TRUE(!u_off || u < 0 || u > 1) << camera << " " << ray << " " << component << " " << ulps << ": u " << u;
          ASSERT_TRUE(!v_off || v < 0 || v > 1) << camera << " " << ray << " " << component << " " << ulps << ": v " << v;
          refused += u_off || v_off;
          if (far != 0) continue;
          const Real across = edge < 2 ? u : v;  // the coordinate the edge fixes
          on_edge += across == edge % 2;
          inside += across > 0 && across < 1;
          outside += across < 0 || across > 1;
        }
      }
    }
  }
  // The rays fell on the edges and on both sides of them, and the far ones were refused.
  EXPECT_GT(on_edge, 1000);
  EXPECT_GT(inside, 5000);
  EXPECT_GT(outside, 5000);
  EXPECT_GT(refused, 3000);
}

// DrawProjected's entries: depths on both sides of where the size is 2 (499.999) down to a
// unit in the last place and where a dot's light is held at 25, then screens of near and far stars, discs from the smallest to the
// largest (depth 2.5, size 400) on and over the screen's edges, for exposures of all kinds.
TEST_F(StarfieldFastTest, DrawProjectedAddsThePlainLightWithThePlainAccesses) {
  SetUpFlight();
  std::vector<starfield::ProjectedStar> edges;
  for (float depth : {499.9f, 499.99f, 499.999f, 500.0f, 500.001f, 500.01f, 500.02f, 500.1f}) {
    for (int ulp = -3; ulp <= 3; ++ulp) {
      float d = depth;
      for (int i = 0; i < std::abs(ulp); ++i) d = std::nextafter(d, ulp < 0 ? 0.0f : 1e9f);
      edges.push_back({static_cast<float>(edges.size() * 7 % 320), static_cast<float>(edges.size() * 3 % 200), d});
    }
  }
  // Distant stars around where the last exposure's light rises to at least 5 (255 - depth * 0.3,
  // ties at the halves).
  for (float depth = 826; depth <= 854; depth += 0.5f) edges.push_back({static_cast<float>(edges.size() * 7 % 320), 150, depth});
  std::mt19937 gen(3);
  auto single = [&gen](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
  for (int round = 0; round < 33; ++round) {
    std::vector<starfield::ProjectedStar> entries = edges;
    starfield::SubSteps = 20;
    starfield::SubStep = static_cast<uint8_t>(round == 0 ? 1 : round == 1 ? 7 : 20);
    if (round >= 3) {
      entries.clear();
      for (int k = 0; k < 100; ++k) {
        const float depth = k % 5 == 0 ? single(2.5f, 10) : std::exp(single(std::log(2.5f), std::log(2000.0f)));
        entries.push_back({single(0, 319), single(0, 199), depth});
      }
      starfield::SubSteps = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 40)(gen));
      starfield::SubStep = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, starfield::SubSteps)(gen));
      if (round % 3 == 0) starfield::SubStep = starfield::SubSteps;
    }
    starfield::ProjectedCount = static_cast<int>(entries.size());
    std::copy(entries.begin(), entries.end(), starfield::Projected.begin() + 1);
    const auto [plain, fast] = PlainAndFast(starfield::DrawProjected);
    ASSERT_TRUE(plain == fast) << round;
    ASSERT_GT(plain.bytes, entries.size());
  }
}

TEST_F(StarfieldTest, KeysDuringTheRecording) {
  SetUpFlight();
  struct Case {
    uint8_t sub_steps;
    char key;
    uint8_t after;
    bool quits;
  };
  const Case cases[] = {{20, '+', 21, false}, {20, '-', 19, false}, {2, '-', 1, false},
                        {1, '-', 1, true},    {255, '+', 0, false}, {20, ' ', 20, true}};
  for (const Case& c : cases) {
    starfield::SubSteps = c.sub_steps;
    starfield::QuitRequested = false;
    ASSERT_TRUE(pc_.machine().PushKey(static_cast<uint8_t>(c.key), 0));
    starfield::RecordFrame();
    EXPECT_EQ(starfield::SubSteps, c.after) << int{c.sub_steps} << c.key;
    EXPECT_EQ(starfield::QuitRequested, c.quits) << int{c.sub_steps} << c.key;
  }
  // No exposures: a blank frame, and the observer only moves back.
  starfield::SubSteps = 0;
  const float z = starfield::Position.z;
  starfield::RecordFrame();
  EXPECT_NEAR(starfield::Position.z, z - 30, 1e-3);
  const auto screen = Screen();
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t b) { return b == 0; }));
}

class StarfieldStoreTest : public StarfieldTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  StarfieldStoreTest() : StarfieldTest(static_cast<uint16_t>(GetParam().first)) {}
};

// The frames a block holds are its KiB div 64; below 64 KiB one frame is rendered all the
// same, and the replay shows it whether or not the block could take it.
TEST_P(StarfieldStoreTest, FramesFollowTheBlockSize) {
  SetUpFlight();
  starfield::Record();
  EXPECT_EQ(starfield::FrameCount, GetParam().second);
  const auto rendered = Screen();
  ASSERT_TRUE(pc_.machine().PushKey('x', 0x2D));
  starfield::Replay();
  EXPECT_EQ(Screen(), rendered);
}
INSTANTIATE_TEST_SUITE_P(Sizes, StarfieldStoreTest,
                         ::testing::Values(std::pair{640, 10}, std::pair{1000, 15}, std::pair{62, 1}, std::pair{63, 1}));

class StarfieldEndTest : public StarfieldTest {
 protected:
  StarfieldEndTest() : StarfieldTest(16384, 3 * kSecond) {}
};

TEST_F(StarfieldEndTest, AKeyInTheReplayEndsItAfterThePassAndReleasesTheBlock) {
  starfield::Main();
  // Recording about 1.9 s, then a whole pass of 133 frames 30 ms apart.
  EXPECT_GT(pc_.machine().now_ns(), 1.89 * kSecond + int64_t{133} * 30'000'000);
  EXPECT_LT(pc_.machine().now_ns(), 1.92 * kSecond + int64_t{133} * 30'000'000 + kSecond / 10);
  EXPECT_EQ(pc_.machine().vga.mode(), 3);
  EXPECT_EQ(pc_.machine().xms.Block(xms::XmsHandle), nullptr);  // released
  EXPECT_FALSE(keys::KeyPressed());
}

}  // namespace
