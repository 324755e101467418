// The speaker driven the way the programs drive it: port writes with emulated times, then the
// rendered samples measured (pitch, shape, silence, clicks).
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace pc {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int kRate = 44100;
constexpr double kQuarterScale = 8192.0;

// Sound(hz) as the programs write it, each port access a microsecond after the last.
int64_t Sound(Speaker& speaker, uint16_t divisor, int64_t t_ns) {
  speaker.WritePitMode(0xB6, t_ns);
  speaker.WriteCounter2(static_cast<uint8_t>(divisor & 0xFF), t_ns + 1000);
  speaker.WriteCounter2(static_cast<uint8_t>(divisor >> 8), t_ns + 2000);
  speaker.WriteControl(speaker.ReadControl(t_ns + 3000) | 3, t_ns + 3000);
  return t_ns + 4000;
}

void NoSound(Speaker& speaker, int64_t t_ns) { speaker.WriteControl(0, t_ns); }

size_t SampleIndex(int64_t t_ns) { return static_cast<size_t>(t_ns * kRate / 1'000'000'000); }

int MaxStep(const std::vector<int16_t>& s, size_t from, size_t to) {
  int step = 0;
  for (size_t i = std::max<size_t>(from, 1); i < to && i < s.size(); ++i) {
    step = std::max(step, std::abs(s[i] - s[i - 1]));
  }
  return step;
}

// Sign changes with linear interpolation, in samples.
std::vector<double> Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  std::vector<double> at;
  for (size_t i = from + 1; i < to; ++i) {
    bool was_up = s[i - 1] > 0, is_up = s[i] > 0;
    if (s[i - 1] != 0 && s[i] != 0 && was_up != is_up) {
      at.push_back(static_cast<double>(i - 1) + s[i - 1] / static_cast<double>(s[i - 1] - s[i]));
    }
  }
  return at;
}

double Magnitude(const std::vector<int16_t>& s, size_t from, size_t to, double hz) {
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
    re += s[i] * std::cos(w);
    im += s[i] * std::sin(w);
  }
  return std::hypot(re, im) / static_cast<double>(to - from);
}

constexpr uint16_t kDivisor440 = 0x0A97;  // 1193182 / 2711 = 440.13 Hz
constexpr double kHz440 = Speaker::kPitHz / kDivisor440;

TEST(Speaker, Sound440IsAClean440HzSquare) {
  Speaker speaker(kRate);
  Sound(speaker, kDivisor440, 0);
  EXPECT_TRUE(speaker.audible());
  std::vector<int16_t> s;
  speaker.RenderUntil(1000 * kMs, &s);
  ASSERT_EQ(s.size(), static_cast<size_t>(kRate));

  std::vector<double> crossings = Crossings(s, 0, s.size());
  EXPECT_NEAR(static_cast<double>(crossings.size()), 2 * kHz440, 2.0);
  ASSERT_GT(crossings.size(), 100u);
  double half_periods = static_cast<double>(crossings.size() - 1);
  double measured_hz = half_periods / 2 / ((crossings.back() - crossings.front()) / kRate);
  EXPECT_NEAR(measured_hz, kHz440, 0.2);

  // A square: odd harmonics at 1/3, 1/5, ... and no even ones; about a quarter of full scale.
  const size_t from = SampleIndex(10 * kMs);
  double h1 = Magnitude(s, from, s.size(), kHz440);
  double h2 = Magnitude(s, from, s.size(), 2 * kHz440);
  double h3 = Magnitude(s, from, s.size(), 3 * kHz440);
  EXPECT_NEAR(h3 / h1, 1.0 / 3, 0.03);
  EXPECT_LT(h2 / h1, 0.01);
  EXPECT_NEAR(h1, kQuarterScale * 2 / std::numbers::pi, kQuarterScale * 0.05);
  auto [lo, hi] = std::minmax_element(s.begin() + static_cast<std::ptrdiff_t>(from), s.end());
  EXPECT_NEAR(*hi, kQuarterScale, 100);
  EXPECT_NEAR(*lo, -kQuarterScale, 100);
}

TEST(Speaker, StartAndStopRampWithoutClicksThenExactSilence) {
  // 50 Hz: no edge of the square itself in the first or last 5 ms, so any big step is a click.
  Speaker speaker(kRate);
  Sound(speaker, 23864, 0);
  const int64_t stop_ns = 505 * kMs;  // a quarter into a period: the wave is high
  NoSound(speaker, stop_ns);
  EXPECT_FALSE(speaker.audible());
  std::vector<int16_t> s;
  speaker.RenderUntil(600 * kMs, &s);

  const int hard_edge = static_cast<int>(kQuarterScale);  // silence to full level at once
  EXPECT_LT(MaxStep(s, 0, SampleIndex(5 * kMs)), hard_edge / 20);
  EXPECT_LT(MaxStep(s, SampleIndex(stop_ns), SampleIndex(stop_ns + 5 * kMs)), hard_edge / 20);
  EXPECT_GT(s[SampleIndex(stop_ns) - 1], kQuarterScale * 0.9);  // still playing when stopped
  for (size_t i = SampleIndex(stop_ns + 2 * kMs) + 2; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST(Speaker, ChangesAreHeardAtTheirOwnTime) {
  Speaker speaker(kRate);
  Sound(speaker, kDivisor440, 100 * kMs);
  NoSound(speaker, 300 * kMs);
  std::vector<int16_t> s;
  speaker.RenderUntil(150 * kMs, &s);  // drawn late and in uneven pieces
  speaker.RenderUntil(150 * kMs, &s);
  speaker.RenderUntil(400 * kMs, &s);
  ASSERT_EQ(s.size(), SampleIndex(400 * kMs));

  auto first_sound = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
  ASSERT_NE(first_sound, s.end());
  EXPECT_NEAR(static_cast<double>(first_sound - s.begin()), SampleIndex(100 * kMs), 2);
  auto last_sound = std::find_if(s.rbegin(), s.rend(), [](int16_t v) { return v != 0; });
  EXPECT_NEAR(static_cast<double>(s.rend() - last_sound), SampleIndex(302 * kMs), 2);
}

// Rendering without keeping the samples (no sink) moves the speaker on exactly as rendering
// does: what it renders afterwards, mid-tone, mid-ramp or in silence, is the same sample for
// sample as from a speaker that rendered all along.
TEST(Speaker, RenderingWithoutKeepingMovesOnAsRendering) {
  auto play = [](Speaker& speaker) {
    Sound(speaker, kDivisor440, 20 * kMs);
    Sound(speaker, 1356, 130 * kMs);
    NoSound(speaker, 251 * kMs);
    Sound(speaker, 23864, 300 * kMs);
  };
  for (const int64_t until_ns : {10 * kMs, 131 * kMs, 252 * kMs, 280 * kMs, 333 * kMs}) {
    Speaker kept(kRate), discarded(kRate);
    play(kept);
    play(discarded);
    std::vector<int16_t> all, after;
    kept.RenderUntil(400 * kMs, &all);
    for (int64_t t = 0; t < until_ns; t += 7 * kMs) discarded.RenderUntil(std::min(t + 7 * kMs, until_ns), nullptr);
    discarded.RenderUntil(400 * kMs, &after);
    ASSERT_EQ(after.size(), all.size() - SampleIndex(until_ns)) << until_ns;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), all.begin() + static_cast<ptrdiff_t>(SampleIndex(until_ns))))
        << "after discarding until " << until_ns / kMs << " ms";
  }
}

