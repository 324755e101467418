// INT 10h mode set: the register state, palette and memory clearing of each mode we know.
#include <algorithm>
#include <atomic>

#include "platform/memory.h"
#include "platform/vga/vga.h"

namespace pc {
// The registers get their values from the machine's power-on mode set (text mode 3).
namespace {
// Each card numbers its pictures from a base of its own, so that a frame of one card is never
// taken for a picture of another.
uint64_t NewSerialBase() {
  static std::atomic<uint64_t> cards{0};
  return (cards.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}
}  // namespace

Vga::Vga() : serial_(NewSerialBase()) {}

bool Vga::SetMode(uint8_t mode_byte, Memory& memory) {
  const bool keep_memory = (mode_byte & 0x80) != 0;
  const uint8_t mode = mode_byte & 0x7F;
  VideoTiming timing;
  Kind kind;
  int width, height, columns, rows, char_height;
  uint8_t line_words = 0x28;  // CRTC offset register
  switch (mode) {
    case 0x03: kind = Kind::kText; width = 720; height = 400; columns = 80; rows = 25; char_height = 16; break;
    case 0x13: kind = Kind::kPacked256; width = 320; height = 200; columns = 40; rows = 25; char_height = 8; break;
    case 0x10:
      kind = Kind::kPlanar16; width = 640; height = 350; columns = 80; rows = 25; char_height = 14;
      timing.active_lines = 350; timing.vsync_start = 387; timing.vsync_end = 389;
      break;
    case 0x12:
      kind = Kind::kPlanar16; width = 640; height = 480; columns = 80; rows = 30; char_height = 16;
      timing.lines = 525; timing.active_lines = 480; timing.vsync_start = 490; timing.vsync_end = 492;
      break;
    case kModePlanar1024x768:
      // The VESA 1024 x 768 timing at 60 Hz: 65 MHz, 1344 dots x 806 lines.
      kind = Kind::kPlanar16; width = 1024; height = 768; columns = 128; rows = 48; char_height = 16;
      timing.dot_clock_hz = 65'000'000.0; timing.dots_per_line = 1344; timing.active_dots = 1024;
      timing.lines = 806; timing.active_lines = 768; timing.vsync_start = 771; timing.vsync_end = 777;
      line_words = 1024 / 16;
      break;
    default: return false;
  }
  mode_ = mode;
  kind_ = kind;
  width_ = width;
  height_ = height;
  timing_ = timing;

  crtc.regs.fill(0);
  graphics.regs.fill(0);
  attribute.regs.fill(0);
  attribute.expect_data = false;
  graphics.regs[8] = 0xFF;
  graphics.regs[7] = 0x0F;
  crtc.regs[0x13] = line_words;
  attribute.regs[0x12] = 0x0F;  // colour plane enable
  switch (kind) {
    case Kind::kText:
      sequencer.regs = {0x03, 0x00, 0x03, 0x00, 0x02, 0, 0, 0};
      graphics.regs[5] = 0x10;
      graphics.regs[6] = 0x0E;
      crtc.regs[0x14] = 0x1F;
      crtc.regs[0x17] = 0xA3;
      attribute.regs[0x10] = 0x0C;
      std::copy(kDefaultAttributes.begin(), kDefaultAttributes.end(), attribute.regs.begin());
      dac.LoadDefault16();
      break;
    case Kind::kPacked256:
      sequencer.regs = {0x03, 0x01, 0x0F, 0x00, 0x0E, 0, 0, 0};
      graphics.regs[5] = 0x40;
      graphics.regs[6] = 0x05;
      crtc.regs[0x14] = 0x40;
      crtc.regs[0x17] = 0xA3;
      attribute.regs[0x10] = 0x41;
      for (uint8_t i = 0; i < 16; ++i) attribute.regs[i] = i;
      dac.LoadDefault256();
      break;
    case Kind::kPlanar16:
      sequencer.regs = {0x03, 0x01, 0x0F, 0x00, 0x06, 0, 0, 0};
      graphics.regs[6] = 0x05;
      crtc.regs[0x17] = 0xE3;
      attribute.regs[0x10] = 0x01;
      std::copy(kDefaultAttributes.begin(), kDefaultAttributes.end(), attribute.regs.begin());
      dac.LoadDefault16();
      break;
  }
  dac.pel_mask = 0xFF;

  // A line of the large planar mode is 128 bytes a plane: its picture passes the first bank.
  const uint32_t clear = keep_memory || kind == Kind::kText ? 0 : width > 640 ? kVramBytes : 4 * 65536;
  video_.Reset(kind == Kind::kPlanar16, clear);  // the next picture is made whole
  if (!keep_memory && kind == Kind::kText) {
    for (uint32_t a = layout::kTextScreen; a < layout::kTextScreen + 0x8000; a += 2) memory.WriteW(a, 0x0720);
  }
  memory.SetBda(bda::kVideoMode, mode);
  memory.SetBdaW(bda::kColumns, static_cast<uint16_t>(columns));
  memory.SetBda(bda::kRows, static_cast<uint8_t>(rows - 1));
  memory.SetBda(bda::kCharHeight, static_cast<uint8_t>(char_height));
  memory.SetBdaW(bda::kCursor, 0);
  return true;
}

}  // namespace pc
