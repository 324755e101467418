/*
 * Calls the emulated BIOS and DOS services through pc::Interrupt, as a program would, and checks
 * the registers and flags they hand back. Call loads the registers, runs the interrupt and returns
 * them as the service left them.
 */
#include "platform/bios.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

pc::Registers Call(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Registers r{};
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::Interrupt(n, r);
  return r;
}

TEST(Bios, KeyboardServicesTestWithoutTakingAndReadInOrderAcrossTheWrap) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  EXPECT_TRUE(Call(0x16, 0x0100).flags & 0x40);  // ZF: empty
  // Twenty keys through the 16-slot ring: the slots wrap and the order holds.
  for (int i = 0; i < 20; ++i) {
    // Each key is read before the next is pushed, so the ring holds at most one key while its
    // positions move past the end and start again.
    ASSERT_TRUE(m.PushKey(static_cast<uint8_t>('a' + i), static_cast<uint8_t>(0x10 + i)));
    const pc::Registers peek = Call(0x16, 0x0100);
    EXPECT_FALSE(peek.flags & 0x40);
    EXPECT_EQ(peek.ax, pc::Word(static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>('a' + i)));
    // Function 01h only looks, 10h takes the key; both give the scan code in AH and the character
    // in AL.
    EXPECT_EQ(Call(0x16, 0x1000).ax, peek.ax);
  }
  EXPECT_EQ(m.memory.BdaW(pc::bda::kKbdHead), m.memory.BdaW(pc::bda::kKbdTail));
}

TEST(Bios, VectorsAndFontPointers) {
  MachineFixture pc_;
  pc::Registers set{};
  // Function 25h stores DS:DX as vector 60h, and 35h returns it in ES:BX.
  set.ax = 0x2560;
  set.ds = 0x1234;
  set.dx = 0x5678;
  pc::Interrupt(0x21, set);
  const pc::Registers get = Call(0x21, 0x3560);
  EXPECT_EQ(get.es, 0x1234);
  EXPECT_EQ(get.bx, 0x5678);
  struct Case {
    uint8_t bh;
    pc::FarPtr font;
  };
  for (const Case& c : {Case{3, pc::layout::kFont8x8Lower}, Case{4, pc::layout::kFont8x8Upper},
                        Case{6, pc::layout::kFont8x16}, Case{1, pc_.machine().memory.Vector(0x43)}}) {
    const pc::Registers r = Call(0x10, 0x1130, uint16_t{c.bh} << 8);
    EXPECT_EQ((pc::FarPtr{r.bp, r.es}), c.font) << int{c.bh};
  }
}

TEST(Bios, WaitServiceWaitsCxDxMicroseconds) {
  MachineFixture pc_;
  const int64_t start = pc_.machine().now_ns();
  // CX holds the high word: 000186A0h is 100000.
  const pc::Registers r = Call(0x15, 0x8600, 0, 0x0001, 0x86A0);  // 100000 us
  EXPECT_FALSE(r.flags & 1);
  EXPECT_NEAR(static_cast<double>(pc_.machine().now_ns() - start), 100e6, 20e3);
  EXPECT_TRUE(Call(0x15, 0x8700).flags & 1);  // not offered
}

}  // namespace
