// INT 10h mode set: the register state, palette and memory clearing of each mode we know.
#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>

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

namespace {
// The registers a mode set loads: misc output, sequencer 0..4, CRTC 0..0x18, graphics
// controller 0..8, attribute controller 0x10..0x14 (its palette follows the kind of mode).
struct ModeRegisters {
  uint8_t misc;
  std::array<uint8_t, 5> sequencer;
  std::array<uint8_t, 25> crtc;
  std::array<uint8_t, 9> graphics;
  std::array<uint8_t, 5> attribute;
};

// The modes we know: the picture, the BIOS's text geometry and the standard register values.
// The beam timing follows from the CRTC, the sequencer's clocking mode and misc output.
struct ModeTable {
  uint8_t mode;
  Vga::Kind kind;
  int width, height;
  int columns, rows, char_height;
  ModeRegisters registers;
};
constexpr ModeTable kModes[] = {
    // 80 x 25 text, 9-dot characters at 28.322 MHz: 900 dots x 449 lines.
    {0x03, Vga::Kind::kText, 720, 400, 80, 25, 16,
     {0x67,
      {0x03, 0x00, 0x03, 0x00, 0x02},
      {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
       0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
      {0x0C, 0x00, 0x0F, 0x08, 0x00}}},
    // 320 x 200, each line scanned twice: 800 dots x 449 lines at 25.175 MHz.
    {0x13, Vga::Kind::kPacked256, 320, 200, 40, 25, 8,
     {0x63,
      {0x03, 0x01, 0x0F, 0x00, 0x0E},
      {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
      {0x41, 0x00, 0x0F, 0x00, 0x00}}},
    // 640 x 350 in the 449-line frame.
    {0x10, Vga::Kind::kPlanar16, 640, 350, 80, 25, 14,
     {0xA3,
      {0x03, 0x01, 0x0F, 0x00, 0x06},
      {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
      {0x01, 0x00, 0x0F, 0x00, 0x00}}},
    // 640 x 480: 800 dots x 525 lines, 59.94 Hz.
    {0x12, Vga::Kind::kPlanar16, 640, 480, 80, 30, 16,
     {0xE3,
      {0x03, 0x01, 0x0F, 0x00, 0x06},
      {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
      {0x01, 0x00, 0x0F, 0x00, 0x00}}},
    // 1024 x 768 at 60 Hz: the board's 65 MHz clock, 1344 dots x 806 lines, 128 bytes a line
    // a plane.
    {kModePlanar1024x768, Vga::Kind::kPlanar16, 1024, 768, 128, 48, 16,
     {0xEB,
      {0x03, 0x01, 0x0F, 0x00, 0x06},
      {0xA3, 0x7F, 0x80, 0x87, 0x83, 0x94, 0x24, 0xFD, 0x00, 0x60, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x00, 0x03, 0x89, 0xFF, 0x40, 0x00, 0x00, 0x25, 0xE3, 0xFF},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
      {0x01, 0x00, 0x0F, 0x00, 0x00}}},
};
}  // namespace

bool Vga::SetMode(uint8_t mode_byte, Memory& memory) {
  const bool keep_memory = (mode_byte & 0x80) != 0;
  const uint8_t mode = mode_byte & 0x7F;
  const ModeTable* entry =
      std::find_if(std::begin(kModes), std::end(kModes), [mode](const ModeTable& m) { return m.mode == mode; });
  if (entry == std::end(kModes)) return false;
  const Kind kind = entry->kind;
  const int width = entry->width;
  mode_ = mode;
  kind_ = kind;
  width_ = width;
  height_ = entry->height;

  const ModeRegisters& r = entry->registers;
  const uint16_t old_base = crtc_base();
  misc_output = r.misc;
  ClaimCrtc(old_base);
  sequencer.regs.fill(0);
  std::copy(r.sequencer.begin(), r.sequencer.end(), sequencer.regs.begin());
  crtc.regs.fill(0);
  std::copy(r.crtc.begin(), r.crtc.end(), crtc.regs.begin());
  graphics.regs = r.graphics;
  attribute.regs.fill(0);
  attribute.expect_data = false;
  std::copy(r.attribute.begin(), r.attribute.end(), attribute.regs.begin() + 0x10);
  if (kind == Kind::kPacked256) {
    for (uint8_t i = 0; i < 16; ++i) attribute.regs[i] = i;
    dac.LoadDefault256();
  } else {
    std::copy(kDefaultAttributes.begin(), kDefaultAttributes.end(), attribute.regs.begin());
    dac.LoadDefault16();
  }
  dac.pel_mask = 0xFF;
  TimingChanged();

  // A line of the large planar mode is 128 bytes a plane: its picture passes the first bank.
  const uint32_t clear = keep_memory || kind == Kind::kText ? 0 : width > 640 ? kVramBytes : 4 * 65536;
  video_.Reset(kind == Kind::kPlanar16, clear);  // the next picture is made whole
  if (!keep_memory && kind == Kind::kText) {
    for (uint32_t a = layout::kTextScreen; a < layout::kTextScreen + 0x8000; a += 2) memory.WriteW(a, 0x0720);
  }
  memory.SetBda(bda::kVideoMode, mode);
  memory.SetBdaW(bda::kColumns, static_cast<uint16_t>(entry->columns));
  memory.SetBda(bda::kRows, static_cast<uint8_t>(entry->rows - 1));
  memory.SetBda(bda::kCharHeight, static_cast<uint8_t>(entry->char_height));
  memory.SetBdaW(bda::kCursor, 0);
  return true;
}

}  // namespace pc
