/*
 * Turns the card's raw CRTC registers into byte positions in video memory, gathers a snapshot from
 * the machine, and names registers and modes for display. line_bytes() and start_byte() both go
 * through AddressShift and Address, so pitch and start stay in the same unit, bytes of video
 * memory with all four planes counted. Take lets each attached device fill in its own part, then
 * adds the activity record kept by the machine itself.
 */
#include "platform/inspect/snapshot.h"

#include "platform/machine.h"

namespace pc::inspect {

const char* VideoState::addressing() const {
  if (crtc.regs[0x14] & 0x40) return "doubleword";
  return (crtc.regs[0x17] & 0x40) ? "byte" : "word";
}

// The CRTC counts character addresses; doubleword or word mode spreads them over every fourth
// or second memory address. Chained memory is held packed, so there doubleword is the plain step.
static int AddressShift(const VideoState& v) {
  // Doubleword outranks byte mode, as in addressing(). The chained case can turn the shift
  // negative, which Address handles by shifting right: byte mode gives 0 - 2 = -2.
  int shift = (v.crtc.regs[0x14] & 0x40) ? 2 : (v.crtc.regs[0x17] & 0x40) ? 0 : 1;
  if (v.kind == Vga::Kind::kPacked256 && v.chained()) shift -= 2;
  return v.kind == Vga::Kind::kPacked256 ? shift : 0;
}

static uint32_t Address(uint32_t counter, int shift) {
  return shift >= 0 ? counter << shift : counter >> -shift;
}

uint32_t VideoState::line_bytes() const {
  // The offset register counts in steps of two addresses, and the factor 4 covers the planes. An
  // offset of 28h makes 80 addresses and 4 * 80 = 320 bytes, both unchained in byte mode and
  // chained in doubleword mode.
  return 4 * Address(uint32_t{line_offset()} * 2, AddressShift(*this));
}

uint32_t VideoState::start_byte() const {
  // The product is taken before the mask, so a start past the end wraps round; 4000h in chained
  // doubleword mode gives 10000h.
  return 4 * Address(display_start(), AddressShift(*this)) & (Vga::kVramBytes - 1);
}

uint64_t VideoState::DrawnBytes(uint32_t first, uint32_t end) const {
  uint64_t n = 0;
  constexpr uint32_t kPlace = VideoMemory::kPlaceBytes;
  // Both bounds widen to whole places, so the count is exact when they are multiples of
  // kPlaceBytes; places past the end of the array add nothing.
  for (uint32_t p = first / kPlace; p < drawn_places.size() && p < (end + kPlace - 1) / kPlace; ++p) n += drawn_places[p];
  return n;
}

Snapshot Take(const Machine& machine) {
  Snapshot s;
  s.time_ns = machine.now_ns();
  for (const Device* device : machine.devices()) device->Describe(s);
  s.activity = machine.frame_activity();
  return s;
}

const char* SequencerName(int index) {
  static constexpr const char* kNames[] = {"Reset", "Clocking mode", "Map mask", "Character map select",
                                           "Memory mode"};
  return index >= 0 && index < 5 ? kNames[index] : nullptr;
}

const char* GraphicsName(int index) {
  static constexpr const char* kNames[] = {"Set/reset",   "Enable set/reset", "Colour compare",
                                           "Data rotate", "Read map select",  "Graphics mode",
                                           "Miscellaneous", "Colour don't care", "Bit mask"};
  return index >= 0 && index < 9 ? kNames[index] : nullptr;
}

const char* CrtcName(int index) {
  static constexpr const char* kNames[] = {
      "Horizontal total",       "Horizontal display end", "Start horizontal blanking",
      "End horizontal blanking", "Start horizontal retrace", "End horizontal retrace",
      "Vertical total",         "Overflow",               "Preset row scan",
      "Maximum scan line",      "Cursor start",           "Cursor end",
      "Start address high",     "Start address low",      "Cursor location high",
      "Cursor location low",    "Vertical retrace start", "Vertical retrace end",
      "Vertical display end",   "Offset",                 "Underline location",
      "Start vertical blanking", "End vertical blanking", "Mode control",
      "Line compare"};
  // Index 33h lies apart from the run of 25 names, so it is tested by itself.
  if (index >= 0 && index < 25) return kNames[index];
  return index == 0x33 ? "Extended start address" : nullptr;
}

const char* AttributeName(int index) {
  static constexpr const char* kPalette[] = {"Palette 0", "Palette 1", "Palette 2", "Palette 3",
                                             "Palette 4", "Palette 5", "Palette 6", "Palette 7",
                                             "Palette 8", "Palette 9", "Palette A", "Palette B",
                                             "Palette C", "Palette D", "Palette E", "Palette F"};
  static constexpr const char* kOthers[] = {"Mode control", "Overscan colour", "Colour plane enable",
                                            "Horizontal pixel panning", "Colour select"};
  if (index >= 0 && index < 16) return kPalette[index];
  return index >= 16 && index < 21 ? kOthers[index - 16] : nullptr;
}

const char* KindName(Vga::Kind kind) {
  switch (kind) {
    case Vga::Kind::kText: return "text";
    case Vga::Kind::kPacked256: return "256 colours";
    case Vga::Kind::kPlanar16: return "16 colours";
  }
  return "";
}

const char* FunctionName(uint8_t logical_function) {
  static constexpr const char* kNames[] = {"copy", "and", "or", "xor"};
  return kNames[logical_function & 3];
}

}  // namespace pc::inspect
