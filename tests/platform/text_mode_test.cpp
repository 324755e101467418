// The text-mode screen: 80 x 25 cells of 9 x 16 dots drawn from the 8 x 16 ROM font, the
// line-drawing characters' ninth column, and the BIOS teletype that writes and scrolls it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/fonts/rom_fonts.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

constexpr uint32_t kText = 0xB8000;

class TextModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::SetMode(0x03);
  }
  void Put(int row, int col, uint8_t ch, uint8_t attr) {
    pc::PokeB(0xB800, static_cast<uint16_t>((row * 80 + col) * 2), ch);
    pc::PokeB(0xB800, static_cast<uint16_t>((row * 80 + col) * 2 + 1), attr);
  }
  void Teletype(const std::string& text) {
    for (char c : text) {
      pc::Registers r{};
      r.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
      pc::Interrupt(0x10, r);
    }
  }
  // The dot at column gx (0..8), line gy (0..15) of the cell at row, col.
  uint8_t Dot(const pc::Frame& f, int row, int col, int gx, int gy) {
    return f.pixels[static_cast<size_t>(row * 16 + gy) * 720 + col * 9 + gx];
  }
  // Whether the cell shows `ch` of the ROM font in fg on bg in its first eight columns.
  bool ShowsGlyph(const pc::Frame& f, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    for (int gy = 0; gy < 16; ++gy) {
      const uint8_t bits = pc::rom::kFont8x16[ch * 16u + gy];
      for (int gx = 0; gx < 8; ++gx) {
        if (Dot(f, row, col, gx, gy) != (((bits >> (7 - gx)) & 1) ? fg : bg)) return false;
      }
    }
    return true;
  }
  MachineFixture pc_;
};

TEST_F(TextModeTest, ACellShowsItsGlyphInItsAttributesColoursThroughTheDefaultPalette) {
  Put(2, 5, 'A', 0x1E);  // yellow on blue
  const pc::Frame& f = pc_.machine().Screen();
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  EXPECT_TRUE(ShowsGlyph(f, 2, 5, 'A', 14, 1));
  for (int gy = 0; gy < 16; ++gy) EXPECT_EQ(Dot(f, 2, 5, 8, gy), 1) << gy;  // a letter's ninth column is blank
  EXPECT_TRUE(ShowsGlyph(f, 2, 4, ' ', 7, 0));  // the cleared screen: grey on black
  // Blink (bit 7) is shown steady: the background stays 0..7.
  Put(3, 0, 'A', 0x9E);
  EXPECT_TRUE(ShowsGlyph(pc_.machine().Screen(), 3, 0, 'A', 14, 1));
  const std::array<uint8_t, 3> yellow = {0x3F, 0x3F, 0x15}, blue = {0, 0, 0x2A};
  EXPECT_EQ((std::array<uint8_t, 3>{f.palette[14 * 3], f.palette[14 * 3 + 1], f.palette[14 * 3 + 2]}), yellow);
  EXPECT_EQ((std::array<uint8_t, 3>{f.palette[1 * 3], f.palette[1 * 3 + 1], f.palette[1 * 3 + 2]}), blue);
}

TEST_F(TextModeTest, LineDrawingCharactersRepeatTheirEighthColumnInTheNinthAndNoOthersDo) {
  struct Case {
    uint8_t ch;
    bool line_drawing;
  };
  // The range's ends and inside it (corner, horizontal, block, upper half), and just outside
  // it characters that reach the eighth column too (dark shade, upper integral).
  const Case cases[] = {{0xC0, true}, {0xC4, true}, {0xDB, true}, {0xDF, true}, {0xB2, false}, {0xF4, false}};
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) Put(0, i, cases[i].ch, 0x0F);
  const pc::Frame& f = pc_.machine().Screen();
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(ShowsGlyph(f, 0, i, c.ch, 15, 0)) << int{c.ch};
    int eighth_lit = 0;
    for (int gy = 0; gy < 16; ++gy) {
      const uint8_t eighth = Dot(f, 0, i, 7, gy), ninth = Dot(f, 0, i, 8, gy);
      eighth_lit += eighth == 15;
      EXPECT_EQ(ninth, c.line_drawing ? eighth : 0) << std::hex << int{c.ch} << " line " << gy;
    }
    EXPECT_GT(eighth_lit, 0) << std::hex << int{c.ch};  // else the case would show nothing
  }
  // A whole row of horizontal lines joins up: no gap between the cells.
  for (int col = 0; col < 80; ++col) Put(5, col, 0xC4, 0x07);
  const pc::Frame& row = pc_.machine().Screen();
  int line = -1;
  for (int gy = 0; gy < 16 && line < 0; ++gy) line = Dot(row, 5, 0, 0, gy) == 7 ? gy : -1;
  ASSERT_GE(line, 0);
  for (int x = 0; x < 720; ++x) EXPECT_EQ(row.pixels[static_cast<size_t>(5 * 16 + line) * 720 + x], 7) << x;
}

TEST_F(TextModeTest, TheTeletypeWrapsAtColumn80AndScrollsUpWithABlankGreyLine) {
  for (int i = 0; i < 26; ++i) Teletype("line " + std::to_string(i) + "\r\n");
  // 26 lines and the cursor on a new one: lines 0 and 1 are gone, line 25 is on row 23.
  auto row_text = [](int row, int n) {
    std::string s;
    for (int col = 0; col < n; ++col) s += static_cast<char>(pc::PeekB(0xB800, static_cast<uint16_t>((row * 80 + col) * 2)));
    return s;
  };
  EXPECT_EQ(row_text(0, 6), "line 2");
  EXPECT_EQ(row_text(23, 7), "line 25");
  for (int col = 0; col < 80; ++col) {
    EXPECT_EQ(pc::PeekW(0xB800, static_cast<uint16_t>((24 * 80 + col) * 2)), 0x0720) << col;
  }
  EXPECT_EQ(pc::PeekB(0x40, 0x50), 0);   // cursor column
  EXPECT_EQ(pc::PeekB(0x40, 0x51), 24);  // cursor row
  const pc::Frame& f = pc_.machine().Screen();
  EXPECT_TRUE(ShowsGlyph(f, 0, 5, '2', 7, 0));  // the picture shows the scrolled screen
  EXPECT_TRUE(ShowsGlyph(f, 24, 0, ' ', 7, 0));

  // Past column 79 the next character starts the next row.
  Teletype(std::string(81, 'x'));
  EXPECT_EQ(row_text(23, 80), std::string(80, 'x'));  // scrolled up by the wrap at row 24
  EXPECT_EQ(row_text(24, 2), "x ");
  EXPECT_EQ(pc::PeekB(0x40, 0x50), 1);
  EXPECT_EQ(pc::PeekB(0x40, 0x51), 24);
}

TEST(TextOutput, ProgramTextGoesToStdoutAsUtf8AndOntoTheTextScreen) {
  MachineFixture pc_;
  rt::WriteLn("keine Maus?!");
  rt::Write("\x81\xE1\xC4");  // ü ß ─ in code page 437
  EXPECT_EQ(pc_.text, "keine Maus?!\n\xC3\xBC\xC3\x9F\xE2\x94\x80");
  const auto& mem = pc_.machine().memory;
  EXPECT_EQ(mem.Read(kText), 'k');
  EXPECT_EQ(mem.Read(kText + 160), 0x81);  // second row
}

}  // namespace
