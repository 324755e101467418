// The VGA adapter with a Tseng ET4000-style bank register: 1 MiB of video memory (VideoMemory,
// with the 64 KiB CPU window at A000), the register blocks, and scan-out to a Frame.
//   0x3C0 attribute index/data (flip-flop), 0x3C1 attribute read
//   0x3C2 misc output write (bit 0: the CRTC and input status at 0x3Dx, else at 0x3Bx),
//   0x3CC misc output read
//   0x3C4/0x3C5 sequencer, 0x3CE/0x3CF graphics controller
//   0x3C6..0x3C9 DAC, 0x3CD ET4000 segment select (write bank 0..3, read bank 4..7)
//   0x3D4/0x3D5 (0x3B4/0x3B5) CRTC, 0x3DA (0x3BA) input status 1 (bit 0 display disabled,
//   bit 3 vertical retrace; reading it resets the attribute flip-flop)
// Registers are in registers.cpp, mode sets in modes.cpp, beam timing in timing.cpp.
//
// With the layout of video memory a display start S shows vram[4 * S ...] in both the chained
// and the unchained mode.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/frame.h"
#include "platform/vga/video_memory.h"

namespace pc {

class Memory;

// The attribute palette of the 16-colour and text modes after a mode set: colours 0..15 onto
// the EGA colour numbers (6 is brown, 0x14; 8..15 the bright ones).
inline constexpr std::array<uint8_t, 16> kDefaultAttributes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The beam's timing as the CRTC, the sequencer's clocking mode and misc output set it, in dots
// of the dot clock and scan lines (the defaults are mode 0x13's, until the power-on mode set).
struct VideoTiming {
  double dot_clock_hz = 25'175'000.0;
  int dots_per_line = 800;
  int lines = 449;        // 449: 70.086 Hz (200/350/400 lines); 525: 59.94 Hz (480 lines)
  int active_lines = 400;
  int active_dots = 640;  // port 0x3DA bit 0 is clear on dots 0 .. active_dots - 1 of a line
  int vsync_start = 412;  // port 0x3DA bit 3 is set on lines vsync_start .. vsync_end - 1
  int vsync_end = 414;
  int hblank_start = 640, hblank_end = 784;  // dots, end exclusive
  int hsync_start = 672, hsync_end = 768;
  int vblank_start = 406, vblank_end = 441;  // lines, end exclusive
  bool operator==(const VideoTiming&) const = default;
};

struct Crtc;
struct Sequencer;
// What a card makes of its registers: dot clock 25.175 or 28.322 MHz (or the board's 65 and
// 36 MHz) from misc output bits 2..3, halved by the clocking mode's bit 3; characters of 9 dots,
// or 8 with clocking mode bit 0; the CRTC's totals, ends and retrace with their overflow bits.
VideoTiming TimingFromRegisters(const Crtc& crtc, const Sequencer& sequencer, uint8_t misc_output);

// Ports 0x3C7, 0x3C8, 0x3C9, 0x3C6: the colour look-up table, 6 bits per component.
struct Dac {
  std::array<uint8_t, 768> rgb{};
  uint8_t write_index = 0;
  uint8_t read_index = 0;
  uint8_t write_component = 0;  // 0 red, 1 green, 2 blue
  uint8_t read_component = 0;
  uint8_t pel_mask = 0xFF;

  void WriteIndex(uint8_t v);
  void ReadIndex(uint8_t v);
  void WriteData(uint8_t v);
  uint8_t ReadData();
  void LoadDefault256();
  void LoadDefault16();  // the 64 EGA colours into entries 0..63, the rest black
};

// Ports 0x3D4/0x3D5 (and their 0x3B4/0x3B5 mono aliases): the CRT controller.
//   0x0C/0x0D display start high/low, 0x13 offset (line width), 0x14 underline/doubleword,
//   0x17 mode control, 0x33 ET4000 extended start (bits 0..1 = start bits 16..17).
struct Crtc {
  std::array<uint8_t, 0x40> regs{};
  uint8_t index = 0;

