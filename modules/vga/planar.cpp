// The 16-colour planar SVGA modes: display start and line width, block copies, zoom, panning,
// lines and pixels through the graphics controller, all across 64 KiB bank boundaries.
#include <utility>

#include "modules/vga/vga.h"

namespace vga {

uint32_t PlanarStart;
uint16_t PlanarBytesPerLine;
pc::FarPtr RomFont16Ptr;

namespace {
constexpr uint16_t kWindow = 0xA000;
constexpr uint16_t kGraphics = 0x3CE, kSequencer = 0x3C4, kCrtc = 0x3D4, kSegment = 0x3CD;

// Index and value as one word write.
void Graphics(uint8_t index, uint8_t value) {
  pc::OutW(kGraphics, static_cast<uint16_t>(value << 8 | index));
}

uint32_t Address(uint16_t x, uint16_t y) {
  return uint32_t{y} * PlanarBytesPerLine + x / 8u + PlanarStart;
}

// Read and write bank alike.
void SelectBank(uint32_t address) { pc::Out(kSegment, static_cast<uint8_t>((address >> 16) * 17)); }
void NextBank() { pc::Out(kSegment, static_cast<uint8_t>(pc::In(kSegment) + 0x11)); }
void PreviousBank() { pc::Out(kSegment, static_cast<uint8_t>(pc::In(kSegment) - 0x11)); }

// Adds to a window offset as a 16-bit register would; a carry moves the bank on.
void Advance(uint16_t* offset, uint16_t by) {
  const uint32_t sum = uint32_t{*offset} + by;
  *offset = static_cast<uint16_t>(sum);
  if (sum > 0xFFFF) NextBank();
}

// count bytes between the window at `window` and the buffer at *buffer (which moves on), in
// words and a last odd byte; count never passes the end of the window.
void Copy(uint16_t window, uint32_t count, pc::FarPtr* buffer, bool to_window) {
  for (uint32_t i = 0; i + 1 < count; i += 2) {
    const auto o = static_cast<uint16_t>(window + i);
    if (to_window) {
      pc::PokeW(kWindow, o, pc::PeekW(buffer->segment, buffer->offset));
    } else {
      pc::PokeW(buffer->segment, buffer->offset, pc::PeekW(kWindow, o));
    }
    buffer->offset = static_cast<uint16_t>(buffer->offset + 2);
  }
  if (count % 2) {
    const auto o = static_cast<uint16_t>(window + count - 1);
    if (to_window) {
      pc::PokeB(kWindow, o, pc::PeekB(*buffer));
    } else {
      pc::PokeB(*buffer, pc::PeekB(kWindow, o));
    }
    buffer->offset = static_cast<uint16_t>(buffer->offset + 1);
  }
}

// The rows of one plane of a block, from the bank of `address` on. A row that crosses a bank
// boundary is split there.
void CopyRows(uint32_t address, uint16_t n, uint16_t h, pc::FarPtr* buffer, bool to_window) {
  const auto skip = static_cast<uint16_t>(PlanarBytesPerLine - n);
  SelectBank(address);
  auto o = static_cast<uint16_t>(address & 0xFFFF);
  for (uint16_t row = 0; row < h; ++row) {
    if (uint32_t{o} + n < 0x10000) {
      Copy(o, n, buffer, to_window);
      o = static_cast<uint16_t>(o + n);
    } else {
      const uint32_t first = 0x10000 - o;
      Copy(o, first, buffer, to_window);
      NextBank();
      Copy(0, n - first, buffer, to_window);
      o = static_cast<uint16_t>(n - first);
    }
    Advance(&o, skip);
  }
}

// Loads the latches from the byte and writes it back: set/reset puts the colour into the pixels
// the bit mask lets through, in all planes.
void Plot(uint16_t offset) { pc::PokeB(kWindow, offset, pc::PeekB(kWindow, offset)); }
}  // namespace

void SetPlanarMode(uint8_t mode) {
  pc::Registers r{};
  r.ax = mode;
  pc::Interrupt(0x10, r);
  r = {};
  r.ax = 0x1130;
  r.bx = 0x0600;
  pc::Interrupt(0x10, r);
  RomFont16Ptr = pc::FarPtr{r.bp, r.es};
  Graphics(5, 0x00);
  Graphics(1, 0xFF);
  pc::OutW(kSequencer, 0x0F02);
}

void SetPlanarStart(uint32_t start) {
  PlanarStart = start;
  // No interrupt handler runs between these writes here (on the PC: interrupts off), so nothing
  // sees half a start address.
  pc::OutW(kCrtc, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D));
  pc::OutW(kCrtc, static_cast<uint16_t>(((start >> 8) & 0xFF) << 8 | 0x0C));
  pc::OutW(kCrtc, static_cast<uint16_t>(((start >> 16) & 0xFF) << 8 | 0x33));
}

void SetPlanarWidth(uint16_t maxX) {
  // 16-bit arithmetic, as the register is: maxX = 65535 wraps to a width of 0.
  const auto pixels = static_cast<uint16_t>(maxX + 1);
  PlanarBytesPerLine = pixels / 8;
  pc::OutW(kCrtc, static_cast<uint16_t>((pixels / 16 & 0xFF) << 8 | 0x13));
}

