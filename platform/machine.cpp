#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The code behind an access, for the frame's events: the caller's return address. On the page
// each one would be a walk of the JavaScript stack at every port access, so there the events
// name no code.
#if defined(__EMSCRIPTEN__)
#define PC_CALLER() static_cast<const void*>(nullptr)
#else
#define PC_CALLER() __builtin_return_address(0)
#endif

namespace pc {
namespace {
// The machines alive, oldest first: the newest is current, whatever order they go in.
std::vector<Machine*>& LiveMachines() {
  static std::vector<Machine*> machines;
  return machines;
}
Machine* g_current = nullptr;
uint64_t g_no_count = 0;
detail::VideoWindow g_no_video_window{nullptr, nullptr, 0, &g_no_count};

bool InBda(uint32_t linear) { return linear >= 0x400 && linear < 0x500; }
// The keyboard buffer changes with input alone; the rest of the data area with the ticks at most.
Watch BdaWatch(uint32_t linear) {
  const uint32_t offset = linear - layout::kBda;
  return offset >= bda::kKbdHead && offset < bda::kKbdBufferEnd ? kWatchInput : kWatchTicks;
}
bool InWindow(uint32_t linear) {
  return linear >= layout::kVideoWindow && linear < layout::kVideoWindowEnd;
}
}  // namespace

namespace detail {
VideoWindow* g_video_window = &g_no_video_window;
}  // namespace detail

Machine::Machine(const MachineConfig& config)
    : clock(config.clock_mode),
      pit(speaker, config.time_of_day_ns),
      host(config.host),
      text_out_(config.text_out) {
  LiveMachines().push_back(this);
  mouse.Configure(config.mouse, config.mouse_soft_reset);
  xms.Configure(config.xms, config.xms_kib);
  for (Device* d : std::initializer_list<Device*>{&vga, &speaker, &pit, &bios, &dos, &mouse, &xms}) Attach(*d);
  bios.PowerOn(pit.Ticks(0));
  MakeCurrent();
}

Machine::~Machine() {
  std::erase(LiveMachines(), this);
  if (g_current != this) return;
  if (!LiveMachines().empty()) {
    LiveMachines().back()->MakeCurrent();
  } else {
    g_current = nullptr;
    detail::g_video_window = &g_no_video_window;
  }
}

void Machine::MakeCurrent() {
  g_current = this;
  // While events are recorded, no write takes the inline way past the machine.
  detail::g_video_window = recorder_ ? &g_no_video_window : vga.video_memory().window();
}

void Machine::Record(EventRecorder* recorder) {
  static const std::vector<Device*> no_ports(0x10000);
  recorder_ = recorder;
  short_ports_ = recorder ? no_ports.data() : ports_.data();
  if (g_current == this) MakeCurrent();
}

void Machine::RecordEvent(Event e) { recorder_->Add(std::move(e), clock.now_ns()); }

void Machine::RecordWindow(uint32_t first, uint32_t last, uint32_t bytes, bool zero, const char* path,
                           const void* from) {
  Event e;
  e.kind = Event::Kind::kWindow;
  e.first = first;
  e.last = last;
  e.count = bytes;
  e.zero = zero;
  e.path = path;
  e.from = from;
  e.chained = vga.sequencer.chain4();
  e.bank = vga.write_bank();
  e.planes = vga.sequencer.map_mask();
  e.write_mode = vga.graphics.regs[5] & 3;
  RecordEvent(std::move(e));
}

// A run the card took as one event: its accesses' port writes (the bit mask, map mask or bank
// each) are part of it, as its path says.
void Machine::RecordRun(const AccessRun& run, uint32_t n) {
  uint32_t first = 0, last = 0, bytes = n;
  const char* path = "";
  switch (run.kind) {
    case AccessRun::Kind::kLatched:
      first = run.as<LatchedWrite>()[0].offset, last = run.as<LatchedWrite>()[n - 1].offset;
      path = "run of latched writes";
      break;
    case AccessRun::Kind::kMapMask:
      first = run.as<PlaneWrite>()[0].offset, last = run.as<PlaneWrite>()[n - 1].offset;
      path = "run of pixels, a map mask each";
      break;
    case AccessRun::Kind::kPlaces:
      first = PlaneWriteAt(run.as<uint32_t>()[0]).offset, last = PlaneWriteAt(run.as<uint32_t>()[n - 1]).offset;
      path = "run of pixels, a map mask each";
      break;
    case AccessRun::Kind::kBankedAdd:
      first = run.as<BankedAdd>()[0].write_offset, last = run.as<BankedAdd>()[n - 1].write_offset;
      path = "run of light added, a bank select each";
      break;
    case AccessRun::Kind::kWords:
      first = run.offset, last = (run.offset + 2 * n - 1) & 0xFFFF, bytes = 2 * n;
      path = "run of words";
      break;
  }
  RecordWindow(first, last, bytes, run.kind == AccessRun::Kind::kWords ? run.word == 0 : run.value == 0, path, run_from_);
}

void Machine::RecordInput(std::string what) {
  Event e;
  e.kind = Event::Kind::kInput;
  e.meaning = std::move(what);
  RecordEvent(std::move(e));
}

void Machine::Attach(Device& device) {
  devices_.push_back(&device);
  device.Attach(*this);
}

void Machine::ClaimPorts(uint16_t first, int count, Device* device) {
  for (int i = 0; i < count && first + i < 0x10000; ++i) ports_[first + i] = device;
  FindWhatTheCardTakes();
}

void Machine::ClaimFarEntry(FarPtr entry, Device* device) {
  std::erase_if(far_entries_, [entry](const auto& e) { return e.first == entry; });
  if (device != nullptr) far_entries_.emplace_back(entry, device);
}

void Host::StandardOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void Machine::Text(std::string_view utf8) {
  if (text_out_) {
    text_out_(utf8);
  } else if (host) {
    host->Text(utf8);
  } else {
    Host::StandardOutput(utf8);
  }
}

Machine& Machine::Current() {
  if (!g_current) {
    std::fputs("internal error: no emulated machine\n", stderr);
    std::abort();
  }
  return *g_current;
}

uint8_t Machine::In(uint16_t port, const void* from) {
  Device* device = ports_[port];
  activity_->PortRead(port);
  PollPoint(device ? device->ReadWatch(port) : kWatchAll);
  if (recorder_) [[unlikely]] return InRecorded(device, port, from);
  return device ? device->In(port) : 0xFF;  // nothing drives the bus: all ones
}

// In while the frame's events are recorded, out of the way of the polls that are not.
uint8_t Machine::InRecorded(Device* device, uint16_t port, const void* from) {
  const int index = device ? device->SelectedIndex(port) : -1;
  const uint8_t v = device ? device->In(port) : 0xFF;
  Event e;
  e.kind = Event::Kind::kPortRead;
  e.port = port;
  e.index = static_cast<int16_t>(index);
  e.value = v;
  e.from = from;
  RecordEvent(std::move(e));
  return v;
}

// The card's registers are written by the thousand per frame (a map mask or a bit mask per
// pixel): where it claims the ports, and no trace is kept, it is called directly, its type
// known (its WriteChanges inlined), and every other case goes the general way, out of line.
void Machine::Out(uint16_t port, uint8_t v, const void* from) {
  if (short_ports_[port] == &vga && port_trace == nullptr) [[likely]] {
    activity_->PortWrite(port);
    if (vga.WriteChanges(port, v)) Touch();
    return vga.Out(port, v);
  }
  OutAnywhere(port, v, from);
}

void Machine::OutW(uint16_t port, uint16_t v, const void* from) {
  const auto next = static_cast<uint16_t>(port + 1);
  if (short_ports_[port] == &vga && short_ports_[next] == &vga && port_trace == nullptr) [[likely]] {
    activity_->PortWrite(port);
    activity_->PortWrite(next);
    if (vga.WriteChanges(port, Lo(v)) || vga.WriteChanges(next, Hi(v))) Touch();
    return vga.OutW(port, v);  // an index and its data in one
  }
  OutWAnywhere(port, v, from);
}

void Machine::OutAnywhere(uint16_t port, uint8_t v, const void* from) {
  // Reached from pc::Out through Machine::Out by jumps (tail calls), this returns into the
  // program; a build that makes them calls returns into those, which have no name to give.
  if (recorder_ && from == nullptr) from = PC_CALLER();
  Device* const device = ports_[port];
  activity_->PortWrite(port);
  if (!device || device->WriteChanges(port, v)) Touch();
  if (port_trace) port_trace->push_back({port, v, false});
  const int index = recorder_ && device ? device->SelectedIndex(port) : -1;
  if (device) device->Out(port, v);
  if (recorder_) {
    Event e;
    e.port = port;
    e.index = static_cast<int16_t>(index);
    e.value = v;
    e.from = from;
    if (device) e.meaning = device->ExplainWrite(port, index, v);
    RecordEvent(std::move(e));
  }
}

void Machine::OutWAnywhere(uint16_t port, uint16_t v, const void* from) {
  if (recorder_ && from == nullptr) from = PC_CALLER();  // as in OutAnywhere
  const auto next = static_cast<uint16_t>(port + 1);
  Device* const low = ports_[port];
  Device* const high = ports_[next];
  // Recorded, a word to two devices is the two bytes' events.
  if (recorder_ && (low == nullptr || low != high) && port_trace == nullptr) {
    OutAnywhere(port, Lo(v), from);
    return OutAnywhere(next, Hi(v), from);
  }
  activity_->PortWrite(port);
  activity_->PortWrite(next);
  if (!low || low->WriteChanges(port, Lo(v)) || !high || high->WriteChanges(next, Hi(v))) Touch();
  if (port_trace) port_trace->push_back({port, v, true});  // one entry for the word
  if (low != nullptr && low == high) {
    low->OutW(port, v);  // an index and its data
    if (recorder_) {
      // One event: the register the index selects, and its value.
      Event e;
      e.word = true;
      e.port = port;
      e.index = Lo(v);
      e.value = Hi(v);
      e.from = from;
      e.meaning = low->ExplainWrite(next, Lo(v), Hi(v));
      RecordEvent(std::move(e));
    }
    return;
  }
  if (low) low->Out(port, Lo(v));
  if (high) high->Out(next, Hi(v));
}

uint8_t Machine::PeekB(uint32_t linear) {
  linear &= 0xFFFFF;
  if (InWindow(linear)) return vga.video_memory().Read(static_cast<uint16_t>(linear - layout::kVideoWindow));
  if (InBda(linear)) PollPoint(BdaWatch(linear));
  return memory.Read(linear);
}

void Machine::PokeB(uint32_t linear, uint8_t v, const void* from) {
  linear &= 0xFFFFF;
  Touch();
  if (InWindow(linear)) {
    const auto offset = static_cast<uint16_t>(linear - layout::kVideoWindow);
    if (recorder_) RecordWindow(offset, offset, 1, v == 0, "byte", from);
    vga.video_memory().Write(offset, v);
    return;
  }
  memory.Write(linear, v);
  vga.SystemMemoryWritten(linear);
}

void Machine::PokeWindowB(uint16_t offset, uint8_t v, const void* from) {
  Touch();
  if (recorder_) RecordWindow(offset, offset, 1, v == 0, "byte", from);
  vga.video_memory().Write(offset, v);
}

uint8_t Machine::ExchangeWindowB(uint16_t offset, uint8_t v, const void* from) {
  Touch();
  if (recorder_) RecordWindow(offset, offset, 1, v == 0, "exchange", from);
  return vga.video_memory().Exchange(offset, v);
}

void Machine::CountRun(const AccessRun& run, uint32_t n) {
  uint32_t bytes = n;
  switch (run.kind) {
    case AccessRun::Kind::kLatched: {
      uint32_t masks = 0;
#pragma GCC unroll 4  // a drawing call's bytes, each a test of its own otherwise
      for (const LatchedWrite& w : run.as<LatchedWrite>().first(n)) masks += w.set_bit_mask;
      activity_->PortWrite(Vga::kBitMaskPort, masks);
      break;
    }
    case AccessRun::Kind::kMapMask:
    case AccessRun::Kind::kPlaces:  // a word write each: index and data
      activity_->PortWrite(Vga::kMapMaskPort, n);
      activity_->PortWrite(Vga::kMapMaskPort + 1, n);
      break;
    case AccessRun::Kind::kBankedAdd: activity_->PortWrite(Vga::kSegmentSelectPort, 2 * n); break;
    case AccessRun::Kind::kWords: bytes = 2 * n; break;
  }
  vga.video_memory().window()->Written(bytes);
  Touch();
  if (recorder_) RecordRun(run, n);
}

void Machine::WriteRun(const AccessRun& run, const void* from) {
  run_from_ = from;
  // A trace lists the port writes one by one: then the whole run goes access by access.
  if (port_trace == nullptr && CardTakes(run.kind)) [[likely]] {
    const uint32_t taken = vga.WriteRun(run);
    if (taken == run.count) [[likely]] {  // the common case: all at once
      if (taken > 0) CountRun(run, taken);
      return;
    }
    return WriteRest(run.From(taken), true, taken > 0 ? &run : nullptr);
  }
  WriteRest(run, false, nullptr);
}

void Machine::WriteRest(AccessRun rest, bool card, const AccessRun* taken_of) {
  if (taken_of != nullptr) CountRun(*taken_of, taken_of->count - rest.count);
  while (rest.count > 0) {
    WriteFirst(rest);
    rest = rest.From(1);
    if (const uint32_t taken = card ? vga.WriteRun(rest) : 0; taken > 0) {
      CountRun(rest, taken);
      rest = rest.From(taken);
    }
  }
}

void Machine::FindWhatTheCardTakes() {
  using Kind = AccessRun::Kind;
  auto set = [this](Kind kind, bool takes) { card_takes_[static_cast<size_t>(kind)] = takes; };
  set(Kind::kLatched, ports_[Vga::kBitMaskPort] == &vga);
  const bool map_mask = ports_[Vga::kMapMaskPort] == &vga && ports_[Vga::kMapMaskPort + 1] == &vga;
  set(Kind::kMapMask, map_mask);
  set(Kind::kPlaces, map_mask);
  set(Kind::kBankedAdd, ports_[Vga::kSegmentSelectPort] == &vga);
  set(Kind::kWords, true);
}

void Machine::WriteFirst(const AccessRun& run) {
  switch (run.kind) {
    case AccessRun::Kind::kLatched: {
      const LatchedWrite& w = run.as<LatchedWrite>()[0];
      if (w.set_bit_mask) Out(Vga::kBitMaskPort, w.bit_mask, run_from_);
      if (w.load_latches) {
        (void)ExchangeWindowB(w.offset, run.value, run_from_);
      } else {
        PokeWindowB(w.offset, run.value, run_from_);
      }
      return;
    }
    case AccessRun::Kind::kMapMask:
    case AccessRun::Kind::kPlaces: {
      const PlaneWrite w =
          run.kind == AccessRun::Kind::kMapMask ? run.as<PlaneWrite>()[0] : PlaneWriteAt(run.as<uint32_t>()[0]);
      OutW(Vga::kMapMaskPort, static_cast<uint16_t>(w.map_mask << 8 | Vga::kMapMaskIndex), run_from_);
      PokeWindowB(w.offset, run.value, run_from_);
      return;
    }
    case AccessRun::Kind::kBankedAdd: {
      const BankedAdd& p = run.as<BankedAdd>()[0];
      const unsigned c = vga.video_memory().Read(p.read_offset) + unsigned{p.add};
      Out(Vga::kSegmentSelectPort, p.select, run_from_);
      PokeWindowB(p.write_offset, static_cast<uint8_t>(c > 255 ? 255 : c), run_from_);
      Out(Vga::kSegmentSelectPort, run.value, run_from_);
      return;
    }
    case AccessRun::Kind::kWords:
      if (run.offset != 0xFFFF) return PokeWindowW(run.offset, run.word, run_from_);
      PokeWindowB(run.offset, Lo(run.word), run_from_);  // the high byte wraps round the window
      return PokeWindowB(0, Hi(run.word), run_from_);
  }
}

void Machine::PokeWindowW(uint16_t offset, uint16_t v, const void* from) {
  Touch();
  if (recorder_) RecordWindow(offset, offset + 1u, 2, v == 0, "word", from);
  vga.video_memory().WriteW(offset, v);
}

void Machine::IdleUntil(int64_t t_ns) {
  // Virtual time jumps; real time sleeps, and lands exactly on t unless input woke it first.
  if (clock.is_virtual() || !(host && host->Sleep(*this, t_ns))) clock.JumpTo(t_ns);
}

void Machine::PollPoint(Watch watch) {
  // A byte written through the window since the last poll is a write, as any other.
  if (const uint64_t written = vga.video_memory().bytes_written(); written != polled_bytes_) {
    polled_bytes_ = written;
    Touch();
  }
  if (idle_polls_ == 0) watched_ = 0;  // the first poll since a write
  watched_ |= watch;
  // In real time the host's clock is read once a poll, by Service below.
  if (clock.is_virtual()) clock.Advance(kPollCostNs);
  if (++idle_polls_ % kSpinPolls == 0) {
    if (watched_ != kWatchInput) {
      input_spin_since_ns_ = -1;
    } else if (input_spin_since_ns_ < 0 || idle_polls_ == kSpinPolls) {  // the first since a write
      input_spin_since_ns_ = clock.now_ns();
    }
    if (watched_ & kWatchRetrace) ++activity_->retrace_waits;
    Service();
    const int64_t wake = NextWakeNs(watched_);
    if (recorder_ && (watched_ & kWatchRetrace)) {
      Event e;
      e.kind = Event::Kind::kRetraceWait;
      e.until_ns = wake;
      RecordEvent(std::move(e));
    }
    IdleUntil(wake);
  }
  Service();
}

void Machine::Wait(int64_t delay_ns) {
  input_spin_since_ns_ = -1;  // a program that waits may go on by itself afterwards
  clock.Update();
  const int64_t target = clock.now_ns() + std::max<int64_t>(0, delay_ns);
  if (recorder_) {
    Event e;
    e.kind = Event::Kind::kDelay;
    e.until_ns = target;
    RecordEvent(std::move(e));
  }
  while (clock.now_ns() < target) {
    Service();
    // The program draws nothing before target: the picture of a retrace before then is the one
    // now, and goes up now rather than with a wake-up at the retrace.
    if (!clock.is_virtual() && vga.changed() && next_retrace_ns_ < target) Retrace();
    IdleUntil(std::min(target, NextWakeNs(kWatchInput)));
    clock.Update();
  }
  Service();
}

int64_t Machine::NextWakeNs(uint8_t watched) const {
  if (clock.is_virtual() || !host) return NextEventNs();
  const int64_t now = clock.now_ns();
  int64_t next = std::min(host->NextEventNs(now), now + kKeyboardWaitNs);
  if (watched & kWatchRetrace) next = std::min(next, vga.NextEdgeNs(now));
  if (watched & kWatchTicks) next = std::min(next, pit.NextTickNs(now));
  if (vga.changed() || speaker.audible()) next = std::min(next, next_retrace_ns_);
  return std::max(next, now + 1);
}

int64_t Machine::NextEventNs() const {
  const int64_t now = clock.now_ns();
  int64_t next = std::min(vga.NextEdgeNs(now), pit.NextTickNs(now));
  if (host) next = std::min(next, host->NextEventNs(now));
  return std::max(next, now + 1);
}

void Machine::Service() {
  clock.Update();
  const int64_t now = clock.now_ns();
  bios.SyncTicks(pit.Ticks(now));
  // Present every retrace that has passed; only the front end knows whether it wants each.
  while (next_retrace_ns_ <= now) Retrace();
  if (host) host->Poll(*this);
}

void Machine::Retrace() {
  const int64_t t = next_retrace_ns_;
  next_retrace_ns_ = vga.NextRetraceNs(t);
  // The frame's activity is complete: counting goes on into the other, cleared.
  const uint64_t window_bytes = vga.video_memory().bytes_written();
  activity_->window_bytes = window_bytes - window_bytes_at_retrace_;
  window_bytes_at_retrace_ = window_bytes;
  vga.video_memory().RetraceCame();
  activity_ = activity_ == &frames_[0] ? &frames_[1] : &frames_[0];
  *activity_ = Activity{};
  if (recorder_) recorder_->EndFrame(t);
  // In real time the monitor shows every retrace's picture: made here, so that what is left to
  // show later is what changed since (the window takes it from Screen()).
  if (!clock.is_virtual()) Screen();
  if (host) host->Retrace(*this, t);
}

const Frame& Machine::Screen() {
  // Unchanged, the picture held is the card's last one (unless a test scanned it elsewhere).
  if (vga.changed() || screen_.serial != vga.serial()) vga.Scanout(memory, &screen_);
  return screen_;
}

bool Machine::PushKey(uint8_t character, uint8_t scan) {
  input_spin_since_ns_ = -1;  // the program may go on now
  if (!bios.PushKey(character, scan)) return false;
  ++activity_->keys;
  if (recorder_) RecordInput("key " + std::to_string(character) + ", scan code " + std::to_string(scan));
  return true;
}

void Machine::WriteText(std::string_view cp437) { bios.WriteText(cp437); }

void Machine::VideoModeChanged() {
  next_retrace_ns_ = vga.NextRetraceNs(clock.now_ns());
}

void Machine::Interrupt(uint8_t n, Registers& r, const void* from) {
  if (interrupt_trace) interrupt_trace->push_back({n, r});
  Device* device = interrupts_[n];
  activity_->Interrupt(n, device ? device->Function(n, r) : Hi(r.ax));
  if (recorder_) {
    Event e;
    e.kind = Event::Kind::kInterrupt;
    e.port = n;
    e.value = device ? device->Function(n, r) : Hi(r.ax);
    e.from = from;
    if (device) e.meaning = std::string(device->name());
    RecordEvent(std::move(e));
  }
  if (device) device->Interrupt(n, r);  // else the vector's IRET
}

void Machine::FarCall(FarPtr entry, Registers& r, const void* from) {
  if (far_call_trace) far_call_trace->push_back({entry, r});
  for (const auto& [at, device] : far_entries_) {
    if (at == entry) {
      activity_->FarCall(device->Function(0, r));
      if (recorder_) {
        Event e;
        e.kind = Event::Kind::kFarCall;
        e.value = device->Function(0, r);
        e.from = from;
        e.meaning = std::string(device->name());
        RecordEvent(std::move(e));
      }
      device->FarCall(entry, r);
      return;
    }
  }
  if (!warned_far_call_) {
    std::fprintf(stderr, "warning: far call to %04X:%04X, where no driver is resident; it returns at once\n",
                 entry.segment, entry.offset);
    warned_far_call_ = true;
  }
}

// --- the free functions of pc.h ---

void Exit(int code) { throw ProgramExit{code}; }

uint8_t In(uint16_t port) { return Machine::Current().In(port, PC_CALLER()); }
uint16_t InW(uint16_t port) {
  const uint8_t lo = In(port);
  return Word(In(static_cast<uint16_t>(port + 1)), lo);
}
// The card's registers are written by the thousand per frame: the program's address is not
// passed but found where a recorded write ends up (OutAnywhere).
void Out(uint16_t port, uint8_t value) { Machine::Current().Out(port, value); }
void OutW(uint16_t port, uint16_t value) { Machine::Current().OutW(port, value); }

static uint32_t LinearOf(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}

uint8_t PeekB(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::Current();
  if (segment == detail::kWindowSegment) return m.vga.video_memory().Read(offset);  // loads the latches
  return m.PeekB(LinearOf(segment, offset));
}
uint16_t PeekW(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  if (InBda(a)) {
    m.PollPoint(BdaWatch(a));
    return m.memory.ReadW(a);  // one bus read: head and tail are read whole
  }
  return Word(m.PeekB(a + 1), m.PeekB(a));
}
uint32_t PeekL(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  if (InBda(a)) {
    m.PollPoint(BdaWatch(a));
    return m.memory.ReadW(a) | (uint32_t{m.memory.ReadW(a + 2)} << 16);
  }
  return PeekW(segment, offset) | (uint32_t{PeekW(segment, static_cast<uint16_t>(offset + 2))} << 16);
}
namespace detail {
void PokeBAnywhere(uint16_t segment, uint16_t offset, uint8_t value) {
  Machine& m = Machine::Current();
  if (segment == kWindowSegment) {  // through the planes: the whole segment is the window
    m.PokeWindowB(offset, value, PC_CALLER());
    return;
  }
  m.PokeB(LinearOf(segment, offset), value, PC_CALLER());
}
void PokeWAnywhere(uint16_t segment, uint16_t offset, uint16_t value) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  // Programs clear whole pages a word at a time: one trip through the machine for both bytes.
  if (InWindow(a) && offset != 0xFFFF && m.vga.sequencer.chain4()) {
    m.PokeWindowW(static_cast<uint16_t>(a - layout::kVideoWindow), value, PC_CALLER());
    return;
  }
  m.PokeB(a, Lo(value), PC_CALLER());
  m.PokeB(LinearOf(segment, static_cast<uint16_t>(offset + 1)), Hi(value), PC_CALLER());
}
}  // namespace detail

uint8_t ExchangeB(uint16_t segment, uint16_t offset, uint8_t value) {
  if (segment == detail::kWindowSegment) return Machine::Current().ExchangeWindowB(offset, value, PC_CALLER());
  const uint8_t old = PeekB(segment, offset);
  PokeB(segment, offset, value);
  return old;
}
void WriteRun(const AccessRun& run) { Machine::Current().WriteRun(run, PC_CALLER()); }
void PokeL(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeW(segment, offset, static_cast<uint16_t>(value & 0xFFFF));
  PokeW(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}
void Interrupt(uint8_t number, Registers& regs) {
  Machine::Current().Interrupt(number, regs, PC_CALLER());
}
void FarCall(FarPtr entry, Registers& regs) { Machine::Current().FarCall(entry, regs, PC_CALLER()); }

}  // namespace pc