TEST(Speaker, FrequencyChangeKeepsThePhase) {
  Speaker speaker(kRate);
  Sound(speaker, kDivisor440, 0);
  // At 102 ms the 440 Hz wave is in its low half: restarting the wave there would jump to high.
  const int64_t change_ns = 102 * kMs;
  ASSERT_GT(std::fmod(change_ns * 1e-9 * kHz440, 1.0), 0.6);
  Sound(speaker, 1356, change_ns);  // 880 Hz
  std::vector<int16_t> s;
  speaker.RenderUntil(200 * kMs, &s);

  const int own_edges = MaxStep(s, SampleIndex(20 * kMs), SampleIndex(100 * kMs));
  EXPECT_GT(own_edges, kQuarterScale * 0.5);
  EXPECT_LE(MaxStep(s, SampleIndex(change_ns - 5 * kMs), SampleIndex(change_ns + 5 * kMs)),
            own_edges);
  // No dip either: the level around the change stays that of the tone.
  for (size_t i = SampleIndex(change_ns) - 3; i < SampleIndex(change_ns) + 3; ++i) {
    EXPECT_GT(std::abs(s[i]), kQuarterScale * 0.9) << i;
  }
  std::vector<double> after = Crossings(s, SampleIndex(110 * kMs), SampleIndex(200 * kMs));
  EXPECT_NEAR(static_cast<double>(after.size()), 2 * 880.1 * 0.09, 2.0);
}

