// The card's ports in words, for the frame's events: which register a write reached and what it
// set, read from the state the write left.
#include <cstdio>

#include "platform/vga/vga.h"

namespace pc {
namespace {

// The arguments go on to C varargs, so they must be plain numbers or C strings; a std::string such
// as the one from Planes has to be joined on outside. Text beyond 159 characters is cut off.
std::string Format(const char* format, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

const char* SequencerName(int index) {
  static const char* const kNames[] = {"reset", "clocking mode", "map mask", "character map", "memory mode"};
  return index >= 0 && index < 5 ? kNames[index] : "sequencer register";
}

const char* GraphicsName(int index) {
  static const char* const kNames[] = {"set/reset",   "enable set/reset", "colour compare",
                                       "data rotate", "read map select",  "mode",
                                       "misc",        "colour don't care", "bit mask"};
  return index >= 0 && index < 9 ? kNames[index] : "graphics register";
}

// Callers may pass any index: numbers outside the table get a general name instead of reading past
// its end.
const char* CrtcName(int index) {
  static const char* const kNames[] = {
      "horizontal total",      "horizontal display end", "start horizontal blanking", "end horizontal blanking",
      "start horizontal retrace", "end horizontal retrace", "vertical total",          "overflow",
      "preset row scan",       "maximum scan line",      "cursor start",              "cursor end",
      "start address high",    "start address low",      "cursor location high",      "cursor location low",
      "vertical retrace start", "vertical retrace end",  "vertical display end",      "offset",
      "underline location",    "start vertical blanking", "end vertical blanking",    "mode control",
      "line compare"};
  if (index == 0x33) return "extended start address";
  return index >= 0 && index < 25 ? kNames[index] : "CRTC register";
}

// One place per plane, lowest first, with a dash for a plane left out: mask 05h gives "planes
// 0-2-".
std::string Planes(uint8_t mask) {
  std::string out = "planes ";
  for (int p = 0; p < 4; ++p) out += mask & (1 << p) ? char('0' + p) : '-';
  return out;
}

}  // namespace

// Gives the register a data write to this port will reach, or -1 where no index applies. It has to
// be asked before the write, because the write itself can move the palette index or flip the
// attribute port's state.
int Vga::SelectedIndex(uint16_t port) const {
  if (port == 0x3C5) return sequencer.index;
  if (port == 0x3CF) return graphics.index;
  if (port == crtc_base() + 5) return crtc.index;
  // This port takes index and data in turn; while it waits for an index the result is -1, which
  // ExplainWrite words as an index write.
  if (port == 0x3C0 && attribute.expect_data) return attribute.index;
  if (port == 0x3C9) return dac.write_index;
  return -1;
}

// Runs after the write, with the index SelectedIndex gave before it.
std::string Vga::ExplainWrite(uint16_t port, int index, uint8_t value) const {
  const uint16_t crtc_index = static_cast<uint16_t>(crtc_base() + 4);
  if (port == 0x3CD) return Format("write bank %u, read bank %u", write_bank(), read_bank());
  if (port == 0x3C2) return Format("misc output %02Xh", value);
  if (port == 0x3C8) return Format("palette write index %u", value);
  if (port == 0x3C7) return Format("palette read index %u", value);
  if (port == 0x3C6) return Format("pel mask %02Xh", value);
  // The counter has already moved on: 1 or 2 here means component 0 or 1 was just stored, and 0
  // means blue was.
  if (port == 0x3C9) {
    // The third component completes the entry and moves the index on.
    if (dac.write_component != 0) return Format("palette entry %d component %d = %u", index, dac.write_component - 1, value);
    // The entry comes from the caller's index, as write_index already points at the next one.
    // Entry 5 starts at byte 15; the mask keeps the lookup within 256 entries.
    const uint8_t* rgb = &dac.rgb[3 * static_cast<size_t>(index & 0xFF)];
    return Format("palette entry %d = %u,%u,%u", index, rgb[0], rgb[1], rgb[2]);
  }
  if (port == 0x3C4) return Format("sequencer index %u (%s)", value & 7, SequencerName(value & 7));
  if (port == 0x3CE) return Format("graphics index %u (%s)", value & 15, GraphicsName(value & 15));
  if (port == crtc_index) return Format("CRTC index %02Xh (%s)", value & 0x3F, CrtcName(value & 0x3F));
  if (port == 0x3C5) {
    if (index == 2) return "map mask: " + Planes(value);
    if (index == 4) return Format("memory mode %02Xh, chain-4 %s", value, value & 8 ? "on" : "off");
    return Format("%s = %02Xh", SequencerName(index), value);
  }
  if (port == 0x3CF) {
    // For example, 0Ah reads as write mode 2, read mode 1.
    if (index == 5) return Format("mode %02Xh: write mode %u, read mode %u", value, value & 3, (value >> 3) & 1);
    if (index == 4) return Format("read map select: plane %u", value & 3);
    return Format("%s = %02Xh", GraphicsName(index), value);
  }
  if (port == crtc_index + 1) {
    // The start address is spread over several registers, so the combined value is shown; between
    // two writes it mixes new and old parts.
    if (index == 0x0C || index == 0x0D || index == 0x33)
      return Format("%s = %02Xh: display start %Xh", CrtcName(index), value, crtc.DisplayStart());
    if (index == 0x13) return Format("offset = %02Xh", value);
    return Format("%s = %02Xh", CrtcName(index), value);
  }
  if (port == 0x3C0) {
    if (index < 0) return Format("attribute index %02Xh", value & 0x1F);
    if (index < 16) return Format("attribute palette %d = %02Xh", index, value);
    return Format("attribute register %02Xh = %02Xh", index, value);
  }
  // A port without wording here yields an empty string.
  return {};
}

}  // namespace pc
