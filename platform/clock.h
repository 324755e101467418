// Emulated time. Everything that changes with time (retrace, BIOS ticks, waits, sound) reads it here.
//
// Virtual time advances only when the machine says so (waits, a fixed cost per poll, jumps over
// spins), so a run is the same on every host. Real time follows the host's monotonic clock but
// may trail it by the last oversleep: a program that slept until a retrace edge wakes exactly on
// the edge even when the host woke a little late. The machine sleeps until the host clock reaches
// the deadline, so the trail never grows beyond one oversleep.
#pragma once

#include <cstdint>

namespace pc {

constexpr int64_t kNsPerSecond = 1'000'000'000;

// Whole cycles of an `hz` clock by t: t * hz / 1e9 as a truncating 128-bit quotient gives it, in
// 64-bit steps (the retrace and the ticks are read at every poll, and a 128-bit division is a
// library call): with t = q s + r, t hz / 1e9 = q hz + r hz / 1e9, q hz whole and r hz < 2^63
// for any clock below 9 GHz.
constexpr int64_t CyclesAt(int64_t t_ns, int64_t hz) {
  return t_ns / kNsPerSecond * hz + t_ns % kNsPerSecond * hz / kNsPerSecond;
}
// The time at which cycle n has begun: n * 1e9 / hz rounded up to a whole ns. With n = a hz + b
// that is a s + (b * 1e9 + hz - 1) / hz, exactly, for n >= 0; earlier cycles take the long way.
constexpr int64_t CycleTimeNs(int64_t n, int64_t hz) {
  if (n < 0) return static_cast<int64_t>((static_cast<__int128>(n) * kNsPerSecond + hz - 1) / hz);
  return n / hz * kNsPerSecond + (n % hz * kNsPerSecond + hz - 1) / hz;
}

class Clock {
 public:
  enum class Mode { kVirtual, kReal };

  explicit Clock(Mode mode);

  Mode mode() const { return mode_; }
  // Virtual mode, or real mode while stepping: time goes on only as the machine says.
  bool is_virtual() const { return mode_ == Mode::kVirtual || stepping_; }

  int64_t now_ns() const { return now_ns_; }
  // Host time since the start of the run, in ns (real mode; equals now_ns in virtual mode).
  int64_t host_ns() const;

  // Real mode: catch up with the host clock. Virtual mode: nothing.
  void Update();
  // The host time that the last Update read (real mode; now_ns in virtual mode): for what only
  // needs to know roughly how long ago something was, at no further read of the clock.
  int64_t host_ns_at_update() const { return is_virtual() ? now_ns_ : host_at_update_ns_; }
  // Virtual mode: move forward by delta. Real mode: only catch up with the host.
  void Advance(int64_t delta_ns);
  // Set the emulated time to t (never backwards). Used for virtual jumps and after real sleeps.
  void JumpTo(int64_t t_ns);
  // Real mode: host time that passed while the machine was held (paused) does not count, for
  // emulated time nor for the sleeps that pace it by the host clock.
  void Hold(int64_t host_delta_ns) { host_base_ns_ -= host_delta_ns; }
  // A step from a pause to the next retrace. In real mode the host's time does not count
  // meanwhile and the clock goes on as virtual time does (a fixed cost a poll, jumps over
  // waits), so that the step is the machine's own time however long the host takes over it: a
  // slow or busy host would otherwise let the program miss that retrace. Afterwards real time
  // goes on from where the step left it.
  void SetStepping(bool stepping);
  bool stepping() const { return stepping_; }

  // Real mode: emulated time runs at numerator / denominator times the host's from now on (slow
  // motion below 1); host_ns() counts in emulated nanoseconds, going on from where it stands.
  void SetPace(int numerator, int denominator);
  int pace_numerator() const { return pace_num_; }
  int pace_denominator() const { return pace_den_; }
  // How long the host takes for `emulated_ns` at the pace (what a sleep must last).
  int64_t HostDelayNs(int64_t emulated_ns) const {
    return pace_num_ == pace_den_ ? emulated_ns : emulated_ns * pace_den_ / pace_num_;
  }

 private:
  const Mode mode_;
  int64_t now_ns_ = 0;
  int64_t lag_ns_ = 0;       // real mode: host time minus emulated time
  int64_t host_at_update_ns_ = 0;
  // Real mode: host_ns() is host_base_ns_ at the monotonic time host_since_ns_, and runs on at
  // the pace from there.
  int64_t host_base_ns_ = 0;
  int64_t host_since_ns_ = 0;
  int pace_num_ = 1, pace_den_ = 1;
  bool stepping_ = false;
};

}  // namespace pc
