/*
 * Writes a snapshot of the machine as one indented JSON object, from the video state through
 * memory, mouse, keyboard and speaker to the activity counts. One Writer, made for each call,
 * gathers the text; ToJson prints the sections in a fixed order and hands the register, call and
 * port lists to helpers that append to the same Writer. No tree is built and nothing balances the
 * punctuation: commas and braces stand in the format strings, so whoever adds, moves or removes a
 * member must keep those around it matching.
 */
#include "platform/inspect/json.h"

#include <cstdarg>
#include <cstdio>

namespace pc::inspect {
namespace {

// Gathers the output as plain text and knows nothing of JSON: strings are not escaped, so names
// passed in must not hold quotes or backslashes.
class Writer {
 public:
  // Appends printf-formatted text.
  [[gnu::format(printf, 2, 3)]] void Add(const char* format, ...) {
    // One call adds at most 255 characters. vsnprintf returns the length the whole text would have
    // had, so a longer result is cut to what the buffer holds, and a negative one adds nothing. A
    // cut would break the JSON, so long pieces have to be split over several calls.
    char buf[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0) text_.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
  }
  // Neither formats nor cuts: a percent sign goes out as it stands, and the length is not limited.
  void Raw(const char* s) { text_ += s; }
  // Moves the text out, so it belongs at the very end of the writer's use.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// For use with %s, as printf has no format that writes a bool as JSON's literal.
const char* Bool(bool b) { return b ? "true" : "false"; }

// Registers with names: {"index": i, "name": "...", "value": v}, one a line.
template <size_t N>
void Registers(Writer& w, const char* key, const std::array<uint8_t, N>& regs, uint8_t index,
               const char* (*name)(int), bool last = false) {
  w.Add("    \"%s\": {\"index\": %d, \"registers\": [\n", key, index);
  // Registers for which name gives null are left out, so the comma depends on first and not on i.
  // If only 0 and 2 had names, the list would hold those two with one comma between them, each
  // with its own index.
  bool first = true;
  for (size_t i = 0; i < N; ++i) {
    const char* n = name(static_cast<int>(i));
    if (!n) continue;
    w.Add("%s      {\"index\": %zu, \"name\": \"%s\", \"value\": %d}", first ? "" : ",\n", i, n, regs[i]);
    first = false;
  }
  w.Add("\n    ]}%s\n", last ? "" : ",");
}

// Writes the first kinds entries, then others as a member of its own. kinds must not exceed the
// array's size, as it is not checked here. Only interrupts print their number; the far calls give
// just function and count. The text ends in a comma, so another member has to follow.
void Calls(Writer& w, const char* key, const std::array<Activity::Call, Activity::kCalls>& calls, int kinds,
           uint32_t others, bool interrupt) {
  w.Add("    \"%s\": [", key);
  for (int i = 0; i < kinds; ++i) {
    const Activity::Call& c = calls[i];
    w.Add("%s\n      {", i ? "," : "");
    if (interrupt) w.Add("\"interrupt\": \"0x%02X\", ", c.number);
    w.Add("\"function\": \"0x%02X\", \"count\": %u}", c.function, c.count);
  }
  // With no entries the list closes on the same line, as [].
  w.Add("%s],\n", kinds ? "\n    " : "");
  w.Add("    \"other_%s\": %u,\n", key, others);
}

// A port's number is its index in counts: a 5 at index 32 is written as "0x020": 5. Ports with a
// count of zero are left out, hence first for the commas. Like Calls, it ends in a comma.
void Ports(Writer& w, const char* key, const std::array<uint32_t, Activity::kPorts>& counts, uint32_t others) {
  w.Add("    \"%s\": {", key);
  bool first = true;
  for (int p = 0; p < Activity::kPorts; ++p) {
    if (!counts[p]) continue;
    w.Add("%s\"0x%03X\": %u", first ? "" : ", ", p, counts[p]);
    first = false;
  }
  w.Add("},\n    \"other_%s\": %u,\n", key, others);
}

}  // namespace

std::string ToJson(const Snapshot& s) {
  Writer w;
  const VideoState& v = s.video;
  const VideoTiming& t = v.timing;
  // Nanoseconds become seconds with six decimals: 1500000000 gives 1.500000.
  w.Add("{\n  \"time\": %.6f,\n", static_cast<double>(s.time_ns) / 1e9);
  w.Add("  \"mode\": {\"number\": \"0x%02X\", \"kind\": \"%s\", \"chained\": %s, \"width\": %d, \"height\": %d,\n",
        v.mode, KindName(v.kind), Bool(v.chained()), v.width, v.height);
  w.Add("           \"refresh_hz\": %.3f, \"dot_clock_hz\": %.0f, \"dots_per_line\": %d, \"lines\": %d,\n",
        v.refresh_hz, t.dot_clock_hz, t.dots_per_line, t.lines);
  w.Add("           \"active_dots\": %d, \"active_lines\": %d, \"retrace_lines\": [%d, %d],\n", t.active_dots,
        t.active_lines, t.vsync_start, t.vsync_end);
  w.Add("           \"blank_dots\": [%d, %d], \"retrace_dots\": [%d, %d], \"blank_lines\": [%d, %d]},\n",
        t.hblank_start, t.hblank_end, t.hsync_start, t.hsync_end, t.vblank_start, t.vblank_end);

  w.Add("  \"palette\": {\"pel_mask\": %d, \"write_index\": %d, \"read_index\": %d, \"entries\": [", v.dac.pel_mask,
        v.dac.write_index, v.dac.read_index);
  // Each entry is three consecutive values in rgb, so entry 2 starts at 6. Eight go on a line:
  // entry 0 opens with a line break, entry 8 with a comma and a line break, entry 9 with a comma
  // and a space.
  for (int i = 0; i < 256; ++i) {
    w.Add("%s[%d, %d, %d]", i % 8 ? ", " : (i ? ",\n    " : "\n    "), v.dac.rgb[3 * i], v.dac.rgb[3 * i + 1],
          v.dac.rgb[3 * i + 2]);
  }
  w.Raw("\n  ]},\n");
  w.Raw("  \"attribute_palette\": [");
  // Laid out like the palette, but four to a line. Both the register's own value and the index
  // DacIndex gives for it are written, so a reader need not repeat that step.
  for (int c = 0; c < 16; ++c)
    w.Add("%s{\"colour\": %d, \"value\": %d, \"dac\": %d}", c % 4 ? ", " : (c ? ",\n    " : "\n    "), c,
          v.attribute.regs[c], v.attribute.DacIndex(c));
  w.Raw("\n  ],\n");

  // These come from the methods of the video state, while the section after them lists the
  // registers themselves; both read the same snapshot.
  w.Add("  \"fields\": {\"chain4\": %s, \"map_mask\": %d, \"write_mode\": %d, \"read_mode\": %d, \"read_map\": %d,\n",
        Bool(v.chained()), v.map_mask(), v.write_mode(), v.read_mode(), v.read_map());
  w.Add("             \"set_reset\": %d, \"enable_set_reset\": %d, \"colour_compare\": %d, \"rotate\": %d,\n",
        v.set_reset(), v.enable_set_reset(), v.colour_compare(), v.rotate());
  w.Add("             \"function\": \"%s\", \"bit_mask\": %d, \"display_start\": %u, \"start_byte\": %u,\n",
        FunctionName(v.logical_function()), v.bit_mask(), v.display_start(), v.start_byte());
  w.Add("             \"line_offset\": %d, \"line_bytes\": %u, \"addressing\": \"%s\", \"pixel_panning\": %d,\n",
        v.line_offset(), v.line_bytes(), v.addressing(), v.pixel_panning());
  w.Add("             \"plane_enable\": %d, \"read_bank\": %d, \"write_bank\": %d},\n", v.plane_enable(),
        v.read_bank(), v.write_bank());

  w.Add("  \"registers\": {\n    \"misc_output\": %d,\n    \"segment_select\": %d,\n", v.misc_output,
        v.segment_select);
  // Only the final group passes true, which leaves off its comma. A group added after it must take
  // that argument over.
  Registers(w, "sequencer", v.sequencer.regs, v.sequencer.index, SequencerName);
  Registers(w, "graphics", v.graphics.regs, v.graphics.index, GraphicsName);
  Registers(w, "crtc", v.crtc.regs, v.crtc.index, CrtcName);
  Registers(w, "attribute", v.attribute.regs, v.attribute.index, AttributeName, true);
  w.Raw("  },\n");

  const XmsState& x = s.xms;
  w.Add("  \"xms\": {\"installed\": %s, \"total_kib\": %u, \"free_kib\": %u, \"blocks\": [", Bool(x.installed),
        x.total_kib, x.free_kib);
  for (size_t i = 0; i < x.blocks.size(); ++i)
    w.Add("%s{\"handle\": %d, \"kib\": %u}", i ? ", " : "", x.blocks[i].handle, x.blocks[i].kib);
  w.Raw("]},\n");

  const MouseState& m = s.mouse;
  w.Add("  \"mouse\": {\"installed\": %s, \"in_use\": %s, \"x\": %d, \"y\": %d, \"x_range\": [%d, %d], "
        "\"y_range\": [%d, %d],\n",
        Bool(m.installed), Bool(m.in_use), m.x, m.y, m.x_min, m.x_max, m.y_min, m.y_max);
  // Bit 0 is the left button, bit 1 the right, bit 2 the middle: a value of 5 makes left and
  // middle true.
  w.Add("            \"left\": %s, \"right\": %s, \"middle\": %s, \"cursor_shown\": %s},\n", Bool(m.buttons & 1),
        Bool(m.buttons & 2), Bool(m.buttons & 4), Bool(m.cursor_shown));

  const KeyboardState& k = s.keyboard;
  w.Add("  \"keyboard\": {\"head\": \"0x%02X\", \"tail\": \"0x%02X\", \"keys\": [", k.head, k.tail);
  // The character is written as a number, so quotes and control characters need no escaping.
  for (size_t i = 0; i < k.keys.size(); ++i)
    w.Add("%s{\"character\": %d, \"scan\": %d}", i ? ", " : "", k.keys[i].character, k.keys[i].scan);
  w.Raw("]},\n");

  const SpeakerState& sp = s.speaker;
  // gate and data are bits 0 and 1 of control: a value of 2 gives false and true.
  w.Add("  \"speaker\": {\"gate\": %s, \"data\": %s, \"mode\": %d, \"divisor\": %u, \"loaded\": %s, \"on\": %s, "
        "\"tone_hz\": %.2f},\n",
        Bool(sp.control & 1), Bool(sp.control & 2), sp.mode, sp.divisor, Bool(sp.loaded), Bool(sp.on),
        sp.tone_hz());

  const Activity& a = s.activity;
  w.Raw("  \"activity\": {\n");
  Ports(w, "port_writes", a.port_writes, a.other_port_writes);
  Ports(w, "port_reads", a.port_reads, a.other_port_reads);
  // The cast makes the argument fit %llu whatever integer type the counter has.
  w.Add("    \"window_bytes\": %llu,\n    \"retrace_waits\": %u,\n", static_cast<unsigned long long>(a.window_bytes),
        a.retrace_waits);
  Calls(w, "interrupts", a.interrupts, a.interrupt_kinds, a.other_interrupts, true);
  Calls(w, "far_calls", a.far_calls, a.far_call_kinds, a.other_far_calls, false);
  // The three closing braces end input, activity and the whole object. A new section has to go
  // before activity, or take over this ending.
  w.Add("    \"input\": {\"keys\": %u, \"mouse_motions\": %u, \"mouse_buttons\": %u}\n  }\n}\n", a.keys,
        a.mouse_motions, a.mouse_buttons);
  return w.Take();
}

}  // namespace pc::inspect
