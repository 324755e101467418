#include "modules/vga/vgax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using pc::PortWrite;

class VgaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
    vgax::InitModeX();
  }
  const std::vector<uint8_t>& vram() { return pc_.machine().vga.vram(); }
  std::span<uint8_t> edit() { return pc_.machine().vga.video_memory().Edit(); }
  // Byte `offset` of plane `plane`.
  uint8_t Plane(int plane, uint32_t offset) { return vram()[4 * offset + static_cast<uint32_t>(plane)]; }
  uint8_t Pixel(int page, int x, int y) { return Plane(x % 4, static_cast<uint32_t>(page * 16000 + 80 * y + x / 4)); }
  // The pixels of a page that are not 0.
  std::vector<std::pair<int, int>> Drawn(int page) {
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (Pixel(page, x, y) != 0) points.emplace_back(x, y);
    return points;
  }
  testing_support::MachineFixture pc_;
};

TEST_F(VgaxTest, StartUpReadsTheRomFontPointer) {
  EXPECT_EQ(vgax::RomFontPtr, vga::RomFontPtr);
  EXPECT_NE(vgax::RomFontPtr, pc::FarPtr{});
}

TEST_F(VgaxTest, InitModeXUnchainsModeThirteenAndShowsPageZero) {
  std::ranges::fill(edit(), 0xAA);
  auto& trace = pc_.TracePorts();
  vgax::InitModeX();
  const std::vector<PortWrite> registers = {
      {0x3C4, 0x04, false}, {0x3C5, 0x06, false},  // memory mode
      {0x3D4, 0x14, false}, {0x3D5, 0x00, false},  // underline location
      {0x3D4, 0x17, false}, {0x3D5, 0xE3, false},  // mode control
      {0x3C4, 0x0F02, true},                       // all planes for the clear
      {0x3D4, 0x000C, true}, {0x3D4, 0x000D, true},  // display start 0
  };
  EXPECT_EQ(trace, registers);
  EXPECT_EQ(vgax::WorkPage, 0);
  EXPECT_EQ(vgax::WorkOffset, 0);
  EXPECT_EQ(vgax::ShownPage, 0);
  EXPECT_FALSE(pc_.machine().vga.sequencer.chain4());
  EXPECT_EQ(Plane(3, 63999), 0);
  // ShowPage returned as a retrace began.
  EXPECT_TRUE(pc::In(0x3DA) & 0x08);
}

// Unchaining changes the memory mode, the underline location and the mode control, and
// leaves the rest of mode 0x13's registers, and so its timing, as the mode set loaded them.
TEST_F(VgaxTest, InitModeXChangesOnlyTheAddressingRegisters) {
  pc::Vga& vga = pc_.machine().vga;
  testing_support::SetMode(0x13);
  const pc::Sequencer sequencer = vga.sequencer;
  const pc::Crtc crtc = vga.crtc;
  const pc::VideoTiming timing = vga.timing();
  const uint8_t misc = vga.misc_output;
  vgax::InitModeX();
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(vga.sequencer.regs[i], i == 4 ? 0x06 : sequencer.regs[i]) << "sequencer " << i;
  for (size_t i = 0; i < crtc.regs.size(); ++i) {
    const uint8_t expected = i == 0x14 ? 0x00 : i == 0x17 ? 0xE3 : crtc.regs[i];
    EXPECT_EQ(vga.crtc.regs[i], expected) << "CRTC " << i;
  }
  EXPECT_EQ(vga.misc_output, misc);
  EXPECT_EQ(vga.timing(), timing);
  EXPECT_EQ(vga.crtc.regs[0x00], 0x5F);  // horizontal total
  EXPECT_EQ(vga.crtc.regs[0x06], 0xBF);  // vertical total
}

