// The short ways through the window: a read and write in one exchange, and the inline plain
// writes of the unchained mode, each against the way the card takes byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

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

struct Setting {
  uint8_t write_mode, function, rotate, bit_mask, map_mask, set_reset_enable, read_mode, segment_select;
};

// In mode 0x12 with `s` set: reads and writes of the bytes at offsets 10, 11 and 12 (each read
// before it is written, by exchange or by a read and then a write), then the latches copied to
// offset 40 in write mode 1 so that they are seen.
After RunExchanges(const Setting& s, bool exchange) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  testing_support::SetMode(0x12);
  auto vram = m.vga.video_memory().Edit();
  for (uint32_t o = 0; o < 64; ++o) {
    for (uint32_t p = 0; p < 4; ++p) {
      vram[4 * o + p] = static_cast<uint8_t>(o * 37 + p * 101 + 5);
      vram[4 * (0x10000 + o) + p] = static_cast<uint8_t>(o * 11 + p * 53 + 9);  // bank 1
    }
  }
  pc::Out(0x3CD, s.segment_select);
  pc::OutW(0x3C4, static_cast<uint16_t>(s.map_mask << 8 | 0x02));
  pc::OutW(0x3CE, 0x0900);  // set/reset colour 9
  pc::OutW(0x3CE, static_cast<uint16_t>(s.set_reset_enable << 8 | 0x01));
  pc::OutW(0x3CE, 0x0502);  // colour compare 5
  pc::OutW(0x3CE, static_cast<uint16_t>((s.function << 3 | s.rotate) << 8 | 0x03));
  pc::OutW(0x3CE, 0x0204);  // read map 2
  pc::OutW(0x3CE, static_cast<uint16_t>((s.read_mode << 3 | s.write_mode) << 8 | 0x05));
  pc::OutW(0x3CE, 0x0B07);  // colour don't care: planes 0, 1, 3
  pc::OutW(0x3CE, static_cast<uint16_t>(s.bit_mask << 8 | 0x08));
  std::vector<uint8_t> read;
  for (uint16_t o = 10; o <= 12; ++o) {
    const uint8_t v = static_cast<uint8_t>(0xC3 ^ (o * 29));
    if (exchange) {
      read.push_back(pc::ExchangeB(0xA000, o, v));
    } else {
      read.push_back(pc::PeekB(0xA000, o));
      pc::PokeB(0xA000, o, v);
    }
  }
  After after = Take(m, std::move(read));
  pc::OutW(0x3C4, 0x0F02);
  pc::OutW(0x3CE, 0x0105);
  pc::PokeB(0xA000, 40, 0);
  after.vram = m.vga.vram();
  return after;
}

// An exchange is a read and then a write, whatever the card is set to: the same memory, latches,
// registers, values read and bytes counted.
TEST(WindowWrites, AnExchangeLeavesWhatAReadAndThenAWriteLeave) {
  std::vector<Setting> settings;
  for (uint8_t mode = 0; mode < 4; ++mode) {
    for (uint8_t function = 0; function < 4; ++function) {
      for (uint8_t bit_mask : {0x00, 0x5A, 0xFF}) {
        settings.push_back({mode, function, 0, bit_mask, 0x0F, 0x00, 0, 0x00});
        settings.push_back({mode, function, 3, bit_mask, 0x05, 0x0F, 1, 0x00});
      }
    }
  }
  settings.push_back({2, 0, 0, 0x81, 0x0F, 0x00, 0, 0x10});  // read bank 1, write bank 0
  settings.push_back({0, 1, 0, 0x3C, 0x0E, 0x06, 1, 0x01});  // read bank 0, write bank 1
  for (const Setting& s : settings) {
    EXPECT_TRUE(RunExchanges(s, true) == RunExchanges(s, false))
        << "write mode " << int(s.write_mode) << ", function " << int(s.function) << ", rotate "
        << int(s.rotate) << ", bit mask " << int(s.bit_mask) << ", map mask " << int(s.map_mask)
        << ", read mode " << int(s.read_mode) << ", segment select " << int(s.segment_select);
  }
}

