/*
 * Keeps emulated time either as a plain counter or as the host's monotonic clock, scaled by the
 * pace and less a small lag. Update and JumpTo both refuse to move it backwards.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>

namespace pc {
namespace {
int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}
}  // namespace

Clock::Clock(Mode mode) : mode_(mode) {
  if (mode_ == Mode::kReal) host_since_ns_ = MonotonicNs();
}

int64_t Clock::host_ns() const {
  if (is_virtual()) return now_ns_;
  const int64_t passed = MonotonicNs() - host_since_ns_;
  return host_base_ns_ + (pace_num_ == pace_den_ ? passed : passed * pace_num_ / pace_den_);
}

void Clock::SetPace(int numerator, int denominator) {
  if (mode_ != Mode::kReal || numerator <= 0 || denominator <= 0) return;
  if (!stepping_) {  // a step's end sets them
    // The base is taken at the old pace before the new one is stored, so host_ns() doesn't jump.
    host_base_ns_ = host_ns();
    host_since_ns_ = MonotonicNs();
  }
  pace_num_ = numerator;
  pace_den_ = denominator;
}

void Clock::SetStepping(bool stepping) {
  if (stepping == stepping_) return;
  stepping_ = stepping;
  if (stepping || mode_ != Mode::kReal) return;
  host_base_ns_ = now_ns_;
  host_since_ns_ = MonotonicNs();
  lag_ns_ = 0;
}

void Clock::Update() {
  if (is_virtual()) return;
  host_at_update_ns_ = host_ns();
  now_ns_ = std::max(now_ns_, host_at_update_ns_ - lag_ns_);
}

void Clock::Advance(int64_t delta_ns) {
  if (is_virtual()) {
    now_ns_ += delta_ns;
  } else {
    Update();
  }
}

void Clock::JumpTo(int64_t t_ns) {
  if (t_ns <= now_ns_) return;
  now_ns_ = t_ns;
  // Waking 300 ns past the target gives a lag of 300, which Update then subtracts.
  if (!is_virtual()) lag_ns_ = std::max<int64_t>(0, host_ns() - now_ns_);
}

}  // namespace pc
