/*
 * Drives the 256-colour display through the 64 KiB window at segment 0xA000, using BIOS calls for
 * modes and fonts and port writes for the rest. StartUp comes first: it fills the shared state,
 * such as the line width that PutPixel and ClearScreen work from and the page starts that FlipPage
 * swaps between. Bank 0 is the resting state, so code that selects another bank goes back to it.
 */
#include <algorithm>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/settings.h"

namespace vga {

uint16_t ScreenWidth;
uint16_t PageStart1;
uint16_t PageStart2;
uint8_t VisiblePage;
uint8_t HiddenPage;
int16_t ClipLeft, ClipRight, ClipTop, ClipBottom;
pc::FarPtr UpperFontPtr;
pc::FarPtr RomFontPtr;
pc::FarPtr ScreenBase;

namespace {
constexpr uint16_t kWindow = 0xA000;
Variant g_variant;
}  // namespace

FastPaths Fast;

void StartUp(Variant variant) {
  g_variant = variant;
  Fast = pc::FastPathsUnlessPlain(kFastPaths);
  keys::GetVector(0x1F, UpperFontPtr);
  pc::Registers r{};
  r.ax = 0x1130;
  // BH = 3 asks for the 8x8 ROM font; its address comes back in ES:BP.
  r.bx = 0x0300;
  pc::Interrupt(0x10, r);
  RomFontPtr = pc::FarPtr{r.bp, r.es};
  ScreenWidth = 320;
  PageStart1 = 0;
  PageStart2 = 16000;
  VisiblePage = 1;
  HiddenPage = 2;
  ClipLeft = 0, ClipRight = 319, ClipTop = 0, ClipBottom = 199;
  ScreenBase = pc::FarPtr{0, kWindow};
}

void SetVideoMode(uint8_t mode) {
  pc::Registers r{};
  r.ax = mode;
  pc::Interrupt(0x10, r);
}

void SetTextMode() {
  pc::Registers r{};
  r.ax = 3;
  pc::Interrupt(0x10, r);
}

void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  pc::Out(0x3C8, index);
  pc::Out(0x3C9, r);
  pc::Out(0x3C9, g);
  pc::Out(0x3C9, b);
}

// Times 17 copies the bank into both nibbles, read and write: 3 becomes 0x33.
uint8_t BankSelect(uint8_t bank) { return g_variant.write_bank_only ? bank : static_cast<uint8_t>(bank * 17); }

void SetBank(uint8_t bank) { pc::Out(0x3CD, BankSelect(bank)); }

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  // At width 640, (10, 200) is 128010: bank 1, offset 62474.
  const uint32_t linear = uint32_t{y} * ScreenWidth + x;
  SetBank(static_cast<uint8_t>(linear >> 16));
  pc::PokeB(kWindow, static_cast<uint16_t>(linear & 0xFFFF), colour);
  SetBank(0);
}

uint8_t GetPixel(uint16_t x, uint16_t y) {
  return pc::PeekB(kWindow, static_cast<uint16_t>(uint32_t{y} * 320 + x));
}

void AddLight(std::span<const PixelLight> pixels) {
  if (Fast.add_light) return Fast.add_light(pixels);  // a faster equivalent may stand in
  // The sum is clamped before narrowing: 250 + 10 stores 255, where a byte would wrap to 4.
  for (const PixelLight& p : pixels)
    PutPixel(p.x, p.y, static_cast<uint8_t>(std::min(GetPixel(p.x, p.y) + p.light, 255)));
}

void ClearBank() {
  pc::WriteRun(pc::AccessRun::Words(0, 0, 0x8000));  // the whole window as 32768 words
}

void ClearScreen() {
  ClearBank();
  if (ScreenWidth <= 320) return;  // only the selected bank, which stays selected
  // With bank 0 this makes 327680 bytes, enough for 640x480.
  for (uint8_t bank = 1; bank <= 4; ++bank) {
    SetBank(bank);
    ClearBank();
  }
  if (ScreenWidth > 640 && g_variant.clear_beyond_640) {
    for (uint8_t bank = 5; bank <= 15; ++bank) {
      SetBank(bank);
      ClearBank();
    }
  }
  SetBank(0);
}

void SetScreenWidth(uint16_t width) {
  pc::Out(0x3D4, 0x13);
  pc::Out(0x3D5, static_cast<uint8_t>(width & 0xFF));
  ScreenWidth = width;
}

void SetDisplayStart(uint16_t start) {
  // High byte into register 0x0C before the low byte into 0x0D.
  pc::OutW(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
  // A start of 16000 (0x3E80) is sent as 0x3E0C, then 0x800D.
  pc::OutW(0x3D4, static_cast<uint16_t>(((start & 0xFF) << 8) | 0x0D));
}

void FlipPage() {
  const uint8_t shown = HiddenPage;
  HiddenPage = VisiblePage;
  VisiblePage = shown;
  SetDisplayStart(VisiblePage == 2 ? PageStart2 : PageStart1);
}

void WaitRetrace() {
  // Lets a retrace already under way finish, so the return is at the start of a new one.
  while (pc::In(0x3DA) & 0x08) {
  }
  while (!(pc::In(0x3DA) & 0x08)) {
  }
}

}  // namespace vga
