// DAC: 0x3C6 pel mask, 0x3C7 read index, 0x3C8 write index, 0x3C9 data (r, g, b in turn).
// An index write restarts the component sequence; after blue the index moves on by one.
#include <array>

#include "platform/vga/vga.h"

namespace pc {
namespace {

// The 256-colour default: 16 standard colours, a 16-step grey ramp, then 3 brightnesses x
// 3 saturations x 24 hues, then 8 blacks. A hue group runs through five levels between the
// group's low and high value: blue -> magenta -> red -> yellow -> green -> cyan -> blue.
constexpr std::array<uint8_t, 16> kGreys = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                            0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
struct HueGroup {
  std::array<uint8_t, 5> level;  // low ... high
};
constexpr std::array<HueGroup, 9> kGroups = {{
    {{0x00, 0x10, 0x1F, 0x2F, 0x3F}},
    {{0x1F, 0x27, 0x2F, 0x37, 0x3F}},
    {{0x2D, 0x31, 0x36, 0x3A, 0x3F}},
    {{0x00, 0x07, 0x0E, 0x15, 0x1C}},
    {{0x0E, 0x11, 0x15, 0x18, 0x1C}},
    {{0x14, 0x16, 0x18, 0x1A, 0x1C}},
    {{0x00, 0x04, 0x08, 0x0C, 0x10}},
    {{0x08, 0x0A, 0x0C, 0x0E, 0x10}},
    {{0x0B, 0x0C, 0x0D, 0x0F, 0x10}},
}};

// One EGA colour number (bits: 0 blue, 1 green, 2 red at 2/3; 3 blue, 4 green, 5 red at 1/3).
void Ega(int n, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(((n >> 2) & 1) * 0x2A + ((n >> 5) & 1) * 0x15);
  rgb[1] = static_cast<uint8_t>(((n >> 1) & 1) * 0x2A + ((n >> 4) & 1) * 0x15);
  rgb[2] = static_cast<uint8_t>((n & 1) * 0x2A + ((n >> 3) & 1) * 0x15);
}

}  // namespace

void Dac::WriteIndex(uint8_t v) {
  write_index = v;
  write_component = 0;
}

void Dac::ReadIndex(uint8_t v) {
  read_index = v;
  read_component = 0;
}

void Dac::WriteData(uint8_t v) {
  rgb[write_index * 3u + write_component] = v & 0x3F;
  if (++write_component == 3) {
    write_component = 0;
    ++write_index;
  }
}

uint8_t Dac::ReadData() {
  uint8_t v = rgb[read_index * 3u + read_component];
  if (++read_component == 3) {
    read_component = 0;
    ++read_index;
  }
  return v;
}

void Dac::LoadDefault256() {
  rgb.fill(0);
  // The 16 standard colours are the ones the 16-colour modes show through their attributes.
  for (int i = 0; i < 16; ++i) Ega(kDefaultAttributes[i], &rgb[i * 3]);
  for (int i = 0; i < 16; ++i) rgb[(16 + i) * 3] = rgb[(16 + i) * 3 + 1] = rgb[(16 + i) * 3 + 2] = kGreys[i];
  int entry = 32;
  for (const HueGroup& g : kGroups) {
    const auto& l = g.level;
    // Each of r, g, b follows the same 24-step profile, shifted by 8 hues.
    // Profile for red starting at blue: rises over hues 0..4, stays high 4..12, falls 12..16.
    auto level_at = [&](int h) -> uint8_t {
      h = ((h % 24) + 24) % 24;
      if (h <= 4) return l[h];
      if (h <= 12) return l[4];
      if (h <= 16) return l[16 - h];
      return l[0];
    };
    for (int h = 0; h < 24; ++h, ++entry) {
      rgb[entry * 3 + 0] = level_at(h);
      rgb[entry * 3 + 1] = level_at(h - 8);
      rgb[entry * 3 + 2] = level_at(h + 8);
    }
  }
}

void Dac::LoadDefault16() {
  rgb.fill(0);
  for (int i = 0; i < 64; ++i) Ega(i, &rgb[i * 3]);
}

}  // namespace pc
