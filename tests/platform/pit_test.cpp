#include "platform/pit.h"

#include <gtest/gtest.h>

#include <vector>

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

// The 64-bit cycle arithmetic that the timer and the beam position run on equals the 128-bit
// quotients it replaces, at the edges of a second, of a cycle, of long runs, and before t = 0.
TEST(CycleArithmetic, EqualsThe128BitQuotients) {
  using I128 = __int128;
  const int64_t clocks[] = {pc::Pit::kInputHz, 25'175'000, 28'322'000, 1, 999'999'999};
  std::vector<int64_t> times = {0, 1, -1, 999'999'999, 1'000'000'000, 1'000'000'001, -999'999'999,
                                -1'000'000'000, int64_t{86400} * pc::kNsPerSecond,
                                int64_t{366} * pc::kNsPerSecond + 7, int64_t{1} << 50, int64_t{1} << 60};
  uint64_t x = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    times.push_back(static_cast<int64_t>(x >> (4 + i % 30)) * (i % 5 == 0 ? -1 : 1));
  }
  for (const int64_t hz : clocks) {
    for (const int64_t t : times) {
      SCOPED_TRACE(testing::Message() << "hz " << hz << " t " << t);
      const I128 cycles = I128{t} * hz / pc::kNsPerSecond;
      ASSERT_EQ(pc::CyclesAt(t, hz), static_cast<int64_t>(cycles));
      // Cycle numbers of that size, and the ones either side, back to time.
      for (const int64_t n : {static_cast<int64_t>(cycles) - 1, static_cast<int64_t>(cycles),
                              static_cast<int64_t>(cycles) + 1}) {
        if (I128{n} * pc::kNsPerSecond / hz > INT64_MAX / 2) continue;
        ASSERT_EQ(pc::CycleTimeNs(n, hz), static_cast<int64_t>((I128{n} * pc::kNsPerSecond + hz - 1) / hz)) << n;
      }
    }
  }
}