TEST_F(VgaxTest, PutPixelXSelectsThePlaneAndWritesTheSixteenBitOffset) {
  struct Case {
    uint8_t page;
    int16_t x, y;
    uint16_t mask_word;
    int plane;
    uint16_t offset;
  };
  const Case cases[] = {
      {1, 5, 2, 0x0202, 1, 16161},
      {0, -1, 0, 0x0802, 3, 16383},    // x taken as 65535
      {3, -4, 1, 0x0102, 0, 64463},    // 48000 + 80 + 16383
      {0, 3, 820, 0x0802, 3, 64},      // 80 * 820 wraps past 65535
  };
  for (const Case& c : cases) {
    vgax::SetWorkPage(c.page);
    auto& trace = pc_.TracePorts();
    vgax::PutPixelX(static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 77);
    EXPECT_EQ(trace, (std::vector<PortWrite>{{0x3C4, c.mask_word, true}})) << c.x << "," << c.y;
    EXPECT_EQ(Plane(c.plane, c.offset), 77) << c.x << "," << c.y;
    edit()[4 * c.offset + static_cast<uint32_t>(c.plane)] = 0;
    EXPECT_TRUE(Drawn(0).empty() && Drawn(1).empty() && Drawn(2).empty() && Drawn(3).empty());
  }
}

TEST_F(VgaxTest, ShowPageSetsTheDisplayStartBetweenRetracesAndTheScreenShowsThatPage) {
  vgax::SetWorkPage(2);
  vgax::PutPixelX(5, 2, 9);
  vgax::PutPixelX(318, 199, 10);
  auto& trace = pc_.TracePorts();
  vgax::ShowPage(2);
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x3D4, 0x7D0C, true}, {0x3D4, 0x000D, true}}));  // 32000
  EXPECT_EQ(vgax::ShownPage, 2);
  EXPECT_TRUE(pc::In(0x3DA) & 0x08);
  const pc::Frame& f = pc_.machine().Screen();
  ASSERT_EQ(f.width, 320);
  EXPECT_EQ(f.pixels[2 * 320 + 5], 9);
  EXPECT_EQ(f.pixels[199 * 320 + 318], 10);
  EXPECT_EQ(std::count_if(f.pixels.begin(), f.pixels.end(), [](uint8_t p) { return p != 0; }), 2);
}

TEST_F(VgaxTest, ShowPageWaitsOutARetraceInProgress) {
  vgax::ShowPage(0);  // now at the start of a retrace
  const int64_t start = pc_.machine().now_ns();
  vgax::ShowPage(1);
  // Not the retrace it started in, but the next one: a whole frame later.
  EXPECT_NEAR((pc_.machine().now_ns() - start) * 70.086 / 1e9, 1.0, 0.01);
}

TEST_F(VgaxTest, ClearWorkPageClearsOnlyThatPageInEveryPlane) {
  std::ranges::fill(edit(), 0xAA);
  vgax::SetWorkPage(3);
  auto& trace = pc_.TracePorts();
  vgax::ClearWorkPage();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), (PortWrite{0x3C4, 0x0F02, true}));
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(Plane(plane, 47999), 0xAA) << plane;
    EXPECT_EQ(Plane(plane, 48000), 0) << plane;
    EXPECT_EQ(Plane(plane, 63999), 0) << plane;
    EXPECT_EQ(Plane(plane, 64000), 0xAA) << plane;
  }
  EXPECT_EQ(std::count(vram().begin(), vram().begin() + 4 * 65536, 0), 4 * 16000);

  // Page 4 starts at 64000 and wraps round the plane's 64 KiB: 64000..65535, then 0..14463.
  std::ranges::fill(edit(), 0xAA);
  vgax::SetWorkPage(4);
  vgax::ClearWorkPage();
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(Plane(plane, 63999), 0xAA) << plane;
    EXPECT_EQ(Plane(plane, 64000), 0) << plane;
    EXPECT_EQ(Plane(plane, 65535), 0) << plane;
    EXPECT_EQ(Plane(plane, 0), 0) << plane;
    EXPECT_EQ(Plane(plane, 14463), 0) << plane;
    EXPECT_EQ(Plane(plane, 14464), 0xAA) << plane;
  }
  EXPECT_EQ(std::count(vram().begin(), vram().end(), 0), 4 * 16000);
}

