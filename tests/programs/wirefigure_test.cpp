#include "programs/wirefigure/wirefigure.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings.h"
#include "programs/wirecube/frame.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::TextMismatch;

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
    EXPECT_EQ(TextMismatch(f, 1, 165, std::to_string(k), 15), "") << name;
    EXPECT_EQ(TextMismatch(f, 70, 10, "P1", 15), "") << name;
    EXPECT_EQ(TextMismatch(f, 1, 325, std::to_string(3 * k % 360 == 0 ? 360 : 3 * k % 360), 15), "") << name;
  }
}

class WirefigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::CurrentSettings().bgi_dir = VGADEMOS_BGI_DIR;
    wirefigure::SetUp();
  }
  // Any byte of a page's four planes that is not 0.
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
