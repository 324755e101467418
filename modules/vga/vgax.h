// The unchained four-page mode: mode 0x13 with chain-4 off and byte addressing, so that all
// 256 KiB of the card hold four pages of 320 x 200. Pixel (x, y) of a page lies in plane x mod 4
// at offset page * 16000 + 80 * y + x div 4; drawing goes through the map mask.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace vgax {

extern uint8_t WorkPage;     // 0..3: the page drawing goes to
extern uint16_t WorkOffset;  // WorkPage * 16000 within each plane
extern uint8_t ShownPage;    // the page last given to ShowPage
extern pc::FarPtr RomFontPtr;  // the ROM 8 x 8 font

void StartUp();  // also installs kFastPaths, or none under --plain

void InitModeX();
void SetWorkPage(uint8_t page);
// Sets the display start between two retraces and returns as the next retrace begins.
void ShowPage(uint8_t page);
void ClearWorkPage();
void ClearAllPages();  // offsets 0..63999 of every plane
// No clipping; the address is 16-bit, so a negative coordinate (taken as unsigned) lands
// somewhere in the window.
void PutPixelX(uint16_t x, uint16_t y, uint8_t colour);
void LineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// Clipped to vga's clip window, then LineX.
void ClippedLineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// Faster equivalents of the procedures above (vgax_fast.cpp): each leaves what its plain
// procedure leaves, the card's bytes, registers and port writes in their order included. An
// empty entry runs the plain procedure.
struct FastPaths {
  void (*line_x)(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) = nullptr;
  void (*clipped_line_x)(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) = nullptr;
};
extern FastPaths Fast;              // what runs: StartUp's choice
extern const FastPaths kFastPaths;  // vgax_fast.cpp's

}  // namespace vgax
