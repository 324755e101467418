/*
 * Runs the keys routines against an emulated PC and checks both what they return and what they do
 * to the machine. Key presses go in through PushKey, while port writes and interrupt calls come
 * back as recorded lists. Time is the machine's own emulated clock, so a one-second delay can be
 * compared to the nanosecond.
 */
#include "modules/keys/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"

namespace {
using pc::PortWrite;

class KeysTest : public ::testing::Test {
 protected:
  testing_support::MachineFixture pc_;
};

// Whatever is typed ahead: KeyPressed sees it without taking it (asked twice), ReadKey returns
// the first key's character and scan code, and drops the rest.
TEST_F(KeysTest, ReadKeyReturnsTheFirstKeyTypedAheadAndDropsTheRestKeyPressedTakesNone) {
  struct Key {
    uint8_t ch, scan;
  };
  struct Case {
    const char* what;
    std::vector<Key> typed;
  };
  const Case cases[] = {
      {"a letter", {{'a', 0x1E}}},
      {"Esc", {{27, 0x01}}},
      {"cursor up: character 0, scan code 72", {{0, 72}}},
      {"three letters", {{'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}}},
      {"cursor up before a letter", {{0, 72}, {'x', 0x2D}}},
  };
  for (const Case& c : cases) {
    for (const Key& k : c.typed) ASSERT_TRUE(pc_.machine().PushKey(k.ch, k.scan)) << c.what;
    EXPECT_TRUE(keys::KeyPressed()) << c.what;
    EXPECT_TRUE(keys::KeyPressed()) << c.what;
    uint8_t scan = 0;
    EXPECT_EQ(keys::ReadKey(scan), c.typed[0].ch) << c.what;
    EXPECT_EQ(scan, c.typed[0].scan) << c.what;
    EXPECT_FALSE(keys::KeyPressed()) << c.what;
  }
}

// ReadKey starts on an empty buffer here, so it can return only if emulated time moves on and the
// host is polled while it waits.
TEST_F(KeysTest, ReadKeyWaitsForAKeyThatArrivesLater) {
  // A host that types a key once 50 ms of emulated time have passed.
  struct LateTyper : pc::Host {
    bool typed = false;
    int64_t NextEventNs(int64_t) const override { return typed ? INT64_MAX : 50'000'000; }
    void Poll(pc::Machine& m) override {
      // typed takes PushKey's result, so a refused key would be tried again at the next poll.
      if (!typed && m.now_ns() >= 50'000'000) typed = m.PushKey('x', 0x2D);
    }
    void Retrace(pc::Machine&, int64_t) override {}
  } host;
  pc_.machine().host = &host;
  uint8_t scan = 0;
  EXPECT_EQ(keys::ReadKey(scan), 'x');
  EXPECT_GE(pc_.machine().now_ns(), 50'000'000);
  EXPECT_LT(pc_.machine().now_ns(), 51'000'000);  // the spin jumped straight to the key
  // host is a local, so the machine must let go of it before it ends. The checks above are EXPECT,
  // not ASSERT, so a failure still gets here.
  pc_.machine().host = nullptr;
}

TEST_F(KeysTest, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc_.machine().PushKey('a', 0x1E)) << i;
  EXPECT_FALSE(pc_.machine().PushKey('b', 0x30));
}

TEST_F(KeysTest, SoundAndNoSoundPortWrites) {
  struct Case {
    uint16_t hz;
    uint8_t lo, hi;
  };
  // The divisor is the timer's 1,193,180 Hz clock over hz, rounded down and sent low byte first:
  // 440 gives 2711 = 0x0A97, 1000 gives 1193 = 0x04A9.
  for (const Case c : {Case{440, 0x97, 0x0A}, Case{1000, 0xA9, 0x04}}) {
    auto& trace = pc_.TracePorts();
    keys::Sound(c.hz);
    EXPECT_EQ(trace, (std::vector<PortWrite>{{0x42, c.lo, false}, {0x42, c.hi, false}, {0x61, 3, false}}))
        << c.hz;
  }
  auto& trace = pc_.TracePorts();
  keys::NoSound();
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x61, 0, false}}));
}

TEST_F(KeysTest, StartUpProgramsTheTimerUnlessSilent) {
  auto& trace = pc_.TracePorts();
  keys::StartUp();
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x43, 0xB6, false}}));
  trace.clear();
  keys::StartUp(keys::Variant::kSilent);
  EXPECT_TRUE(trace.empty());
}

TEST_F(KeysTest, DelayAsksTheBiosForMicrosecondsAndWaitsThatLong) {
  auto& calls = pc_.TraceInterrupts();
  const int64_t before = pc_.machine().now_ns();
  keys::Delay(1000);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].number, 0x15);
  EXPECT_EQ(calls[0].regs.ax >> 8, 0x86);
  // CX:DX holds the count in microseconds: 15 * 65536 + 16960 = 1,000,000 for 1000 ms.
  EXPECT_EQ(calls[0].regs.cx, 15);
  EXPECT_EQ(calls[0].regs.dx, 16960);
  EXPECT_EQ(pc_.machine().now_ns() - before, 1'000'000'000);
  const int64_t t = pc_.machine().now_ns();
  keys::Delay(0);
  EXPECT_EQ(pc_.machine().now_ns(), t);
}

TEST_F(KeysTest, GetVectorReadsTheFontVector) {
  pc::FarPtr p;
  keys::GetVector(0x1F, p);
  EXPECT_EQ(p, pc_.machine().memory.Vector(0x1F));
  EXPECT_NE(p.segment, 0);
}

}  // namespace
