#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/changes.h"
#include "platform/frontend/help_overlay.h"
#include "platform/frontend/png_writer.h"

namespace {

using pc::ForEachChange;
using pc::ForEachMarked;

// Rows of several widths (a tail shorter than a chunk included) with changes scattered, packed
// and at the ends, found by comparing the whole row or taken from the groups the scan-out marked
// (every changed one and a few more). Either way the stretches cover every changed pixel, come in
// order without overlapping, and leave before equal to now. Compared, a stretch begins and ends
// at a changed pixel and never spans a whole chunk that did not change; marked, the stretches are
// the runs of marked groups, whatever they hold.
TEST(ChangedStretches, CoverEveryChangeAndOnlyChunksThatChanged) {
  std::mt19937 random(7);
  for (int width : {1, 7, 8, 9, 31, 32, 33, 64, 320, 640, 720})
  for (bool marked : {false, true}) {
    for (int changes : {0, 1, 3, 40, 1000}) {
      std::vector<uint8_t> before(static_cast<size_t>(width));
      for (auto& p : before) p = static_cast<uint8_t>(random() % 4);
      std::vector<uint8_t> now = before;
      for (int i = 0; i < changes; ++i) now[random() % width] ^= 0x10;
      if (changes == 3) now[width - 1] ^= 0x20;  // the last pixel, in a tail chunk where there is one
      const std::vector<uint8_t> old = before;
      std::vector<std::pair<int, int>> runs;
      auto add = [&](int c0, int c1) { runs.emplace_back(c0, c1); };
      std::vector<uint64_t> groups(static_cast<size_t>(pc::Frame::ChangeWords(width)));
      std::vector<bool> group_marked(static_cast<size_t>((width + 7) / 8), false);
      for (int x = 0; x < width; ++x) {
        if (old[x] != now[x] || random() % 50 == 0) {
          groups[x / 512] |= uint64_t{1} << (x / 8 % 64);
          group_marked[x / 8] = true;
        }
      }
      const bool any = marked ? ForEachMarked(groups.data(), static_cast<int>(groups.size()), now.data(),
                                              before.data(), width, add)
                              : ForEachChange(now.data(), before.data(), width, add);
      SCOPED_TRACE("width " + std::to_string(width) + ", changes " + std::to_string(changes) +
                   (marked ? ", marked groups" : ""));
      EXPECT_EQ(before, now);
      std::vector<bool> covered(static_cast<size_t>(width), false);
      int last_end = -1;
      for (auto [c0, c1] : runs) {
        ASSERT_LT(c0, c1);
        ASSERT_LE(c1, width);
        EXPECT_GT(c0, last_end) << "stretches overlap or touch";
        for (int x = c0; x < c1; ++x) covered[x] = true;
        last_end = c1;
        if (marked) continue;
        EXPECT_NE(old[c0], now[c0]) << "a stretch begins at pixel " << c0 << ", which did not change";
        EXPECT_NE(old[c1 - 1], now[c1 - 1]) << "a stretch ends at pixel " << c1 - 1 << ", which did not change";
        for (int chunk = c0 / 8 * 8; chunk < c1; chunk += 8) {
          bool changed = false;
          for (int x = chunk; x < std::min(width, chunk + 8); ++x) changed |= old[x] != now[x];
          EXPECT_TRUE(changed) << "chunk at " << chunk << " did not change";
        }
      }
      for (int x = 0; x < width; ++x) {
        if (marked) {
          EXPECT_EQ(covered[x], group_marked[x / 8]) << "pixel " << x;
        } else if (old[x] != now[x]) {
          EXPECT_TRUE(covered[x]) << "pixel " << x << " changed but was not drawn";
        }
      }
      if (marked) {
        EXPECT_EQ(any, std::find(group_marked.begin(), group_marked.end(), true) != group_marked.end());
      } else {
        EXPECT_EQ(any, old != now);
      }
    }
  }
  // Without a picture to compare with, the row is one stretch.
  std::vector<uint8_t> row(10, 1);
  std::vector<std::pair<int, int>> runs;
  EXPECT_TRUE(ForEachChange(row.data(), nullptr, 10, [&](int c0, int c1) { runs.emplace_back(c0, c1); }));
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 10}}));
}

