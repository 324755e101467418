#include "platform/xms_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

// Where the tests keep their move record in conventional memory.
constexpr pc::FarPtr kRecord{0x0100, 0x0800};

pc::Registers Multiplex(uint16_t ax) {
  pc::Registers r{};
  r.ax = ax;
  pc::Interrupt(0x2F, r);
  return r;
}

pc::Registers Driver(uint8_t function, uint16_t dx = 0) {
  pc::Registers r{};
  r.ax = pc::Word(function, 0);
  r.dx = dx;
  pc::FarCall(pc::XmsDriver::kEntry, r);
  return r;
}

uint32_t Far(uint16_t segment, uint16_t offset) { return uint32_t{segment} << 16 | offset; }

pc::Registers Move(uint32_t length, uint16_t src_handle, uint32_t src, uint16_t dst_handle, uint32_t dst) {
  auto put32 = [](uint16_t at, uint32_t v) {
    pc::PokeW(kRecord.segment, at, static_cast<uint16_t>(v));
    pc::PokeW(kRecord.segment, static_cast<uint16_t>(at + 2), static_cast<uint16_t>(v >> 16));
  };
  const uint16_t o = kRecord.offset;
  put32(o, length);
  pc::PokeW(kRecord.segment, o + 4, src_handle);
  put32(o + 6, src);
  pc::PokeW(kRecord.segment, o + 10, dst_handle);
  put32(o + 12, dst);
  pc::Registers r{};
  r.ax = 0x0B00;
  r.ds = kRecord.segment;
  r.si = kRecord.offset;
  pc::FarCall(pc::XmsDriver::kEntry, r);
  return r;
}

TEST(XmsDriver, MultiplexAnswersOnlyWhenInstalled) {
  {
    MachineFixture pc_;
    EXPECT_EQ(pc::Lo(Multiplex(0x4300).ax), 0x80);
    const pc::Registers r = Multiplex(0x4310);
    EXPECT_EQ((pc::FarPtr{r.bx, r.es}), pc::XmsDriver::kEntry);
    EXPECT_EQ(pc::PeekB(pc::XmsDriver::kEntry), 0xCB);  // RETF: there is code at the entry
  }
  pc::MachineConfig none;
  none.xms = false;
  MachineFixture pc_(none);
  EXPECT_EQ(Multiplex(0x4300).ax, 0x4300);
  const pc::Registers r = Multiplex(0x4310);
  EXPECT_EQ(r.es, 0);
  EXPECT_EQ(r.bx, 0);
  // A call to where nothing is resident returns with the registers as they were.
  pc::Registers call{};
  call.ax = 0x0800;
  pc::FarCall(pc::XmsDriver::kEntry, call);
  EXPECT_EQ(call.ax, 0x0800);
}

TEST(XmsDriver, QueryReserveReleaseAndTheirErrors) {
  pc::MachineConfig config;
  config.xms_kib = 1000;
  MachineFixture pc_(config);
  struct Step {
    uint8_t function;
    uint16_t dx;
    uint16_t ax, bl, dx_out;  // bl 0: not looked at
  };
  const Step steps[] = {
      {0x08, 0, 1000, 0, 1000},
      {0x09, 1001, 0, pc::xms::kAllAllocated, 0},  // more than is free: DX holds no handle
      {0x09, 600, 1, 0, 1},
      {0x08, 0, 400, 0, 400},
      {0x09, 0, 1, 0, 2},  // a block of 0 KiB is a valid block
      {0x09, 400, 1, 0, 3},
      {0x08, 0, 0, pc::xms::kAllAllocated, 0},
      {0x09, 0, 0, pc::xms::kAllAllocated, 0},  // but not when nothing at all is free
      {0x0A, 0, 0, pc::xms::kInvalidHandle, 0},
      {0x0A, 7, 0, pc::xms::kInvalidHandle, 7},
      {0x0A, 1, 1, 0, 1},
      {0x0A, 1, 0, pc::xms::kInvalidHandle, 1},  // released once only
      {0x08, 0, 600, 0, 600},
      {0x0C, 0, 0, pc::xms::kNotImplemented, 0},
  };
  int n = 0;
  for (const Step& s : steps) {
    const pc::Registers r = Driver(s.function, s.dx);
    EXPECT_EQ(r.ax, s.ax) << "step " << n;
    EXPECT_EQ(r.dx, s.dx_out) << "step " << n;
    if (s.bl) {
      EXPECT_EQ(pc::Lo(r.bx), s.bl) << "step " << n;
    }
    ++n;
  }
  // Handles run out after 32.
  for (int i = 0; i < 40; ++i) Driver(0x09, 0);
  EXPECT_EQ(pc::Lo(Driver(0x09, 0).bx), pc::xms::kNoFreeHandles);
}

