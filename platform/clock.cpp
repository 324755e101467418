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
  if (mode_ == Mode::kReal) host_start_ns_ = MonotonicNs();
}

int64_t Clock::host_ns() const {
  return mode_ == Mode::kReal ? MonotonicNs() - host_start_ns_ : now_ns_;
}

void Clock::Update() {
  if (mode_ == Mode::kReal) now_ns_ = std::max(now_ns_, host_ns() - lag_ns_);
}

void Clock::Advance(int64_t delta_ns) {
  if (mode_ == Mode::kVirtual) {
    now_ns_ += delta_ns;
  } else {
    Update();
  }
}

void Clock::JumpTo(int64_t t_ns) {
  if (t_ns <= now_ns_) return;
  now_ns_ = t_ns;
  if (mode_ == Mode::kReal) lag_ns_ = std::max<int64_t>(0, host_ns() - now_ns_);
}

}  // namespace pc
