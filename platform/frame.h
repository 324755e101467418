// One picture as the monitor shows it: palette indices plus the DAC colours they stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // width * height colour numbers, row after row
  std::array<uint8_t, 768> palette{};  // r, g, b per colour number, 6-bit components (0..63)

  // Pictures of one screen are numbered: `serial` grows by one each time the picture may have
  // changed, and stays while it has not. `changed` has a bit for each group of 8 pixels of a row
  // that may differ from picture serial - 1, ChangeWords(width) words a row, bit g % 64 of word
  // g / 64 for pixels 8g .. 8g + 7; empty when that is not known (any may differ). The palette
  // is not covered.
  uint64_t serial = 0;
  std::vector<uint64_t> changed;

  static constexpr int ChangeWords(int width) { return (width + 511) / 512; }
  // Whether `changed` tells how this picture differs from picture `serial_held`.
  bool HasChangesSince(uint64_t serial_held) const {
    return serial_held != 0 && serial == serial_held + 1 &&
           changed.size() == static_cast<size_t>(height) * static_cast<size_t>(ChangeWords(width));
  }

  // The picture itself: the bookkeeping of changes is no part of it.
  bool operator==(const Frame& o) const {
    return width == o.width && height == o.height && pixels == o.pixels && palette == o.palette;
  }
};

// 6-bit DAC component to 8 bits, the same mapping everywhere (files and window).
constexpr uint8_t Expand6(uint8_t c) { return static_cast<uint8_t>((c * 255 + 31) / 63); }

}  // namespace pc
