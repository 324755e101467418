#include "programs/bounce/bounce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "tests/support/test_support.h"

namespace {
using bounce::RealVector3;
using testing_support::ExitCodeOf;
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr double kPi = std::numbers::pi;
constexpr char kRequestLine[] = "Nun werden 938 KByte RAM angefordert...\n";

// A run of sound: when it starts and how long it lasts in ms, and its pitch.
struct Tone {
  double start_ms, length_ms, hz;
};
// The tones in 16-bit samples: sound with gaps shorter than 5 ms is one tone.
std::vector<Tone> Tones(const std::vector<int16_t>& s, int rate) {
  std::vector<Tone> tones;
  const size_t gap = static_cast<size_t>(rate / 200);
  size_t i = 0;
  while (i < s.size()) {
    if (std::abs(s[i]) < 1000) {
      ++i;
      continue;
    }
    size_t end = i, crossings = 0, first_crossing = 0, last_crossing = 0;
    for (size_t j = i + 1; j < s.size() && j - end <= gap; ++j) {
      if (std::abs(s[j]) < 1000) continue;
      if ((s[j] > 0) != (s[end] > 0)) {
        if (crossings++ == 0) first_crossing = j;
        last_crossing = j;
      }
      end = j;
    }
    const double hz = crossings < 2 ? 0 : (crossings - 1) / 2.0 / (double(last_crossing - first_crossing) / rate);
    tones.push_back({1000.0 * i / rate, 1000.0 * double(end - i) / rate, hz});
    i = end + 1;
  }
  return tones;
}

// The program's beep: 200 ms at 1193180 / 5965 = 200.03 Hz.
void ExpectBeeps(const std::vector<Tone>& tones, size_t count) {
  ASSERT_EQ(tones.size(), count);
  for (size_t k = 0; k < tones.size(); ++k) {
    EXPECT_NEAR(tones[k].length_ms, 200, 3) << k;
    EXPECT_NEAR(tones[k].hz, 200, 1) << k;
    // Each further beep follows 200 ms of silence.
    if (k > 0) {
      EXPECT_NEAR(tones[k].start_ms - tones[k - 1].start_ms, 400, 3) << k;
    }
  }
}

// A fresh machine with the program's modules started, as its main starts them.
class BounceTracer : public ::testing::Test {
 protected:
  explicit BounceTracer(pc::MachineConfig config = {}) : pc_(config) {}
  void SetUp() override {
    vga::StartUp(vga::kBothBanksClearTo640);
    keys::StartUp();
    xms::StartUp();
    bounce::ResetScene();
  }
  std::vector<Tone> Sound() {
    std::vector<int16_t> samples;
    pc_.machine().speaker.RenderUntil(pc_.machine().now_ns(), &samples);
    return Tones(samples, pc_.machine().speaker.sample_rate());
  }
  testing_support::MachineFixture pc_;
};
using BounceProgram = BounceTracer;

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

double ArcCosBy(const bounce::FastPaths& fast, double x) {
  bounce::Fast = fast;
  const double angle = bounce::ArcCos(x);
  bounce::Fast = {};
  return angle;
}

// ArcCos's faster equivalent against the step search, bit for bit: on random x, on the edges of
// the search's last comparison (the cosine of its answer and one unit in the last place either
// side), and near the ends, where the steps pile up against -pi and 0.
TEST_F(BounceTracer, ArcCosFromItsRememberedCosinesIsTheStepSearchBitForBit) {
  ASSERT_NE(bounce::FastEquivalents().arc_cos, nullptr);
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> any(-1, 1);
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::vector<double> xs;
  for (int n = 0; n < 100000; ++n) xs.push_back(any(gen));
  for (double d = 1e-3; d > 1e-17; d /= 3) xs.insert(xs.end(), {-1 + d, 1 - d});
  for (size_t k = 0; k < xs.size(); ++k) {
    const double x = xs[k];
    if (!(x > -1 && x < 1)) continue;  // answered without a search
    const double plain = ArcCosBy({}, x);
    ASSERT_TRUE(same(ArcCosBy(bounce::FastEquivalents(), x), plain)) << x;
    if (k % 10 != 0) continue;
    const double c = std::cos(plain);
    for (const double edge : {std::nextafter(c, -2.0), c, std::nextafter(c, 2.0)}) {
      if (!(edge > -1 && edge < 1)) continue;
      ASSERT_TRUE(same(ArcCosBy(bounce::FastEquivalents(), edge), ArcCosBy({}, edge))) << edge;
    }
  }
  EXPECT_TRUE(pc_.text.empty());
}

// What a rendered frame did to the machine: the screen, the bytes written and the port writes.
struct Rendered {
  std::vector<uint8_t> screen;
  uint64_t written;
  std::vector<pc::PortWrite> ports;
};

// RenderFrame's faster equivalent against the plain one, whose floor part is kept from one
// frame to the next while the camera stays: the recording's frames, then a frame each after the
// camera, the light and the floor moved (the kept floor must be dropped), and back (kept anew).
TEST_F(BounceTracer, FastFramesAreThePlainOnesWhileTheFloorIsKept) {
  ASSERT_NE(bounce::FastEquivalents().render_frame, nullptr);
  vga::SetVideoMode(19);
  const uint8_t* vram = pc_.machine().vga.vram().data();
  auto render = [&](const bounce::FastPaths& fast) {
    bounce::Fast = fast;
    vga::ClearScreen();
    auto& trace = pc_.TracePorts();
    const uint64_t before = pc_.machine().vga.video_memory().bytes_written();
    bounce::RenderFrame();
    bounce::Fast = {};
    return Rendered{std::vector<uint8_t>(vram, vram + 64000),
                    pc_.machine().vga.video_memory().bytes_written() - before, trace};
  };
  struct Step {
    int frame;
    void (*change)();
  };
  const Step steps[] = {
      {1, [] {}},  {2, [] {}},  {8, [] {}},  {13, [] {}}, {15, [] {}},
      {15, [] { bounce::Position.x += 0.25; }},
      {14, [] { bounce::LightPosition.y = -1.5; }},
      {14, [] { bounce::FloorHeight = -1.2; }},
      {12, [] { bounce::ViewWidth = 6; }},
      {10, [] { bounce::ResetScene(); }},
      {11, [] {}},
  };
  for (const Step& step : steps) {
    step.change();
    bounce::AnimateBall(step.frame);
    // The plain frame from the camera as it is: RenderFrame normalises Direction in place.
    const bounce::RealVector3 direction = bounce::Direction;
    const Rendered plain = render({});
    bounce::Direction = direction;
    const Rendered fast = render(bounce::FastEquivalents());
    ASSERT_TRUE(fast.screen == plain.screen) << "frame " << step.frame;
    ASSERT_EQ(fast.written, plain.written) << "frame " << step.frame;
    ASSERT_EQ(fast.ports, plain.ports) << "frame " << step.frame;
  }
}

TEST_F(BounceTracer, ArcCosOutsideItsRangeEndsTheProgramInTextMode) {
  vga::SetVideoMode(19);
  for (double x : {1.0000001, -1.5}) {
    pc_.text.clear();
    EXPECT_EQ(ExitCodeOf([x] { bounce::ArcCos(x); }), 0) << x;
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
  // The sums are worked in extended precision from the stored a and b: 0.95 * 10 is
  // 9.49999999999999996 there (double would round it up to 9.5 and then to 10), 0.05 * 10 is
  // just above 0.5; at k = 94 the sums for j = 38 come just below 61.5 and 39.5.
  EXPECT_EQ(table[95][10], (Rgb{0, 9, 1}));
  EXPECT_EQ(table[94][64 + 38], (Rgb{38, 61, 39}));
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

// --- Recording and replay, in the machine ---------------------------------------------------

TEST_F(BounceProgram, AKeyDuringTheRenderingEndsInTextModeAndReleasesTheBlockSilently) {
  bounce::PrepareMemory();
  const uint16_t handle = xms::XmsHandle;
  ASSERT_NE(pc_.machine().xms.Block(handle), nullptr);
  pc_.machine().PushKey('x', 0x2D);
  EXPECT_EQ(ExitCodeOf(bounce::RecordFrames), 0);
  EXPECT_EQ(pc_.machine().vga.mode(), 3);
  EXPECT_EQ(pc_.machine().xms.Block(handle), nullptr);
  EXPECT_EQ(xms::XmsLargestFree(), 16384);
  EXPECT_EQ(pc_.text, kRequestLine);
  EXPECT_TRUE(Sound().empty());
}

TEST_F(BounceProgram, AStoreTheDriverRefusesEndsTheRecordingWithThreeBeeps) {
  bounce::PrepareMemory();
  pc_.machine().xms.Refuse(0x0B, pc::xms::kInvalidDestOffset);
  bounce::RecordFrames();
  bounce::AnimateBall(2);
  const double second = bounce::BallHeight;
  bounce::AnimateBall(1);
  EXPECT_NE(second, bounce::BallHeight);
  ExpectBeeps(Sound(), 3);
}

TEST_F(BounceProgram, AFetchTheDriverRefusesEndsTheReplayWithTwoBeepsThenTheBlockIsReleased) {
  bounce::PrepareMemory();
  const uint16_t handle = xms::XmsHandle;
  pc_.machine().xms.Refuse(0x0B, pc::xms::kInvalidSourceOffset);
  bounce::PlayFrames();
  ExpectBeeps(Sound(), 2);
  pc_.machine().xms.Refuse(0x0B, 0);
  bounce::ReleaseMemory();
  EXPECT_EQ(pc_.text, std::string(kRequestLine) + "Speicher wurde befreit!\n");
  EXPECT_EQ(pc_.machine().xms.Block(handle), nullptr);
  EXPECT_EQ(pc_.machine().vga.mode(), 3);
}

TEST_F(BounceProgram, RefusedReservationAndRefusedReleaseAreReported) {
  pc_.machine().xms.Refuse(0x09, pc::xms::kAllAllocated);
  EXPECT_EQ(ExitCodeOf(bounce::PrepareMemory), 0);
  EXPECT_EQ(pc_.text, std::string(kRequestLine) + "Fehler bei Speicheranforderung!\n");
  EXPECT_EQ(pc_.machine().vga.mode(), 3);  // still the text screen

  pc_.text.clear();
  pc_.machine().xms.Refuse(0x0A, pc::xms::kInvalidHandle);
  bounce::ReleaseMemory();
  EXPECT_EQ(pc_.text, "Fehler beim Befreien des Speichers!\n");
}

// Watches every retrace of the replay: which of the frames is on the screen and its palette.
class ReplayWatcher : public pc::Host {
 public:
  struct Seen {
    uint8_t frame;
    std::array<uint8_t, 768> palette;
  };
  explicit ReplayWatcher(size_t esc_after) : esc_after_(esc_after) {}
  int64_t NextEventNs(int64_t) const override { return INT64_MAX; }
  void Poll(pc::Machine& m) override {
    if (watching && !pressed_ && seen.size() >= esc_after_) {
      m.PushKey(27, 0x01);
      pressed_ = true;
    }
    if (seen.size() > esc_after_ + 8) throw pc::ProgramExit{99};  // Esc was not taken
  }
  void Retrace(pc::Machine& m, int64_t) override {
    if (watching) seen.push_back({m.vga.vram()[0], m.vga.dac.rgb});
  }
  bool watching = false;
  std::vector<Seen> seen;

 private:
  size_t esc_after_;
  bool pressed_ = false;
};

// Frame n of the replay (1, 2, ...) shows stored frame p_n = 1..15..1..; q_n climbs from 1 to
// 200, falls to -100 and climbs again; the palette is that of the last q_j in 1..100, j <= n.
int ReplayFrame(int n) {
  const int k = (n - 1) % 28;
  return k < 15 ? k + 1 : 29 - k;
}
int FadeStep(int n) { return n <= 200 ? n : n <= 500 ? 400 - n : n - 600; }

TEST(BounceReplay, FramesRunUpAndDownAtTwoRefreshesEachWithThePaletteFadeOnSchedule) {
  constexpr int kFrames = 620;  // past the turn at -100
  ReplayWatcher watcher(1 + 2 * kFrames);
  pc::MachineConfig config;
  config.host = &watcher;
  testing_support::MachineFixture pc(config);
  vga::StartUp(vga::kBothBanksClearTo640);
  keys::StartUp();
  xms::StartUp();
  bounce::ResetScene();
  bounce::PrepareMemory();
  // Stored frame p is the whole screen in colour p.
  for (uint32_t p = 1; p <= 15; ++p) {
    for (uint32_t o = 0; o < bounce::FrameSize; o += 2) pc::PokeW(0xA000, uint16_t(o), uint16_t(p * 0x0101));
    ASSERT_TRUE(xms::MemoryToXms(bounce::FrameSize, {0, 0xA000}, (p - 1) * bounce::FrameSize));
  }
  const std::array<uint8_t, 768> start = pc.machine().vga.dac.rgb;
  watcher.watching = true;
  bounce::PlayFrames();
  watcher.watching = false;
  bounce::ReleaseMemory();
  EXPECT_EQ(pc.text, std::string(kRequestLine) + "Speicher wurde befreit!\n");

  // seen[0] is the wait before the first copy; from then on each frame is shown on two
  // retraces, and the palette it sets shows from the second of them.
  const auto& seen = watcher.seen;
  ASSERT_GE(seen.size(), size_t{2 * kFrames + 1});
  int last_fade = 0;
  for (int m = 0; m < 2 * kFrames; ++m) {
    const int n = m / 2 + 1;
    const int palette_of = (m + 1) / 2;  // the frame whose palette is in effect
    if (palette_of >= 1 && FadeStep(palette_of) >= 1 && FadeStep(palette_of) <= 100)
      last_fade = FadeStep(palette_of);
    const auto& s = seen[size_t(m) + 1];
    ASSERT_EQ(s.frame, ReplayFrame(n)) << "retrace " << m;
    for (int i = 0; i < 128; ++i) {
      const std::array<uint8_t, 3> rgb{s.palette[i * 3], s.palette[i * 3 + 1], s.palette[i * 3 + 2]};
      const std::array<uint8_t, 3> expected =
          last_fade == 0 ? std::array<uint8_t, 3>{start[i * 3], start[i * 3 + 1], start[i * 3 + 2]}
                         : bounce::PaletteTable[last_fade][i];
      ASSERT_EQ(rgb, expected) << "retrace " << m << ", entry " << i;
    }
    ASSERT_TRUE(std::equal(s.palette.begin() + 384, s.palette.end(), start.begin() + 384)) << m;
  }
}

// --- The real program, headless --------------------------------------------------------------

std::vector<pc::Frame> Captures(const std::string& dir) {
  std::vector<pc::Frame> frames;
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%06d.png", i);
    if (!std::filesystem::exists(dir + name)) break;
    frames.push_back(ReadPng(dir + name));
  }
  return frames;
}

std::vector<Tone> WavTones(const std::string& path) {
  const std::string wav = ReadFile(path);
  std::vector<int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return Tones(samples, 44100);
}

TEST(BounceRun, RecordsFifteenFramesOneRefreshEachThenReplaysThemUpAndDown) {
  const std::string dir = TempDir("capture");
  const auto r = RunProgram("bounce", {"--headless", "--until", "2.4", "--capture", "cap"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kRequestLine);
  const std::vector<pc::Frame> cap = Captures(dir + "/cap");
  size_t first = 0;
  while (first < cap.size() && cap[first].width != 320) ++first;
  ASSERT_LT(first + 15, cap.size());

  // One retrace per recorded frame, each a new picture.
  std::vector<pc::Frame> recorded(cap.begin() + long(first), cap.begin() + long(first) + 15);
  for (size_t k = 1; k < recorded.size(); ++k) EXPECT_NE(recorded[k].pixels, recorded[k - 1].pixels) << k;
  // The shadow comes into sight as the ball falls and darkens as it nears the floor: the most
  // a floor pixel is darker than in frame 1 (whose shadow lies out of sight), on a square of the
  // same colour.
  std::vector<int> darkening;
  for (const pc::Frame& f : recorded) {
    int most = 0;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      const int was = recorded[0].pixels[i], is = f.pixels[i];
      if (was >= 128 && is >= 128 && (was >= 192) == (is >= 192)) most = std::max(most, was - is);
    }
    darkening.push_back(most);
  }
  EXPECT_EQ(darkening[0], 0);
  for (size_t k = 1; k < darkening.size(); ++k) EXPECT_GE(darkening[k], darkening[k - 1]) << k + 1;
  EXPECT_GT(darkening[11], 10);              // frame 12, the ball nearly down
  EXPECT_GT(darkening[14], darkening[11]);   // squashed on the floor: darker still
  testing_support::ExpectGoldenFrame(recorded.front(), "bounce-frame1");
  testing_support::ExpectGoldenFrame(recorded.back(), "bounce-frame15");

  // The beep holds the last frame; the replay starts with the first.
  size_t r0 = first + 15;
  while (r0 < cap.size() && cap[r0].pixels != recorded[0].pixels) {
    EXPECT_EQ(cap[r0].pixels, recorded.back().pixels);
    ++r0;
  }
  ASSERT_LT(r0 + 2 * 40, cap.size());  // past a whole bounce (28 frames)
  bounce::ComputePaletteTable();
  for (size_t m = 0; r0 + m < cap.size(); ++m) {
    const pc::Frame& f = cap[r0 + m];
    const int n = int(m / 2) + 1;
    ASSERT_EQ(f.pixels, recorded[size_t(ReplayFrame(n) - 1)].pixels) << "replay retrace " << m;
    const int q = int(m + 1) / 2;
    for (int i : {1, 40, 63, 64, 104, 127}) {
      const std::array<uint8_t, 3> rgb{f.palette[i * 3], f.palette[i * 3 + 1], f.palette[i * 3 + 2]};
      const std::array<uint8_t, 3> expected =
          q == 0 ? std::array<uint8_t, 3>{recorded[0].palette[i * 3], recorded[0].palette[i * 3 + 1],
                                          recorded[0].palette[i * 3 + 2]}
                 : bounce::PaletteTable[q][i];
      ASSERT_EQ(rgb, expected) << "replay retrace " << m << ", entry " << i;
    }
  }
}

TEST(BounceRun, AKeyBetweenFramesEndsTheRecordingAndTheReplayShowsTheBlankRestOfTheBlock) {
  const std::string dir = TempDir("early");
  // Frame 1 is done at 0.5002 s; the key comes while the recording waits for the refresh.
  WriteFile(dir + "/s", "0.505 key x\n");
  const auto r = RunProgram("bounce", {"--headless", "--script", "s", "--until", "1.7", "--capture", "cap"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kRequestLine);
  const std::vector<pc::Frame> cap = Captures(dir + "/cap");
  size_t first = 0;
  while (first < cap.size() && cap[first].width != 320) ++first;
  size_t blank = first;
  while (blank < cap.size() && std::any_of(cap[blank].pixels.begin(), cap[blank].pixels.end(), [](uint8_t p) { return p; }))
    ++blank;
  // Frame 1 holds through the beep and the first replayed frame; frames 2..15 and back to 2 were
  // never stored and show the block's zeros; then frame 1 again.
  ASSERT_LT(blank + 54 + 2, cap.size());
  EXPECT_GT(blank - first, 14u);
  for (size_t i = first; i < blank; ++i) EXPECT_EQ(cap[i].pixels, cap[first].pixels) << i;
  for (size_t i = blank; i < blank + 54; ++i) EXPECT_EQ(cap[i].pixels, cap[blank].pixels) << i;
  EXPECT_EQ(cap[blank + 54].pixels, cap[first].pixels);
  EXPECT_EQ(cap[blank + 55].pixels, cap[first].pixels);
  EXPECT_NE(cap[blank + 56].pixels, cap[first].pixels);
}

TEST(BounceRun, MessagesByTheMemoryOffered) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--xms-kib", "937"}, std::string(kRequestLine) + "Leider ist der größte freie XMS-Block zu klein!\n"},
      {{"--xms-kib", "938"}, std::string(kRequestLine) + "Speicher wurde befreit!\n"},
      {{}, std::string(kRequestLine) + "Speicher wurde befreit!\n"},
      {{"--no-xms"},
       "Ein Fehler ist bei der Initialisierung des XMS-Speichers aufgetreten!\n"
       "Es darf kein Ramlaufwerk oder EMS eingerichtet sein!\n"},
  };
  const std::string dir = TempDir("messages");
  WriteFile(dir + "/esc", "1.5 key Esc\n");
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "--script", "esc", "--until", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram("bounce", args, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << (c.args.empty() ? "" : c.args[0] + " " + c.args.back());
  }
}

TEST(BounceRun, OneBeepAfterTheRecordingAndNoneWhenAKeyAbortsTheRendering) {
  const std::string dir = TempDir("beeps");
  // Frame 1 is rendered from 0.5 s for a fifth of a millisecond, a poll per row.
  WriteFile(dir + "/esc", "1.5 key Esc\n");
  WriteFile(dir + "/abort", "0.5001 key x\n");
  auto r = RunProgram("bounce", {"--headless", "--script", "esc", "--audio", "a.wav"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Tone> tones = WavTones(dir + "/a.wav");
  ExpectBeeps(tones, 1);
  // After 0.5 s of message and 15 frames, one refresh (14.27 ms) each.
  ASSERT_FALSE(tones.empty());
  EXPECT_NEAR(tones[0].start_ms, 500 + 15 * 14.27, 15);

  r = RunProgram("bounce", {"--headless", "--script", "abort", "--until", "5", "--audio", "b.wav"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kRequestLine);
  EXPECT_TRUE(WavTones(dir + "/b.wav").empty());
}

}  // namespace
