// The programmable interval timer (input clock 1193182 Hz) and system control port B:
//   0x40  counter 0, read: the BIOS tick divider, counting down from 65535 once per tick; low
//         byte, then high byte, of a count taken at the first read or by a latch command
//   0x42  counter 2: the speaker's tone (the Speaker holds its registers)
//   0x43  mode/command, write: counter 0's latch command; counter 2's commands go to the Speaker
//   0x61  port B: bit 0 gates counter 2, bit 1 connects it to the speaker (the Speaker)
// Counter 0 runs free from the time of day at power-on, so its wraps are the BIOS ticks.
#pragma once

#include <cstdint>

#include "platform/speaker.h"

namespace pc {

class Pit {
 public:
  static constexpr int64_t kInputHz = 1193182;

  Pit(Speaker& speaker, int64_t time_of_day_ns);

  static bool OwnsPort(uint16_t port) { return port == 0x40 || port == 0x42 || port == 0x43 || port == 0x61; }
  // A write that only prepares a read (counter 0 latch command): a loop of latch and read is a poll.
  static bool IsLatchCommand(uint16_t port, uint8_t v) { return port == 0x43 && (v & 0x30) == 0; }
  uint8_t Read(uint16_t port, int64_t t_ns);
  void Write(uint16_t port, uint8_t v, int64_t t_ns);

  // Counter 0 wraps (BIOS ticks) since midnight of the start day, and the time of the next.
  int64_t Ticks(int64_t t_ns) const;
  int64_t NextTickNs(int64_t t_ns) const;

 private:
  __int128 Counts(int64_t t_ns) const;  // input clocks since midnight of the start day
  uint16_t Counter0(int64_t t_ns) const;

  Speaker& speaker_;
  __int128 base_counts_ = 0;  // input clocks since midnight at t = 0
  uint16_t counter0_latch_ = 0;
  bool counter0_latched_ = false;
  bool counter0_high_next_ = false;
};

}  // namespace pc
