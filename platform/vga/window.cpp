// The CPU's 64 KiB window at A000. Chained modes address vram linearly through the bank
// register; planar and unchained modes go through the map mask, the latches and the graphics
// controller (write modes 0..3, read modes 0 and 1).
#include "platform/vga/vga.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc {
namespace {
uint8_t Rotate(uint8_t v, int n) {
  n &= 7;
  return static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}
// Per 4-bit plane set, the word whose byte p is 0xFF where plane p is in the set (byte order
// of the host: the word is read and written with memcpy).
constexpr std::array<uint32_t, 16> kPlaneBytes = [] {
  std::array<uint32_t, 16> t{};
  constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  for (int n = 0; n < 16; ++n) {
    for (int p = 0; p < 4; ++p) {
      if ((n >> p) & 1) t[n] |= uint32_t{0xFF} << (8 * (kLittleEndian ? p : 3 - p));
    }
  }
  return t;
}();
uint8_t Combine(uint8_t v, uint8_t latch, uint8_t function) {
  switch (function) {
    case 1: return v & latch;
    case 2: return v | latch;
    case 3: return v ^ latch;
    default: return v;
  }
}
}  // namespace

uint32_t Vga::PlaneOffset(uint16_t window_offset) const {
  return ((uint32_t{write_bank()} << 16) | window_offset) & (kVramBytes / 4 - 1);
}

uint8_t Vga::ReadWindow(uint16_t offset) {
  if (sequencer.chain4()) return vram_[(uint32_t{read_bank()} << 16) | offset];
  const uint32_t po = ((uint32_t{read_bank()} << 16) | offset) & (kVramBytes / 4 - 1);
  std::memcpy(latch_.data(), &vram_[4 * po], 4);
  const auto& gc = graphics.regs;
  if ((gc[5] & 0x08) == 0) return latch_[gc[4] & 3];
  // Read mode 1: bits where every plane not ignored by "colour don't care" matches.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!((gc[7] >> p) & 1)) continue;
    const uint8_t want = ((gc[2] >> p) & 1) ? 0xFF : 0x00;
    result &= static_cast<uint8_t>(~(latch_[p] ^ want));
  }
  return result;
}

void Vga::WriteWindowW(uint16_t offset, uint16_t v) {
  if (sequencer.chain4()) {
    const uint32_t a = (uint32_t{write_bank()} << 16) | offset;
    vram_[a] = static_cast<uint8_t>(v & 0xFF);
    vram_[a + 1] = static_cast<uint8_t>(v >> 8);
    return;
  }
  WriteWindow(offset, static_cast<uint8_t>(v & 0xFF));
  WriteWindow(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
}

void Vga::WriteWindow(uint16_t offset, uint8_t v) {
  if (sequencer.chain4()) {
    vram_[(uint32_t{write_bank()} << 16) | offset] = v;
    return;
  }
  const uint32_t po = PlaneOffset(offset);
  MarkWritten(po);
  const auto& gc = graphics.regs;
  // Write mode 2 replacing, how a 16-colour graphics library draws: each plane takes its colour
  // bit where the bit mask is set and keeps its latch elsewhere. The four planes of an offset
  // are four neighbouring bytes: worked as one word.
  if ((gc[5] & 3) == 2 && (gc[3] & 0x18) == 0) {
    const uint32_t colour = kPlaneBytes[v & 0x0F], enabled = kPlaneBytes[sequencer.map_mask()];
    const uint32_t bits = gc[8] * 0x01010101u;
    uint32_t latch, cell;
    std::memcpy(&latch, latch_.data(), 4);
    std::memcpy(&cell, &vram_[4 * po], 4);
    cell = (cell & ~enabled) | (((colour & bits) | (latch & ~bits)) & enabled);
    std::memcpy(&vram_[4 * po], &cell, 4);
    return;
  }
  // The unchained 256-colour mode's plain write.
  if (PlainPlaneWrite()) {
    const uint8_t planes = sequencer.map_mask();
    for (int p = 0; p < 4; ++p)
      if ((planes >> p) & 1) vram_[4 * po + p] = v;
    return;
  }
  WritePlanes(po, v);
}

// Every other write mode and function, a plane at a time.
void Vga::WritePlanes(uint32_t po, uint8_t v) {
  const auto& gc = graphics.regs;
  const uint8_t mode = gc[5] & 3;
  const uint8_t function = (gc[3] >> 3) & 3;
  uint8_t mask = gc[8];
  const uint8_t rotated = Rotate(v, gc[3]);
  if (mode == 3) mask &= rotated;
  for (int p = 0; p < 4; ++p) {
    if (!((sequencer.map_mask() >> p) & 1)) continue;
    uint8_t& cell = vram_[4 * po + p];
    if (mode == 1) {
      cell = latch_[p];
      continue;
    }
    uint8_t value;
    if (mode == 2) {
      value = ((v >> p) & 1) ? 0xFF : 0x00;
    } else if (mode == 3 || ((gc[1] >> p) & 1)) {
      value = ((gc[0] >> p) & 1) ? 0xFF : 0x00;
    } else {
      value = rotated;
    }
    value = Combine(value, latch_[p], function);
    cell = static_cast<uint8_t>((value & mask) | (latch_[p] & ~mask));
  }
}

// Frames copied in one go (the XMS driver's moves): chained, a window run is a run of vram.
void Vga::ReadWindowBlock(uint16_t offset, uint8_t* data, uint32_t n) {
  if (sequencer.chain4()) {
    std::memcpy(data, &vram_[(uint32_t{read_bank()} << 16) | offset], n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) data[i] = ReadWindow(static_cast<uint16_t>(offset + i));
}

void Vga::WriteWindowBlock(uint16_t offset, const uint8_t* data, uint32_t n) {
  if (sequencer.chain4()) {
    std::memcpy(&vram_[(uint32_t{write_bank()} << 16) | offset], data, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) WriteWindow(static_cast<uint16_t>(offset + i), data[i]);
}

void Vga::MarkWritten(uint32_t first, uint32_t count) {
  if (kind_ != Kind::kPlanar16) return;
  // A word at a time: a page clear marks 32000 offsets.
  for (uint32_t at = first, end = first + count; at < end;) {
    const uint32_t bit = at & 63, n = std::min<uint32_t>(64 - bit, end - at);
    written_[at >> 6] |= (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << bit;
    at += n;
  }
}

void Vga::FillWindowW(uint16_t offset, uint16_t v, uint32_t count) {
  // The unchained mode's page clear: both bytes of each word into every plane the map mask
  // selects, a plane's bytes lying four apart in vram.
  if (!sequencer.chain4() && PlainPlaneWrite()) {
    const uint8_t lo = static_cast<uint8_t>(v & 0xFF), hi = static_cast<uint8_t>(v >> 8);
    const uint32_t first = PlaneOffset(offset);
    MarkWritten(first, 2 * count);
    const uint8_t planes = sequencer.map_mask();
    if (planes == 0x0F && lo == hi) {  // all planes, one byte: the block is one run of vram
      std::memset(&vram_[4 * first], lo, 8 * count);
      return;
    }
    for (int p = 0; p < 4; ++p) {
      if (!((planes >> p) & 1)) continue;
      uint8_t* cell = &vram_[4 * first + static_cast<uint32_t>(p)];
      for (uint32_t i = 0; i < count; ++i, cell += 8) {
        cell[0] = lo;
        cell[4] = hi;
      }
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) WriteWindowW(static_cast<uint16_t>(offset + 2 * i), v);
}

}  // namespace pc