TEST_F(VgaxTest, ClearAllPagesLeavesTheEndOfEachPlane) {
  std::ranges::fill(edit(), 0xAA);
  vgax::ClearAllPages();
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(Plane(plane, 0), 0) << plane;
    EXPECT_EQ(Plane(plane, 63999), 0) << plane;
    EXPECT_EQ(Plane(plane, 64000), 0xAA) << plane;
    EXPECT_EQ(Plane(plane, 65535), 0xAA) << plane;
  }
}

TEST_F(VgaxTest, LinesAreTheBresenhamWalkIntoTheWorkPage) {
  vgax::SetWorkPage(1);
  vgax::LineX(0, 0, 5, 2, 3);
  EXPECT_EQ(Drawn(1), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
  EXPECT_TRUE(Drawn(0).empty());
}

// The lines' faster equivalents against the plain procedures, as the card sees them: the four
// planes' bytes (over a pattern, so that every byte written shows), the map mask and index left
// behind, the bytes counted and the frame's writes to the sequencer's ports. Lines around the
// reach of the walk in places, past a plane's 16-bit offsets, negative, long enough for the
// walk's 16 bits to wrap or across the whole 16-bit range, and long ones that go in batches;
// clipped to several windows. Where a trace is kept, the port writes in their order.
TEST_F(VgaxTest, FastLinesLeaveWhatThePlainLinesLeave) {
  pc::Machine& m = pc_.machine();
  constexpr size_t kPlanes = 4 * 0x10000;
  std::vector<uint8_t> pattern(kPlanes);
  for (size_t i = 0; i < kPlanes; ++i) pattern[i] = static_cast<uint8_t>(i * 7 / 5 + 1);
  struct Seen {
    std::vector<uint8_t> planes;
    uint8_t map_mask, index;
    uint64_t bytes;
    uint32_t index_writes, data_writes;
    bool operator==(const Seen&) const = default;
  };
  auto next_frame = [&m] { m.Wait(m.vga.NextRetraceNs(m.now_ns()) - m.now_ns() + 1); };
  auto seen = [&](auto draw) {
    std::copy(pattern.begin(), pattern.end(), edit().begin());
    pc::OutW(0x3C4, 0x0502);  // a map mask that no line leaves behind
    next_frame();
    const uint64_t before = m.vga.video_memory().bytes_written();
    draw();
    const uint64_t bytes = m.vga.video_memory().bytes_written() - before;
    const uint8_t map_mask = m.vga.sequencer.regs[2], index = m.vga.sequencer.index;
    std::vector<uint8_t> planes(vram().begin(), vram().begin() + kPlanes);
    next_frame();
    const pc::Activity& a = m.frame_activity();
    return Seen{std::move(planes), map_mask, index, bytes, a.port_writes[0x3C4], a.port_writes[0x3C5]};
  };
  struct Line {
    uint8_t page;
    int16_t x1, y1, x2, y2;
  };
  std::vector<Line> lines = {
      {0, 10, 10, 10, 10},      {1, 0, 0, 319, 199},      {2, 319, 0, 0, 199},    {3, 5, 199, 300, 3},
      {0, 100, 5, 101, 190},    {0, 101, 190, 100, 5},    {1, 0, 100, 319, 100},  {2, 200, 0, 200, 199},
      {3, 0, 0, 319, 199},      {3, 319, 199, 0, 0},      {0, 0, 0, 1023, 7},     {0, 0, 0, 1024, 7},
      {0, 3000, 1, 0, 0},       {0, 4095, 0, 0, 10},      {0, 4096, 0, 0, 10},    {0, 0, 818, 4095, 818},
      {0, 0, 819, 4095, 819},   {3, 0, 199, 4, 219},      {3, 0, 199, 64, 220},   {0, -1, 5, 20, 8},
      {0, 20, 8, -1, 5},        {1, 5, -3, 9, 40},        {0, -30000, -5, 30000, 9}, {2, 12, -32768, 14, 32767},
      {0, 32767, 0, -32768, 1}, {0, 0, 0, 20000, 3},     {0, 17000, 1, 100, 0},  {1, 3, 0, 0, 16500},
  };
  std::mt19937 gen(23);
  auto in = [&gen](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(gen)); };
  for (int n = 0; n < 700; ++n) {
    const uint8_t page = static_cast<uint8_t>(in(0, 3));
    switch (n % 5) {
      case 0:
      case 1: lines.push_back({page, in(0, 319), in(0, 199), in(0, 319), in(0, 199)}); break;
      case 2: lines.push_back({page, in(0, 4300), in(0, 830), in(0, 4300), in(0, 830)}); break;
      case 3: lines.push_back({page, in(-60, 400), in(-60, 260), in(-60, 400), in(-60, 260)}); break;
      default: lines.push_back({page, in(4000, 4200), in(0, 60), in(4000, 4200), in(0, 60)}); break;
    }
  }
  ASSERT_NE(vgax::kFastPaths.line_x, nullptr);
  ASSERT_NE(vgax::kFastPaths.clipped_line_x, nullptr);
  // Both ways, the fast first.
  auto both = [](auto draw) {
    vgax::Fast = vgax::kFastPaths;
    draw();
    vgax::Fast = {};
    draw();
  };
  // Clip windows: the screen, a small one, and ones turned inside out.
  const std::array<int16_t, 4> windows[] = {{0, 319, 0, 199}, {40, 90, 30, 60}, {200, 100, 0, 199}, {0, 319, 150, 20}};
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    vgax::SetWorkPage(l.page);
    std::vector<Seen> line;
    both([&] { line.push_back(seen([&] { vgax::LineX(l.x1, l.y1, l.x2, l.y2, 0xC3); })); });
    ASSERT_TRUE(line[0] == line[1]) << "page " << int{l.page} << ": " << l.x1 << "," << l.y1 << " to " << l.x2 << ","
                               << l.y2 << ": " << line[0].bytes << " bytes, " << line[1].bytes << " plain";
    const auto& w = windows[i % std::size(windows)];
    vga::ClipLeft = w[0], vga::ClipRight = w[1], vga::ClipTop = w[2], vga::ClipBottom = w[3];
    std::vector<Seen> clipped;
    both([&] { clipped.push_back(seen([&] { vgax::ClippedLineX(l.x1, l.y1, l.x2, l.y2, 0xC3); })); });
    ASSERT_TRUE(clipped[0] == clipped[1]) << "clipped to " << w[0] << ".." << w[1] << ", " << w[2] << ".." << w[3]
                                          << ": " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
    vga::ClipLeft = 0, vga::ClipRight = 319, vga::ClipTop = 0, vga::ClipBottom = 199;
  }
  // The map masks in their order, as the card is told them one by one where a trace is kept.
  for (size_t n = 0; n < 40; ++n) {
    const Line& l = lines[n * 17 % lines.size()];
    vgax::SetWorkPage(l.page);
    std::vector<std::vector<PortWrite>> traces;
    both([&] {
      auto& trace = pc_.TracePorts();
      vgax::LineX(l.x1, l.y1, l.x2, l.y2, 0xC3);
      vgax::ClippedLineX(l.x1, l.y1, l.x2, l.y2, 0xC3);
      traces.push_back(trace);
    });
    ASSERT_EQ(traces[0], traces[1]) << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
  }
  vgax::Fast = vgax::kFastPaths;
}

TEST_F(VgaxTest, ClippedLineXClipsToTheClipWindow) {
  vgax::SetWorkPage(2);
  vgax::ClippedLineX(-10, 100, 100, 100, 4);
  const auto drawn = Drawn(2);
  ASSERT_EQ(drawn.size(), 101u);
  EXPECT_EQ(drawn.front(), std::make_pair(0, 100));
  EXPECT_EQ(drawn.back(), std::make_pair(100, 100));
  vgax::ClippedLineX(-10, -5, -1, 300, 4);  // left of the window: nothing
  EXPECT_EQ(Drawn(2).size(), 101u);
  for (int page : {0, 1, 3}) EXPECT_TRUE(Drawn(page).empty()) << page;
}

}  // namespace
