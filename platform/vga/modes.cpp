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
// The modes we know: the picture, the BIOS's text geometry and the beam timing.
struct ModeTable {
  uint8_t mode;
  Vga::Kind kind;
  int width, height;
  int columns, rows, char_height;
  uint8_t line_words;  // CRTC offset register
  VideoTiming timing;
};
// 640 x 400 dots a frame of 800 x 449 at 25.175 MHz (70.086 Hz) unless said otherwise.
constexpr VideoTiming k449Lines{};
constexpr ModeTable kModes[] = {
    {0x03, Vga::Kind::kText, 720, 400, 80, 25, 16, 0x28, k449Lines},
    {0x13, Vga::Kind::kPacked256, 320, 200, 40, 25, 8, 0x28, k449Lines},
    {0x10, Vga::Kind::kPlanar16, 640, 350, 80, 25, 14, 0x28,
     {25'175'000.0, 800, 449, 350, 640, 387, 389}},
    {0x12, Vga::Kind::kPlanar16, 640, 480, 80, 30, 16, 0x28,  // 59.94 Hz
     {25'175'000.0, 800, 525, 480, 640, 490, 492}},
    // The VESA 1024 x 768 timing at 60 Hz: 65 MHz, 1344 dots x 806 lines.
    {kModePlanar1024x768, Vga::Kind::kPlanar16, 1024, 768, 128, 48, 16, 1024 / 16,
     {65'000'000.0, 1344, 806, 768, 1024, 771, 777}},
};

// The registers each kind of mode starts with (the rest are 0).
struct KindTable {
  std::array<uint8_t, 8> sequencer;
  uint8_t graphics_mode, graphics_misc;  // GC 5 and 6
  uint8_t underline, crtc_mode;          // CRTC 0x14 and 0x17
  uint8_t attribute_mode;                // attribute 0x10
};
// By Vga::Kind: text, 256 colours, 16 colours.
constexpr KindTable kKinds[] = {
    {{0x03, 0x00, 0x03, 0x00, 0x02, 0, 0, 0}, 0x10, 0x0E, 0x1F, 0xA3, 0x0C},
    {{0x03, 0x01, 0x0F, 0x00, 0x0E, 0, 0, 0}, 0x40, 0x05, 0x40, 0xA3, 0x41},
    {{0x03, 0x01, 0x0F, 0x00, 0x06, 0, 0, 0}, 0x00, 0x05, 0x00, 0xE3, 0x01},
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
  timing_ = entry->timing;

  const KindTable& k = kKinds[static_cast<int>(kind)];
  crtc.regs.fill(0);
  graphics.regs.fill(0);
  attribute.regs.fill(0);
  attribute.expect_data = false;
  sequencer.regs = k.sequencer;
  graphics.regs[5] = k.graphics_mode;
  graphics.regs[6] = k.graphics_misc;
  graphics.regs[7] = 0x0F;
  graphics.regs[8] = 0xFF;
  crtc.regs[0x13] = entry->line_words;
  crtc.regs[0x14] = k.underline;
  crtc.regs[0x17] = k.crtc_mode;
  attribute.regs[0x10] = k.attribute_mode;
  attribute.regs[0x12] = 0x0F;  // colour plane enable
  if (kind == Kind::kPacked256) {
    for (uint8_t i = 0; i < 16; ++i) attribute.regs[i] = i;
    dac.LoadDefault256();
  } else {
    std::copy(kDefaultAttributes.begin(), kDefaultAttributes.end(), attribute.regs.begin());
    dac.LoadDefault16();
  }
  dac.pel_mask = 0xFF;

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
