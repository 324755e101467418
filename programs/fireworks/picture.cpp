/*
 * Copies the generated picture record byte by byte into conventional memory, then reads the size
 * and palette back from that copy. StartUp therefore has to run before the palette is loaded or
 * PicturePixels is used.
 */
#include "programs/fireworks/picture.h"

#include "modules/vga/vga.h"
#include "programs/fireworks/picture_data.h"

namespace picture {

pc::FarPtr PicturePixels;

namespace {
constexpr uint16_t kPixelsOffset = 6;

uint16_t At(uint32_t offset) { return static_cast<uint16_t>(kRecord.offset + offset); }
}  // namespace

void StartUp() {
  const auto& record = fireworks::data::kPictureRecord;
  for (uint32_t i = 0; i < record.size(); ++i) pc::PokeB(kRecord.segment, At(i), record[i]);
  PicturePixels = pc::FarPtr{At(kPixelsOffset), kRecord.segment};
}

uint16_t PictureWidth() { return pc::PeekW(kRecord.segment, At(2)); }
uint16_t PictureHeight() { return pc::PeekW(kRecord.segment, At(4)); }

void LoadPicturePalette() {
  // For 40 x 37 pixels this is 6 + 1480 = 1486, so entry 1 starts at 1489.
  const uint32_t palette = kPixelsOffset + uint32_t{PictureWidth()} * PictureHeight();
  for (uint32_t i = 1; i <= 255; ++i) {
    auto component = [&](uint32_t k) {
      return static_cast<uint8_t>(pc::PeekB(kRecord.segment, At(palette + 3 * i + k)) >> 2);
    };
    vga::SetPaletteEntry(static_cast<uint8_t>(i), component(0), component(1), component(2));
  }
}

}  // namespace picture