TEST(XmsDriver, MovesCheckHandlesOffsetsAndLengths) {
  MachineFixture pc_;
  const uint16_t h = Driver(0x09, 64).dx;  // 65536 bytes
  ASSERT_EQ(h, 1);
  struct Case {
    uint32_t length;
    uint16_t src_handle;
    uint32_t src;
    uint16_t dst_handle;
    uint32_t dst;
    uint8_t error;  // 0: copied
  };
  const Case cases[] = {
      {64000, 0, Far(0xA000, 0), h, 0, 0},
      {65536, h, 0, h, 0, 0},
      {0, h, 65536, 0, Far(0x2000, 0), 0},
      {63999, 0, Far(0xA000, 0), h, 0, pc::xms::kInvalidLength},  // odd
      {2, 0, Far(0x2000, 0), h, 65536 - 2, 0},
      {4, 0, Far(0x2000, 0), h, 65536 - 2, pc::xms::kInvalidLength},
      {2, 0, Far(0x2000, 0), h, 65537, pc::xms::kInvalidDestOffset},
      {2, h, 65538, 0, Far(0x2000, 0), pc::xms::kInvalidSourceOffset},
      {2, h, 65535, 0, Far(0x2000, 0), pc::xms::kInvalidLength},
      {2, 2, 0, h, 0, pc::xms::kInvalidSourceHandle},
      {2, h, 0, 40, 0, pc::xms::kInvalidDestHandle},
      {2, 0, Far(0xFFFF, 0x0010), h, 0, pc::xms::kInvalidSourceOffset},  // past the first MiB
      {4, h, 0, 0, Far(0xFFFF, 0x000E), pc::xms::kInvalidLength},
  };
  for (const Case& c : cases) {
    const pc::Registers r = Move(c.length, c.src_handle, c.src, c.dst_handle, c.dst);
    const std::string what = "length " + std::to_string(c.length) + " from " + std::to_string(c.src) + " to " +
                             std::to_string(c.dst);
    EXPECT_EQ(r.ax, c.error ? 0 : 1) << what;
    if (c.error) {
      EXPECT_EQ(pc::Lo(r.bx), c.error) << what;
    }
  }
  // Refused moves changed nothing: the block is still the zeros it started with.
  const auto* block = pc_.machine().xms.Block(h);
  ASSERT_NE(block, nullptr);
  for (uint8_t b : *block) ASSERT_EQ(b, 0);
}

// A block reads as zeros however it comes about: small or megabytes, reserved where blocks
// were written and released before, beside one still written.
TEST(XmsDriver, EveryReservedBlockIsZerosWhereBlocksWereWrittenBefore) {
  MachineFixture pc_;
  for (uint32_t i = 0; i < 0x8000; ++i) pc::PokeB(0x2000, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 5 + 1));
  const uint16_t kept = Driver(0x09, 64).dx;
  ASSERT_EQ(Move(0x8000, 0, Far(0x2000, 0), kept, 100).ax, 1);
  for (uint16_t kib : {1, 4096, 64, 2, 4096, 1}) {
    const uint16_t h = Driver(0x09, kib).dx;
    ASSERT_NE(h, 0) << kib;
    const auto& block = *pc_.machine().xms.Block(h);
    ASSERT_EQ(block.size(), size_t{kib} * 1024);
    ASSERT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) << kib;
    // Written all over, then given back.
    for (uint32_t at = 0; at + 0x8000 <= block.size(); at += 0x8000) {
      ASSERT_EQ(Move(0x8000, 0, Far(0x2000, 0), h, at).ax, 1);
    }
    if (kib < 32) {
      ASSERT_EQ(Move(kib * 1024, 0, Far(0x2000, 0), h, 0).ax, 1);
    }
    ASSERT_NE(block[block.size() - 1], 0);
    ASSERT_EQ(Driver(0x0A, h).ax, 1);
  }
  const auto& still = *pc_.machine().xms.Block(kept);
  for (uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(still[100 + i], static_cast<uint8_t>(i * 5 + 1)) << i;
}

