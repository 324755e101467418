#include "launcher/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace launcher {

const pc::ProgramInfo kMenu{
    "vgademos", "the menu of the programs",
    "Up/Down or a program's first letter select, Enter starts it, Esc ends", "Enter starts, Esc ends",
    nullptr, nullptr};

namespace {

constexpr uint16_t kText = 0xB800;
constexpr int kColumns = 80;
constexpr int kRows = 25;

// Attributes: background in the high nibble, foreground in the low.
constexpr uint8_t kDesk = 0x19;       // light blue shading on blue
constexpr uint8_t kBar = 0x70;        // black on grey: title and key lines
constexpr uint8_t kBarKey = 0x74;     // red on grey: the keys named there
constexpr uint8_t kBox = 0x1F;        // white on blue
constexpr uint8_t kName = 0x1E;       // yellow on blue
constexpr uint8_t kLine = 0x17;       // grey on blue
constexpr uint8_t kChosen = 0x30;     // black on cyan
constexpr uint8_t kChosenName = 0x3F; // white on cyan
constexpr uint8_t kShadow = 0x08;     // dark grey on black
constexpr uint8_t kLabel = 0x1B;      // light cyan on blue

// Code page 437.
constexpr uint8_t kShade = 0xB0;  // light shading
namespace dbl {
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kAcross = 0xCD, kDown = 0xBA;
}  // namespace dbl
namespace sgl {
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kAcross = 0xC4, kDown = 0xB3;
}  // namespace sgl
constexpr uint8_t kNote = 0x0E;  // the double note: a program with sound
constexpr uint8_t kUpArrow = 0x18, kDownArrow = 0x19;

// The list: a double frame round one line per program; below it the chosen one's details.
constexpr int kListTop = 2, kBoxLeft = 2, kBoxRight = 76;
constexpr int kNameColumn = kBoxLeft + 3, kShowsColumn = kNameColumn + 12;
constexpr int kDetailRows = 6;

void Put(int column, int row, uint8_t character, uint8_t attribute) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  const uint16_t offset = static_cast<uint16_t>((row * kColumns + column) * 2);
  pc::PokeB(kText, offset, character);
  pc::PokeB(kText, static_cast<uint16_t>(offset + 1), attribute);
}

// Keeps the character, darkens the colours: the shadow a box casts.
void Darken(int column, int row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  pc::PokeB(kText, static_cast<uint16_t>((row * kColumns + column) * 2 + 1), kShadow);
}

// Writes `text` from `column`, at most up to `last` (inclusive); returns the column after it.
int Write(int column, int row, std::string_view text, uint8_t attribute, int last = kColumns - 1) {
  for (char c : text) {
    if (column > last) break;
    Put(column++, row, static_cast<uint8_t>(c), attribute);
  }
  return column;
}

void Fill(int left, int right, int row, uint8_t character, uint8_t attribute) {
  for (int c = left; c <= right; ++c) Put(c, row, character, attribute);
}

struct Frame {
  uint8_t top_left, top_right, bottom_left, bottom_right, across, down;
};
constexpr Frame kDouble{dbl::kTopLeft, dbl::kTopRight, dbl::kBottomLeft, dbl::kBottomRight,
                        dbl::kAcross, dbl::kDown};
constexpr Frame kSingle{sgl::kTopLeft, sgl::kTopRight, sgl::kBottomLeft, sgl::kBottomRight,
                        sgl::kAcross, sgl::kDown};

// A framed box with its title in the top edge, its inside cleared, and a shadow right and below.
void Box(int left, int top, int right, int bottom, const Frame& f, std::string_view title) {
  Put(left, top, f.top_left, kBox);
  Fill(left + 1, right - 1, top, f.across, kBox);
  Put(right, top, f.top_right, kBox);
  for (int r = top + 1; r < bottom; ++r) {
    Put(left, r, f.down, kBox);
    Fill(left + 1, right - 1, r, ' ', kLine);
    Put(right, r, f.down, kBox);
  }
  Put(left, bottom, f.bottom_left, kBox);
  Fill(left + 1, right - 1, bottom, f.across, kBox);
  Put(right, bottom, f.bottom_right, kBox);
  for (int r = top + 1; r <= bottom + 1; ++r) {
    Darken(right + 1, r);
    Darken(right + 2, r);
  }
  for (int c = left + 2; c <= right + 2; ++c) Darken(c, bottom + 1);
  if (!title.empty()) {
    const int start = left + 2;
    Put(start, top, ' ', kBox);
    Write(Write(start + 1, top, title, kBox), top, " ", kBox);
  }
}

// Breaks `text` into lines of at most `width`, at spaces.
std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t cut = text.size();
    if (cut > width) {
      cut = text.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0) cut = width;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

