/*
 * Tests the particle display from two sides: by running the real program headless and examining
 * the pictures it writes, and by calling its frame routine in an emulated machine and reading
 * video memory. The in-process tests put chosen records into the shared particle array before each
 * call. Frames go alternately to page 2 and page 1, so the page to inspect depends on how many
 * have run.
 */
#include "programs/starburst/starburst.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;

std::array<int, 3> Entry(const pc::Frame& f, int i) {
  return {f.palette[i * 3], f.palette[i * 3 + 1], f.palette[i * 3 + 2]};
}

TEST(StarburstRun, ShotHoldsTheRampsAndOnlyRampColoursAndRepeatsBitForBit) {
  const std::string dir = TempDir("shots");
  for (const char* name : {"a.png", "b.png"}) {
    const auto r = RunProgram("starburst", {"--headless", "--until", "3", "--shot", std::string("2=") + name}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_EQ(ReadFile(dir + "/a.png"), ReadFile(dir + "/b.png"));
  const pc::Frame f = ReadPng(dir + "/a.png");
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(Entry(f, 1), (std::array<int, 3>{22, 22, 22}));
  EXPECT_EQ(Entry(f, 63), (std::array<int, 3>{63, 63, 63}));
  EXPECT_EQ(Entry(f, 64), (std::array<int, 3>{32, 21, 21}));
  EXPECT_EQ(Entry(f, 126), (std::array<int, 3>{62, 42, 42}));
  EXPECT_EQ(Entry(f, 128), (std::array<int, 3>{21, 21, 32}));  // Round(31.5) is 32, the even one
  // The mode's defaults elsewhere.
  EXPECT_EQ(Entry(f, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Entry(f, 127), (std::array<int, 3>{0, 7, 0x1C}));  // the default palette's 127
  EXPECT_EQ(Entry(f, 200), (std::array<int, 3>{0x08, 0x08, 0x10}));
  int lit = 0;
  for (uint8_t p : f.pixels) {
    if (p == 0) continue;
    ++lit;
    // Finds the start of the 64-entry ramp the pixel lies in: 130 has base 128 and would fail,
    // being below 131. Colours step with the radius div 4, so the last drawn radius, 249, gives
    // 62, the upper bound.
    const int base = p < 64 ? 0 : p < 128 ? 64 : 128;
    EXPECT_TRUE(p >= base + 3 && p <= base + 62 && p < 191) << int(p);
  }
  EXPECT_GT(lit, 300);
  testing_support::ExpectGoldenFrame(f, "starburst-2s");
}

TEST(StarburstRun, AScriptedKeyEndsTheProgramWithinOneFrame) {
  const std::string dir = TempDir("key");
  testing_support::WriteFile(dir + "/s", "# any key ends it\n1.0 key x\n");
  const auto r = RunProgram("starburst", {"--headless", "--script", "s", "--until", "10", "--capture", "frames"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int frames = 0;
  // Each file is one retrace; running on to the 10 s limit would leave about 700.
  for (const auto& e : std::filesystem::directory_iterator(dir + "/frames")) frames += e.is_regular_file();
  // 70.086 retraces a second: the key at 1.0 s ends it by the next one or two.
  EXPECT_GE(frames, 70);
  EXPECT_LE(frames, 72);
}

class StarburstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp(keys::Variant::kSilent);
    vga::StartUp(vga::kWriteBankClearTo640);
    starburst::SetUp();
  }
  testing_support::MachineFixture pc_;
};

TEST_F(StarburstTest, ScreenPositionsOfTheEdgeCases) {
  struct Case {
    uint16_t angle, distance;
    uint16_t sx, sy;
  };
  // The centre is (160, 100) and a turn is 500 angle units: 125 points down, 375 up, 500 right.
  // Nothing is clipped here: 140 units up gives 100 - 102 = -2, which wraps to 65534.
  const Case cases[] = {
      {125, 20, 160, 114},
      {125, 249, 160, 282},
      {125, 136, 160, 199},   // the last visible radius straight down
      {500, 249, 414, 100},   // not drawn: sx >= 320
      {375, 140, 160, 65534}, // -2 as an unsigned number
  };
  for (const Case& c : cases) {
    uint16_t sx, sy;
    starburst::ScreenPosition({c.angle, c.distance, 1, 0}, &sx, &sy);
    EXPECT_EQ(sx, c.sx) << c.angle << "/" << c.distance;
    EXPECT_EQ(sy, c.sy) << c.angle << "/" << c.distance;
  }
}

TEST_F(StarburstTest, ABigDotAtTheRightEdgeSpillsIntoColumnZeroOfTheNextRow) {
  for (auto& p : starburst::Particles) p = {125, 500, 1, 0};  // far off screen
  starburst::Particles[1] = {500, 156, 1, 3};                   // sx = 319, sy = 100
  starburst::Frame();
  const auto& vram = pc_.machine().vga.vram();
  const uint32_t page2 = 65536;
  // A 2x2 dot covers offsets +0, +1, +320 and +321 from its corner. They are plain linear offsets,
  // so from column 319 the +1 lands in column 0 of the row below.
  for (uint32_t o : {320u * 100 + 319, 320u * 101 + 0, 320u * 101 + 319, 320u * 102 + 0})
    EXPECT_EQ(vram[page2 + o], 156 / 4) << o;
  // Indexed by page, then by particle; the offset is relative to the page, without the 65536.
  EXPECT_EQ(starburst::ErasePos[2][1], 320 * 100 + 319);
  // Drawn into page 2, which is now shown.
  EXPECT_EQ(vga::VisiblePage, 2);
  // The display start counts groups of four bytes: 65536 / 4 = 16384.
  EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), 16384u);
}

TEST_F(StarburstTest, ARadiusOfExactly249IsDrawnOnceMoreBeforeRebirth) {
  for (auto& p : starburst::Particles) p = {125, 500, 1, 0};
  // Velocity 1 takes 248 to 249 in the first frame; the second draws that radius and then moves
  // past it.
  starburst::Particles[1] = {125, 248, 1, 0};
  starburst::Frame();
  EXPECT_EQ(uint16_t{starburst::Particles[1].Distance}, 249);  // a copy: the record is packed
  starburst::Frame();
  EXPECT_LE(uint16_t{starburst::Particles[1].Distance}, 29);  // reborn near the centre
}

TEST_F(StarburstTest, EraseRemovesWhatThePageShowedTwoFramesBefore) {
  for (auto& p : starburst::Particles) p = {125, 500, 1, 0};
  starburst::Particles[1] = {450, 155, 0, 3};  // velocity 0: stays put, 2x2 dot
  starburst::Frame();                        // page 2
  starburst::Frame();                        // page 1
  starburst::Particles[1] = {125, 500, 1, 0};  // gone from view
  starburst::Frame();                          // page 2 again: the old dot is erased
  const auto& vram = pc_.machine().vga.vram();
  uint16_t sx, sy;
  starburst::ScreenPosition({450, 155, 0, 3}, &sx, &sy);
  // Keeps the whole dot on the screen, so that o + 321 below is its lower right pixel.
  ASSERT_LT(sx, 319);
  ASSERT_LT(sy, 199);
  const uint32_t o = 65536 + 320u * sy + sx;
  EXPECT_EQ(vram[o], 0);
  EXPECT_EQ(vram[o + 321], 0);
  EXPECT_NE(vram[320u * sy + sx], 0);  // page 1 still shows it
}

}  // namespace
