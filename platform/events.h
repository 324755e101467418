// The frame's events: what the program did since the last vertical retrace, in order, each with
// its emulated time, the beam's position then and the code that did it. The machine records
// them only while a recorder is attached (Machine::Record); without one its accesses take the
// paths they take anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

class Vga;

struct Event {
  enum class Kind : uint8_t {
    kPortWrite,    // port, index (-1: none), value; word: index and data in one write
    kPortRead,     // port, index, value; count: reads of the same value in a row
    kWindow,       // writes into the video window: offsets first .. last, bytes
    kInterrupt,    // port: the interrupt, value: its function
    kFarCall,      // value: the function
    kRetraceWait,  // a spin on the retrace bit, slept or skipped over until until_ns
    kDelay,        // a BIOS wait until until_ns
    kInput,        // a key, a mouse motion or button delivered
  };
  Kind kind = Kind::kPortWrite;
  bool word = false;
  bool chained = false;    // kWindow: the 256-colour chained mapping (bank), else planes
  bool zero = false;       // kWindow: every byte written was 0 (a clear)
  uint8_t bank = 0;        // kWindow: the write bank
  uint8_t planes = 0;      // kWindow: the map mask
  uint8_t write_mode = 0;  // kWindow
  uint16_t port = 0;
  int16_t index = -1;
  uint16_t value = 0;
  int line = 0, dot = 0;  // the beam at t_ns
  int64_t t_ns = 0;
  int64_t until_ns = 0;
  uint32_t first = 0, last = 0;  // kWindow: window offsets
  uint32_t count = 1;            // kWindow: bytes; kPortRead, kRetraceWait: how many merged
  const char* path = "";         // kWindow: the access that wrote ("byte", "word", "run ...")
  const void* from = nullptr;    // the return address into the code that made it, if known
  std::string meaning;           // what the access means, in the device's words
};

// One frame's events, the retrace that ended it and the frame's number.
struct FrameEvents {
  uint64_t frame = 0;  // the first recorded is 1
  int64_t start_ns = 0, end_ns = 0;
  std::vector<Event> events;
  uint64_t dropped = 0;  // events past kMaxEvents, counted but not kept
};

class EventRecorder {
 public:
  // A frame keeps at most this many events (about 2 MB); later ones are counted as dropped.
  static constexpr size_t kMaxEvents = 20000;

  explicit EventRecorder(const Vga& vga) : vga_(vga) { current_.frame = 1; }

  // Called with each new event as it is recorded (a breakpoint's watch), if set.
  std::function<void(const Event&)> watch;

  // The event is made at t_ns; consecutive window writes of one kind and identical reads are
  // merged into the one before.
  void Add(Event e, int64_t t_ns);
  // A retrace at t_ns ends the frame being recorded.
  void EndFrame(int64_t t_ns);

  const FrameEvents& current() const { return current_; }
  // The frame the last retrace ended (empty before the first).
  const FrameEvents& last() const { return last_; }

 private:
  const Vga& vga_;
  FrameEvents current_;
  FrameEvents last_;
};

// The beam's line and dot at t_ns, from the card's timing.
void BeamAt(const Vga& vga, int64_t t_ns, int* line, int* dot);

// Writing a frame's events out: one line each, or JSON. Function names and source lines are
// looked up then (from the executable's own debug information, where it has any).
std::string EventsText(const FrameEvents& frame);
std::string EventsJson(const FrameEvents& frame);
const char* KindName(Event::Kind kind);

}  // namespace pc
