// The program side of the emulated PC: ports, real-mode memory and software interrupts,
// reached through free functions so that modules read like code written for the machine.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace pc {

// Register file for software interrupts. Byte halves are reached through the helpers below.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0: carry
};

constexpr uint8_t Hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
constexpr uint8_t Lo(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
constexpr uint16_t Word(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>((hi << 8) | lo); }

// A real-mode segment:offset pointer.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  constexpr uint32_t Linear() const { return ((uint32_t{segment} << 4) + offset) & 0xFFFFF; }
  bool operator==(const FarPtr&) const = default;
};

// Leaves the program from anywhere; pc::Run catches it and shuts the machine down cleanly.
struct ProgramExit {
  int code = 0;
};
[[noreturn]] void Exit(int code);

uint8_t In(uint16_t port);
uint16_t InW(uint16_t port);  // low byte from port, high byte from port + 1
void Out(uint16_t port, uint8_t value);
void OutW(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

namespace detail {
// The window of the current machine as the program side writes it inline: programs write it
// by the thousand per frame, and such a write needs no dispatch where the mapping is simple.
// Chained (256 colours) a byte goes straight into the write bank; unchained with plain writes
// (write mode 0 without set/reset, function, rotation or bit mask, as the four-page mode draws)
// into every plane the map mask enables. Either way only the card's count of bytes written moves
// on, from which the card sees that the picture changed and the machine that its spin ended.
struct Window {
  uint8_t* bank = nullptr;    // video memory of the write bank; null unless chained
  uint8_t* planes = nullptr;  // the planes of the write bank, 4 bytes an offset; null unless plain
  uint32_t enabled = 0;       // 0xFF in the bytes of the planes the map mask enables
  uint64_t* bytes_written = nullptr;
  void Written(uint32_t bytes) { *bytes_written += bytes; }
  void WritePlain(uint16_t offset, uint8_t v) {
    uint8_t* const at = planes + 4 * uint32_t{offset};
    uint32_t cell;
    std::memcpy(&cell, at, 4);
    cell = (cell & ~enabled) | (v * 0x01010101u & enabled);
    std::memcpy(at, &cell, 4);
  }
};
extern Window* g_window;  // never null
constexpr uint16_t kWindowSegment = 0xA000;
void PokeBAnywhere(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWAnywhere(uint16_t segment, uint16_t offset, uint16_t value);
}  // namespace detail

uint8_t PeekB(uint16_t segment, uint16_t offset);
uint16_t PeekW(uint16_t segment, uint16_t offset);
uint32_t PeekL(uint16_t segment, uint16_t offset);
inline void PokeB(uint16_t segment, uint16_t offset, uint8_t value) {
  detail::Window& w = *detail::g_window;
  if (segment == detail::kWindowSegment) {
    if (w.bank != nullptr) {
      w.bank[offset] = value;
      w.Written(1);
      return;
    }
    if (w.planes != nullptr) {
      w.WritePlain(offset, value);
      w.Written(1);
      return;
    }
  }
  detail::PokeBAnywhere(segment, offset, value);
}
inline void PokeW(uint16_t segment, uint16_t offset, uint16_t value) {
  detail::Window& w = *detail::g_window;
  if (segment == detail::kWindowSegment && w.bank != nullptr && offset != 0xFFFF) {
    w.bank[offset] = Lo(value);
    w.bank[offset + 1] = Hi(value);
    w.Written(2);
    return;
  }
  detail::PokeWAnywhere(segment, offset, value);
}
void PokeL(uint16_t segment, uint16_t offset, uint32_t value);
// XCHG with memory: the byte is read, then `value` written in its place; returns what was read.
// Through the planar window the read loads the latches, so a masked 16-colour write (latches
// in, byte out) is one trip.
uint8_t ExchangeB(uint16_t segment, uint16_t offset, uint8_t value);

// A byte of 16-colour drawing for WriteThroughLatches.
struct LatchedWrite {
  uint16_t offset = 0;
  uint8_t bit_mask = 0xFF;
  bool set_bit_mask = false;  // Out(0x3CF, bit_mask) before the byte
  bool load_latches = false;  // the byte read before it is written
};
// Bytes of 16-colour drawing in colour `value` as a graphics library writes them that leaves
// the graphics controller's index at the bit mask: for each, Out(0x3CF, bit_mask) where
// set_bit_mask, then ExchangeB(0xA000, offset, value) where load_latches, else
// PokeB(0xA000, offset, value). The same accesses in the same order, in one trip (a line's
// bytes, a page's clear).
void WriteThroughLatches(std::span<const LatchedWrite> writes, uint8_t value);

// A pixel of the unchained mode for WriteThroughMapMask.
struct PlaneWrite {
  uint16_t offset = 0;
  uint8_t map_mask = 0x0F;
};
// Pixels of the unchained mode in colour `value`, as its line routine draws them: for each,
// OutW(0x3C4, map_mask << 8 | 2) then PokeB(0xA000, offset, value). The same accesses in the
// same order, in one trip.
void WriteThroughMapMask(std::span<const PlaneWrite> writes, uint8_t value);
// A pixel of the chained mode for AddThroughBank: read at `read_offset` (through the bank
// selected), written at `write_offset` with `select` in the bank register. No default values:
// runs of them are built in arrays left uninitialised.
struct BankedAdd {
  uint16_t read_offset;
  uint16_t write_offset;
  uint8_t select;
  uint8_t add;
};
// Light added to pixels of the chained mode, held at 255, as a pixel routine that selects the
// bank around each write does it: for each, c := PeekB(0xA000, read_offset), Out(0x3CD,
// select), PokeB(0xA000, write_offset, min(c + add, 255)), Out(0x3CD, select_after). The same
// accesses in the same order, in one trip.
void AddThroughBank(std::span<const BankedAdd> pixels, uint8_t select_after);
// Pixels of the unchained mode each in one plane, given by its byte among the four interleaved
// planes: place = 4 * offset + plane (plane 0..3; the offset taken to 16 bits, as the address
// arithmetic wraps). The same accesses as WriteThroughMapMask with {place >> 2, 1 << (place & 3)}
// for each, in one trip: what a line walked in places hands over, a few instructions a pixel.
void WriteThroughMapMask(std::span<const uint32_t> places, uint8_t value);
inline PlaneWrite PlaneWriteAt(uint32_t place) {
  return {static_cast<uint16_t>(place >> 2), static_cast<uint8_t>(1u << (place & 3))};
}
// `count` words of `value` at offset, offset + 2, ...: the same as that many PokeW, in one
// step where the block lies in the window (a page clear).
void FillW(uint16_t segment, uint16_t offset, uint16_t value, uint32_t count);

inline uint8_t PeekB(FarPtr p) { return PeekB(p.segment, p.offset); }
inline void PokeB(FarPtr p, uint8_t v) { PokeB(p.segment, p.offset, v); }

void Interrupt(uint8_t number, Registers& regs);
// A far call into resident code, registers in and out (the XMS driver's control function).
void FarCall(FarPtr entry, Registers& regs);

}  // namespace pc
