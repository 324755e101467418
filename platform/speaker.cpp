#include "platform/speaker.h"

#include <algorithm>
#include <cmath>

#include "platform/inspect/snapshot.h"

namespace pc {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kPitClocksPerSecond = 1193182;
constexpr int64_t kRefreshToggleNs = 15085;

// A quarter of full scale leaves room for the mixer and does not shout.
constexpr double kAmplitude = 8192.0;
// Starting or stopping a tone ramps the level over this long instead of clicking.
constexpr double kRampSeconds = 0.002;
constexpr double kHighestToneHz = 20000.0;
// Without a front end drawing the sound, the timeline would grow for ever; beyond this many
// pending changes the oldest are applied without being heard.
constexpr size_t kMaxQueuedChanges = 1 << 16;

// RATE per second over NS nanoseconds, without overflowing for long runs.
int64_t Scale(int64_t ns, int64_t rate) {
  return ns / kNsPerSecond * rate + ns % kNsPerSecond * rate / kNsPerSecond;
}

// Polynomial band-limited step residual for an edge at phase 0 (rising by 2), DT the phase step
// per sample. Smooths the edge over two samples so the square does not alias.
double BlepResidual(double t, double dt) {
  if (t < dt) {
    double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

void Speaker::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimPorts(0x42, 1, this);
  bus.ClaimPorts(0x61, 1, this);
}

uint8_t Speaker::In(uint16_t port) {
  return port == 0x42 ? ReadCounter2(bus_->Now()) : ReadControl(bus_->Now());
}

void Speaker::Out(uint16_t port, uint8_t v) {
  if (port == 0x42) {
    WriteCounter2(v, bus_->CatchUp());
  } else {
    WriteControl(v, bus_->CatchUp());
  }
}

Speaker::Speaker(int sample_rate) : sample_rate_(std::clamp(sample_rate, 8000, 192000)) {
  gain_step_ = 1.0 / (kRampSeconds * sample_rate_);
}

void Speaker::Reset() { *this = Speaker(sample_rate_); }

int64_t Speaker::ClampTime(int64_t t_ns) {
  last_time_ns_ = std::max(last_time_ns_, t_ns);
  return last_time_ns_;
}

int64_t Speaker::SampleAt(int64_t t_ns) const { return t_ns <= 0 ? 0 : Scale(t_ns, sample_rate_); }

int64_t Speaker::ClocksSinceStart(int64_t t_ns) const {
  return t_ns <= count_start_ns_ ? 0 : Scale(t_ns - count_start_ns_, kPitClocksPerSecond);
}

bool Speaker::audible() const { return CurrentTone().on; }

Speaker::Tone Speaker::CurrentTone() const {
  Tone tone;
  tone.on = (control_ & 3) == 3 && loaded_ && (mode_ == 2 || mode_ == 3);
  tone.divisor = divisor_;
  tone.mode = mode_;
  return tone;
}

void Speaker::QueueTone(int64_t t_ns) {
  Tone tone = CurrentTone();
  if (tone == queued_tone_) return;
  queued_tone_ = tone;
  // A change written before the last rendered sample is heard from the next one.
  changes_.push_back({std::max(SampleAt(t_ns), sample_pos_), tone});
  if (changes_.size() > kMaxQueuedChanges) {
    ApplyTone(changes_.front().tone);
    changes_.pop_front();
  }
}

void Speaker::WritePitMode(uint8_t value, int64_t t_ns) {
  t_ns = ClampTime(t_ns);
  if ((value >> 6) != 2) return;  // counters 0 and 1, read-back: not the speaker's
  uint8_t access = (value >> 4) & 3;
  if (access == 0) {
    if (!latched_) {
      latch_ = CountAt(t_ns);
      latched_ = true;
    }
    return;
  }
  access_ = access;
  mode_ = (value >> 1) & 7;
  if (mode_ >= 6) mode_ = static_cast<uint8_t>(mode_ - 4);  // 6 and 7 are aliases of 2 and 3
  loaded_ = false;
  write_high_next_ = false;
  read_high_next_ = false;
  latched_ = false;
  QueueTone(t_ns);
}

void Speaker::WriteCounter2(uint8_t value, int64_t t_ns) {
  t_ns = ClampTime(t_ns);
  uint32_t count = 0;
  switch (access_) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint32_t>(value) << 8;
      break;
    default:
      if (!write_high_next_) {
        low_byte_ = value;
        write_high_next_ = true;
        return;
      }
      write_high_next_ = false;
      count = static_cast<uint32_t>(value) << 8 | low_byte_;
      break;
  }
  divisor_ = count == 0 ? 65536 : count;
  loaded_ = true;
  count_start_ns_ = t_ns;
  QueueTone(t_ns);
}

void Speaker::WriteControl(uint8_t value, int64_t t_ns) {
  t_ns = ClampTime(t_ns);
  bool gate_was_on = control_ & 1;
  control_ = value & 0x0F;
  // A rising gate restarts the count in every periodic mode; mode 0 just counts on.
  if (!gate_was_on && (control_ & 1) && mode_ != 0) count_start_ns_ = t_ns;
  QueueTone(t_ns);
}

uint16_t Speaker::CountAt(int64_t t_ns) const {
  if (!loaded_) return 0;
  int64_t n = divisor_;
  int64_t clocks = ClocksSinceStart(t_ns);
  int64_t count = 0;
  switch (mode_) {
    case 0:
    case 4:
      count = n - clocks;  // counts on through zero, wrapping at 16 bits
      break;
    case 3: {
      // Counts down by two: once through the high half, once through the low half.
      int64_t pos = clocks % n;
      int64_t high = (n + 1) / 2;
      count = (n & ~int64_t{1}) - 2 * (pos < high ? pos : pos - high);
      break;
    }
    default:
      count = n - clocks % n;
      break;
  }
  return static_cast<uint16_t>(count & 0xFFFF);
}

uint8_t Speaker::ReadControl(int64_t t_ns) const {
  bool output_high = true;
  if ((control_ & 1) && loaded_) {
    int64_t n = divisor_;
    int64_t clocks = ClocksSinceStart(t_ns);
    switch (mode_) {
      case 0:
        output_high = clocks >= n;  // low until the count runs out
        break;
      case 2:
        output_high = clocks % n != n - 1;  // one clock low per period
        break;
      case 3:
        output_high = clocks % n < (n + 1) / 2;
        break;
      default:
        break;
    }
  } else if ((control_ & 1) && mode_ == 0) {
    output_high = false;  // mode 0 drives the output low from its mode command on
  }
  uint8_t refresh = ((t_ns < 0 ? 0 : t_ns) / kRefreshToggleNs) & 1;
  return static_cast<uint8_t>(control_ | refresh << 4 | (output_high ? 0x20 : 0));
}

uint8_t Speaker::ReadCounter2(int64_t t_ns) {
  t_ns = ClampTime(t_ns);
  uint16_t value = latched_ ? latch_ : CountAt(t_ns);
  bool high = access_ == 2 || (access_ == 3 && read_high_next_);
  if (access_ == 3) read_high_next_ = !read_high_next_;
  if (access_ != 3 || !read_high_next_) latched_ = false;  // the latch lasts until fully read
  return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Speaker::ApplyTone(const Tone& tone) {
  double frequency_hz = kPitHz / tone.divisor;
  bool hearable = tone.on && frequency_hz <= std::min(kHighestToneHz, 0.45 * sample_rate_);
  if (!hearable) {
    // Fade out on the wave that was playing: the new divisor may be ultrasonic.
    target_gain_ = 0.0;
    return;
  }
  if (gain_ == 0.0) phase_ = 0.0;  // from silence the counter starts high
  phase_step_ = frequency_hz / sample_rate_;
  uint32_t n = tone.divisor;
  duty_ = tone.mode == 2 ? static_cast<double>(n - 1) / n : static_cast<double>((n + 1) / 2) / n;
  target_gain_ = 1.0;
}

void Speaker::RenderUntil(int64_t t_ns, std::vector<int16_t>* out) {
  int64_t end = SampleAt(t_ns);
  if (end <= sample_pos_) return;
  if (out != nullptr) out->reserve(out->size() + static_cast<size_t>(end - sample_pos_));
  while (sample_pos_ < end) {
    while (!changes_.empty() && changes_.front().sample <= sample_pos_) {
      ApplyTone(changes_.front().tone);
      changes_.pop_front();
    }
    int64_t stop = changes_.empty() ? end : std::min(end, changes_.front().sample);
    if (gain_ == 0.0 && target_gain_ == 0.0) {  // silent until the next change: one block of zeros
      if (out != nullptr) out->insert(out->end(), static_cast<size_t>(stop - sample_pos_), int16_t{0});
      sample_pos_ = stop;
      continue;
    }
    for (; sample_pos_ < stop; ++sample_pos_) {
      gain_ = gain_ < target_gain_ ? std::min(target_gain_, gain_ + gain_step_)
                                   : std::max(target_gain_, gain_ - gain_step_);
      double dt = phase_step_;
      double level = phase_ < duty_ ? 1.0 : -1.0;
      level += BlepResidual(phase_, dt);
      double since_fall = phase_ - duty_;
      if (since_fall < 0.0) since_fall += 1.0;
      level -= BlepResidual(since_fall, dt);
      // The cone follows the AC part only: a narrow mode 2 pulse is not a constant push.
      level -= 2.0 * duty_ - 1.0;
      if (out != nullptr) out->push_back(static_cast<int16_t>(std::lround(gain_ * kAmplitude * level)));
      phase_ += dt;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
  }
}

void Speaker::Describe(inspect::Snapshot& snapshot) const {
  snapshot.speaker = {control_, mode_, divisor_, loaded_, audible()};
}

}  // namespace pc
