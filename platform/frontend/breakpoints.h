// Breakpoints on the frame's events: --inspect WHEN=FILE with an event for WHEN takes the
// snapshot at the moment of the first such event (the page as far as it is drawn then), and
// the run goes on.
//   port:3CD        a write to that port (hex; a word write counts for both its ports)
//   port:3D4.0C     a write to register 0C (hex) of the index/data pair at 3D4/3D5 (either
//                   port names the pair)
//   palette:40      the write that completes palette entry 40 (decimal)
//   bank            a write to the bank register (3CD)
//   display-start   a write to the display start (CRTC 0C, 0D or 33)
//   frame:70        the retrace that ends frame 70 (decimal, the first frame is 1)
// each optionally followed by @SECONDS: the first one at or after that time.
#pragma once

#include <cstdint>
#include <string>

namespace pc {
struct Event;
class Vga;
}  // namespace pc

namespace pc::frontend {

struct Breakpoint {
  enum class Kind : uint8_t { kPort, kRegister, kPalette, kBank, kDisplayStart, kFrame };
  Kind kind = Kind::kPort;
  uint16_t port = 0;
  int index = -1;      // kRegister: the register; kPalette: the entry
  uint64_t frame = 0;  // kFrame
  int64_t after_ns = 0;
  std::string path;
};

// WHEN as above into *b (its path left alone); false if it is none of them.
bool ParseBreakpoint(const std::string& when, Breakpoint* b);
// Whether the event just recorded (its device state as the event left it) is the breakpoint's.
bool Matches(const Breakpoint& b, const Event& e, const Vga& vga);
// The grammar, for --help and the error line.
inline constexpr const char* kBreakpointForms =
    "SECONDS, port:HEX, port:HEX.HEX, palette:N, bank, display-start or frame:N, optionally @SECONDS";

}  // namespace pc::frontend
