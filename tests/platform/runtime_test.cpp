// The language run time: rounding and conversion of reals, Str, Random, and the run-time error
// that ends a program.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

TEST(RunTime, RandomStartsFromAFixedState) {
  rt::SetRandSeed(0);
  std::vector<uint16_t> a, b;
  for (int i = 0; i < 50; ++i) a.push_back(rt::Random(500));
  rt::SetRandSeed(0);
  for (int i = 0; i < 50; ++i) b.push_back(rt::Random(500));
  EXPECT_EQ(a, b);
  for (uint16_t v : a) EXPECT_LT(v, 500);
  EXPECT_EQ(rt::Random(0), 0);
}

TEST(RunTime, RoundHalvesToEvenTruncAndFracKeepTheSign) {
  struct Case {
    long double x;
    int32_t round, trunc;
  };
  const Case cases[] = {{0.5L, 0, 0}, {1.5L, 2, 1}, {2.5L, 2, 2}, {-0.5L, 0, 0}, {-1.5L, -2, -1},
                        {0.575L, 1, 0}, {18.5L, 18, 18}, {-2.7L, -3, -2}, {-0.7L, -1, 0},
                        // Only extended precision tells these from the half and the whole.
                        {0.5L + 0x1p-60L, 1, 0}, {3.0L - 0x1p-62L, 3, 2}, {-3.0L + 0x1p-62L, -3, -2},
                        // The ends of the range.
                        {2147483647.4L, 2147483647, 2147483647}, {-2147483648.5L, INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    EXPECT_EQ(rt::Round(c.x), c.round) << static_cast<double>(c.x);
    EXPECT_EQ(rt::Trunc(c.x), c.trunc) << static_cast<double>(c.x);
  }
  EXPECT_EQ(rt::Trunc(2147483647.9L), 2147483647);  // would round out of range
  EXPECT_EQ(rt::Trunc(-2147483648.9L), INT32_MIN);
  EXPECT_DOUBLE_EQ(rt::Frac(-2.75), -0.75);
  EXPECT_DOUBLE_EQ(rt::Frac(2.75), 0.75);
  EXPECT_EQ(rt::Frac(-2.75L), -0.75L);
  EXPECT_EQ(rt::Frac(3.0L - 0x1p-62L), 1.0L - 0x1p-62L);
  EXPECT_EQ(rt::Frac(-3.0L + 0x1p-62L), -1.0L + 0x1p-62L);
  EXPECT_EQ(rt::Frac(1e30L), 0.0L);
}

TEST(RunTime, RoundTruncAndFracAgreeWithTheLibraryAcrossTheRange) {
  // Halves, near-halves and plain values at every magnitude up to the end of the range.
  uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const long double magnitude = std::ldexp(1.0L, static_cast<int>(state >> 59));  // up to 2^31
    const long double unit = static_cast<long double>(state >> 11) / 9007199254740992.0L;
    long double x = (unit - 0.5L) * magnitude;
    if (i % 3 == 1) x = std::round(x * 2) / 2;                  // a half or whole
    if (i % 3 == 2) x = std::nextafter(std::round(x * 2) / 2, 0.0L);
    ASSERT_EQ(rt::Round(x), static_cast<int64_t>(std::nearbyint(x))) << static_cast<double>(x);
    ASSERT_EQ(rt::Trunc(x), static_cast<int64_t>(std::trunc(x))) << static_cast<double>(x);
    ASSERT_EQ(rt::Frac(x), x - std::trunc(x)) << static_cast<double>(x);
  }
}

TEST(RunTime, StrOfARealIsRightAlignedInItsWidthWithHalvesToEven) {
  const struct {
    long double value;
    int width, decimals;
    std::string text;
  } cases[] = {{3.14159L, 7, 3, "  3.142"},
               {-0.125L, 0, 2, "-0.12"},  // exactly a half: to even
               {2.5L, 1, 0, "2"},
               {-1234.5678L, 3, 1, "-1234.6"},  // wider than its width
               {1.5L, 100, 1, std::string(97, ' ') + "1.5"},  // longer than any number
               {1.5L, 1000, 1, std::string(252, ' ') + "1.5"},  // the width is at most 255
               {1e30L, 0, 0, "1000000000000000000024696061952"}};  // the long double's own digits
  for (const auto& c : cases) EXPECT_EQ(rt::Str(c.value, c.width, c.decimals), c.text) << c.text;
}

TEST(RunTime, OutOfRangeEndsTheProgramWithRunTimeError207) {
  MachineFixture pc_;
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    int32_t (*convert)(long double);
    long double x;
  } cases[] = {{rt::Round, 1e12L},         {rt::Round, 2147483647.5L}, {rt::Round, -2147483648.6L},
               {rt::Round, nan},           {rt::Trunc, 2147483648.0L}, {rt::Trunc, -2147483649.0L},
               {rt::Trunc, -1e30L},        {rt::Trunc, nan}};
  for (const auto& c : cases) {
    try {
      c.convert(c.x);
      ADD_FAILURE() << "no exit for " << static_cast<double>(c.x);
    } catch (const pc::ProgramExit& e) {
      EXPECT_EQ(e.code, 207);
    }
  }
}

// The SSE unit's conversions of a Real give rt::Round's and rt::Trunc's integers:
// halves either way, both signs, around the range where the SSE unit converts and beyond it.
TEST(Runtime, RoundRealAndTruncRealAreRoundAndTrunc) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 7999.5, -7999.5,
                                0x1p30 - 0.5, 0x1p30, -0x1p30, 0x1p30 + 0.5, 2147483647.4, -2147483648.4, 1e-300};
  std::mt19937 gen(3);
  for (int n = 0; n < 20000; ++n) {
    const double magnitude = std::ldexp(1.0, static_cast<int>(gen() % 33) - 2);
    const double v = std::uniform_real_distribution<double>(-magnitude, magnitude)(gen);
    values.push_back(v);
    values.push_back(std::nearbyint(v) + 0.5);  // a half
  }
  for (double v : values) {
    ASSERT_EQ(rt::RoundReal(v), rt::Round(v)) << v;
    ASSERT_EQ(rt::TruncReal(v), rt::Trunc(v)) << v;
  }
  // Beyond the 32-bit range, as rt's: run-time error 207.
  EXPECT_EQ(testing_support::ExitCodeOf([] { (void)rt::RoundReal(3e9); }), 207);
  EXPECT_EQ(testing_support::ExitCodeOf([] { (void)rt::TruncReal(std::nan("")); }), 207);
}

}  // namespace
