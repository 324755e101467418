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
// on, as a run's bytes move it (pc::WriteRun), from which the card sees that the picture changed
// and the machine that its spin ended.
struct VideoWindow {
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
extern VideoWindow* g_video_window;  // never null
constexpr uint16_t kWindowSegment = 0xA000;
void PokeBAnywhere(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWAnywhere(uint16_t segment, uint16_t offset, uint16_t value);
}  // namespace detail

uint8_t PeekB(uint16_t segment, uint16_t offset);
uint16_t PeekW(uint16_t segment, uint16_t offset);
uint32_t PeekL(uint16_t segment, uint16_t offset);
inline void PokeB(uint16_t segment, uint16_t offset, uint8_t value) {
  detail::VideoWindow& w = *detail::g_video_window;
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
  detail::VideoWindow& w = *detail::g_video_window;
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

// Runs of window accesses. A run is a span of accesses of one kind, handed to the card in one
// trip (pc::WriteRun): it leaves what the accesses it stands for leave when made one by one in
// its order (memory, latches, registers, the counts of port writes and bytes). The card carries
// out at once what the write path its registers have chosen allows, and the rest goes access by
// access.

// Out(0x3CF, bit_mask) where set_bit_mask, then ExchangeB(0xA000, offset, value) where
// load_latches, else PokeB(0xA000, offset, value): a byte of 16-colour drawing as a graphics
// library writes it that leaves the graphics controller's index at the bit mask.
struct LatchedWrite {
  uint16_t offset = 0;
  uint8_t bit_mask = 0xFF;
  bool set_bit_mask = false;
  bool load_latches = false;
};
// OutW(0x3C4, map_mask << 8 | 2), then PokeB(0xA000, offset, value): a pixel of the unchained
// mode.
struct PlaneWrite {
  uint16_t offset = 0;
  uint8_t map_mask = 0x0F;
};
// A pixel of the unchained mode in one plane, by its byte among the four interleaved planes:
// place = 4 * offset + plane (plane 0..3; the offset taken to 16 bits, as the address
// arithmetic wraps): the accesses of PlaneWriteAt(place).
inline PlaneWrite PlaneWriteAt(uint32_t place) {
  return {static_cast<uint16_t>(place >> 2), static_cast<uint8_t>(1u << (place & 3))};
}
// c := PeekB(0xA000, read_offset), Out(0x3CD, select), PokeB(0xA000, write_offset,
// min(c + add, 255)), Out(0x3CD, select_after): light added to a pixel of the chained mode by a
// pixel routine that selects the bank around each write. No default values: runs of them are
// built in arrays left uninitialised.
struct BankedAdd {
  uint16_t read_offset;
  uint16_t write_offset;
  uint8_t select;
  uint8_t add;
};

struct AccessRun {
  enum class Kind : uint8_t {
    kLatched,    // LatchedWrite each, in colour `value`
    kMapMask,    // PlaneWrite each, in colour `value`
    kPlaces,     // a place each (uint32_t), in colour `value`
    kBankedAdd,  // BankedAdd each, `value` the select after each
    kWords,      // PokeW(0xA000, offset + 2 * i, word) for i < count (the offset in 16 bits)
  };
  Kind kind;
  uint8_t value = 0;
  uint16_t offset = 0, word = 0;  // kWords
  uint32_t count = 0;             // accesses in the run (words for kWords)
  const void* items = nullptr;    // count items of the kind's type

  static constexpr AccessRun Latched(std::span<const LatchedWrite> writes, uint8_t colour) {
    return {Kind::kLatched, colour, 0, 0, static_cast<uint32_t>(writes.size()), writes.data()};
  }
  static constexpr AccessRun MapMask(std::span<const PlaneWrite> pixels, uint8_t colour) {
    return {Kind::kMapMask, colour, 0, 0, static_cast<uint32_t>(pixels.size()), pixels.data()};
  }
  static constexpr AccessRun Places(std::span<const uint32_t> places, uint8_t colour) {
    return {Kind::kPlaces, colour, 0, 0, static_cast<uint32_t>(places.size()), places.data()};
  }
  static constexpr AccessRun BankedAdds(std::span<const BankedAdd> pixels, uint8_t select_after) {
    return {Kind::kBankedAdd, select_after, 0, 0, static_cast<uint32_t>(pixels.size()), pixels.data()};
  }
  // A block of words (a page clear).
  static constexpr AccessRun Words(uint16_t offset, uint16_t word, uint32_t count) {
    return {Kind::kWords, 0, offset, word, count, nullptr};
  }
  // The items of a run of kind T's kind.
  template <class T>
  constexpr std::span<const T> as() const {
    return {static_cast<const T*>(items), count};
  }
  // The run from its n-th access on.
  AccessRun From(uint32_t n) const;
};

inline AccessRun AccessRun::From(uint32_t n) const {
  AccessRun rest = *this;
  rest.count = count - n;
  switch (kind) {
    case Kind::kLatched: rest.items = as<LatchedWrite>().data() + n; break;
    case Kind::kMapMask: rest.items = as<PlaneWrite>().data() + n; break;
    case Kind::kPlaces: rest.items = as<uint32_t>().data() + n; break;
    case Kind::kBankedAdd: rest.items = as<BankedAdd>().data() + n; break;
    case Kind::kWords: rest.offset = static_cast<uint16_t>(offset + 2 * n); break;
  }
  return rest;
}

// The run's accesses, in one trip to the card.
void WriteRun(const AccessRun& run);

inline uint8_t PeekB(FarPtr p) { return PeekB(p.segment, p.offset); }
inline void PokeB(FarPtr p, uint8_t v) { PokeB(p.segment, p.offset, v); }

void Interrupt(uint8_t number, Registers& regs);
// A far call into resident code, registers in and out (the XMS driver's control function).
void FarCall(FarPtr entry, Registers& regs);

}  // namespace pc