struct ToneCase {
  const char* name;
  uint8_t mode_command;
  int divisor;  // -1: no count written after the mode command
  uint8_t control;
  bool audible;
  bool heard;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class SpeakerConditions : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SpeakerConditions, ToneOnlyWhenGatedConnectedAndPeriodic) {
  const ToneCase& c = GetParam();
  Speaker speaker(kRate);
  speaker.WritePitMode(c.mode_command, 0);
  if (c.divisor >= 0) {
    bool two_bytes = (c.mode_command & 0x30) == 0x30;
    speaker.WriteCounter2(static_cast<uint8_t>(c.divisor & 0xFF), 1000);
    if (two_bytes) speaker.WriteCounter2(static_cast<uint8_t>(c.divisor >> 8), 2000);
  }
  speaker.WriteControl(c.control, 3000);
  EXPECT_EQ(speaker.audible(), c.audible);
  std::vector<int16_t> s;
  speaker.RenderUntil(100 * kMs, &s);
  int loudest = 0;
  for (int16_t v : s) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  if (c.heard) {
    EXPECT_GT(loudest, c.mode_command == 0xB4 ? 200 : kQuarterScale / 2);  // mode 2: thin pulses
  } else {
    EXPECT_EQ(loudest, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpeakerConditions,
    ::testing::Values(ToneCase{"Mode3", 0xB6, kDivisor440, 3, true, true},
                      ToneCase{"Mode2Pulses", 0xB4, 100, 3, true, true},
                      ToneCase{"Mode3Alias7", 0xBE, kDivisor440, 3, true, true},
                      ToneCase{"LowByteOnly", 0x96, 0x97, 3, true, true},
                      ToneCase{"Mode0OneShot", 0xB0, kDivisor440, 3, false, false},
                      ToneCase{"GateOnly", 0xB6, kDivisor440, 1, false, false},
                      ToneCase{"DataOnly", 0xB6, kDivisor440, 2, false, false},
                      ToneCase{"NoCountYet", 0xB6, -1, 3, false, false},
                      ToneCase{"Ultrasonic", 0xB6, 50, 3, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Speaker, PortReads) {
  Speaker speaker(kRate);
  // Refresh toggles every 15.085 us.
  EXPECT_NE(speaker.ReadControl(1000) & 0x10, speaker.ReadControl(16085) & 0x10);
  EXPECT_EQ(speaker.ReadControl(1000) & 0x10, speaker.ReadControl(31170) & 0x10);

  // Counter 2's output follows the square at about 1000 Hz while gated.
  speaker.WritePitMode(0xB6, 0);
  speaker.WriteCounter2(1193 & 0xFF, 0);
  speaker.WriteCounter2(1193 >> 8, 0);
  speaker.WriteControl(0x01, 0);
  int toggles = 0;
  bool was_high = speaker.ReadControl(0) & 0x20;
  for (int64_t t = 0; t < 10 * kMs; t += 10'000) {
    bool high = speaker.ReadControl(t) & 0x20;
    toggles += high != was_high;
    was_high = high;
  }
  EXPECT_NEAR(toggles, 20, 1);
  EXPECT_EQ(speaker.ReadControl(10 * kMs) & 0x0F, 0x01);
  speaker.WriteControl(0x02, 10 * kMs);
  for (int64_t t = 10 * kMs; t < 11 * kMs; t += 10'000) ASSERT_TRUE(speaker.ReadControl(t) & 0x20);
  EXPECT_EQ(speaker.ReadControl(11 * kMs) & 0x0F, 0x02);

  // Mode 2 counts down once per clock: 100 clocks after loading 1000 it reads 900, low byte
  // first, and a latched count stays put until both bytes are read.
  speaker.WritePitMode(0xB4, 20 * kMs);
  speaker.WriteCounter2(1000 & 0xFF, 20 * kMs);
  speaker.WriteCounter2(1000 >> 8, 20 * kMs);
  const int64_t clock_ns = 838;  // 1 / 1.193182 MHz, rounded down
  speaker.WritePitMode(0x80, 20 * kMs + 101 * clock_ns);
  uint8_t low = speaker.ReadCounter2(20 * kMs + 300 * clock_ns);
  uint8_t high = speaker.ReadCounter2(20 * kMs + 400 * clock_ns);
  EXPECT_EQ(low | high << 8, 900);
  low = speaker.ReadCounter2(20 * kMs + 501 * clock_ns);
  high = speaker.ReadCounter2(20 * kMs + 501 * clock_ns);
  EXPECT_EQ(low | high << 8, 500);
}

}  // namespace
}  // namespace pc
