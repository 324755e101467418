/*
 * Draws lines, rectangles and stretched sprites in mode 0x13 and compares the whole of video
 * memory with the expected pixels, so a stray write fails as surely as a missing one. Expected
 * shapes are sets of points, which leave drawing order open; port traces check bank selection
 * where it matters. The sprite fixture builds on the line fixture and adds a small source image in
 * conventional memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using pc::PortWrite;
using Points = std::set<std::pair<int, int>>;

class VgaLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga::StartUp(vga::kBothBanksClearAll);
    vga::SetVideoMode(0x13);
  }
  const std::vector<uint8_t>& vram() { return pc_.machine().vga.vram(); }
  std::span<uint8_t> edit() { return pc_.machine().vga.video_memory().Edit(); }
  // Every non-zero byte of the first 1 MiB, read as (x, y) with the current screen width.
  Points Drawn() {
    Points p;
    // Scans all banks, so a pixel that lands in a wrong bank appears as an extra point. Pixels
    // drawn in colour 0 cannot be seen this way, and tests therefore draw in other colours.
    for (uint32_t a = 0; a < vram().size(); ++a)
      if (vram()[a] != 0)
        p.insert({static_cast<int>(a % vga::ScreenWidth), static_cast<int>(a / vga::ScreenWidth)});
    return p;
  }
  size_t NonZero() { return vram().size() - std::count(vram().begin(), vram().end(), 0); }
  std::vector<uint16_t> BankWrites(const std::vector<PortWrite>& trace) {
    std::vector<uint16_t> v;
    for (const PortWrite& w : trace)
      if (w.port == 0x3CD) v.push_back(w.value);
    return v;
  }
  // Clears memory directly and leaves the selected bank and ScreenWidth as they were.
  void Clear() { std::ranges::fill(edit(), 0); }

  testing_support::MachineFixture pc_;
};

TEST_F(VgaLinesTest, HorizontalLineCrossesIntoTheNextBankAndReturnsToBankZero) {
  vga::ScreenWidth = 640;
  auto& trace = pc_.TracePorts();
  vga::HorizontalLine(0, 639, 102, 7);  // linear 65280..65919
  // Row 102 starts at 102 * 640 = 65280, so the bank changes at x = 256, where the address reaches
  // 65536.
  EXPECT_EQ(BankWrites(trace), (std::vector<uint16_t>{0, 17, 0}));
  EXPECT_EQ(pc_.machine().vga.segment_select(), 0);
  EXPECT_EQ(vram()[65279], 0);
  for (uint32_t a = 65280; a <= 65919; ++a) ASSERT_EQ(vram()[a], 7) << a;
  EXPECT_EQ(vram()[65920], 0);
  EXPECT_EQ(NonZero(), 640u);
}

TEST_F(VgaLinesTest, HorizontalLineTakesItsEndsInEitherOrder) {
  struct Case {
    uint16_t x1, x2, y;
    int first, last;
  };
  for (const Case c : {Case{10, 5, 0, 5, 10}, Case{5, 10, 0, 5, 10}, Case{3, 3, 199, 3, 3}}) {
    Clear();
    vga::HorizontalLine(c.x1, c.x2, c.y, 1);
    Points want;
    for (int x = c.first; x <= c.last; ++x) want.insert({x, c.y});
    EXPECT_EQ(Drawn(), want) << c.x1 << ".." << c.x2;
  }
}

TEST_F(VgaLinesTest, VerticalLineWritesThroughScreenBaseAndWrapsWithinTheWindow) {
  struct Case {
    uint16_t base, x, y1, y2;
    std::vector<uint32_t> offsets;
  };
  // Offsets are kept to 16 bits: row 205 gives 65610 - 65536 = 74 and row 206 gives 65930 - 65536
  // = 394. The last case starts from ScreenBase offset 100, so its second row is at 420.
  const Case cases[] = {
      {0, 7, 50, 50, {50 * 320 + 7}},
      {0, 0, 0, 3, {0, 320, 640, 960}},
      {0, 10, 204, 206, {65290, 74, 394}},  // 204 * 320 + 10 = 65290, then past 65535
      {100, 0, 0, 1, {100, 420}},
  };
  for (const Case& c : cases) {
    Clear();
    vga::ScreenBase = pc::FarPtr{c.base, 0xA000};
    auto& trace = pc_.TracePorts();
    vga::VerticalLine(c.x, c.y1, c.y2, 5);
    // The line goes through whichever bank is already selected, so no select may be written.
    EXPECT_TRUE(BankWrites(trace).empty());
    for (uint32_t o : c.offsets) EXPECT_EQ(vram()[o], 5) << o;
    EXPECT_EQ(NonZero(), c.offsets.size()) << c.y1 << ".." << c.y2;
  }
}

TEST_F(VgaLinesTest, FillRectCoversInclusiveBoundsAndNothingWhenTheRowRangeOverflows) {
  // Width and height are distances to the last column and row, so 0 by 0 still draws one pixel,
  // and 2 by 1 below covers 3 by 2.
  vga::FillRect(10, 20, 0, 0, 3);
  EXPECT_EQ(Drawn(), (Points{{10, 20}}));

  Clear();
  vga::FillRect(4, 6, 2, 1, 3);
  EXPECT_EQ(Drawn(), (Points{{4, 6}, {5, 6}, {6, 6}, {4, 7}, {5, 7}, {6, 7}}));

  Clear();
  auto& trace = pc_.TracePorts();
  vga::FillRect(0, 65535, 3, 1, 3);  // y + h = 65536 wraps below y
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(NonZero(), 0u);
}

TEST_F(VgaLinesTest, BresenhamLinePixels) {
  struct Case {
    int16_t x1, y1, x2, y2;
    Points want;
  };
  // The first two cases are one line given from either end and must give the same pixels. For 0,0
  // to 5,2 the exact heights 0, 0.4, 0.8, 1.2, 1.6 and 2 round to 0, 0, 1, 1, 2 and 2.
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {3, 4, 3, 0, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},
      {0, 6, 2, 0, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 6}}},
      {1, 1, 3, 7, {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}},
      {9, 9, 9, 9, {{9, 9}}},
  };
  for (const Case& c : cases) {
    Clear();
    vga::BresenhamLine(c.x1, c.y1, c.x2, c.y2, 2);
    EXPECT_EQ(Drawn(), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(VgaLinesTest, BresenhamLineFromANegativeCoordinateStopsAfterTheFirstPixel) {
  vga::BresenhamLine(-3, 5, 4, 5, 2);
  EXPECT_EQ(NonZero(), 1u);
  // -3 taken as an unsigned 16-bit number is 65533, so the address is 1600 + 65533 = 67133, in
  // bank 1.
  EXPECT_EQ(vram()[5 * 320 + 65533], 2);  // (65533, 5) through PutPixel
}

TEST_F(VgaLinesTest, ClippedLineDrawsWhatBresenhamDrawsBetweenTheClippedEnds) {
  struct Case {
    int16_t x1, y1, x2, y2;  // the line given
    bool drawn;
    int16_t cx1, cy1, cx2, cy2;  // the line expected after clipping
  };
  // In the last case x + y is -90 all along the line, while no point on the screen has a negative
  // sum, so the line misses although its ends share no outside edge.
  const Case cases[] = {
      {-10, 100, 100, 100, true, 0, 100, 100, 100},
      {-50, -50, 50, 50, true, 0, 0, 50, 50},
      {10, -5, 10, 300, true, 10, 0, 10, 199},
      {20, 30, 40, 50, true, 20, 30, 40, 50},   // inside: drawn as given
      {-10, 10, -20, 150, false, 0, 0, 0, 0},   // both left
      {10, 250, 300, 210, false, 0, 0, 0, 0},   // both below
      {-100, 10, 10, -100, false, 0, 0, 0, 0},  // outside, no common side, misses
  };
  for (const Case& c : cases) {
    Clear();
    // Stays all zero for a rejected line, which must therefore leave memory untouched.
    std::vector<uint8_t> want(vram().size(), 0);
    if (c.drawn) {
      vga::BresenhamLine(c.cx1, c.cy1, c.cx2, c.cy2, 4);
      // Copies the memory, so the reference picture survives the Clear that follows.
      want = vram();
      Clear();
    }
    vga::ClippedLine(c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_TRUE(vram() == want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(VgaLinesTest, SlopeLineRoundsHalvesToEven) {
  struct Case {
    int16_t x1, y1, x2, y2;
    Points want;
  };
  // Both shapes are symmetric in their ends, so the vertical case can be given bottom to top.
  Points diagonal, vertical;
  for (int i = 0; i <= 10; ++i) diagonal.insert({i, i});
  for (int y = 2; y <= 9; ++y) vertical.insert({5, y});
  const Case cases[] = {
      {0, 0, 10, 10, diagonal},  // slope exactly 1 is shallow
      {5, 9, 5, 2, vertical},
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}},  // 0.5 -> 0, 1.5 -> 2
      {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}},
      {7, 3, 7, 3, {{7, 3}}},
  };
  for (const Case& c : cases) {
    Clear();
    vga::SlopeLine(c.x1, c.y1, c.x2, c.y2, 6);
    EXPECT_EQ(Drawn(), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

// Adds the source image for StretchSprite. Its zero bytes are transparent, and its other values
// all differ, so a swapped row or column shows.
class StretchSpriteTest : public VgaLinesTest {
 protected:
  // A 3 x 2 image in conventional memory: 1 0 2 / 0 3 4.
  static constexpr pc::FarPtr kImage{0x10, 0x2000};
  void SetUp() override {
    // The override replaces the base SetUp, so it has to call it for the module start and the
    // video mode.
    VgaLinesTest::SetUp();
    const uint8_t bytes[] = {1, 0, 2, 0, 3, 4};
    for (uint16_t i = 0; i < 6; ++i)
      pc::PokeB(kImage.segment, static_cast<uint16_t>(kImage.offset + i), bytes[i]);
  }
  uint8_t At(int x, int y) { return vram()[y * 320 + x]; }
};

TEST_F(StretchSpriteTest, OneToOneCopiesAndSkipsZeroBytes) {
  edit()[20 * 320 + 11] = 9;  // under a transparent pixel
  vga::StretchSprite(10, 20, 3, 2, kImage, 3, 2);
  const uint8_t want[2][3] = {{1, 9, 2}, {0, 3, 4}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(At(10 + c, 20 + r), want[r][c]) << c << "," << r;
  // The four non-zero image bytes and the 9 that shows through.
  EXPECT_EQ(NonZero(), 5u);
}

TEST_F(StretchSpriteTest, DoubleWidthRepeatsEveryColumn) {
  vga::StretchSprite(0, 0, 6, 2, kImage, 3, 2);
  const uint8_t want[2][6] = {{1, 1, 0, 0, 2, 2}, {0, 0, 3, 3, 4, 4}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(At(c, r), want[r][c]) << c << "," << r;
  // Each of the four non-zero image bytes appears twice.
  EXPECT_EQ(NonZero(), 8u);
}

TEST_F(StretchSpriteTest, EmptyOrWrappedRangesDrawNothing) {
  struct Case {
    uint16_t x, y, w, h;
  };
  // The last two cases wrap in 16 bits: 65535 + 2 becomes 1 and 65534 + 5 becomes 3, so the end
  // falls before the start. The empty trace shows that not even a bank is selected.
  for (const Case c :
       {Case{10, 10, 0, 2}, Case{10, 10, 3, 0}, Case{65535, 10, 2, 2}, Case{10, 65534, 3, 5}}) {
    auto& trace = pc_.TracePorts();
    vga::StretchSprite(c.x, c.y, c.w, c.h, kImage, 3, 2);
    EXPECT_TRUE(trace.empty()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(NonZero(), 0u);
  }
}

}  // namespace
