// The window's help (F1): the running program's keys and the window's own, as a small picture
// in the ROM font that the window draws over the emulated screen (never into it). Pure, so it can
// be tested without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::frontend {

struct HelpLine {
  std::string text;
  bool heading = false;
};

// The help's lines, the program's keys wrapped at `columns` characters.
std::vector<HelpLine> HelpLines(const std::string& program_keys, int columns);

// The lines as a boxed picture, 8 x 16 pixels a character: each pixel one of kHelpColours.
struct HelpImage {
  enum Colour : uint8_t { kBox, kText, kHeading, kBorder };
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height, row after row
};
// 0xRRGGBB of each colour: the text-mode blue, white, yellow and cyan.
constexpr std::array<uint32_t, 4> kHelpColours = {0x0000AA, 0xFFFFFF, 0xFFFF55, 0x55FFFF};

HelpImage RenderHelp(const std::vector<HelpLine>& lines);

}  // namespace pc::frontend
