/*
 * Logs the port accesses, window writes, interrupts, waits and input of the frame in progress, and
 * renders a finished frame as a text listing or as JSON. Events enter through Add, which folds
 * repeats into the newest entry; EndFrame then moves the whole log to last_ and starts an empty
 * one. Recording keeps just the raw return address of the code responsible. Turning it into a
 * function name and source line waits until EventsText or EventsJson runs, because Where starts an
 * external process for that. Both renderers describe an event through Access, so their wording
 * agrees.
 */
#include "platform/events.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/vga/vga.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace pc {

void BeamAt(const Vga& vga, int64_t t_ns, int* line, int* dot) {
  const VideoTiming& timing = vga.timing();
  const int64_t frame_dots = int64_t{timing.dots_per_line} * timing.lines;
  const int64_t at = CyclesAt(t_ns, static_cast<int64_t>(timing.dot_clock_hz)) % frame_dots;
  *line = static_cast<int>(at / timing.dots_per_line);
  *dot = static_cast<int>(at % timing.dots_per_line);
}

// Only the newest event is a candidate for merging, so any other event in between starts a new
// entry. A merged entry keeps the time, beam position and return address of its first event.
void EventRecorder::Add(Event e, int64_t t_ns) {
  if (!current_.events.empty()) {
    Event& before = current_.events.back();
    // Writes into the window merge whatever code made them (a loop's body inlines its calls):
    // the run keeps the first one's.
    if (before.kind == e.kind && (before.from == e.from || e.kind == Event::Kind::kWindow)) {
      using Kind = Event::Kind;
      // Any change of bank, planes, write mode or path breaks the run, since one entry can show
      // only one value of each. The paths are compared by their text, not by pointer.
      const bool same_window = e.kind == Kind::kWindow && before.chained == e.chained && before.bank == e.bank &&
                               before.planes == e.planes && before.write_mode == e.write_mode &&
                               before.zero == e.zero && std::string_view(before.path) == e.path;
      // A polling loop collapses to one entry for as long as it reads the same value; the read
      // that sees a different value becomes an entry of its own.
      const bool same_read = e.kind == Kind::kPortRead && before.port == e.port && before.index == e.index &&
                             before.value == e.value;
      if (same_window) {
        // The start of the range stays: a byte at 0000 followed by one at 0001 gives 0000..0001
        // with a count of 2.
        before.last = e.last;
        before.count += e.count;
        return;
      }
      if (same_read || e.kind == Kind::kRetraceWait) {
        before.count += e.count;
        before.until_ns = e.until_ns;
        return;
      }
    }
  }
  // Checked after merging, so a full log still extends its last entry; only events that would need
  // a new one are counted as dropped.
  if (current_.events.size() >= kMaxEvents) {
    ++current_.dropped;
    return;
  }
  e.t_ns = t_ns;
  BeamAt(vga_, t_ns, &e.line, &e.dot);
  current_.events.push_back(std::move(e));
  // Called for new entries only, with the counts they have at that moment; later merges are not
  // reported.
  if (watch) watch(current_.events.back());
}

void EventRecorder::EndFrame(int64_t t_ns) {
  // The frame ends and the next begins at the same t_ns, so no time falls between two frames.
  current_.end_ns = t_ns;
  last_ = std::move(current_);
  // The moved-from log has unspecified contents, so it is replaced outright before its fields are
  // set.
  current_ = FrameEvents{};
  current_.frame = last_.frame + 1;
  current_.start_ns = t_ns;
  // Successive frames tend to hold similar numbers of events, so this spares most of the regrowth
  // while recording.
  current_.events.reserve(last_.events.size());
}

// EventsJson writes these names between quotes without escaping them, so they must stay free of
// quotes and backslashes.
const char* KindName(Event::Kind kind) {
  switch (kind) {
    case Event::Kind::kPortWrite: return "out";
    case Event::Kind::kPortRead: return "in";
    case Event::Kind::kWindow: return "window";
    case Event::Kind::kInterrupt: return "int";
    case Event::Kind::kFarCall: return "call";
    case Event::Kind::kRetraceWait: return "retrace-wait";
    case Event::Kind::kDelay: return "delay";
    case Event::Kind::kInput: return "input";
  }
  return "?";
}

