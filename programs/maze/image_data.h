#pragma once
#include <array>
#include <cstdint>

namespace maze::data {

// Generated at build time (tools/src/maze_texture_gen.cpp). Each record: 16-bit width, 16-bit
// height (little-endian), width * height pixel bytes, and for the floor and the wall a 768-byte
// palette of 8-bit r,g,b for all 256 entries (only the range the image uses is set).

// Flagstones, pixels 60..97, palette 60..99; tiles seamlessly in both directions.
extern const std::array<uint8_t, 4 + 200 * 97 + 768> kFloorImageRecord;
// Brick courses, pixels 20..58, palette 20..59; tiles seamlessly in both directions.
extern const std::array<uint8_t, 4 + 100 * 100 + 768> kWallImageRecord;
// The wall reduced 5:1 for distant walls, pixels 21..54, using the wall's palette.
extern const std::array<uint8_t, 4 + 20 * 20> kSmallWallImageRecord;

}  // namespace maze::data
