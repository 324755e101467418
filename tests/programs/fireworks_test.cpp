/*
 * Checks the fireworks program at three levels: single calls on an emulated machine, the whole
 * main loop in virtual time, and the program run headless through its command line. The direct
 * calls compare video memory and the particle table after drawing or re-initialising. For the main
 * loop, a host object types a key and records what each retrace shows, and the test then judges
 * frame rate, schedule and exit from those records. A machine must exist before the modules are
 * started, and the modules before anything is drawn.
 */
#include "programs/fireworks/fireworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <vector>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"
#include "programs/fireworks/picture.h"
#include "programs/fireworks/picture_data.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

constexpr int64_t kSecond = pc::kNsPerSecond;
constexpr int64_t kRetraceNs = 14'270'000;  // 70.086 Hz, rounded up a little

// Called only once a MachineFixture is alive: a member of the fixture class in one case, a local
// built just before in the run test.
void StartModules() {
  keys::StartUp(keys::Variant::kSilent);
  vga::StartUp(vga::kWriteBankClearTo640);
  picture::StartUp();
}

TEST(FireworksStep, GrowsWithTheDistanceAndRoundsHalvesToEven) {
  struct Case {
    uint16_t velocity, distance, step;
  };
  for (const Case c : {Case{1, 15, 1}, Case{15, 240, 18}, Case{5, 100, 3}, Case{1, 249, 2}})
    EXPECT_EQ(fireworks::Step(c.velocity, c.distance), c.step) << c.velocity << " " << c.distance;
}

class FireworksMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModules();
    vga::SetVideoMode(0x13);
  }
  const std::vector<uint8_t>& vram() { return pc_.machine().vga.vram(); }
  std::span<uint8_t> edit() { return pc_.machine().vga.video_memory().Edit(); }
  MachineFixture pc_;
};

