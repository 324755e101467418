#pragma once
#include <array>
#include <cstdint>

namespace fireworks::data {

// Generated at build time (tools/src/fireworks_picture_gen.cpp): a ringed planet, round, with
// 0 as transparent.
// The picture record: 16-bit 0, 16-bit width 40, 16-bit height 37 (little-endian), 1480 pixel bytes
// (row after row), then a 768-byte palette of 8-bit r,g,b for entries 0..255 (entries 1..31 used,
// others 0).
extern const std::array<uint8_t, 6 + 1480 + 768> kPictureRecord;

}  // namespace fireworks::data
