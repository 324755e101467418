#pragma once
#include <array>
#include <cstdint>

namespace pc::rom {

// Converted at build time from the Debian console fonts (tools/src/rom_font_gen.cpp).
extern const std::array<uint8_t, 256 * 8> kFont8x8;    // 8 bytes per char, bit 7 = leftmost pixel
extern const std::array<uint8_t, 256 * 16> kFont8x16;  // 16 bytes per char

// Code page 437 to Unicode, for writing the programs' text as UTF-8 (0x00..0x1F as the glyph symbols
// except where noted in a comment; callers translate control characters themselves).
extern const std::array<char32_t, 256> kCp437ToUnicode;

}  // namespace pc::rom