  void WriteIndex(uint8_t v) { index = v & 0x3F; }
  void WriteData(uint8_t v) { regs[index] = v; }
  uint8_t ReadData() const { return regs[index]; }
  uint32_t DisplayStart() const;  // 18 bits, in memory addresses (4-byte units when chained)
};

// Ports 0x3C4/0x3C5: the sequencer. Register 2 is the map mask, register 4 the memory mode
// (bit 3 chain-4).
struct Sequencer {
  std::array<uint8_t, 8> regs{};
  uint8_t index = 0;
  bool chain4() const { return (regs[4] & 0x08) != 0; }
  uint8_t map_mask() const { return regs[2] & 0x0F; }
};

// Ports 0x3CE/0x3CF: the graphics controller (set/reset, enable set/reset, colour compare,
// data rotate/function, read map select, mode, misc, colour don't care, bit mask).
struct GraphicsController {
  std::array<uint8_t, 9> regs{};
  uint8_t index = 0;
};

// Port 0x3C0 (write index/data alternately, reset by reading 0x3DA), 0x3C1 read.
//   0x00..0x0F palette, 0x10 mode control, 0x12 colour plane enable, 0x13 horizontal pixel
//   panning, 0x14 colour select.
struct AttributeController {
  std::array<uint8_t, 0x15> regs{};
  uint8_t index = 0;
  bool expect_data = false;
  void Write(uint8_t v);
  // The DAC entry that 16-colour (or text) colour number `colour` shows, through the palette
  // register and the colour select.
  uint8_t DacIndex(int colour) const;
};

// ET4000 BIOS mode numbers beyond the standard VGA's.
inline constexpr uint8_t kModePlanar1024x768 = 0x37;  // 16 colours, four planes of 96 KiB

class Vga final : public Device {
 public:
  static constexpr uint32_t kVramBytes = VideoMemory::kBytes;
  enum class Kind { kText, kPacked256, kPlanar16 };  // 256 colours, chained or unchained: kPacked256

  Vga();

  // Port access; `now_ns` for the retrace bits. The CRTC and status ports of the base that
  // misc output bit 0 does not select are not decoded (reads 0xFF, writes lost).
  void WritePort(uint16_t port, uint8_t v);
  uint8_t ReadPort(uint16_t port, int64_t now_ns);
  // The base of the CRTC and input status ports: 0x3D0 or 0x3B0.
  uint16_t crtc_base() const { return (misc_output & 1) ? 0x3D0 : 0x3B0; }

  // Device: every read is a poll of the beam.
  std::string_view name() const override { return "VGA"; }
  void Describe(inspect::Snapshot& snapshot) const override;
  int SelectedIndex(uint16_t port) const override;  // explain.cpp
  std::string ExplainWrite(uint16_t port, int index, uint8_t value) const override;
  void Attach(Bus& bus) override;
  uint8_t In(uint16_t port) override { return ReadPort(port, bus_->Now()); }
  // The data ports of the sequencer and the graphics controller, and both with their index in
  // one word, are written per pixel by some programs (the map mask, the bit mask, the bank):
  // inline.
  void Out(uint16_t port, uint8_t v) override {
    if (port == 0x3CF) return WriteGraphics(v);
    if (port == 0x3C5) return WriteSequencer(v);
    if (port == 0x3CD) return video_.SetSegmentSelect(v);  // the bank, twice per PutPixel
    WritePort(port, v);
  }
  void OutW(uint16_t port, uint16_t v) override {
    if (port == 0x3C4) {
      sequencer.index = Lo(v) & 0x07;
      return WriteSequencer(Hi(v));
    }
    if (port == 0x3CE) {
      graphics.index = Lo(v) & 0x0F;
      return WriteGraphics(Hi(v));
    }
    WritePort(port, Lo(v));
    WritePort(static_cast<uint16_t>(port + 1), Hi(v));
  }
  Watch ReadWatch(uint16_t) const override { return kWatchRetrace; }

  // The ports of runs' port writes (pc::AccessRun): the graphics controller's data port (with its
  // index at the bit mask) and the sequencer's index port (a word write reaches its data).
  static constexpr uint16_t kBitMaskPort = 0x3CF;
  static constexpr uint16_t kMapMaskPort = 0x3C4;
  static constexpr uint8_t kMapMaskIndex = 0x02;
  // The ET4000 segment select, written around every pixel of the banked modes.
  static constexpr uint16_t kSegmentSelectPort = 0x3CD;

  // From the start of `run` (pc::WriteRun), the accesses the card carries out at once through
  // the write path its registers have chosen (write_paths.cpp), its registers then as their
  // port writes leave them; 0 where it takes none. Their counting is the caller's.
  uint32_t WriteRun(const AccessRun& run) { return video_.WriteRun(run); }

  // Video memory, the CPU window at A000 onto it and the record of what changed.
  VideoMemory& video_memory() { return video_; }
  const VideoMemory& video_memory() const { return video_; }
  // A write to system memory: the text screen is part of the picture.
  void SystemMemoryWritten(uint32_t linear) {
    if (linear >= kTextScreenFirst && linear < kTextScreenEnd) video_.MarkChanged();
  }

