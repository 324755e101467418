// Graphics: mode, palette, the bank shown in the window at A000, pixels, page flipping, lines,
// rectangles and sprites. State is global and read and written by the programs directly.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "modules/vga/line_walk.h"
#include "platform/pc.h"

namespace vga {

// What SetBank selects and how much ClearScreen clears; each program picks the pair its
// pictures rely on.
struct Variant {
  // SetBank writes the bank number alone: the write bank, with the read bank left at 0.
  // Otherwise both nibbles, so reads and writes see the same bank.
  bool write_bank_only = false;
  // ClearScreen also clears banks 5..15 when the screen is wider than 640; otherwise it stops
  // after bank 4 whatever the width.
  bool clear_beyond_640 = true;
};
constexpr Variant kBothBanksClearAll{};
constexpr Variant kWriteBankClearTo640{true, false};  // starburst, fireworks
constexpr Variant kBothBanksClearTo640{false, false};  // maze, bounce

extern uint16_t ScreenWidth;
extern uint16_t PageStart1;
extern uint16_t PageStart2;
extern uint8_t VisiblePage;
extern uint8_t HiddenPage;
extern int16_t ClipLeft, ClipRight, ClipTop, ClipBottom;
extern pc::FarPtr UpperFontPtr;
extern pc::FarPtr RomFontPtr;
extern pc::FarPtr ScreenBase;

void StartUp(Variant variant = kBothBanksClearAll);  // also installs kFastPaths, or none under --plain

void SetVideoMode(uint8_t mode);
void SetTextMode();
void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void SetBank(uint8_t bank);
void PutPixel(uint16_t x, uint16_t y, uint8_t colour);
uint8_t GetPixel(uint16_t x, uint16_t y);
// A pixel and the light AddLight adds to it (no default values: runs of them are kept in
// arrays left uninitialised).
struct PixelLight {
  uint16_t x, y;
  uint8_t light;
};
// Light added to pixels, held at 255: for each, PutPixel(x, y, min(GetPixel(x, y) + light, 255)).
void AddLight(std::span<const PixelLight> pixels);
// What SetBank writes to the segment select for `bank`: both nibbles, so reads and writes see
// the same bank; or the write bank alone (read bank 0), as StartUp's variant says.
uint8_t BankSelect(uint8_t bank);

// Faster equivalents of the procedures here (vga_fast.cpp): each leaves what its plain
// procedure leaves, the card's bytes, registers and port writes in their order included. An
// empty entry runs the plain procedure.
struct FastPaths {
  void (*add_light)(std::span<const PixelLight> pixels) = nullptr;
};
extern FastPaths Fast;              // what runs: StartUp's choice
extern const FastPaths kFastPaths;  // vga_fast.cpp's

void ClearBank();
void ClearScreen();
void SetScreenWidth(uint16_t width);
void SetDisplayStart(uint16_t start);
void FlipPage();
void WaitRetrace();

// --- Lines, rectangles and scaled sprites (lines.cpp) ---
// None of these clips except ClippedLine. Coordinates are 16-bit: unsigned for the runs, the
// rectangles and the sprite, signed for the line drawers.

// Pixels x1..x2 (either order) of row y; crosses at most one bank boundary itself.
void HorizontalLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour);
// Pixels y1..y2 (y1 <= y2) of column x, written through ScreenBase: no bank switch, the offset
// wraps within the 64 KiB window.
void VerticalLine(uint16_t x, uint16_t y1, uint16_t y2, uint8_t colour);
// Rows y..y + h, each from x to x + w: (w + 1) x (h + 1) pixels; nothing when y + h overflows.
void FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t colour);
// A line stepped along its longer axis with a single-precision slope.
void SlopeLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// The points SlopeLine plots, in its order, for a caller that draws them elsewhere than through
// PutPixel (maze's overview map goes into the page being composed).
void SlopeLinePoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     const std::function<void(int32_t x, int32_t y)>& plot);
// Integer Bresenham line; expects non-negative coordinates.
void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// BresenhamLinePoints (line_walk.h): the points BresenhamLine plots, for another pixel step.
// The part of the line inside the clip window, drawn with BresenhamLine.
void ClippedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// ClippedLine's clipping alone: moves the endpoints onto the window's border; false when
// nothing is to be drawn.
bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
// The image (imageHeight rows of imageWidth bytes) scaled to w x h at (x, y); colour 0 is
// transparent.
void StretchSprite(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr image,
                   uint16_t imageWidth, uint16_t imageHeight);

// --- 16-colour planar SVGA modes (planar.cpp) ---
// Four bit planes larger than the 64 KiB window, reached through the ET4000 bank register.
// The byte of pixel (x, y) in each plane is at A = y * PlanarBytesPerLine + x / 8 + PlanarStart
// (bank A >> 16, window offset A & 0xFFFF), the pixel itself bit 7 - x % 8. Nothing is checked,
// everything wraps through the banks, and no operation selects bank 0 again.

extern uint32_t PlanarStart;
extern uint16_t PlanarBytesPerLine;
extern pc::FarPtr RomFont16Ptr;

// Sets the mode through the BIOS, reads the 8x16 font pointer, and leaves write mode 0 with
// set/reset enabled for all planes and all planes writable.
void SetPlanarMode(uint8_t mode);
// Display start (CRTC 0x0D, 0x0C, then the extended 0x33) and the base of all addresses.
void SetPlanarStart(uint32_t start);
// maxX is the last pixel column of a line.
void SetPlanarWidth(uint16_t maxX);
// A w x h rectangle at (x, y), x and w in whole bytes, to or from `buffer`: plane 3's rows
// first, then planes 2, 1 and 0, without gaps.
void SaveBlock(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr buffer);
void RestoreBlock(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr buffer);
// The centre 64 x 64 of a 128 x 128 four-plane block (16 bytes a row) doubled into another.
void ZoomBlock(pc::FarPtr source, pc::FarPtr dest);
// Horizontal pixel panning, 0..7.
void SetPanning(uint8_t pixels);
// Lines and pixels through set/reset and the bit mask (colour: low four bits).
void PlanarLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void PlanarPixel(uint16_t x, uint16_t y, uint8_t colour);
// Colour 0 into four 64 KiB banks of all planes.
void ClearPlanes();

// --- Convex polygon fill (polygon.cpp) ---

struct Point {
  int16_t x, y;
  bool operator==(const Point&) const = default;
};

// Fills the convex polygon of the first count points (at most 10), which may come in any order,
// row by row with HorizontalLine; no clipping. Repeated points and points on a straight side
// change nothing; no points draw nothing, points on one row the one run. Points that are not
// convex are walked as they come, into a left and a right side.
void FillPolygon(uint16_t count, const Point* points, uint8_t colour);
// Fills the part inside the clip window of the convex polygon of the first count points (at
// most 5), given in order around it. A polygon wholly inside is filled as FillPolygon fills it;
// a cut one is filled as the hull of its rounded corners.
void FillClippedPolygon(uint16_t count, const Point* points, uint8_t colour);

}  // namespace vga