void SaveBlock(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr buffer) {
  const uint32_t a = Address(x, y);
  SelectBank(a);
  pc::Out(kGraphics, 4);  // read map select
  for (int plane = 3; plane >= 0; --plane) {
    pc::Out(kGraphics + 1, static_cast<uint8_t>(plane));
    CopyRows(a, w / 8, h, &buffer, false);
  }
}

void RestoreBlock(uint16_t x, uint16_t y, uint16_t w, uint16_t h, pc::FarPtr buffer) {
  const uint32_t a = Address(x, y);
  Graphics(8, 0xFF);
  Graphics(1, 0x00);  // set/reset off: the CPU's bytes themselves are written
  pc::Out(kSequencer, 2);
  for (uint8_t mask = 8; mask != 0; mask >>= 1) {
    pc::Out(kSequencer + 1, mask);
    CopyRows(a, w / 8, h, &buffer, true);
  }
  pc::Out(kSequencer + 1, 0x0F);
  Graphics(1, 0x0F);
}

void ZoomBlock(pc::FarPtr source, pc::FarPtr dest) {
  constexpr uint16_t kRowBytes = 16, kPlaneBytes = 2048;
  for (uint16_t plane = 0; plane < 4; ++plane) {
    for (uint16_t r = 0; r < 64; ++r) {
      const auto from = static_cast<uint16_t>(source.offset + plane * kPlaneBytes + (r + 32) * kRowBytes + 4);
      const auto to = static_cast<uint16_t>(dest.offset + plane * kPlaneBytes + 2 * r * kRowBytes);
      for (uint16_t i = 0; i < 8; ++i) {
        const uint8_t b = pc::PeekB(source.segment, static_cast<uint16_t>(from + i));
        uint16_t doubled = 0;
        for (int bit = 0; bit < 8; ++bit)
          if ((b >> bit) & 1) doubled = static_cast<uint16_t>(doubled | 3u << (2 * bit));
        // High byte first, so the left pixels stay left.
        for (uint16_t row : {to, static_cast<uint16_t>(to + kRowBytes)}) {
          pc::PokeB(dest.segment, static_cast<uint16_t>(row + 2 * i), static_cast<uint8_t>(doubled >> 8));
          pc::PokeB(dest.segment, static_cast<uint16_t>(row + 2 * i + 1), static_cast<uint8_t>(doubled));
        }
      }
    }
  }
}

void SetPanning(uint8_t pixels) {
  pc::In(0x3DA);        // the attribute controller expects an index now
  pc::Out(0x3C0, 0x33);  // register 0x13; bit 5 keeps the display on
  pc::Out(0x3C0, pixels);
}

void PlanarLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int32_t dx = int32_t{x2} - x1;
  const int32_t dy = y2 > y1 ? int32_t{y2} - y1 : int32_t{y1} - y2;
  const bool down = y2 > y1;
  const uint32_t a = Address(static_cast<uint16_t>(x1), static_cast<uint16_t>(y1));
  SelectBank(a);
  auto o = static_cast<uint16_t>(a & 0xFFFF);
  Graphics(1, 0x0F);
  Graphics(0, colour);
  pc::Out(kGraphics, 8);  // bit mask, written per point below
  auto mask = static_cast<uint8_t>(0x80 >> (static_cast<uint16_t>(x1) % 8));
  auto plot = [&] {
    pc::Out(kGraphics + 1, mask);
    Plot(o);
  };
  auto step_x = [&] {
    mask = static_cast<uint8_t>(mask >> 1 | mask << 7);
    if (mask == 0x80) Advance(&o, 1);
  };
  auto step_y = [&] {
    if (down) {
      Advance(&o, PlanarBytesPerLine);
    } else {
      if (o < PlanarBytesPerLine) PreviousBank();
      o = static_cast<uint16_t>(o - PlanarBytesPerLine);
    }
  };
  plot();
  const bool x_major = dx > dy;
  const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int32_t error = -major;
  for (int32_t i = 0; i < major; ++i) {
    x_major ? step_x() : step_y();
    error += 2 * minor;
    if (error >= 0) {
      error -= 2 * major;
      x_major ? step_y() : step_x();
    }
    plot();
  }
}

void ClearPlanes() {
  Graphics(5, 0x02);  // write mode 2: the CPU's low four bits are the colour of every plane
  Graphics(8, 0xFF);
  for (uint8_t bank = 0; bank < 4; ++bank) {
    pc::Out(kSegment, bank);  // the write bank only
    for (uint32_t o = 0; o < 0x10000; o += 2) pc::PokeW(kWindow, static_cast<uint16_t>(o), 0);
  }
  Graphics(5, 0x00);
}

void PlanarPixel(uint16_t x, uint16_t y, uint8_t colour) {
  const uint32_t a = Address(x, y);
  SelectBank(a);
  Graphics(1, 0x0F);
  Graphics(0, colour);
  Graphics(8, static_cast<uint8_t>(0x80 >> (x % 8)));
  Plot(static_cast<uint16_t>(a & 0xFFFF));
}

}  // namespace vga
