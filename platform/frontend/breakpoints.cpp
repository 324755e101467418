/*
 * Turns the text of a breakpoint into a Breakpoint and tests recorded events against it. Parsing
 * cuts off the time after '@' first, then picks the kind by name or prefix and reads its numbers.
 * Matching looks at port writes only and reads the card's state too, so it has to run right after
 * the write, before another changes that state.
 */
#include "platform/frontend/breakpoints.h"

#include <charconv>

#include "platform/events.h"
#include "platform/frontend/options.h"
#include "platform/vga/vga.h"

namespace pc::frontend {
namespace {

// The whole text must be digits of the base: "70x" or an empty string fails, and *out is then left
// as it was.
template <class T>
bool Number(std::string_view text, int base, T max, T* out) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v > max) return false;
  *out = v;
  return true;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

}  // namespace

// Fields are filled in as the text is read, so after a false *b may be partly changed.
bool ParseBreakpoint(const std::string& when, Breakpoint* b) {
  std::string_view event = when;
  b->after_ns = 0;
  if (const size_t at = event.find('@'); at != std::string_view::npos) {
    if (!ParseSeconds(std::string(event.substr(at + 1)), &b->after_ns)) return false;
    event = event.substr(0, at);
  }
  using Kind = Breakpoint::Kind;
  if (event == "bank") {
    b->kind = Kind::kBank;
    return true;
  }
  if (event == "display-start") {
    b->kind = Kind::kDisplayStart;
    return true;
  }
  if (StartsWith(event, "palette:")) {
    b->kind = Kind::kPalette;
    return Number(event.substr(8), 10, 255, &b->index);
  }
  if (StartsWith(event, "frame:")) {
    b->kind = Kind::kFrame;
    return Number(event.substr(6), 10, uint64_t{1} << 40, &b->frame) && b->frame > 0;
  }
  if (StartsWith(event, "port:")) {
    const std::string_view spec = event.substr(5);
    const size_t dot = spec.find('.');
    int port = 0;
    if (!Number(spec.substr(0, dot), 16, 0xFFFF, &port)) return false;
    b->port = static_cast<uint16_t>(port);
    if (dot == std::string_view::npos) {
      b->kind = Kind::kPort;
      return true;
    }
    b->kind = Kind::kRegister;
    // Clearing bit 0 turns 3D5 into 3D4, the form Matches compares with.
    b->port = static_cast<uint16_t>(port & ~1);  // the pair's index port, named by either port
    return Number(spec.substr(dot + 1), 16, 0xFF, &b->index);
  }
  return false;
}

// Neither after_ns nor frame is compared here.
bool Matches(const Breakpoint& b, const Event& e, const Vga& vga) {
  if (e.kind != Event::Kind::kPortWrite) return false;
  // The register a write reached: a byte to a data port at its selected index, or a word to
  // the index port with the index in its low byte.
  const auto reaches = [&](uint16_t index_port, int index) {
    return (e.word && e.port == index_port && e.index == index) ||
           (!e.word && e.port == index_port + 1 && e.index == index);
  };
  using Kind = Breakpoint::Kind;
  switch (b.kind) {
    case Kind::kPort: return e.port == b.port || (e.word && e.port + 1 == b.port);
    case Kind::kRegister: return reaches(b.port, b.index);
    // The component counter is back at 0 only once the entry's third byte has gone in.
    case Kind::kPalette: return e.port == 0x3C9 && e.index == b.index && vga.dac.write_component == 0;
    case Kind::kBank: return e.port == Vga::kSegmentSelectPort;
    case Kind::kDisplayStart: {
      // Taken from the card at each call, so the match follows the CRTC's current base.
      const auto crtc = static_cast<uint16_t>(vga.crtc_base() + 4);
      return reaches(crtc, 0x0C) || reaches(crtc, 0x0D) || reaches(crtc, 0x33);
    }
    case Kind::kFrame: return false;  // at a retrace, not an access
  }
  return false;
}

}  // namespace pc::frontend
