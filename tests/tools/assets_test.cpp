// Checks of the build-time generated assets: record layouts, index ranges, the picture's round
// outline, and that the ROM fonts came out in code page 437 order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/fonts/rom_fonts.h"
#include "programs/fireworks/picture_data.h"
#include "programs/maze/image_data.h"

namespace {

unsigned U16(std::span<const uint8_t> record, size_t at) {
  return record[at] | (static_cast<unsigned>(record[at + 1]) << 8);
}

struct ImageCase {
  const char* name;
  std::span<const uint8_t> record;
  unsigned width, height;
  int min_value, max_value;
  int palette_first, palette_last;  // -1: no palette in the record
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class MazeImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(MazeImageTest, SizesIndexRangesAndPalette) {
  const ImageCase& c = GetParam();
  ASSERT_EQ(U16(c.record, 0), c.width);
  ASSERT_EQ(U16(c.record, 2), c.height);
  const auto pixels = c.record.subspan(4, c.width * c.height);
  const auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
  EXPECT_GE(*lo, c.min_value);
  EXPECT_LE(*hi, c.max_value);
  // A texture, not a flat fill: many distinct shades are used.
  std::array<bool, 256> used{};
  for (uint8_t p : pixels) used[p] = true;
  EXPECT_GE(std::count(used.begin(), used.end(), true), (c.max_value - c.min_value + 1) / 2);

  if (c.palette_first < 0) {
    EXPECT_EQ(c.record.size(), 4 + pixels.size());
    return;
  }
  ASSERT_EQ(c.record.size(), 4 + pixels.size() + 768);
  const auto palette = c.record.subspan(4 + pixels.size());
  for (int entry = 0; entry < 256; ++entry) {
    const bool set = palette[3 * entry] | palette[3 * entry + 1] | palette[3 * entry + 2];
    if (entry < c.palette_first || entry > c.palette_last) {
      EXPECT_FALSE(set) << "entry " << entry << " outside the image's range is set";
    } else if (used[entry]) {
      EXPECT_TRUE(set) << "used entry " << entry << " is black";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, MazeImageTest,
    testing::Values(ImageCase{"floor", maze::data::kFloorImageRecord, 200, 97, 60, 97, 60, 99},
                    ImageCase{"wall", maze::data::kWallImageRecord, 100, 100, 20, 58, 20, 59},
                    ImageCase{"small_wall", maze::data::kSmallWallImageRecord, 20, 20, 21, 54,
                              -1, -1}),
    [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// The small wall stands in for the wall at a distance, so its average colour must be close to
// the wall's.
TEST(MazeImages, SmallWallAveragesTheWall) {
  const auto& wall = maze::data::kWallImageRecord;
  const auto* palette = &wall[4 + 100 * 100];
  auto mean = [&](std::span<const uint8_t> pixels) {
    std::array<double, 3> sum{};
    for (uint8_t p : pixels) {
      for (int k = 0; k < 3; ++k) sum[k] += palette[3 * p + k];
    }
    for (double& s : sum) s /= static_cast<double>(pixels.size());
    return sum;
  };
  const auto big = mean(std::span(wall).subspan(4, 100 * 100));
  const auto small = mean(std::span(maze::data::kSmallWallImageRecord).subspan(4, 20 * 20));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(small[k], big[k], 12.0) << "component " << k;
}

TEST(FireworksPicture, RoundWithTransparentOutsideAndValidIndices) {
  const auto& rec = fireworks::data::kPictureRecord;
  ASSERT_EQ(U16(rec, 0), 0u);
  ASSERT_EQ(U16(rec, 2), 40u);
  ASSERT_EQ(U16(rec, 4), 37u);
  auto pixel = [&](int x, int y) { return rec[6 + y * 40 + x]; };
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 36}, {39, 36}}) {
    EXPECT_EQ(pixel(x, y), 0) << x << "," << y;
  }
  int opaque = 0;
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 40; ++x) {
      const double dx = x + 0.5 - 20.0, dy = y + 0.5 - 18.5;
      const uint8_t p = pixel(x, y);
      if (dx * dx + dy * dy > 18.5 * 18.5) {
        EXPECT_EQ(p, 0) << "outside the disc at " << x << "," << y;
      }
      EXPECT_LE(p, 31) << x << "," << y;
      opaque += p != 0;
    }
  }
  EXPECT_GT(opaque, 1480 / 4);  // a picture, not a speck
  EXPECT_NE(pixel(20, 18), 0);  // the middle is drawn

