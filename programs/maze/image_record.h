// Reading the generated image records: little-endian width and height, pixels, palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc.h"
#include "programs/maze/images.h"

namespace maze::record {

template <typename Record>
Image Read(const Record& r) {
  return Image{static_cast<uint16_t>(r[0] | (r[1] << 8)), static_cast<uint16_t>(r[2] | (r[3] << 8)),
               r.data() + 4};
}

// Entries first..last of the 8-bit palette that follows the pixels, as 6-bit DAC components.
template <typename Record>
void LoadPalette(const Record& r, int first, int last) {
  const Image image = Read(r);
  const size_t palette = 4 + size_t{image.width} * image.height;
  for (int i = first; i <= last; ++i) {
    pc::Out(0x3C8, static_cast<uint8_t>(i));
    for (int c = 0; c < 3; ++c) pc::Out(0x3C9, static_cast<uint8_t>(r[palette + 3 * i + c] >> 2));
  }
}

}  // namespace maze::record