// Bytes of 16-colour drawing through the latches, in one trip (pc::AccessRun::Latched), leave
// what the accesses they stand for leave one by one: memory, latches, registers, bytes counted
// and the frame's port writes; both where the card takes them at once (write mode 2 replacing,
// the index at the bit mask) and where it cannot.
TEST(WindowWrites, BytesThroughTheLatchesLeaveWhatTheirAccessesLeaveOneByOne) {
  struct Setting {
    const char* what;
    uint8_t write_mode, function, index, segment_select;
  };
  const Setting settings[] = {
      {"write mode 2 replacing", 2, 0, 8, 0x00},
      {"write mode 2 in bank 1", 2, 0, 8, 0x11},
      {"write mode 2, reads from another bank", 2, 0, 8, 0x10},
      {"write mode 2 with xor", 2, 3, 8, 0x00},
      {"write mode 0", 0, 0, 8, 0x00},
      {"the index elsewhere (colour compare)", 2, 0, 2, 0x00},
  };
  const pc::LatchedWrite writes[] = {
      {10, 0x80, true, true},   {10, 0x40, true, true},  {11, 0x40, false, true}, {12, 0xFF, true, false},
      {13, 0xFF, false, false}, {13, 0x18, true, true},  {700, 0x18, false, false}, {10, 0x01, true, false},
      {64, 0x3C, true, true},   {64, 0x3C, false, true},
  };
  for (const Setting& s : settings) {
    auto run = [&](bool at_once) {
      MachineFixture pc_;
      pc::Machine& m = pc_.machine();
      testing_support::SetMode(0x12);
      auto vram = m.vga.video_memory().Edit();
      for (uint32_t o = 0; o < 0x20000; ++o) vram[o] = static_cast<uint8_t>(o * 7 + o / 251);
      pc::Out(0x3CD, s.segment_select);
      pc::OutW(0x3CE, static_cast<uint16_t>(s.function << 11 | 0x03));
      pc::OutW(0x3CE, static_cast<uint16_t>(s.write_mode << 8 | 0x05));
      pc::OutW(0x3CE, 0x0508);
      pc::Out(0x3CE, s.index);
      (void)pc::PeekB(0xA000, 3);  // some latches to begin with
      if (at_once) {
        pc::WriteRun(pc::AccessRun::Latched(writes, 0x0B));
      } else {
        for (const pc::LatchedWrite& w : writes) {
          if (w.set_bit_mask) pc::Out(0x3CF, w.bit_mask);
          if (w.load_latches) {
            (void)pc::ExchangeB(0xA000, w.offset, 0x0B);
          } else {
            pc::PokeB(0xA000, w.offset, 0x0B);
          }
        }
      }
      After after = Take(m, {});
      pc::OutW(0x3CE, 0x0105);  // the latches copied out to be seen
      pc::PokeB(0xA000, 40, 0);
      after.vram = m.vga.vram();
      m.Wait(m.vga.NextRetraceNs(m.now_ns()) - m.now_ns() + 1);  // the frame's activity, handed over
      const pc::Activity& activity = m.frame_activity();
      after.read = {static_cast<uint8_t>(activity.port_writes[0x3CF]), static_cast<uint8_t>(activity.window_bytes)};
      return after;
    };
    EXPECT_TRUE(run(true) == run(false)) << s.what;
  }
}

// Pixels of the unchained mode in one trip (pc::AccessRun::MapMask, Places) leave what their map-mask
// word writes and bytes leave one by one, where the card takes them at once and where not:
// given as map masks and offsets, and given by their places among the planes.
TEST(WindowWrites, PixelsThroughTheMapMaskLeaveWhatTheirAccessesLeaveOneByOne) {
  struct Setting {
    const char* what;
    uint16_t memory_mode, bit_mask;
  };
  const Setting settings[] = {
      {"unchained, plain", 0x0604, 0xFF08},
      {"unchained under a bit mask", 0x0604, 0x3C08},
      {"chained", 0x0E04, 0xFF08},
  };
  const std::vector<pc::PlaneWrite> writes = {{0, 1},    {0, 2},      {1, 4}, {80, 8},
                                              {81, 0x0F}, {0xFFFF, 3}, {5, 0}, {5, 0x12}};
  // Every plane, the first and the last offset, one written twice, and a last one that leaves
  // plane 2 in the map mask.
  const std::vector<uint32_t> places = {0, 1, 4 * 1 + 2, 4 * 80 + 3, 4 * 0xFFFF + 3, 4 * 0xFFFF, 4 * 5, 4 * 5, 4 * 7 + 2};
  std::vector<pc::PlaneWrite> by_place;
  for (uint32_t place : places) by_place.push_back(pc::PlaneWriteAt(place));
  EXPECT_EQ(by_place[3].offset, 80);
  EXPECT_EQ(by_place[3].map_mask, 8);
  enum How { kOneByOne, kAtOnce, kByPlace };
  for (const Setting& s : settings) {
    auto run = [&](How how, const std::vector<pc::PlaneWrite>& pixels) {
      MachineFixture pc_;
      pc::Machine& m = pc_.machine();
      testing_support::SetMode(0x13);
      auto vram = m.vga.video_memory().Edit();
      for (uint32_t o = 0; o < vram.size(); o += 97) vram[o] = static_cast<uint8_t>(o / 97);
      pc::OutW(0x3C4, s.memory_mode);
      pc::OutW(0x3CE, s.bit_mask);
      (void)pc::PeekB(0xA000, 0);
      if (how == kAtOnce) {
        pc::WriteRun(pc::AccessRun::MapMask(pixels, 0x5A));
      } else if (how == kByPlace) {
        pc::WriteRun(pc::AccessRun::Places(places, 0x5A));
      } else {
        for (const pc::PlaneWrite& w : pixels) {
          pc::OutW(0x3C4, static_cast<uint16_t>(w.map_mask << 8 | 0x02));
          pc::PokeB(0xA000, w.offset, 0x5A);
        }
      }
      After after = Take(m, {m.vga.sequencer.index});
      pc::PokeB(0xA000, 9, 0x77);  // the map mask left behind at work
      after.vram = m.vga.vram();
      m.Wait(m.vga.NextRetraceNs(m.now_ns()) - m.now_ns() + 1);  // the frame's activity, handed over
      const pc::Activity& activity = m.frame_activity();
      after.read.push_back(static_cast<uint8_t>(activity.port_writes[0x3C4]));
      after.read.push_back(static_cast<uint8_t>(activity.port_writes[0x3C5]));
      after.read.push_back(static_cast<uint8_t>(activity.window_bytes));
      return after;
    };
    EXPECT_TRUE(run(kAtOnce, writes) == run(kOneByOne, writes)) << s.what;
    EXPECT_TRUE(run(kByPlace, by_place) == run(kOneByOne, by_place)) << s.what << ", by place";
  }
}

