// The PC speaker: PIT counter 2 and system control port B.
//   0x42  counter 2: the count, read and written by the access mode of the last command
//   0x43  (claimed by the Pit) its commands for counter 2 arrive here as WritePitMode
//   0x61  port B: bit 0 gates counter 2, bit 1 connects it to the speaker
//
// The register side answers port reads at once. The sound side is a timeline: every write that
// changes what the cone does is queued with its emulated time, and RenderUntil turns the timeline
// into samples later, so a change written at t is heard at t however late the audio is drawn.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/device.h"

namespace pc {

class Speaker : public Device {
 public:
  static constexpr double kPitHz = 1193182.0;

  // Rates outside 8000..192000 Hz are clamped into that range.
  static constexpr int kDefaultSampleRate = 44100;
  explicit Speaker(int sample_rate = kDefaultSampleRate);

  // Power-on state: counter 2 without a count, port 0x61 zero, silence, emulated time 0.
  void Reset();

  // Port 0x43. Only commands for counter 2 matter (0xB6: counter 2, low then high byte, mode 3).
  // A mode command stops the counter until a new count is written; a latch command (access 0)
  // freezes the count for reading. Counting is always binary.
  void WritePitMode(uint8_t value, int64_t t_ns);
  // Port 0x42: the count, by the access mode of the last mode command. In low/high mode the new
  // divisor takes effect once the high byte is written. A count of 0 means 65536.
  void WriteCounter2(uint8_t value, int64_t t_ns);
  // Port 0x61: bit 0 gates counter 2, bit 1 connects its output to the speaker.
  void WriteControl(uint8_t value, int64_t t_ns);

  // Port 0x61: bits 0..3 as written; bit 4 toggles every 15.085 us (memory refresh); bit 5 is
  // counter 2's output (the square wave's level at t_ns while gated, otherwise high).
  uint8_t ReadControl(int64_t t_ns) const;
  // Port 0x42: the count (or the latched count) by the access mode, alternating low and high
  // bytes in low/high mode.
  uint8_t ReadCounter2(int64_t t_ns);

  // Appends signed 16-bit mono samples from the end of the last render up to emulated time t_ns.
  // Sample n stands for time n / sample_rate; times never go backwards. Without `out` the
  // speaker moves on just the same, and the samples are not kept.
  void RenderUntil(int64_t t_ns, std::vector<int16_t>* out);

  // Device
  std::string_view name() const override { return "speaker"; }
  void Attach(Bus& bus) override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t v) override;
  void Describe(inspect::Snapshot& snapshot) const override;

  int sample_rate() const { return sample_rate_; }
  // The registers ask for a tone: gate and data on, a count loaded, counter 2 in mode 2 or 3.
  // (A count above the audible range still renders as silence.)
  bool audible() const;

 private:
  // What the speaker cone is asked to do.
  struct Tone {
    bool on = false;
    uint32_t divisor = 65536;
    uint8_t mode = 3;
    bool operator==(const Tone&) const = default;
  };
  struct Change {
    int64_t sample;
    Tone tone;
  };

  Tone CurrentTone() const;
  void QueueTone(int64_t t_ns);
  void ApplyTone(const Tone& tone);
  int64_t ClampTime(int64_t t_ns);
  int64_t ClocksSinceStart(int64_t t_ns) const;
  uint16_t CountAt(int64_t t_ns) const;
  int64_t SampleAt(int64_t t_ns) const;

  int sample_rate_;
  Bus* bus_ = nullptr;

  // Registers.
  uint8_t control_ = 0;  // port 0x61 bits 0..3
  uint8_t mode_ = 3;     // counter 2 mode, 0..5
  uint8_t access_ = 3;   // 1 low byte, 2 high byte, 3 low then high
  bool loaded_ = false;  // a count has been written since the last mode command
  uint32_t divisor_ = 65536;
  bool write_high_next_ = false;
  uint8_t low_byte_ = 0;
  bool read_high_next_ = false;
  bool latched_ = false;
  uint16_t latch_ = 0;
  int64_t count_start_ns_ = 0;  // the counter (re)started here: count loaded or gate raised
  int64_t last_time_ns_ = 0;

  // Timeline.
  std::deque<Change> changes_;
  Tone queued_tone_;  // the tone after the last queued change

  // Synthesis.
  int64_t sample_pos_ = 0;   // next sample to render
  double phase_ = 0.0;       // position in the wave's period, 0..1, high first
  double phase_step_ = 0.0;  // periods per sample
  double duty_ = 0.5;        // high part of the period
  double gain_ = 0.0;        // envelope 0..1
  double target_gain_ = 0.0;
  double gain_step_ = 0.0;
};

}  // namespace pc