// The line's text cut at a space to fit `width`, marked as cut.
std::string Fit(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  size_t cut = text.rfind(' ', width - 3);
  if (cut == std::string_view::npos) cut = width - 3;
  while (cut > 0 && (text[cut - 1] == ',' || text[cut - 1] == ' ')) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string Capitalized(std::string_view text) {
  std::string s(text);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// A bar line: the keys in red, what they do in black.
void KeyBar(int row, std::initializer_list<std::pair<std::string_view, std::string_view>> keys) {
  Fill(0, kColumns - 1, row, ' ', kBar);
  int c = 1;
  for (const auto& [key, what] : keys) {
    c = Write(c, row, key, kBarKey);
    c = Write(c + 1, row, what, kBar) + 3;
  }
}

void DrawScreen(std::span<const pc::ProgramInfo* const> programs) {
  for (int r = 0; r < kRows; ++r) Fill(0, kColumns - 1, r, kShade, kDesk);
  Fill(0, kColumns - 1, 0, ' ', kBar);
  constexpr std::string_view kTitle = "VGA demos: ten programs on an emulated VGA PC";
  Write(static_cast<int>(kColumns - kTitle.size()) / 2, 0, kTitle, kBar);
  const int list_bottom = kListTop + 1 + static_cast<int>(programs.size());
  Box(kBoxLeft, kListTop, kBoxRight, list_bottom, kDouble, "Programs");
  std::string arrows{static_cast<char>(kUpArrow), static_cast<char>(kDownArrow)};
  std::string note{static_cast<char>(kNote)};
  KeyBar(kRows - 1, {{arrows, "or a letter: select"}, {"Enter", "start"}, {"Esc", "end"},
                     {note, "sound"}});
}

void DrawEntry(const pc::ProgramInfo& p, int row, bool chosen) {
  const uint8_t line = chosen ? kChosen : kLine;
  Fill(kBoxLeft + 1, kBoxRight - 1, row, ' ', line);
  Write(kNameColumn, row, p.name, chosen ? kChosenName : kName);
  Write(kShowsColumn, row, Fit(p.shows, kBoxRight - 3 - kShowsColumn), line);
  if (p.makes_sound()) Put(kBoxRight - 2, row, kNote, chosen ? kChosenName : kName);
  if (chosen) Put(kBoxLeft + 1, row, 0x10, kChosenName);  // a pointer at the chosen one
}

void DrawDetails(const pc::ProgramInfo& p, int top) {
  constexpr int kLeft = kBoxLeft + 2, kWidth = kBoxRight - kBoxLeft - 3;
  Box(kBoxLeft, top, kBoxRight, top + kDetailRows + 1, kSingle, p.name);
  struct Part {
    std::string_view label;
    std::string text;
  };
  const Part parts[] = {
      {"", Capitalized(p.shows) + "."},
      {"Keys: ", p.keys},
      {"Sound: ", p.makes_sound() ? std::string(p.sound) : std::string("none")},
  };
  int row = top + 1;
  for (const Part& part : parts) {
    const int indent = static_cast<int>(part.label.size());
    bool first = true;
    for (const std::string& l : Wrap(part.text, kWidth - indent)) {
      if (row > top + kDetailRows) return;
      if (first) Write(kLeft, row, part.label, kLabel);
      Write(kLeft + indent, row, l, kLine);
      first = false;
      ++row;
    }
  }
}

uint16_t ReadKey() {
  pc::Registers r{};
  r.ax = 0x0000;
  pc::Interrupt(0x16, r);
  return r.ax;
}

}  // namespace

int Menu(std::span<const pc::ProgramInfo* const> programs, int selected) {
  pc::Registers r{};
  r.ax = 0x0003;  // 80 x 25 colour text, cleared
  pc::Interrupt(0x10, r);
  r = {};
  r.ax = 0x0200;  // the cursor off the screen: the menu has no place to type
  r.dx = 0x1900;
  pc::Interrupt(0x10, r);

  const int count = static_cast<int>(programs.size());
  if (count == 0) return -1;
  selected = std::clamp(selected, 0, count - 1);
  DrawScreen(programs);
  for (int i = 0; i < count; ++i) DrawEntry(*programs[i], kListTop + 1 + i, i == selected);
  const int details_top = kListTop + count + 3;
  DrawDetails(*programs[selected], details_top);
  for (;;) {
    const uint16_t key = ReadKey();
    const uint8_t character = key & 0xFF, scan = key >> 8;
    int next = selected;
    if (character == 0x0D) return selected;
    if (character == 0x1B) return -1;
    if (character == 0 || character == 0xE0) {
      switch (scan) {
        case 0x48: next = (selected + count - 1) % count; break;  // Up
        case 0x50: next = (selected + 1) % count; break;          // Down
        case 0x47: case 0x49: next = 0; break;                    // Home, PgUp
        case 0x4F: case 0x51: next = count - 1; break;            // End, PgDn
        default: break;
      }
    } else {
      // A letter: the next program after the chosen one that begins with it, round the list.
      const int letter = std::tolower(character);
      for (int step = 1; step <= count; ++step) {
        const int i = (selected + step) % count;
        if (std::tolower(static_cast<unsigned char>(programs[i]->name[0])) == letter) {
          next = i;
          break;
        }
      }
    }
    if (next == selected) continue;
    DrawEntry(*programs[selected], kListTop + 1 + selected, false);
    selected = next;
    DrawEntry(*programs[selected], kListTop + 1 + selected, true);
    DrawDetails(*programs[selected], details_top);
  }
}

}  // namespace launcher