  const auto* palette = &rec[6 + 1480];
  for (int entry = 0; entry < 256; ++entry) {
    const bool set = palette[3 * entry] | palette[3 * entry + 1] | palette[3 * entry + 2];
    if (entry >= 1 && entry <= 31) {
      EXPECT_TRUE(set) << entry;
    } else if (entry != 32) {
      EXPECT_FALSE(set) << entry;
    }
  }
}

const uint8_t* Glyph8(int ch) { return &pc::rom::kFont8x8[static_cast<size_t>(ch) * 8]; }
const uint8_t* Glyph16(int ch) { return &pc::rom::kFont8x16[static_cast<size_t>(ch) * 16]; }
int Pixels(const uint8_t* rows, int n) {
  int count = 0;
  for (int r = 0; r < n; ++r) count += __builtin_popcount(rows[r]);
  return count;
}

TEST(RomFonts, GlyphsAreInCodePage437Order) {
  EXPECT_GT(Pixels(Glyph8('A'), 8), 8);
  EXPECT_GT(Pixels(Glyph16('A'), 16), 12);
  EXPECT_EQ(Pixels(Glyph8(0), 8), 0);
  EXPECT_EQ(Pixels(Glyph16(' '), 16), 0);
  EXPECT_EQ(Pixels(Glyph16(0xDB), 16), 8 * 16);  // full block
  EXPECT_EQ(Pixels(Glyph8(0xDB), 8), 8 * 8);

  // 0xC4 is a single horizontal line across the whole cell, so boxes join up.
  for (const auto& [rows, n] : {std::pair{Glyph16(0xC4), 16}, {Glyph8(0xC4), 8}}) {
    int full_rows = 0;
    for (int r = 0; r < n; ++r) {
      if (rows[r] == 0xFF) {
        ++full_rows;
      } else {
        EXPECT_EQ(rows[r], 0) << "row " << r << " of " << n;
      }
    }
    EXPECT_EQ(full_rows, 1) << n << "-line font";
  }
  // 0xB3 is a vertical line through every row; 0xDF the upper half block.
  for (int r = 0; r < 16; ++r) EXPECT_NE(Glyph16(0xB3)[r], 0) << r;
  for (int r = 0; r < 16; ++r) EXPECT_EQ(Glyph16(0xDF)[r], r < 8 ? 0xFF : 0x00) << r;
  // Letters differ from each other (a table lookup gone wrong tends to repeat one glyph).
  EXPECT_FALSE(std::equal(Glyph16('A'), Glyph16('A') + 16, Glyph16('B')));
  EXPECT_FALSE(std::equal(Glyph8(0xE0), Glyph8(0xE0) + 8, Glyph8(0xE1)));
}

TEST(RomFonts, Cp437ToUnicode) {
  const auto& t = pc::rom::kCp437ToUnicode;
  EXPECT_EQ(t[0x81], U'ü');
  EXPECT_EQ(t[0xE1], U'ß');
  EXPECT_EQ(t[0x01], U'☺');
  EXPECT_EQ(t[0x7F], U'⌂');
  EXPECT_EQ(t[0xC4], U'─');
  EXPECT_EQ(t[0xFE], U'■');
  for (int ch = 0x20; ch < 0x7F; ++ch) EXPECT_EQ(t[ch], static_cast<char32_t>(ch)) << ch;
  // Every character is a distinct code point except the two blanks.
  std::array<char32_t, 256> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()) - sorted.begin(),
            std::find(sorted.begin(), sorted.end(), U' ') - sorted.begin());
}

}  // namespace