// Light added to pixels of the chained mode in one trip (pc::AccessRun::BankedAdds) leaves what each
// pixel's read, select, write and select back leave one by one: memory, the bank register,
// bytes counted and the frame's port writes; where the card takes the pixels at once (chained,
// the select the one it holds) and where not (another bank, another select to begin with,
// unchained, a trace kept).
TEST(WindowWrites, LightThroughTheBankLeavesWhatItsAccessesLeaveOneByOne) {
  struct Setting {
    const char* what;
    uint16_t memory_mode;
    uint8_t select_before, select_after;
    bool trace;
  };
  const Setting settings[] = {
      {"chained, bank 0", 0x0E04, 0x00, 0x00, false},
      {"chained, bank 2 for reads and writes", 0x0E04, 0x22, 0x22, false},
      {"chained, another select to begin with", 0x0E04, 0x13, 0x00, false},
      {"chained, a trace kept", 0x0E04, 0x00, 0x00, true},
      {"unchained", 0x0604, 0x00, 0x00, false},
  };
  // Saturation, a pixel read after it was written, reads and writes at different offsets,
  // pixels in other banks (both nibbles, the write bank alone) and back.
  const pc::BankedAdd pixels[] = {
      {10, 10, 0x00, 5},    {10, 10, 0x00, 250}, {10, 10, 0x00, 0},    {11, 11, 0x00, 255}, {12, 700, 0x00, 9},
      {700, 12, 0x00, 1},   {13, 13, 0x11, 40},  {14, 14, 0x01, 200},  {13, 13, 0x00, 3},   {0xFFFF, 0, 0x22, 7},
      {0, 0xFFFF, 0x22, 8}, {15, 15, 0x00, 128}, {15, 15, 0x00, 128},  {16, 16, 0x13, 1},   {17, 17, 0x00, 0},
  };
  for (const Setting& s : settings) {
    auto run = [&](bool at_once) {
      MachineFixture pc_;
      pc::Machine& m = pc_.machine();
      testing_support::SetMode(0x13);
      auto vram = m.vga.video_memory().Edit();
      for (uint32_t o = 0; o < vram.size(); ++o) vram[o] = static_cast<uint8_t>(o * 13 + o / 4093);
      pc::OutW(0x3C4, s.memory_mode);
      pc::Out(0x3CD, s.select_before);
      std::vector<pc::PortWrite> trace;
      if (s.trace) m.port_trace = &trace;
      if (at_once) {
        pc::WriteRun(pc::AccessRun::BankedAdds(pixels, s.select_after));
      } else {
        for (const pc::BankedAdd& p : pixels) {
          const int c = pc::PeekB(0xA000, p.read_offset) + p.add;
          pc::Out(0x3CD, p.select);
          pc::PokeB(0xA000, p.write_offset, static_cast<uint8_t>(std::min(c, 255)));
          pc::Out(0x3CD, s.select_after);
        }
      }
      m.port_trace = nullptr;
      After after = Take(m, {});
      m.Wait(m.vga.NextRetraceNs(m.now_ns()) - m.now_ns() + 1);  // the frame's activity, handed over
      const pc::Activity& activity = m.frame_activity();
      after.read = {static_cast<uint8_t>(activity.port_writes[0x3CD]), static_cast<uint8_t>(activity.window_bytes),
                    static_cast<uint8_t>(trace.size())};
      for (const pc::PortWrite& w : trace) after.read.push_back(static_cast<uint8_t>(w.value));
      return after;
    };
    EXPECT_TRUE(run(true) == run(false)) << s.what;
  }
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
    testing_support::SetMode(0x13);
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
