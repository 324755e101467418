// The real-mode address space below 1 MiB, except the video window (the machine routes
// A000..AFFF to the VGA). Holds the interrupt vector table, the BIOS data area (segment 0x40),
// conventional memory, the text screen at B800 and the ROM fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace pc {

namespace layout {
constexpr uint32_t kBda = 0x400;
constexpr uint32_t kVideoWindow = 0xA0000;
constexpr uint32_t kVideoWindowEnd = 0xB0000;
constexpr uint32_t kTextScreen = 0xB8000;
constexpr uint32_t kRomStart = 0xC0000;  // writes from here up are ignored
// Fonts: 8x16 and the upper half of the 8x8 font in the video BIOS, the lower half of the
// 8x8 font where the system BIOS keeps it.
constexpr FarPtr kFont8x16{0x0100, 0xC000};
constexpr FarPtr kFont8x8Upper{0x1100, 0xC000};
constexpr FarPtr kFont8x8Lower{0xFA6E, 0xF000};
constexpr FarPtr kIret{0xFF53, 0xF000};
}  // namespace layout

// Offsets in the BIOS data area (segment 0x40).
namespace bda {
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kCursor = 0x50;  // page 0: column, row
constexpr uint16_t kKbdHead = 0x1A;
constexpr uint16_t kKbdTail = 0x1C;
constexpr uint16_t kKbdBufferStart = 0x1E;
constexpr uint16_t kKbdBufferEnd = 0x3E;  // one past the last word
constexpr uint16_t kTicks = 0x6C;
constexpr uint16_t kMidnight = 0x70;
constexpr uint16_t kKbdStartPtr = 0x80;
constexpr uint16_t kKbdEndPtr = 0x82;
constexpr uint16_t kRows = 0x84;
constexpr uint16_t kCharHeight = 0x85;
// The keyboard buffer slot after `slot`: two bytes on, wrapping at the end.
constexpr uint16_t NextKeySlot(uint16_t slot) {
  return slot + 2 >= kKbdBufferEnd ? kKbdBufferStart : static_cast<uint16_t>(slot + 2);
}
}  // namespace bda

class Memory {
 public:
  Memory();

  uint8_t Read(uint32_t linear) const { return ram_[linear & 0xFFFFF]; }
  void Write(uint32_t linear, uint8_t v) {
    linear &= 0xFFFFF;
    if (linear < layout::kRomStart) ram_[linear] = v;
  }
  uint16_t ReadW(uint32_t linear) const {
    return static_cast<uint16_t>(Read(linear) | (Read(linear + 1) << 8));
  }
  void WriteW(uint32_t linear, uint16_t v) {
    Write(linear, Lo(v));
    Write(linear + 1, Hi(v));
  }
  // ROM contents are put in place by the machine at power-on.
  void WriteRom(uint32_t linear, const uint8_t* data, uint32_t size);

  uint8_t Bda(uint16_t offset) const { return Read(layout::kBda + offset); }
  uint16_t BdaW(uint16_t offset) const { return ReadW(layout::kBda + offset); }
  void SetBda(uint16_t offset, uint8_t v) { Write(layout::kBda + offset, v); }
  void SetBdaW(uint16_t offset, uint16_t v) { WriteW(layout::kBda + offset, v); }

  FarPtr Vector(uint8_t n) const {
    return FarPtr{ReadW(n * 4u), ReadW(n * 4u + 2)};
  }
  void SetVector(uint8_t n, FarPtr p) {
    WriteW(n * 4u, p.offset);
    WriteW(n * 4u + 2, p.segment);
  }

 private:
  std::vector<uint8_t> ram_;
};

}  // namespace pc
