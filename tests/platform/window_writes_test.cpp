// The short ways through the window, each against the way the card takes byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

void SetMode(uint8_t mode) {
  pc::Registers r{};
  r.ax = mode;
  pc::Interrupt(0x10, r);
}

// What a run leaves: video memory, the card's registers, the values read and the bytes counted.
struct After {
  std::vector<uint8_t> vram;
  std::array<uint8_t, 8> sequencer;
  std::array<uint8_t, 9> graphics;
  uint8_t graphics_index, segment_select;
  std::vector<uint8_t> read;
  uint64_t bytes_written;
  bool operator==(const After&) const = default;
};

After Take(pc::Machine& m, std::vector<uint8_t> read) {
  return {m.vga.vram(), m.vga.sequencer.regs, m.vga.graphics.regs, m.vga.graphics.index,
          m.vga.segment_select(), std::move(read), m.vga.video_memory().bytes_written()};
}

// The unchained mode's plain writes go inline on the program side; every register that decides
// how a byte is written must reach them. Each step changes one, then writes through the window
// (inline where it may) and, in the other run, through the card's own path; where the card is
// plain and unchained the bytes must also be what the registers say: the byte in each plane
// the map mask enables, of the write bank's plane offset.
TEST(WindowWrites, InlineUnchainedWritesFollowEveryRegisterThatDecidesThem) {
  struct Step {
    const char* what;
    uint16_t port, value;
    bool word;
    bool plain;  // unchained, write mode 0 with nothing but the map mask
  };
  const Step steps[] = {
      {"unchained", 0x3C4, 0x0604, true, true},
      {"map mask 1", 0x3C4, 0x0102, true, true},
      {"map mask 0x0A", 0x3C4, 0x0A02, true, true},
      {"map mask by its data port", 0x3C5, 0x0C, false, true},
      {"write bank 1", 0x3CD, 0x01, false, true},
      {"write bank 7 (plane offsets wrap at 256 KiB)", 0x3CD, 0x07, false, true},
      {"write bank 0", 0x3CD, 0x00, false, true},
      {"a bit mask: no longer plain", 0x3CE, 0x0F08, true, false},
      {"the bit mask back", 0x3CE, 0xFF08, true, true},
      {"set/reset enabled", 0x3CE, 0x0301, true, false},
      {"set/reset off", 0x3CE, 0x0001, true, true},
      {"write mode 1", 0x3CE, 0x0105, true, false},
      {"write mode 0", 0x3CE, 0x0005, true, true},
      {"chained again", 0x3C4, 0x0E04, true, false},
      {"unchained again", 0x3C4, 0x0604, true, true},
  };
  auto run = [&](bool inline_writes) {
    MachineFixture pc_;
    pc::Machine& m = pc_.machine();
    SetMode(0x13);
    std::vector<After> after;
    uint8_t v = 1;
    for (const Step& step : steps) {
      if (step.word) {
        pc::OutW(step.port, step.value);
      } else {
        pc::Out(step.port, static_cast<uint8_t>(step.value));
      }
      for (uint16_t o : {0, 1, 777, 0xFFFF}) {
        v = static_cast<uint8_t>(v * 5 + 3);
        const uint32_t cell = 4 * (((uint32_t{m.vga.write_bank()} & 3) << 16) | o);
        const std::vector<uint8_t> before(&m.vga.vram()[cell], &m.vga.vram()[cell] + 4);
        if (inline_writes) {
          pc::PokeB(0xA000, o, v);
        } else {
          m.PokeWindowB(o, v);
        }
        if (!step.plain) continue;
        for (int p = 0; p < 4; ++p) {
          const bool enabled = (m.vga.sequencer.map_mask() >> p) & 1;
          EXPECT_EQ(m.vga.vram()[cell + p], enabled ? v : before[p]) << step.what << ", offset " << o << ", plane " << p;
        }
      }
      (void)pc::PeekB(0xA000, 2);  // new latches for the write modes that use them
      after.push_back(Take(m, {}));
    }
    return after;
  };
  const std::vector<After> inline_run = run(true), card_run = run(false);
  for (size_t i = 0; i < std::size(steps); ++i) EXPECT_TRUE(inline_run[i] == card_run[i]) << steps[i].what;
}

}  // namespace
