// The programmable interval timer (input clock 1193182 Hz):
//   0x40  counter 0, read: the BIOS tick divider, counting down from 65535 once per tick; low
//         byte, then high byte, of a count taken at the first read or by a latch command
//   0x43  mode/command, write: counter 0's latch command; counter 2's commands go to the Speaker,
//         which answers counter 2 (0x42) and port B (0x61) itself
// Counter 0 runs free from the time of day at power-on, so its wraps are the BIOS ticks.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/speaker.h"

namespace pc {

class Pit : public Device {
 public:
  static constexpr int64_t kInputHz = 1193182;

  Pit(Speaker& speaker, int64_t time_of_day_ns);

  // A write that only prepares a read (a latch command): a loop of latch and read is a poll.
  static bool IsLatchCommand(uint16_t port, uint8_t v) { return port == 0x43 && (v & 0x30) == 0; }
  uint8_t Read(uint16_t port, int64_t t_ns);
  void Write(uint16_t port, uint8_t v, int64_t t_ns);

  // Device
  std::string_view name() const override { return "PIT"; }
  void Attach(Bus& bus) override;
  uint8_t In(uint16_t port) override { return Read(port, bus_->Now()); }
  void Out(uint16_t port, uint8_t v) override { Write(port, v, bus_->CatchUp()); }
  bool WriteChanges(uint16_t port, uint8_t v) const override { return !IsLatchCommand(port, v); }

  // Counter 0 wraps (BIOS ticks) since midnight of the start day, and the time of the next.
  int64_t Ticks(int64_t t_ns) const;
  int64_t NextTickNs(int64_t t_ns) const;

 private:
  int64_t Counts(int64_t t_ns) const;  // input clocks since midnight of the start day
  uint16_t Counter0(int64_t t_ns) const;

  Speaker& speaker_;
  Bus* bus_ = nullptr;
  int64_t base_counts_ = 0;  // input clocks since midnight at t = 0
  uint16_t counter0_latch_ = 0;
  bool counter0_latched_ = false;
  bool counter0_high_next_ = false;
};

}  // namespace pc
