/*
 * Serves INT 21h by handing text to the BIOS object and working on vectors and the tick counter in
 * emulated memory, so it keeps no state of its own.
 */
#include "platform/dos.h"

#include <string>

#include "platform/bios.h"
#include "platform/memory.h"

namespace pc {

void Dos::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimInterrupt(0x21, this);
}

void Dos::Interrupt(uint8_t, Registers& r) {
  const uint8_t function = Hi(r.ax);
  // The time of day is a poll, reading a vector changes nothing; the rest change state.
  if (function != 0x2C && function != 0x35) bus_->Changed();
  switch (function) {
    case 0x02: {
      const char c = static_cast<char>(Lo(r.dx));
      bios_.WriteText(std::string_view(&c, 1));
      break;
    }
    case 0x09: {
      std::string text;
      // A string without '$' stops after 65536 characters.
      for (uint32_t a = (uint32_t{r.ds} << 4) + r.dx; text.size() < 65536; ++a) {
        const uint8_t c = memory_.Read(a);
        if (c == '$') break;
        text.push_back(static_cast<char>(c));
      }
      bios_.WriteText(text);
      break;
    }
    case 0x25: memory_.SetVector(Lo(r.ax), FarPtr{r.dx, r.ds}); break;
    case 0x35: {
      const FarPtr p = memory_.Vector(Lo(r.ax));
      r.es = p.segment;
      r.bx = p.offset;
      break;
    }
    case 0x2C: {
      // Polled before the counter is read, so the ticks are those of the current moment.
      bus_->Poll(kWatchTicks);
      // DOS derives the time from the tick counter.
      const uint32_t ticks = memory_.ReadW(layout::kBda + bda::kTicks) |
                             (uint32_t{memory_.ReadW(layout::kBda + bda::kTicks + 2)} << 16);
      // A tick lasts 65536 cycles of the 1193182 Hz timer: 1100 ticks make 6041 hundredths,
      // returned as 00:01:00.41.
      const int64_t centis = static_cast<int64_t>(ticks) * 65536 * 100 / 1193182;
      const int64_t s = centis / 100;
      r.cx = Word(static_cast<uint8_t>(s / 3600 % 24), static_cast<uint8_t>(s / 60 % 60));
      r.dx = Word(static_cast<uint8_t>(s % 60), static_cast<uint8_t>(centis % 100));
      break;
    }
    case 0x4C: Exit(Lo(r.ax));
    default: break;
  }
}

}  // namespace pc
