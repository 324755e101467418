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
  int shift = (v.crtc.regs[0x14] & 0x40) ? 2 : (v.crtc.regs[0x17] & 0x40) ? 0 : 1;
  if (v.kind == Vga::Kind::kPacked256 && v.chained()) shift -= 2;
  return v.kind == Vga::Kind::kPacked256 ? shift : 0;
}

static uint32_t Address(uint32_t counter, int shift) {
  return shift >= 0 ? counter << shift : counter >> -shift;
}

uint32_t VideoState::line_bytes() const {
  return 4 * Address(uint32_t{line_offset()} * 2, AddressShift(*this));
}

uint32_t VideoState::start_byte() const {
  return 4 * Address(display_start(), AddressShift(*this)) & (Vga::kVramBytes - 1);
}

void Describe(const Vga& vga, VideoState* out) {
  out->mode = vga.mode();
  out->kind = vga.kind();
  out->width = vga.width();
  out->height = vga.height();
  out->timing = vga.timing();
  out->refresh_hz = vga.refresh_hz();
  out->dac = vga.dac;
  out->sequencer = vga.sequencer;
  out->graphics = vga.graphics;
  out->crtc = vga.crtc;
  out->attribute = vga.attribute;
  out->misc_output = vga.misc_output;
  out->segment_select = vga.segment_select();
}

void Describe(const XmsDriver& xms, XmsState* out) {
  out->installed = xms.installed();
  out->total_kib = xms.installed() ? xms.pool_kib() : 0;
  out->free_kib = xms.installed() ? xms.FreeKib() : 0;
  out->blocks.clear();
  for (uint16_t h = 1; h <= XmsDriver::kHandles; ++h)
    if (const std::vector<uint8_t>* block = xms.Block(h)) out->blocks.push_back({h, static_cast<uint32_t>(block->size() / 1024)});
}

void Describe(const MouseDriver& mouse, MouseState* out) {
  const MouseDriver::Range range = mouse.range();
  *out = {mouse.installed(), mouse.in_use(), mouse.x(), mouse.y(), range.x_min, range.x_max,
          range.y_min, range.y_max, mouse.buttons(), mouse.cursor_shown()};
}

void Describe(const Memory& memory, KeyboardState* out) {
  out->head = memory.BdaW(bda::kKbdHead);
  out->tail = memory.BdaW(bda::kKbdTail);
  out->keys.clear();
  // A damaged head or tail (a program may write them) shows an empty buffer, not a loop.
  const bool in_buffer = out->head >= bda::kKbdBufferStart && out->head < bda::kKbdBufferEnd &&
                         out->tail >= bda::kKbdBufferStart && out->tail < bda::kKbdBufferEnd;
  for (uint16_t slot = out->head; in_buffer && slot != out->tail; slot = bda::NextKeySlot(slot))
    out->keys.push_back({memory.Bda(slot), memory.Bda(static_cast<uint16_t>(slot + 1))});
}

void Describe(const Speaker& speaker, SpeakerState* out) {
  out->control = speaker.control();
  out->mode = speaker.counter2_mode();
  out->divisor = speaker.divisor();
  out->loaded = speaker.loaded();
  out->on = speaker.audible();
}

Snapshot Take(const Machine& machine) {
  Snapshot s;
  s.time_ns = machine.now_ns();
  Describe(machine.vga, &s.video);
  Describe(machine.xms, &s.xms);
  Describe(machine.mouse, &s.mouse);
  Describe(machine.memory, &s.keyboard);
  Describe(machine.speaker, &s.speaker);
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
