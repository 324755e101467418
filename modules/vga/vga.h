// Graphics: mode, palette, the bank shown in the window at A000, pixels, page flipping, lines,
// rectangles and sprites. State is global and read and written by the programs directly.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace vga {

// Copies of the module differ slightly between programs; each program picks its own.
struct Variant {
  // starburst and fireworks write the bank number alone (write bank only, read bank 0).
  bool write_bank_only = false;
  // Only the full module clears banks 5..15 for widths above 640.
  bool clear_beyond_640 = true;
};
constexpr Variant kFullModule{};
constexpr Variant kParticleCopy{true, false};  // starburst, fireworks
constexpr Variant kBankedCopy{false, false};   // maze, bounce

extern uint16_t ScreenWidth;
extern uint16_t PageStart1;
extern uint16_t PageStart2;
extern uint8_t VisiblePage;
extern uint8_t HiddenPage;
extern int16_t ClipLeft, ClipRight, ClipTop, ClipBottom;
extern pc::FarPtr UpperFontPtr;
extern pc::FarPtr RomFontPtr;
extern pc::FarPtr ScreenBase;

void StartUp(Variant variant = kFullModule);

void SetVideoMode(uint8_t mode);
void SetTextMode();
void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void SetBank(uint8_t bank);
void PutPixel(uint16_t x, uint16_t y, uint8_t colour);
uint8_t GetPixel(uint16_t x, uint16_t y);
void ClearBank();
void ClearScreen();
void SetScreenWidth(uint16_t width);
void SetDisplayStart(uint16_t start);
void FlipPage();
void WaitRetrace();

}  // namespace vga
