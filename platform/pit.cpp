/*
 * Counter 0, the ticks and the next tick's time are computed from the time passed in plus a
 * power-on offset, so nothing has to advance them. Port 0x40 reads alternate low and high byte,
 * live unless latched. Attach must precede In and Out.
 */
#include "platform/pit.h"

#include "platform/clock.h"
#include "platform/pc.h"

namespace pc {

Pit::Pit(Speaker& speaker, int64_t time_of_day_ns)
    : speaker_(speaker), base_counts_(CyclesAt(time_of_day_ns, kInputHz)) {}

void Pit::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimPorts(0x40, 1, this);
  bus.ClaimPorts(0x43, 1, this);
}

uint8_t Pit::Read(uint16_t port, int64_t t_ns) {
  switch (port) {
    case 0x40: {
      if (!counter0_latched_) counter0_latch_ = Counter0(t_ns);
      const uint8_t v = counter0_high_next_ ? Hi(counter0_latch_) : Lo(counter0_latch_);
      if (counter0_high_next_) counter0_latched_ = false;
      counter0_high_next_ = !counter0_high_next_;
      return v;
    }
    default: return 0xFF;
  }
}

void Pit::Write(uint16_t port, uint8_t v, int64_t t_ns) {
  switch (port) {
    case 0x43:
      speaker_.WritePitMode(v, t_ns);
      if ((v & 0xF0) == 0x00) {  // counter 0 latch command
        counter0_latch_ = Counter0(t_ns);
        counter0_latched_ = true;
        counter0_high_next_ = false;
      }
      break;
    default: break;
  }
}

int64_t Pit::Counts(int64_t t_ns) const { return base_counts_ + CyclesAt(t_ns, kInputHz); }

uint16_t Pit::Counter0(int64_t t_ns) const {
  // Counts of 0 give 65535, 65535 gives 0 and 65536 wraps to 65535.
  return static_cast<uint16_t>(0xFFFF - Counts(t_ns) % 65536);
}

int64_t Pit::Ticks(int64_t t_ns) const { return Counts(t_ns) / 65536; }

int64_t Pit::NextTickNs(int64_t t_ns) const {
  // Strictly later: at count 65536 the target is 131072; subtracting the base turns counts since
  // midnight into run time.
  return CycleTimeNs((Counts(t_ns) / 65536 + 1) * 65536 - base_counts_, kInputHz);
}

}  // namespace pc
