/*
 * Draws into unchained video memory, where four neighbouring pixels share an address and the map
 * mask picks the plane. SetWorkPage sets the base offset for drawing while ShowPage moves only the
 * display, so a picture can be composed on a hidden page. InitModeX must come before drawing,
 * since the offsets rely on its addressing.
 */
#include "modules/vga/vgax.h"

#include "modules/vga/vga.h"
#include "platform/settings.h"

namespace vgax {

uint8_t WorkPage;
uint16_t WorkOffset;
uint8_t ShownPage;
pc::FarPtr RomFontPtr;

namespace {
constexpr uint16_t kWindow = 0xA000;
constexpr uint16_t kPageBytes = 16000;  // per plane

void Register(uint16_t index_port, uint8_t index, uint8_t value) {
  pc::Out(index_port, index);
  pc::Out(static_cast<uint16_t>(index_port + 1), value);
}

// One word write sets both ports: index 2 in the low byte, the mask in the high byte.
void MapMask(uint8_t planes) { pc::OutW(0x3C4, static_cast<uint16_t>(planes << 8 | 0x02)); }
}  // namespace

FastPaths Fast;

void StartUp() {
  Fast = pc::FastPathsUnlessPlain(kFastPaths);
  pc::Registers r{};
  r.ax = 0x1130;
  r.bx = 0x0300;
  pc::Interrupt(0x10, r);
  RomFontPtr = pc::FarPtr{r.bp, r.es};
}

void InitModeX() {
  vga::SetVideoMode(0x13);
  Register(0x3C4, 0x04, 0x06);  // memory mode: chain-4 and odd/even off, extended memory on
  Register(0x3D4, 0x14, 0x00);  // underline location: doubleword addressing off
  Register(0x3D4, 0x17, 0xE3);  // mode control: byte addressing
  ClearAllPages();
  SetWorkPage(0);
  ShowPage(0);
}

void SetWorkPage(uint8_t page) {
  WorkPage = page;
  WorkOffset = static_cast<uint16_t>(page * kPageBytes);
}

void ShowPage(uint8_t page) {
  ShownPage = page;
  // Waits out a retrace already under way, so the second loop catches the start of a fresh one.
  while (pc::In(0x3DA) & 0x08) {
  }
  vga::SetDisplayStart(static_cast<uint16_t>(page * kPageBytes));
  while (!(pc::In(0x3DA) & 0x08)) {
  }
}

void ClearWorkPage() {
  // PutPixelX leaves a single plane enabled, so all four must be selected again before clearing.
  MapMask(0x0F);
  pc::WriteRun(pc::AccessRun::Words(WorkOffset, 0, kPageBytes / 2));  // 8000 words, each into all four planes
}

void ClearAllPages() {
  MapMask(0x0F);
  for (uint32_t o = 0; o < 4u * kPageBytes; ++o) pc::PokeB(kWindow, static_cast<uint16_t>(o), 0);
}

void PutPixelX(uint16_t x, uint16_t y, uint8_t colour) {
  // With page 1 as work page, pixel (5, 2) gives mask 2 and offset 16000 + 160 + 1 = 16161.
  MapMask(static_cast<uint8_t>(1u << (x & 3)));
  pc::PokeB(kWindow, static_cast<uint16_t>(WorkOffset + 80u * y + x / 4u), colour);
}

void LineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (Fast.line_x) return Fast.line_x(x1, y1, x2, y2, colour);  // a faster equivalent may stand in
  vga::BresenhamLinePoints(x1, y1, x2, y2, [colour](int16_t x, int16_t y) {
    PutPixelX(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
  });
}

void ClippedLineX(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (Fast.clipped_line_x) return Fast.clipped_line_x(x1, y1, x2, y2, colour);  // a faster equivalent may stand in
  // ClipLine moves these by-value copies onto the window's border.
  if (vga::ClipLine(x1, y1, x2, y2)) LineX(x1, y1, x2, y2, colour);
}

}  // namespace vgax
