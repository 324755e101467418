// One picture as the monitor shows it: palette indices plus the DAC colours they stand for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // width * height colour numbers, row after row
  std::array<uint8_t, 768> palette{};  // r, g, b per colour number, 6-bit components (0..63)

  bool operator==(const Frame&) const = default;
};

// 6-bit DAC component to 8 bits, the same mapping everywhere (files and window).
constexpr uint8_t Expand6(uint8_t c) { return static_cast<uint8_t>((c * 255 + 31) / 63); }

}  // namespace pc
