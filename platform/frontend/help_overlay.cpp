/*
 * Lays out the key help as lines of text and paints them into a small indexed picture. HelpLines
 * wraps the program's keys and sets the window's keys in two columns; RenderHelp takes such lines
 * and sizes the picture to fit them. Nothing is kept between calls, so both can be made again at
 * any time.
 */
#include "platform/frontend/help_overlay.h"

#include <algorithm>
#include <sstream>

#include "platform/fonts/rom_fonts.h"
#include "platform/frontend/window_keys.h"

namespace pc::frontend {
namespace {

constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;
constexpr int kMargin = 12;  // pixels of box around the text, inside the border

// Breaks at white space and indents by two, so COLUMNS must leave out the indent. A word longer
// than COLUMNS is not split: it gets a wider line to itself.
void Wrap(const std::string& text, int columns, std::vector<HelpLine>* lines) {
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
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
  Wrap(program_keys.empty() ? "none" : program_keys, columns - 2, &lines);
  lines.push_back({""});
  lines.push_back({"The window's keys (never passed to the program)", true});
  const std::vector<WindowKeyLine> keys = WindowKeyLines();
  size_t key_width = 0;
  for (const WindowKeyLine& k : keys) key_width = std::max(key_width, k.keys.size());
  for (const WindowKeyLine& k : keys) {
    std::string key = k.keys;
    // Pads to the longest key name plus two spaces, so the descriptions line up. These lines are
    // not wrapped.
    key.resize(key_width + 2, ' ');
    lines.push_back({"  " + key + k.does});
  }
  return lines;
}

HelpImage RenderHelp(const std::vector<HelpLine>& lines) {
  size_t columns = 0;
  for (const HelpLine& line : lines) columns = std::max(columns, line.text.size());
  HelpImage image;
  // Ten columns give 10 * 8 + 24 + 2 = 106 pixels; the last 2 are the border, one pixel on each
  // side.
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
      // Sixteen bytes a glyph, one a row, the top bit leftmost: 'A' (65) starts at byte 1040.
      // Bytes from 0x80 up each show as '?'.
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
