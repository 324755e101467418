// The window's help: the program's keys wrapped to the width, every window key listed, and the
// text drawn in the ROM font inside a framed box.
#include "platform/frontend/help_overlay.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fonts/rom_fonts.h"

namespace {
using pc::frontend::HelpImage;
using pc::frontend::HelpLine;

TEST(WindowHelp, KeysAreWrappedToTheWidthWithEveryWordInOrderAndEveryWindowKeyListed) {
  const std::string keys =
      "Up/Down walk, Left/Right turn, Enter switches textured and plain walls, Esc ends; the mouse "
      "turns, its left button walks";
  for (int columns : {24, 40, 72}) {
    const std::vector<HelpLine> lines = pc::frontend::HelpLines(keys, columns);
    std::string words;
    size_t i = 1;  // after the heading
    for (; i < lines.size() && !lines[i].text.empty(); ++i) {
      EXPECT_LE(static_cast<int>(lines[i].text.size()), columns) << lines[i].text;
      words += lines[i].text;
    }
    std::istringstream got(words), want(keys);
    std::string a, b;
    while (want >> b) {
      ASSERT_TRUE(got >> a) << "missing '" << b << "' at " << columns << " columns";
      EXPECT_EQ(a, b);
    }
    std::string all;
    for (const HelpLine& line : lines) all += line.text + "\n";
    // These names are looked for in all lines at once, joined by newlines, so a name broken across
    // two lines is not found.
    for (const char* window_key : {"F1", "Esc", "Alt+Enter", "PrintScreen", "Ctrl+F5", "Ctrl+F6", "Pause", "Ctrl+F10", "F12",
                                    "Ctrl+F12", "Ctrl+F7", "Ctrl+F8", "Ctrl+F9", "Alt+H", "Alt+F", "Alt+S", "Alt+R",
                                    "Alt+P", "Alt+M", "Alt+I", "Alt+W", "Alt+N", "Alt+-", "Alt+="})
      EXPECT_NE(all.find(window_key), std::string::npos) << window_key;
  }
}

TEST(WindowHelp, TextIsDrawnInTheRomFontInsideAFramedBox) {
  const HelpImage image = pc::frontend::RenderHelp({{"Keys", true}, {"  Ab"}});
  ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
  // Both lines are 4 characters long: 2 * 16 or 4 * 8 of text, with 12 of padding and 1 of frame
  // on each side, make 58 by 58.
  EXPECT_EQ(image.height, 2 * 16 + 2 * 12 + 2);
  EXPECT_EQ(image.width, 4 * 8 + 2 * 12 + 2);
  auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; };
  for (int x = 0; x < image.width; ++x) {
    EXPECT_EQ(at(x, 0), HelpImage::kBorder);
    EXPECT_EQ(at(x, image.height - 1), HelpImage::kBorder);
  }
  // Each glyph cell: its set bits in the line's ink, the rest the box.
  const struct {
    int row, col;
    char c;
    uint8_t ink;
  } cells[] = {{0, 0, 'K', HelpImage::kHeading}, {0, 3, 's', HelpImage::kHeading}, {1, 2, 'A', HelpImage::kText},
               {1, 3, 'b', HelpImage::kText}, {1, 0, ' ', HelpImage::kText}};
  for (const auto& cell : cells) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // A glyph is 16 bytes, one a row, with the leftmost pixel in bit 0x80: row y of 'A' (65)
        // is byte 1040 + y.
        const bool set = (pc::rom::kFont8x16[static_cast<size_t>(cell.c) * 16 + y] & (0x80 >> x)) != 0;
        // 13 is the frame's 1 and the padding's 12, so the 'A' at row 1, column 2 starts at (29,
        // 29).
        ASSERT_EQ(at(13 + cell.col * 8 + x, 13 + cell.row * 16 + y), set ? cell.ink : uint8_t{HelpImage::kBox})
            << "'" << cell.c << "' at " << x << "," << y;
      }
    }
  }
}

}  // namespace
