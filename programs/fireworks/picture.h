// The fireworks picture: a 40 x 37 round image (0 transparent) and its palette, kept in
// conventional memory so that the sprite routine reads it as the machine would.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace picture {

// The record's place in conventional memory: 16-bit 0, width, height, pixels, 768-byte palette.
constexpr pc::FarPtr kRecord{0x0000, 0x2000};

// The first pixel byte; set by StartUp.
extern pc::FarPtr PicturePixels;

// Copies the record into conventional memory and sets PicturePixels.
void StartUp();
uint16_t PictureWidth();
uint16_t PictureHeight();
// DAC entries 1..255 from the picture's 8-bit palette (each component shifted right by 2);
// entry 0 stays as it is.
void LoadPicturePalette();

}  // namespace picture