uint32_t Big32(const std::string& data, size_t at) {
  return uint32_t{static_cast<uint8_t>(data[at])} << 24 | uint32_t{static_cast<uint8_t>(data[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(data[at + 2])} << 8 | static_cast<uint8_t>(data[at + 3]);
}

int Shift(uint32_t mask) {
  int s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Run by tests/window/morph.sh on a dump of the window (xwd) and the headless picture after the
// same keys: what the display shows is the picture, scaled by nearest pixel to fill the window.
// With VGADEMOS_WINDOW_HELP set the help is shown too: then the pixels that differ from the
// picture make a box centred in the window, framed in the help's border colour, and everything
// in the box is in the help's colours.
TEST(WindowPicture, TheDisplayShowsThePictureScaledByNearestPixel) {
  const bool help = std::getenv("VGADEMOS_WINDOW_HELP") != nullptr;
  const char* xwd = std::getenv("VGADEMOS_WINDOW_XWD");
  const char* png = std::getenv("VGADEMOS_WINDOW_PNG");
  if (xwd == nullptr || png == nullptr) GTEST_SKIP() << "needs a window dump and its picture";
  pc::Frame picture;
  std::string error;
  ASSERT_TRUE(pc::frontend::ReadIndexedPng(png, &picture, &error)) << error;
  std::ifstream in(xwd, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(data.size(), 100u);
  const uint32_t header = Big32(data, 0), format = Big32(data, 8), width = Big32(data, 16), height = Big32(data, 20);
  const uint32_t byte_order = Big32(data, 28), bits_per_pixel = Big32(data, 44), bytes_per_line = Big32(data, 48);
  const uint32_t red = Big32(data, 56), green = Big32(data, 60), blue = Big32(data, 64), colours = Big32(data, 76);
  ASSERT_EQ(format, 2u) << "not a ZPixmap dump";
  ASSERT_EQ(bits_per_pixel, 32u);
  const size_t image = header + size_t{colours} * 12;
  ASSERT_GE(data.size(), image + size_t{bytes_per_line} * height);
  ASSERT_GT(picture.width, 0);
  int wrong = 0;
  std::vector<uint32_t> shown(size_t{width} * height);  // 0xRRGGBB
  int box_x0 = static_cast<int>(width), box_y0 = static_cast<int>(height), box_x1 = -1, box_y1 = -1;
  for (uint32_t y = 0; y < height; ++y) {
    const int source_y = static_cast<int>(int64_t{y} * picture.height / height);
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = image + size_t{y} * bytes_per_line + size_t{x} * 4;
      uint32_t value = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t byte = static_cast<uint8_t>(data[at + i]);
        value |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
      }
      const int source_x = static_cast<int>(int64_t{x} * picture.width / width);
      const uint8_t index = picture.pixels[static_cast<size_t>(source_y) * picture.width + source_x];
      const uint32_t want[3] = {pc::Expand6(picture.palette[3 * index]), pc::Expand6(picture.palette[3 * index + 1]),
                                pc::Expand6(picture.palette[3 * index + 2])};
      const uint32_t got[3] = {(value & red) >> Shift(red), (value & green) >> Shift(green), (value & blue) >> Shift(blue)};
      shown[size_t{y} * width + x] = got[0] << 16 | got[1] << 8 | got[2];
      const bool differs = got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      if (help && differs) {
        box_x0 = std::min(box_x0, static_cast<int>(x));
        box_x1 = std::max(box_x1, static_cast<int>(x));
        box_y0 = std::min(box_y0, static_cast<int>(y));
        box_y1 = std::max(box_y1, static_cast<int>(y));
        continue;
      }
      if (differs && ++wrong <= 5) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " shows " << got[0] << "," << got[1] << "," << got[2]
                      << " for picture pixel " << source_x << "," << source_y << " of colour " << want[0] << ","
                      << want[1] << "," << want[2];
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << width << " x " << height << " window pixels";
  if (!help) return;
  ASSERT_GE(box_x1, box_x0) << "no help over the picture";
  // Centred, to the pixel (an odd margin leaves one more on the right or below).
  EXPECT_LE(std::abs(box_x0 - (static_cast<int>(width) - 1 - box_x1)), 1);
  EXPECT_LE(std::abs(box_y0 - (static_cast<int>(height) - 1 - box_y1)), 1);
  EXPECT_GT(box_x1 - box_x0, static_cast<int>(width) / 2) << "a help box too narrow to read";
  const auto& help_colours = pc::frontend::kHelpColours;
  int foreign = 0, border = 0, edge = 0;
  for (int y = box_y0; y <= box_y1; ++y) {
    for (int x = box_x0; x <= box_x1; ++x) {
      const uint32_t c = shown[static_cast<size_t>(y) * width + x];
      foreign += std::find(help_colours.begin(), help_colours.end(), c) == help_colours.end();
      if (x == box_x0 || x == box_x1 || y == box_y0 || y == box_y1) {
        ++edge;
        border += c == help_colours[pc::frontend::HelpImage::kBorder];
      }
    }
  }
  EXPECT_EQ(foreign, 0) << "pixels in the help box not in the help's colours";
  EXPECT_EQ(border, edge) << "the help box's frame";
}

}  // namespace
