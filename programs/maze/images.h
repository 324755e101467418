// The maze's three pictures, each a small module of its own over the generated image records:
// 16-bit width and height, then the pixels row by row (and for two of them a 256-entry palette of
// 8-bit components).
#pragma once

#include <cstdint>

namespace maze {

struct Image {
  uint16_t width;
  uint16_t height;
  const uint8_t* pixels;  // pixel (u, v) at v * width + u
};

// Flagstones, 200 x 97, pixels 60..97.
Image FloorImage();
// Loads palette entries 60..99 from the floor picture's palette.
void LoadFloorPalette();

// Bricks, 100 x 100, pixels 20..58.
Image WallImage();
// Loads palette entries 20..59 from the wall picture's palette.
void LoadWallPalette();

// The wall reduced to 20 x 20 for distant walls, pixels 21..54, in the wall's colours.
Image SmallWallImage();

}  // namespace maze
