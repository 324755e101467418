#include "platform/pit.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/support/test_support.h"

#include "platform/clock.h"

namespace {

constexpr int64_t kMidday = int64_t{12} * 3600 * pc::kNsPerSecond;

uint16_t LatchedCounter0(pc::Pit& pit, int64_t latch_ns, int64_t read_ns) {
  pit.Write(0x43, 0x00, latch_ns);
  const uint8_t lo = pit.Read(0x40, read_ns);
  return static_cast<uint16_t>(pit.Read(0x40, read_ns) << 8 | lo);
}

TEST(Pit, Counter0CountsDownOncePerTickFromTheTimeOfDay) {
  pc::Speaker speaker;
  pc::Pit pit(speaker, kMidday);
  const int64_t start_counts = 43200LL * pc::Pit::kInputHz;
  EXPECT_EQ(pit.Ticks(0), start_counts / 65536);
  EXPECT_EQ(LatchedCounter0(pit, 0, 0), 0xFFFF - start_counts % 65536);
  // 1 ms later it has counted 1193 input clocks further down.
  const int c0 = LatchedCounter0(pit, 0, 0), c1 = LatchedCounter0(pit, 1'000'000, 1'000'000);
  EXPECT_EQ((c0 - c1 + 65536) % 65536, 1193);
  // The next tick is where the counter wraps, and it lies within one tick period.
  const int64_t next = pit.NextTickNs(0);
  EXPECT_EQ(pit.Ticks(next), pit.Ticks(0) + 1);
  EXPECT_EQ(pit.Ticks(next - 1), pit.Ticks(0));
  EXPECT_LE(next, 54'925'500);
}

TEST(Pit, LatchedCountHoldsUntilBothBytesAreRead) {
  pc::Speaker speaker;
  pc::Pit pit(speaker, 0);
  pit.Write(0x43, 0x00, 0);  // latched at t = 0: 0xFFFF
  EXPECT_EQ(pit.Read(0x40, 5'000'000), 0xFF);
  EXPECT_EQ(pit.Read(0x40, 9'000'000), 0xFF);
  // Without a latch command each byte is read from the running count, as on the chip.
  const int64_t t = 10'000'000;  // 11931 clocks: 0xFFFF - 11931 = 0xD164
  EXPECT_EQ(pit.Read(0x40, t), 0x64);
  EXPECT_EQ(pit.Read(0x40, t + 3'000'000), 0xC3);  // 15510 clocks: 0xC369
  EXPECT_TRUE(pc::Pit::IsLatchCommand(0x43, 0x00));
  EXPECT_FALSE(pc::Pit::IsLatchCommand(0x43, 0xB6));
}

// Through the machine's ports: the PIT's command port reaches counter 2, which with its gate
// is the speaker's.
TEST(Pit, Counter2AndTheGateAreTheSpeakers) {
  testing_support::MachineFixture pc_;
  const pc::Speaker& speaker = pc_.machine().speaker;
  pc::Out(0x43, 0xB6);
  pc::Out(0x42, 0xA9);
  pc::Out(0x42, 0x0A);  // 0x0AA9: 437 Hz
  EXPECT_FALSE(speaker.audible());
  pc::Out(0x61, 0x03);
  EXPECT_TRUE(speaker.audible());
  EXPECT_EQ(pc::In(0x61) & 0x0F, 0x03);
  pc::Out(0x43, 0x80);  // counter 2 latched: the count read back low, high
  const uint8_t low = pc::In(0x42);
  const uint16_t count = static_cast<uint16_t>(pc::In(0x42) << 8 | low);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 0x0AA9);
}

}  // namespace
