// A snapshot of the emulated PC for a viewer: the card's registers and palette with what their
// fields mean, the drivers' state, the keyboard buffer, the speaker's tone and what happened
// since the retrace before. Each device fills in its own part (Device::Describe); taking one
// only reads. Video memory stays with the card (the panel reads it beside the snapshot).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/activity.h"
#include "platform/vga/vga.h"

namespace pc {
class Machine;
}  // namespace pc

namespace pc::inspect {

struct VideoState {
  uint8_t mode = 3;
  Vga::Kind kind = Vga::Kind::kText;
  int width = 0, height = 0;  // of the picture
  VideoTiming timing;
  double refresh_hz = 0;

  Dac dac;
  Sequencer sequencer;
  GraphicsController graphics;
  Crtc crtc;
  AttributeController attribute;
  uint8_t misc_output = 0;
  uint8_t segment_select = 0;  // 0x3CD
  // While an inspector watches: the bytes the program wrote into each place of video memory
  // in the frame that ended at the last retrace.
  bool places_counted = false;
  VideoMemory::PlaceCounts drawn_places{};
  // Of those, the bytes in video memory (vram index) first .. end - 1.
  uint64_t DrawnBytes(uint32_t first, uint32_t end) const;

  // The fields that matter to the programs, as the card reads them.
  bool chained() const { return sequencer.chain4(); }
  uint8_t map_mask() const { return sequencer.map_mask(); }
  uint8_t set_reset() const { return graphics.regs[0] & 0x0F; }
  uint8_t enable_set_reset() const { return graphics.regs[1] & 0x0F; }
  uint8_t colour_compare() const { return graphics.regs[2] & 0x0F; }
  uint8_t rotate() const { return graphics.regs[3] & 0x07; }
  uint8_t logical_function() const { return (graphics.regs[3] >> 3) & 0x03; }  // copy, and, or, xor
  uint8_t read_map() const { return graphics.regs[4] & 0x03; }
  uint8_t write_mode() const { return graphics.regs[5] & 0x03; }
  uint8_t read_mode() const { return (graphics.regs[5] >> 3) & 0x01; }
  uint8_t bit_mask() const { return graphics.regs[8]; }
  uint32_t display_start() const { return crtc.DisplayStart(); }
  uint8_t line_offset() const { return crtc.regs[0x13]; }
  uint8_t pixel_panning() const { return attribute.regs[0x13] & 0x0F; }
  uint8_t plane_enable() const { return attribute.regs[0x12] & 0x0F; }
  uint8_t write_bank() const { return segment_select & 0x0F; }
  uint8_t read_bank() const { return segment_select >> 4; }
  // CRTC 0x14 bit 6, else CRTC 0x17 bit 6 clear: the memory addresses the CRTC counts.
  const char* addressing() const;
  // Bytes of video memory (all planes) from one line to the next, and where the picture's
  // first byte sits in video memory (vram index), as scan-out reads them.
  uint32_t line_bytes() const;
  uint32_t start_byte() const;
};

struct XmsBlock {
  uint16_t handle = 0;
  uint32_t kib = 0;
};
struct XmsState {
  bool installed = false;
  uint32_t total_kib = 0;
  uint32_t free_kib = 0;
  std::vector<XmsBlock> blocks;  // by handle
};

struct MouseState {
  bool installed = false;
  bool in_use = false;  // a program has called the driver
  int x = 0, y = 0;
  int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  uint16_t buttons = 0;  // bit 0 left, 1 right, 2 middle
  bool cursor_shown = false;
};

struct Key {
  uint8_t character = 0;
  uint8_t scan = 0;
};
struct KeyboardState {
  uint16_t head = 0, tail = 0;  // offsets in the BIOS data area
  std::vector<Key> keys;        // waiting, the next one first
};

struct SpeakerState {
  uint8_t control = 0;  // port 0x61 bits 0..3: bit 0 gate, bit 1 speaker data
  uint8_t mode = 0;     // counter 2
  uint32_t divisor = 0;
  bool loaded = false;
  bool on = false;      // a tone is asked for
  double tone_hz() const { return divisor ? 1193182.0 / divisor : 0.0; }
};

struct Snapshot {
  int64_t time_ns = 0;
  VideoState video;
  XmsState xms;
  MouseState mouse;
  KeyboardState keyboard;
  SpeakerState speaker;
  Activity activity;  // since the retrace before
};

// The whole machine: every device's part, and the activity of the frame that ended at the last
// retrace.
Snapshot Take(const Machine& machine);

// Register names as the card's documentation gives them.
const char* SequencerName(int index);
const char* GraphicsName(int index);
const char* CrtcName(int index);  // null for an index the card does not have
const char* AttributeName(int index);
const char* KindName(Vga::Kind kind);
const char* FunctionName(uint8_t logical_function);

}  // namespace pc::inspect
