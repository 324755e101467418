// The headless session around a machine: what reaches the files.
#include "platform/frontend/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/test_support.h"

namespace {
using pc::frontend::Options;
using pc::frontend::Session;

// Takes 16-bit samples from everything past a 44-byte header; the unsigned subtraction needs at
// least 44 bytes.
std::vector<int16_t> WavSamples(const std::string& bytes) {
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

TEST(Session, SpeakerToneReachesTheWavAtItsPitchAndStopsOnNoSound) {
  const std::string dir = testing_support::TempDir("wav");
  Options options;
  options.headless = true;
  options.audio_path = dir + "/tone.wav";
  Session session(options, "test", {}, nullptr);
  std::string error;
  ASSERT_TRUE(session.Open(&error)) << error;
  pc::MachineConfig config;
  config.host = &session;
  pc::Machine machine(config);
  session.Attach(&machine);

  // Int 15h, AH=86h waits CX:DX microseconds: 1000 ms is 1,000,000 = 0xF4240, so CX = 0x000F and
  // DX = 0x4240.
  auto wait_ms = [](uint32_t ms) {
    pc::Registers r{};
    r.ax = 0x8600;
    r.cx = static_cast<uint16_t>(ms * 1000 >> 16);
    r.dx = static_cast<uint16_t>(ms * 1000);
    pc::Interrupt(0x15, r);
  };
  pc::Out(0x43, 0xB6);  // counter 2, square wave
  // The divisor 2711 is 0x0A97, sent low byte first as mode byte 0xB6 demands.
  pc::Out(0x42, 0x97);  // 1193180 / 440 = 2711
  pc::Out(0x42, 0x0A);
  // Bit 0 gates counter 2 and bit 1 connects it to the speaker; the tone needs both.
  pc::Out(0x61, 3);
  wait_ms(1000);
  pc::Out(0x61, 0);
  wait_ms(500);
  ASSERT_TRUE(session.Finish(machine, &error)) << error;

  const std::vector<int16_t> s = WavSamples(testing_support::ReadFile(options.audio_path));
  // 66150 samples, give or take 441 (10 ms). Stopping here on a short file keeps the indexing
  // below in bounds.
  ASSERT_NEAR(static_cast<double>(s.size()), 1.5 * 44100, 44100 * 0.01);
  // Rising zero crossings in the tone's second: one per period.
  int rises = 0;
  // Zero counts as the upper side, so a crossing that lands on it is counted once.
  for (size_t i = 1; i < 44100; ++i) rises += s[i - 1] < 0 && s[i] >= 0;
  EXPECT_NEAR(rises, 440, 2);
  int peak = 0;
  for (size_t i = 0; i < 44100; ++i) peak = std::max(peak, std::abs(int{s[i]}));
  EXPECT_GT(peak, 4000);
  // Silence after NoSound (past the short fade-out).
  for (size_t i = 44100 + 44100 / 50; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

}  // namespace