  // INT 10h AH = 0. Returns false for a mode we do not know (nothing changes then).
  bool SetMode(uint8_t mode, Memory& memory);
  uint8_t mode() const { return mode_; }
  Kind kind() const { return kind_; }
  int width() const { return width_; }  // of the picture the mode shows
  int height() const { return height_; }

  const VideoTiming& timing() const { return timing_; }
  // Emulated times of the next edges the program can see (retrace start and end, blanking).
  int64_t NextEdgeNs(int64_t now_ns) const;
  // Start of the first vertical retrace strictly after now_ns.
  int64_t NextRetraceNs(int64_t now_ns) const;
  double refresh_hz() const;

  // What the monitor shows now, as picture serial() + 1. `memory` holds the text screen at
  // B800. Into a frame that holds the last picture made, the graphics modes make again only
  // what changed and mark it there (Frame::changed).
  void Scanout(const Memory& memory, Frame* frame);
  // The serial of the last picture made; whether anything shown may differ from it.
  uint64_t serial() const { return serial_; }
  bool changed() const { return video_.changed(); }

  // Read access for tests and scan-out (writes: video_memory().Edit()).
  const std::vector<uint8_t>& vram() const { return video_.bytes(); }
  uint8_t segment_select() const { return video_.segment_select(); }
  uint8_t write_bank() const { return video_.write_bank(); }
  uint8_t read_bank() const { return video_.read_bank(); }

  Dac dac;
  Crtc crtc;
  Sequencer sequencer;
  GraphicsController graphics;
  AttributeController attribute;
  uint8_t misc_output = 0x63;

 private:
  static constexpr uint32_t kTextScreenFirst = 0xB8000, kTextScreenEnd = 0xC0000;
  // The data registers of the sequencer and the graphics controller at their index. A register
  // written with the value it holds changes nothing; the map mask and the bit mask decide only
  // how the CPU writes.
  void WriteSequencer(uint8_t v) {
    uint8_t& reg = sequencer.regs[sequencer.index];
    if (reg == v) return;
    reg = v;
    if (sequencer.index == 2) return video_.MapMaskChanged(v);
    SequencerChanged();
  }
  void WriteGraphics(uint8_t v) {
    if (graphics.index >= graphics.regs.size() || graphics.regs[graphics.index] == v) return;
    graphics.regs[graphics.index] = v;
    if (graphics.index == 8) return video_.BitMaskChanged(v);
    video_.RemapWrites();
  }
  void SequencerChanged();  // a register other than the map mask
  void TimingChanged() { timing_ = TimingFromRegisters(crtc, sequencer, misc_output); }
  // Whether `port` is one the card answers now (the CRTC and status ports by misc bit 0).
  bool Decodes(uint16_t port) const;
  // Claims the CRTC and status ports at the base misc output selects, gives back the other.
  void ClaimCrtc(uint16_t old_base);
  int64_t FrameClock(int64_t now_ns) const;  // dots since the start of the current frame
  void ScanoutText(const Memory& memory, Frame* frame) const;
  // held: the frame holds picture serial_ - 1 (the last one before this).
  void ScanoutPacked256(Frame* frame, bool held);
  void ScanoutPlanar(Frame* frame, bool held);
  void FillPalette16(Frame* frame) const;

  // What a picture depends on besides video memory (and the palette, made anew each time).
  struct ScanLayout {
    Kind kind = Kind::kText;
    int width = 0, height = 0;
    uint32_t start = 0, stride = 0;
    int pan = 0;         // the pixel panning (16 colours) or the address shift (256 colours)
    uint8_t enable = 0;  // the colour planes shown (16 colours)
    bool operator==(const ScanLayout&) const = default;
  };

  VideoMemory video_{sequencer, graphics};
  Bus* bus_ = nullptr;
  uint8_t mode_ = 3;
  Kind kind_ = Kind::kText;
  int width_ = 720, height_ = 400;
  VideoTiming timing_;
  // The last scan-out made picture serial_ with last_layout_.
  ScanLayout last_layout_;
  uint64_t serial_;
  // The groups of 8 pixels of planar picture coloured_serial_ (unpanned) that are not all
  // colour 0, a bit each, rows as Frame::changed: where a group is background in video memory
  // and was so in that picture, the next one need not read the picture to know it is unchanged.
  std::vector<uint64_t> coloured_;
  uint64_t coloured_serial_ = 0;
};

}  // namespace pc
