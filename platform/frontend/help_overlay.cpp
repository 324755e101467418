/*
 * Lays out the help as lines of text, then paints them as a bordered picture of colour indices.
 * HelpLines puts the program's keys, wrapped, above a fixed table of window keys, and RenderHelp
 * sizes the picture to the longest line it is given. Neither keeps state between calls, so the
 * caller carries the lines from one to the other.
 */
#include "platform/frontend/help_overlay.h"

#include <algorithm>
#include <sstream>

#include "platform/fonts/rom_fonts.h"

namespace pc::frontend {
namespace {

constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;
constexpr int kMargin = 12;  // pixels of box around the text, inside the border

// The window's own keys: key, what it does.
constexpr const char* kWindowKeys[][2] = {
    {"F1", "this help; F1 or Esc closes it"},
    {"Alt+Enter", "fullscreen on and off"},
    {"PrintScreen, Ctrl+F5", "write a screenshot PNG"},
    {"Ctrl+F6", "start or stop a GIF recording"},
    {"Pause", "freeze the PC, and go on"},
    {"Ctrl+F10", "release the mouse (a click takes it again)"},
    {"F12", "the inspector beside the picture"},
    {"Ctrl+F12", "save the inspector's palette and pages"},
    {"Ctrl+F7", "one retrace on, from a pause"},
    {"Ctrl+F8, Ctrl+F9", "slower, faster (1/8 to 2 times)"},
};

// Splits at any whitespace, so line breaks and runs of spaces in the text collapse. A word longer
// than `columns` is not broken but gets a line of its own; blank text adds no line.
void Wrap(const std::string& text, int columns, std::vector<HelpLine>* lines) {
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    // The 1 is the joining space: at 10 columns, a line of 5 takes a word of 4 but not one of 5.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      lines->push_back({"  " + line});
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines->push_back({"  " + line});
}

}  // namespace

std::vector<HelpLine> HelpLines(const std::string& program_keys, int columns) {
  columns = std::max(columns, 24);
  std::vector<HelpLine> lines;
  lines.push_back({"The program's keys", true});
  // Two columns go to the indent that Wrap puts before each line.
  Wrap(program_keys.empty() ? "none" : program_keys, columns - 2, &lines);
  lines.push_back({""});
  lines.push_back({"The window's keys (never passed to the program)", true});
  size_t key_width = 0;
  for (const auto& k : kWindowKeys) key_width = std::max(key_width, std::string(k[0]).size());
  for (const auto& k : kWindowKeys) {
    std::string key = k[0];
    // The longest key has 20 characters, so with indent and gap every description starts at column
    // 24. These rows are not wrapped, whatever `columns` is.
    key.resize(key_width + 2, ' ');
    lines.push_back({"  " + key + k[1]});
  }
  return lines;
}

HelpImage RenderHelp(const std::vector<HelpLine>& lines) {
  size_t columns = 0;
  for (const HelpLine& line : lines) columns = std::max(columns, line.text.size());
  HelpImage image;
  // The last 2 are the border's pixels, one a side: 40 columns give 320 + 24 + 2 = 346.
  image.width = static_cast<int>(columns) * kGlyphW + 2 * kMargin + 2;
  image.height = static_cast<int>(lines.size()) * kGlyphH + 2 * kMargin + 2;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, HelpImage::kBox);
  auto at = [&](int x, int y) -> uint8_t& { return image.pixels[static_cast<size_t>(y) * image.width + x]; };
  for (int x = 0; x < image.width; ++x) at(x, 0) = at(x, image.height - 1) = HelpImage::kBorder;
  for (int y = 0; y < image.height; ++y) at(0, y) = at(image.width - 1, y) = HelpImage::kBorder;
  for (size_t row = 0; row < lines.size(); ++row) {
    const uint8_t ink = lines[row].heading ? HelpImage::kHeading : HelpImage::kText;
    for (size_t col = 0; col < lines[row].text.size(); ++col) {
      const auto c = static_cast<unsigned char>(lines[row].text[col]);
      // A glyph is 16 bytes, one per pixel row, with the leftmost pixel in the top bit. Each byte
      // from 0x80 up shows as '?', so a two-byte UTF-8 character takes two cells.
      const uint8_t* glyph = &rom::kFont8x16[(c < 0x80 ? c : '?') * size_t{kGlyphH}];
      const int x0 = 1 + kMargin + static_cast<int>(col) * kGlyphW;
      const int y0 = 1 + kMargin + static_cast<int>(row) * kGlyphH;
      for (int y = 0; y < kGlyphH; ++y)
        for (int x = 0; x < kGlyphW; ++x)
          if ((glyph[y] & (0x80 >> x)) != 0) at(x0 + x, y0 + y) = ink;
    }
  }
  return image;
}

}  // namespace pc::frontend