TEST_F(FireworksMachineTest, PictureOnPageTwoLandsOneBankFurtherAtTheSameScreenPoint) {
  // Make the picture's top-left byte visible (the picture itself is round, its corners 0).
  pc::PokeB(picture::PicturePixels, 7);
  fireworks::DrawPicture(160, 100, 15, 1);
  // A copy, because vram() refers to live memory, which the fill below wipes before page two is
  // drawn.
  const std::vector<uint8_t> page1(vram().begin(), vram().begin() + 65536);
  EXPECT_EQ(page1[98 * 320 + 158], 7);  // 5 x 4 at (158, 98)
  std::ranges::fill(edit(), 0);

  fireworks::DrawPicture(160, 100, 15, 2);  // corner (414, 302): 97054 = bank 1 offset 31518
  // Page two shifts the corner by 256 columns and 204 rows, and 204 * 320 + 256 = 65536, exactly
  // one bank. The offset inside the bank therefore stays 98 * 320 + 158 = 31518.
  EXPECT_EQ(vram()[65536 + 31518], 7);
  EXPECT_TRUE(
      std::all_of(vram().begin(), vram().begin() + 65536, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(page1.begin(), page1.end(), vram().begin() + 65536));
  // Drawing in bank 1 has to leave bank 0 selected again.
  EXPECT_EQ(pc_.machine().vga.segment_select(), 0);
}

TEST_F(FireworksMachineTest, PictureCrossingTheLeftEdgeIsDroppedOnPageOneAndWrapsOnPageTwo) {
  fireworks::DrawPicture(25, 100, 249, 1);  // left edge at -6: the column range is empty
  EXPECT_TRUE(std::all_of(vram().begin(), vram().end(), [](uint8_t b) { return b == 0; }));
  fireworks::DrawPicture(25, 100, 249, 2);
  int wrapped = 0, drawn = 0;
  for (uint32_t o = 0; o < 64000; ++o) {
    if (vram()[65536 + o] == 0) continue;
    ++drawn;
    // Column -6 of row y is offset y * 320 - 6, which is column 314 of row y - 1. The picture's
    // own right side stays far to the left of that, so these columns count only wrapped pixels.
    if (o % 320 >= 314) ++wrapped;  // its six left columns, at the right end of the row above
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_GT(wrapped, 0);
}

TEST_F(FireworksMachineTest, AtMostOnePictureParticleAtATime) {
  using fireworks::Particles;
  // No field holds 6, so no particle starts as a picture, which agrees with the flag cleared next.
  for (auto& p : Particles) p = fireworks::Particle{1, 15, 1, 0};
  fireworks::PictureActive = false;
  int pictures_made = 0;
  for (int n = 0; n < 100000; ++n) {
    // Slots are used from 1 and visited in turn, so the slot holding the picture is itself
    // re-initialised on every round and can give the picture up.
    const int j = 1 + n % fireworks::kParticles;
    fireworks::InitParticle(j);
    const fireworks::Particle& p = Particles[j];
    const int pictures =
        static_cast<int>(std::count_if(Particles.begin() + 1, Particles.end(),
                                       [](const fireworks::Particle& q) { return q.Kind == 6; }));
    ASSERT_LE(pictures, 1) << n;
    // The flag must match the table both ways: left set after the picture's slot was reused, it
    // would disagree with a count of 0.
    ASSERT_EQ(fireworks::PictureActive, pictures == 1) << n;
    if (p.Kind == 6) {
      ++pictures_made;
      EXPECT_TRUE(p.Velocity >= 5 && p.Velocity <= 9) << p.Velocity;
    } else {
      EXPECT_TRUE(p.Velocity >= 1 && p.Velocity <= (p.Kind <= 2 ? 5 : 15)) << int{p.Kind};
    }
    ASSERT_TRUE(p.Angle >= 1 && p.Angle <= 500 && p.Distance >= 15 && p.Distance < 30);
  }
  EXPECT_GT(pictures_made, 0);
}

// Runs the whole program in virtual time and watches what the monitor shows at each retrace.
struct Watcher : pc::Host {
  int64_t key_at_ns;
  std::vector<int64_t> changes;  // retrace times at which the picture differed from the last
  std::vector<uint8_t> last;
  bool picture_seen = false;
  bool schedule_kept = true;
  bool key_typed = false;

  explicit Watcher(int64_t key_at) : key_at_ns(key_at) {}
  // Names the next moment the host has something to do: the key first, then the deadline five
  // seconds after it.
  int64_t NextEventNs(int64_t now) const override {
    return key_typed ? key_at_ns + 5 * kSecond : key_at_ns;
  }
  void Poll(pc::Machine& m) override {
    // key_typed takes PushKey's result, so a key that was not accepted is offered again at the
    // next poll.
    if (!key_typed && m.now_ns() >= key_at_ns) key_typed = m.PushKey(' ', 0x39);
    if (m.now_ns() >= key_at_ns + 5 * kSecond) throw pc::ProgramExit{99};  // a hang
  }
  void Retrace(pc::Machine& m, int64_t t) override {
    const pc::Frame& f = m.Screen();
    // Only pixels are compared, so a palette change alone is not a new picture. Frames of another
    // width, such as text mode, are left out.
    if (f.width != 320 || f.pixels == last) return;
    last = f.pixels;
    changes.push_back(t);
    // The particle ramps begin at colour 33, so colours 1 to 31 point to the picture. Once seen,
    // it stays noted.
    picture_seen |=
        std::any_of(f.pixels.begin(), f.pixels.end(), [](uint8_t c) { return c >= 1 && c <= 31; });
    // The frame on the screen was flipped no earlier than FramesDrawn div 2 ticks after the set-up.
    const uint32_t ticks = m.memory.ReadW(0x46C) | (uint32_t{m.memory.ReadW(0x46E)} << 16);
    // 0x1800B0 is the number of BIOS ticks in a day. Adding it before the subtraction keeps the
    // unsigned result right across midnight: a start 10 ticks before the restart and a count of 20
    // now give 30.
    const uint32_t elapsed = (ticks + 0x1800B0 - fireworks::StartTicks) % 0x1800B0;
    if (fireworks::FramesDrawn > 0 && elapsed < fireworks::FramesDrawn / 2) schedule_kept = false;
  }
};

// The parameter is the machine's time of day at the start, in nanoseconds.
class FireworksRunTest : public ::testing::TestWithParam<int64_t> {};

TEST_P(FireworksRunTest, ShowsEveryFrameEvenlyAtTwoPerTickUntilAKey) {
  const int64_t seconds = 12;
  Watcher watcher(seconds * kSecond);
  pc::MachineConfig config;
  config.time_of_day_ns = GetParam();
  config.host = &watcher;
  MachineFixture pc(config);
  StartModules();
  int exit_code = 0;
  try {
    // Main may return or leave by ProgramExit. A return keeps exit_code at 0, while the watcher's
    // deadline at 17 s gives 99.
    fireworks::Main();
  } catch (const pc::ProgramExit& e) {
    exit_code = e.code;
  }
  ASSERT_EQ(exit_code, 0) << "the program did not end on the key";
  EXPECT_FALSE(keys::KeyPressed()) << "the key that ended the program was not read";
  EXPECT_LT(pc.machine().now_ns(), seconds * kSecond + 100'000'000);

  // 36.4 distinct pictures a second, each shown for one or two refreshes.
  auto count_between = [&](int64_t from, int64_t to) {
    return std::count_if(watcher.changes.begin(), watcher.changes.end(),
                         [&](int64_t t) { return t >= from && t < to; });
  };
  // Two frames per tick at about 18.2 ticks a second make 36.4, or 364 in ten seconds. The first
  // second and the last are left out, as start and end would disturb the count.
  EXPECT_NEAR(count_between(1 * kSecond, 11 * kSecond), 364, 2);
  for (int64_t s = 1; s < 11; ++s)
    EXPECT_NEAR(count_between(s * kSecond, (s + 1) * kSecond), 36.4, 1.0) << "second " << s;
  int64_t longest = 0;
  for (size_t i = 1; i < watcher.changes.size(); ++i)
    longest = std::max(longest, watcher.changes[i] - watcher.changes[i - 1]);
  // A frame lasts about 27.5 ms, between one refresh and two. Changes are stamped at retraces, so
  // two refreshes just pass under the rounded-up limit and three, about 42.8 ms, fail.
  EXPECT_LE(longest, 2 * kRetraceNs);
  EXPECT_TRUE(watcher.schedule_kept);
  EXPECT_TRUE(watcher.picture_seen);
}

INSTANTIATE_TEST_SUITE_P(
    TimeOfDay, FireworksRunTest,
    ::testing::Values(int64_t{12} * 3600 * kSecond,
                      // five seconds before midnight: the tick counter restarts
                      (int64_t{24} * 3600 - 5) * kSecond));

TEST(FireworksProgram, HeadlessShotHasTheRampsAndThePicturePalette) {
  const std::string dir = testing_support::TempDir("shot");
  const auto r = testing_support::RunProgram(
      "fireworks", {"--headless", "--until", "5", "--shot", "4=f.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const pc::Frame f = testing_support::ReadPng(dir + "/f.png");
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  auto rgb = [&](int i) {
    return std::array<int, 3>{f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]};
  };
  for (int i = 1; i <= 63; ++i) {
    // For i = 63 grey is 63, hi is 62.5 rounded to the even 62, and lo is 42. The ramps fill
    // colours 33 to 95, 96 to 158 and 160 to 222.
    const int grey = rt::Round(2.0 * i / 3 + 21), hi = rt::Round(i / 2.0 + 31),
              lo = rt::Round(i / 3.0 + 21);
    EXPECT_EQ(rgb(i + 32), (std::array<int, 3>{grey, grey, grey})) << i;
    EXPECT_EQ(rgb(i + 95), (std::array<int, 3>{hi, lo, lo})) << i;
    EXPECT_EQ(rgb(i + 159), (std::array<int, 3>{lo, lo, hi})) << i;
  }
  const auto& record = fireworks::data::kPictureRecord;
  // The palette follows 6 bytes and 40 * 37 = 1480 bytes of the record, so it starts at 1486 with
  // three bytes a colour.
  const size_t palette = 6 + 40 * 37;
  // These colours lie on both sides of the ramps, up to their borders at 32 and 223, where a ramp
  // one entry too long would show.
  for (int i : {1, 2, 16, 31, 32, 223, 255}) {
    // The record's 8-bit levels are reduced to the 6 bits of the VGA DAC: 255 becomes 63.
    const std::array<int, 3> want{record[palette + 3 * i] >> 2, record[palette + 3 * i + 1] >> 2,
                                  record[palette + 3 * i + 2] >> 2};
    EXPECT_EQ(rgb(i), want) << i;
  }
  // Without this, a palette black in both the record and the shot would pass the comparison.
  EXPECT_NE(rgb(1), (std::array<int, 3>{0, 0, 0}));
  EXPECT_TRUE(std::any_of(f.pixels.begin(), f.pixels.end(), [](uint8_t c) { return c >= 33; }));
}

TEST(FireworksProgram, AScriptedKeyEndsTheRun) {
  const std::string dir = testing_support::TempDir("key");
  testing_support::WriteFile(dir + "/keys.txt", "1.0 key Space\n");
  const auto r = testing_support::RunProgram(
      "fireworks", {"--headless", "--script", "keys.txt", "--until", "10", "--capture", "cap"},
      dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One picture per refresh: about 72 up to the key, 700 had the run gone on to 10 s.
  const auto shown = std::distance(std::filesystem::directory_iterator(dir + "/cap"),
                                   std::filesystem::directory_iterator());
  EXPECT_GT(shown, 60);
  EXPECT_LT(shown, 80);
}

}  // namespace
