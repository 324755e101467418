// One picture as the monitor shows it: palette indices plus the DAC colours they stand for.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace pc {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // width * height colour numbers, row after row
  std::array<uint8_t, 768> palette{};  // r, g, b per colour number, 6-bit components (0..63)

  // What the scan-out knows of the change from the picture before, so that a viewer holding
  // that one looks only where something may differ. Every scan-out gets a serial of its own.
  // Where `since` is that of the picture before (0: not known), `changed` has a bit for each
  // group of 8 pixels of a row that may differ from it, ChangeWords(width) words a row, bit
  // g % 64 of word g / 64 for pixels 8g .. 8g + 7; the pixels of the groups left clear are
  // those of picture `since`. The palette is not covered.
  uint64_t serial = 0;
  uint64_t since = 0;
  std::vector<uint64_t> changed;

  static constexpr int ChangeWords(int width) { return (width + 511) / 512; }
  bool HasChangesSince(uint64_t serial_held) const {
    return since != 0 && since == serial_held &&
           changed.size() == static_cast<size_t>(height) * static_cast<size_t>(ChangeWords(width));
  }

  // The picture itself: the bookkeeping of changes is no part of it.
  bool operator==(const Frame& o) const {
    return width == o.width && height == o.height && pixels == o.pixels && palette == o.palette;
  }
};

// A serial for a new picture, never 0, never given twice in a run.
inline uint64_t NextFrameSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// 6-bit DAC component to 8 bits, the same mapping everywhere (files and window).
constexpr uint8_t Expand6(uint8_t c) { return static_cast<uint8_t>((c * 255 + 31) / 63); }

}  // namespace pc
