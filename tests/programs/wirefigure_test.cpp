#include "programs/wirefigure/wirefigure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::TextMismatch;

// The phase shown in a picture of wirefigure, or 0 when its number or its text row is not
// there whole (a picture of a page being drawn).
int FinishedPhase(const pc::Frame& f) {
  if (TextMismatch(f, 70, 10, "P1", 15) != "") return 0;
  for (int phase = 1; phase <= 360; ++phase)
    if (TextMismatch(f, 1, 165, std::to_string(phase) + " ", 15) == "") return phase;
  return 0;
}

TEST(WirefigureRun, FirstFrameMatchesTheGoldenAndEveryRefreshShowsTheNextFinishedFrame) {
  const std::string dir = TempDir("frames");
  const auto r = RunProgram("wirefigure", {"--headless", "--clock", "12:34:56", "--until", "1", "--capture", "frames"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const pc::Frame first = ReadPng(dir + "/frames/000001.png");
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(first.height, 350);
  testing_support::ExpectGoldenFrame(first, "wirefigure-first-frame");
  // One frame per vertical refresh, each shown whole: its phase number and its text row, which
  // are drawn last, are there in every picture presented.
  int frames = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/frames")) frames += e.is_regular_file();
  EXPECT_GE(frames, 69);
  for (int k = 1; k <= frames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frames/%06d.png", k);
    const pc::Frame f = ReadPng(dir + name);
    EXPECT_EQ(FinishedPhase(f), k) << name;
    EXPECT_EQ(TextMismatch(f, 1, 325, std::to_string(3 * k % 360 == 0 ? 360 : 3 * k % 360), 15), "") << name;
  }
}

// Run by tests/window/wirefigure.sh on the pictures a real window presented.
TEST(WirefigureWindow, EveryPicturePresentedIsAFinishedFrame) {
  const char* dir = std::getenv("VGADEMOS_WINDOW_FRAMES");
  if (dir == nullptr) GTEST_SKIP() << "needs the frames of a window run";
  int frames = 0, previous = 0, repeated = 0;
  for (;; ++frames) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", frames + 1);
    if (!std::filesystem::exists(dir + std::string(name))) break;
    const int phase = FinishedPhase(ReadPng(dir + std::string(name)));
    EXPECT_NE(phase, 0) << name << " shows a page being drawn";
    repeated += phase == previous;
    previous = phase;
  }
  // 1.5 s at 70 refreshes a second; the loop waits for each one.
  EXPECT_GE(frames, 90);
  EXPECT_LE(repeated, frames / 4);  // a loaded host may wake late for a refresh now and then
}

class WirefigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::CurrentSettings().bgi_dir = VGADEMOS_BGI_DIR;
    wirefigure::SetUp();
  }
  // The four planes of a page, interleaved as video memory holds them.
  std::vector<uint8_t> Page(int page) {
    const auto& vram = pc_.machine().vga.vram();
    return {vram.begin() + 4 * 0x8000 * page, vram.begin() + 4 * 0x8000 * (page + 1)};
  }
  testing_support::MachineFixture pc_;
};

TEST_F(WirefigureTest, FramesAlternateThePageDrawnAndThePageShownStartingWithPage1) {
  std::vector<uint32_t> starts;
  for (int frame = 1; frame <= 4; ++frame) {
    const std::vector<uint8_t> page0 = Page(0), page1 = Page(1);
    auto& trace = pc_.TracePorts();
    wirefigure::Frame();
    const int drawn = frame % 2 == 1 ? 1 : 0;
    EXPECT_EQ(wirefigure::ActivePage, drawn);
    EXPECT_NE(Page(drawn), drawn == 1 ? page1 : page0) << "frame " << frame;
    EXPECT_EQ(Page(1 - drawn), drawn == 1 ? page0 : page1) << "frame " << frame << " touched the page shown";
    uint32_t start = 0;
    int writes = 0;
    for (const pc::PortWrite& w : trace) {
      if (w.port != 0x3D4 || !w.word) continue;
      if ((w.value & 0xFF) == 0x0C) start = (start & 0x00FF) | (w.value & 0xFF00);
      if ((w.value & 0xFF) == 0x0D) start = (start & 0xFF00) | (w.value >> 8);
      ++writes;
    }
    EXPECT_EQ(writes, 2);
    starts.push_back(start);
    EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), start);
  }
  EXPECT_EQ(starts, (std::vector<uint32_t>{0x8000, 0, 0x8000, 0}));
}

TEST_F(WirefigureTest, AFrameTakesOneVerticalRefresh) {
  wirefigure::Frame();
  const int64_t before = pc_.machine().now_ns();
  wirefigure::Frame();
  EXPECT_NEAR(static_cast<double>(pc_.machine().now_ns() - before), 1e9 / 70.086, 0.05e6);
}

}  // namespace