TEST(XmsDriver, FramesMoveThroughTheVideoWindowWithItsBanks) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  const uint16_t h = Driver(0x09, 256).dx;
  const auto& vram = pc_.machine().vga.vram();
  const std::span<uint8_t> edit = pc_.machine().vga.video_memory().Edit();
  for (uint32_t i = 0; i < 64000; ++i) edit[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(Move(64000, 0, Far(0xA000, 0), h, 64000).ax, 1);
  const auto& block = *pc_.machine().xms.Block(h);
  for (uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(block[64000 + i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(block[0], 0);
  // Back into bank 1 of the window, and the picture shows it there.
  pc::Out(0x3CD, 0x11);
  const uint64_t before = pc_.machine().Screen().serial;
  ASSERT_EQ(Move(64000, h, 64000, 0, Far(0xA000, 0)).ax, 1);
  EXPECT_EQ(pc_.machine().Screen().serial, before + 1);
  for (uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(vram[65536 + i], static_cast<uint8_t>(i * 7)) << i;
  // Out of the window, the read bank is the one read.
  pc_.machine().vga.video_memory().Edit()[2 * 65536 + 10] = 0x5A;
  pc::Out(0x3CD, 0x21);
  ASSERT_EQ(Move(64000, 0, Far(0xA000, 0), h, 0).ax, 1);
  EXPECT_EQ(block[10], 0x5A);
  EXPECT_EQ(block[11], 0);
  // A run across the start of the window: the first half into memory, the rest onto the screen.
  pc::Out(0x3CD, 0x00);
  ASSERT_EQ(Move(32, h, 64000, 0, Far(0x9FFF, 0x0000)).ax, 1);
  EXPECT_EQ(pc_.machine().memory.Read(0x9FFF0 + 15), static_cast<uint8_t>(15 * 7));
  EXPECT_EQ(vram[0], static_cast<uint8_t>(16 * 7));
  EXPECT_EQ(vram[15], static_cast<uint8_t>(31 * 7));
  // Within conventional memory, the window included.
  ASSERT_EQ(Move(16, 0, Far(0x9FFF, 0x0008), 0, Far(0x2000, 0)).ax, 1);
  EXPECT_EQ(pc::PeekB(0x2000, 7), static_cast<uint8_t>(15 * 7));
  EXPECT_EQ(pc::PeekB(0x2000, 8), static_cast<uint8_t>(16 * 7));
  // Unchained, the map mask decides which planes a byte reaches.
  pc::Out(0x3CD, 0x00);
  pc::Out(0x3C4, 4);
  pc::Out(0x3C5, 0x06);
  pc::Out(0x3C4, 2);
  pc::Out(0x3C5, 0x04);  // plane 2 only
  ASSERT_EQ(Move(2, h, 64000 + 2, 0, Far(0xA000, 100)).ax, 1);
  EXPECT_EQ(vram[4 * 100 + 2], 14);
  EXPECT_EQ(vram[4 * 100 + 1], static_cast<uint8_t>(401 * 7));
}

TEST(XmsDriver, TestsCanMakeAFunctionRefuse) {
  MachineFixture pc_;
  pc_.machine().xms.Refuse(0x09, pc::xms::kNoFreeHandles);
  pc::Registers r = Driver(0x09, 100);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(pc::Lo(r.bx), pc::xms::kNoFreeHandles);
  EXPECT_EQ(Driver(0x08).ax, 16384);  // the others still serve
  pc_.machine().xms.Refuse(0x09, 0);
  EXPECT_EQ(Driver(0x09, 100).ax, 1);
}

}  // namespace