namespace {

// Cuts the result at 255 characters, so text of unbounded length, such as meanings and code
// locations, is appended by the callers instead. Arguments go to a C variadic function: strings
// must be passed as char pointers.
std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// What an event is, without its meaning: "out 3D4 = 0Ch", "window A000:0000..3E7F".
std::string Access(const Event& e) {
  using Kind = Event::Kind;
  switch (e.kind) {
    case Kind::kPortWrite:
      // A word write carries the index in its low byte and the data in its high byte: index 0Ch
      // with value 40h prints as 400Ch.
      if (e.word) return Format("outw %03X = %04Xh", e.port, unsigned(e.value) << 8 | unsigned(e.index & 0xFF));
      return Format("out %03X = %02Xh", e.port, e.value);
    case Kind::kPortRead:
      return e.count > 1 ? Format("in %03X = %02Xh x%u", e.port, e.value, e.count)
                         : Format("in %03X = %02Xh", e.port, e.value);
    case Kind::kWindow: {
      // Unchained writes show the plane mask by position: a mask of 5 prints as "planes 0-2-".
      std::string where = e.chained ? Format("bank %u", e.bank)
                                    : Format("planes %c%c%c%c", e.planes & 1 ? '0' : '-', e.planes & 2 ? '1' : '-',
                                             e.planes & 4 ? '2' : '-', e.planes & 8 ? '3' : '-');
      return Format("window %04X..%04X %u bytes%s, %s, write mode %u, %s", e.first, e.last, e.count,
                    e.zero ? " of 0" : "", where.c_str(), e.write_mode, e.path);
    }
    case Kind::kInterrupt: return Format("int %02Xh function %04Xh", e.port, e.value);
    case Kind::kFarCall: return Format("far call function %04Xh", e.value);
    case Kind::kRetraceWait:
      return Format("retrace wait until %.6f s (%u spins)", static_cast<double>(e.until_ns) / kNsPerSecond, e.count);
    case Kind::kDelay: return Format("delay until %.6f s", static_cast<double>(e.until_ns) / kNsPerSecond);
    case Kind::kInput: return "input";
  }
  return "?";
}

// The code an address returns into: "Function (file.cpp:12)", from the executable's debug
// information through addr2line, all of a frame's addresses in one call. Empty where unknown.
std::map<const void*, std::string> Where(const FrameEvents& frame) {
  std::map<const void*, std::string> where;
#if !defined(__EMSCRIPTEN__)
  // By object file: the address relative to where it was loaded, as addr2line reads it.
  std::map<std::string, std::vector<std::pair<const void*, uintptr_t>>> by_file;
  for (const Event& e : frame.events) {
    // The empty entry made below marks an address as seen, so each is looked up once even when the
    // lookup fails.
    if (e.from == nullptr || where.count(e.from)) continue;
    where[e.from] = "";
    Dl_info info{};
    if (dladdr(e.from, &info) == 0 || info.dli_fname == nullptr) continue;
    // The call is the instruction before the return address.
    const uintptr_t relative = reinterpret_cast<uintptr_t>(e.from) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
    by_file[info.dli_fname].push_back({e.from, relative});
    // A fallback name, which stays if addr2line offers nothing better.
    if (info.dli_sname) where[e.from] = info.dli_sname;
  }
  for (const auto& [file, addresses] : by_file) {
    // -a marks each address's answer; -i lists the functions inlined there, innermost first:
    // the first that is not the machine's own (pc::PokeB inlined into a loop) is the program's.
    std::string command = "addr2line -a -i -C -f -e '" + file + "'";
    // A quote in the path would end the quoted shell argument, so addresses in such a file keep
    // their fallback names.
    if (file.find('\'') != std::string::npos) continue;
    for (const auto& [from, relative] : addresses) command += Format(" %" PRIxPTR, relative);
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) continue;
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line(buffer);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
    pclose(pipe);
    size_t at = 0;
    // Answers come in the order the addresses were passed: a line starting with 0x, then pairs of
    // function and location lines. If that line is not where it is expected, the rest can't be
    // matched to addresses and is given up.
    for (const auto& [from, relative] : addresses) {
      if (at >= lines.size() || lines[at].rfind("0x", 0) != 0) break;
      ++at;
      std::string chosen;
      for (; at + 1 < lines.size() && lines[at].rfind("0x", 0) != 0; at += 2) {
        std::string f = lines[at], p = lines[at + 1];
        // Shortens the location: "/src/demo/main.cpp:12 (discriminator 3)" becomes "main.cpp:12".
        if (const size_t d = p.find(" (discriminator"); d != std::string::npos) p.erase(d);
        if (const size_t slash = p.rfind('/'); slash != std::string::npos) p.erase(0, slash + 1);
        // Once a name is chosen the loop still runs through the remaining pairs, so that `at` ends
        // on the next address's 0x line.
        if (f == "??" || !chosen.empty()) continue;
        if (f.rfind("pc::", 0) == 0 && f.rfind("pc::Run", 0) != 0) continue;
        chosen = p.rfind("?", 0) == 0 ? f : f + " (" + p + ")";
      }
      if (!chosen.empty()) where[from] = chosen;
    }
  }
#endif
  return where;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += Format("\\u%04x", c);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string EventsText(const FrameEvents& frame) {
  const auto where = Where(frame);
  std::string out = Format("frame %" PRIu64 ": %.6f s .. %.6f s, %zu events", frame.frame,
                           static_cast<double>(frame.start_ns) / kNsPerSecond,
                           static_cast<double>(frame.end_ns) / kNsPerSecond, frame.events.size());
  if (frame.dropped) out += Format(" (%" PRIu64 " more not kept)", frame.dropped);
  out += "\n";
  for (const Event& e : frame.events) {
    std::string line = Format("%10.6f s  line %3d dot %3d  ", static_cast<double>(e.t_ns) / kNsPerSecond, e.line,
                              e.dot) +
                       Access(e);
    if (!e.meaning.empty()) line += "  " + e.meaning;
    // Events without a return address are never in the map, and unresolved ones map to an empty
    // string; both print no location.
    if (const auto w = where.find(e.from); w != where.end() && !w->second.empty()) line += "  [" + w->second + "]";
    out += line + "\n";
  }
  return out;
}

std::string EventsJson(const FrameEvents& frame) {
  const auto where = Where(frame);
  std::string out = Format("{\n  \"frame\": %" PRIu64 ",\n  \"start_ns\": %" PRId64 ",\n  \"end_ns\": %" PRId64
                           ",\n  \"dropped\": %" PRIu64 ",\n  \"events\": [",
                           frame.frame, frame.start_ns, frame.end_ns, frame.dropped);
  // Becomes a comma after the first event, so the array has no trailing comma and an empty frame
  // still gives valid JSON.
  const char* separator = "\n";
  for (const Event& e : frame.events) {
    out += separator;
    separator = ",\n";
    out += Format("    {\"kind\": \"%s\", \"t_ns\": %" PRId64 ", \"line\": %d, \"dot\": %d", KindName(e.kind), e.t_ns,
                  e.line, e.dot);
    using Kind = Event::Kind;
    switch (e.kind) {
      case Kind::kPortWrite:
      case Kind::kPortRead:
        out += Format(", \"port\": %u, \"value\": %u, \"word\": %s, \"count\": %u", e.port, e.value,
                      e.word ? "true" : "false", e.count);
        // A negative index means the port has no selected register, and the key is then left out.
        if (e.index >= 0) out += Format(", \"index\": %d", e.index);
        break;
      case Kind::kWindow:
        out += Format(", \"first\": %u, \"last\": %u, \"bytes\": %u, \"chained\": %s, \"bank\": %u, \"planes\": %u, "
                      "\"write_mode\": %u, \"path\": ",
                      e.first, e.last, e.count, e.chained ? "true" : "false", e.bank, e.planes, e.write_mode) +
               JsonString(e.path);
        break;
      // For interrupts the port field holds the interrupt number and value the function asked for.
      case Kind::kInterrupt: out += Format(", \"interrupt\": %u, \"function\": %u", e.port, e.value); break;
      case Kind::kFarCall: out += Format(", \"function\": %u", e.value); break;
      case Kind::kRetraceWait:
      case Kind::kDelay: out += Format(", \"until_ns\": %" PRId64 ", \"count\": %u", e.until_ns, e.count); break;
      case Kind::kInput: break;
    }
    out += ", \"text\": " + JsonString(Access(e));
    if (!e.meaning.empty()) out += ", \"meaning\": " + JsonString(e.meaning);
    if (const auto w = where.find(e.from); w != where.end() && !w->second.empty())
      out += ", \"code\": " + JsonString(w->second);
    out += "}";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace pc
