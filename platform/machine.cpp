#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc {
namespace detail {
ChainedWindow g_chained_window;
}  // namespace detail

namespace {
Machine* g_current = nullptr;

constexpr __int128 kPitHz = 1193182;
constexpr int64_t kTicksPerDay = 0x1800B0;

bool InBda(uint32_t linear) { return linear >= 0x400 && linear < 0x500; }
bool InWindow(uint32_t linear) {
  return linear >= layout::kVideoWindow && linear < layout::kVideoWindowEnd;
}
}  // namespace

Machine::Machine(const MachineConfig& config)
    : clock(config.clock_mode), host(config.host), config_(config) {
  previous_ = g_current;
  g_current = this;
  mouse.Configure(config.mouse, config.mouse_soft_reset);
  base_pit_counts_ = static_cast<__int128>(config.time_of_day_ns) * kPitHz / kNsPerSecond;
  PowerOn();
  RefreshChainedWindow();
}

Machine::~Machine() {
  if (g_current != this) return;
  g_current = previous_;
  if (g_current) {
    g_current->RefreshChainedWindow();
  } else {
    detail::g_chained_window = {};
  }
}

void Machine::RefreshChainedWindow() {
  if (g_current == this) detail::g_chained_window = {vga.ChainedWriteBank(), &idle_polls_, &write_generation_};
}

Machine& Machine::Current() {
  if (!g_current) {
    std::fputs("internal error: no emulated machine\n", stderr);
    std::abort();
  }
  return *g_current;
}

uint8_t Machine::In(uint16_t port) {
  PollPoint();
  if (vga.OwnsPort(port)) return vga.ReadPort(port, clock.now_ns());
  switch (port) {
    case 0x61: return speaker.ReadControl(clock.now_ns());
    case 0x42: return speaker.ReadCounter2(clock.now_ns());
    case 0x40: {
      // Counter 0 counts down from 65535 once per BIOS tick; read low byte, then high byte.
      if (!counter0_latched_) counter0_latch_ = Counter0();
      const uint8_t v = counter0_high_next_ ? Hi(counter0_latch_) : Lo(counter0_latch_);
      if (counter0_high_next_) counter0_latched_ = false;
      counter0_high_next_ = !counter0_high_next_;
      return v;
    }
    default: return 0xFF;
  }
}

void Machine::Out(uint16_t port, uint8_t v) {
  // A counter latch command only prepares a read: a loop of latch and read is still a poll.
  const bool latch_command = port == 0x43 && (v & 0x30) == 0;
  if (!latch_command) Touch();
  if (port_trace) port_trace->push_back({port, v, false});
  if (vga.OwnsPort(port)) {
    vga.WritePort(port, v);
    RefreshChainedWindow();  // the bank register, chain-4
    return;
  }
  switch (port) {
    case 0x42:
    case 0x43:
    case 0x61:
      clock.Update();
      if (port == 0x42) speaker.WriteCounter2(v, clock.now_ns());
      if (port == 0x43) {
        speaker.WritePitMode(v, clock.now_ns());
        if ((v & 0xF0) == 0x00) {  // counter 0 latch command
          counter0_latch_ = Counter0();
          counter0_latched_ = true;
          counter0_high_next_ = false;
        }
      }
      if (port == 0x61) speaker.WriteControl(v, clock.now_ns());
      break;
    default: break;
  }
}

uint8_t Machine::PeekB(uint32_t linear) {
  linear &= 0xFFFFF;
  if (InWindow(linear)) return vga.ReadWindow(static_cast<uint16_t>(linear - layout::kVideoWindow));
  if (InBda(linear)) PollPoint();
  return memory.Read(linear);
}

void Machine::PokeB(uint32_t linear, uint8_t v) {
  linear &= 0xFFFFF;
  Touch();
  if (InWindow(linear)) {
    vga.WriteWindow(static_cast<uint16_t>(linear - layout::kVideoWindow), v);
    return;
  }
  memory.Write(linear, v);
}

void Machine::PokeWindowW(uint16_t offset, uint16_t v) {
  Touch();
  vga.WriteWindowW(offset, v);
}

void Machine::IdleUntil(int64_t t_ns) {
  // Virtual time jumps; real time sleeps, and lands exactly on t unless input woke it first.
  if (clock.is_virtual() || !(host && host->Sleep(*this, t_ns))) clock.JumpTo(t_ns);
}

void Machine::PollPoint() {
  clock.Advance(kPollCostNs);
  if (++idle_polls_ >= kSpinPolls) {
    idle_polls_ = 0;
    Service();
    IdleUntil(NextEventNs());
  }
  Service();
}

void Machine::Wait(int64_t delay_ns) {
  clock.Update();
  const int64_t target = clock.now_ns() + std::max<int64_t>(0, delay_ns);
  while (clock.now_ns() < target) {
    Service();
    IdleUntil(std::min(target, NextEventNs()));
    clock.Update();
  }
  Service();
}

int64_t Machine::NextEventNs() const {
  const int64_t now = clock.now_ns();
  int64_t next = std::min(vga.NextEdgeNs(now), NextTickNs());
  if (host) next = std::min(next, host->NextEventNs(now));
  return std::max(next, now + 1);
}

__int128 Machine::PitCounts() const {
  return base_pit_counts_ + static_cast<__int128>(clock.now_ns()) * kPitHz / kNsPerSecond;
}

uint16_t Machine::Counter0() const {
  return static_cast<uint16_t>(0xFFFF - static_cast<int64_t>(PitCounts() % 65536));
}

int64_t Machine::NextTickNs() const {
  const __int128 next_counts = (PitCounts() / 65536 + 1) * 65536 - base_pit_counts_;
  return static_cast<int64_t>((next_counts * kNsPerSecond + kPitHz - 1) / kPitHz);
}

void Machine::SyncTicks() {
  const int64_t ticks = static_cast<int64_t>(PitCounts() / 65536);
  const int64_t day = ticks / kTicksPerDay;
  const auto today = static_cast<uint32_t>(ticks % kTicksPerDay);
  memory.WriteW(layout::kBda + bda::kTicks, static_cast<uint16_t>(today & 0xFFFF));
  memory.WriteW(layout::kBda + bda::kTicks + 2, static_cast<uint16_t>(today >> 16));
  if (day > last_day_) {
    memory.SetBda(bda::kMidnight, 1);
    last_day_ = day;
  }
}

void Machine::Service() {
  clock.Update();
  const int64_t now = clock.now_ns();
  SyncTicks();
  // Present every retrace that has passed; only the front end knows whether it wants each.
  while (next_retrace_ns_ <= now) {
    const int64_t t = next_retrace_ns_;
    next_retrace_ns_ = vga.NextRetraceNs(t);
    if (host) host->Retrace(*this, t);
  }
  if (host) host->Poll(*this);
}

const Frame& Machine::Screen() {
  if (screen_generation_ != write_generation_) {
    vga.Scanout(memory, &screen_);
    screen_generation_ = write_generation_;
  }
  return screen_;
}

bool Machine::PushKey(uint8_t character, uint8_t scan) {
  const uint16_t head = memory.BdaW(bda::kKbdHead);
  const uint16_t tail = memory.BdaW(bda::kKbdTail);
  const uint16_t next = bda::NextKeySlot(tail);
  if (next == head) return false;  // full: the BIOS beeps and drops the key
  memory.SetBda(tail, character);
  memory.SetBda(static_cast<uint16_t>(tail + 1), scan);
  memory.SetBdaW(bda::kKbdTail, next);
  ++write_generation_;
  return true;
}

// --- the free functions of pc.h ---

void Exit(int code) { throw ProgramExit{code}; }

uint8_t In(uint16_t port) { return Machine::Current().In(port); }
uint16_t InW(uint16_t port) {
  const uint8_t lo = In(port);
  return Word(In(static_cast<uint16_t>(port + 1)), lo);
}
void Out(uint16_t port, uint8_t value) { Machine::Current().Out(port, value); }
void OutW(uint16_t port, uint16_t value) {
  Machine& m = Machine::Current();
  std::vector<PortWrite>* trace = m.port_trace;
  if (trace) trace->push_back({port, value, true});
  m.port_trace = nullptr;  // one entry for the word write
  m.Out(port, Lo(value));
  m.Out(static_cast<uint16_t>(port + 1), Hi(value));
  m.port_trace = trace;
}

static uint32_t LinearOf(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}

uint8_t PeekB(uint16_t segment, uint16_t offset) {
  return Machine::Current().PeekB(LinearOf(segment, offset));
}
uint16_t PeekW(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  if (InBda(a)) {
    m.PollPoint();
    return m.memory.ReadW(a);  // one bus read: head and tail are read whole
  }
  return Word(m.PeekB(a + 1), m.PeekB(a));
}
uint32_t PeekL(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  if (InBda(a)) {
    m.PollPoint();
    return m.memory.ReadW(a) | (uint32_t{m.memory.ReadW(a + 2)} << 16);
  }
  return PeekW(segment, offset) | (uint32_t{PeekW(segment, static_cast<uint16_t>(offset + 2))} << 16);
}
namespace detail {
void PokeBAnywhere(uint16_t segment, uint16_t offset, uint8_t value) {
  Machine::Current().PokeB(LinearOf(segment, offset), value);
}
void PokeWAnywhere(uint16_t segment, uint16_t offset, uint16_t value) {
  Machine& m = Machine::Current();
  const uint32_t a = LinearOf(segment, offset);
  // Programs clear whole pages a word at a time: one trip through the machine for both bytes.
  if (InWindow(a) && offset != 0xFFFF && m.vga.sequencer.chain4()) {
    m.PokeWindowW(static_cast<uint16_t>(a - layout::kVideoWindow), value);
    return;
  }
  m.PokeB(a, Lo(value));
  m.PokeB(LinearOf(segment, static_cast<uint16_t>(offset + 1)), Hi(value));
}
}  // namespace detail

void FillW(uint16_t segment, uint16_t offset, uint16_t value, uint32_t count) {
  detail::ChainedWindow& w = detail::g_chained_window;
  if (segment == detail::kWindowSegment && w.bank != nullptr && count > 0 &&
      uint32_t{offset} + 2 * count <= 0x10000) {
    uint8_t* p = w.bank + offset;
    if (Lo(value) == Hi(value)) {
      std::memset(p, Lo(value), 2 * count);
    } else {
      for (uint32_t i = 0; i < count; ++i, p += 2) {
        p[0] = Lo(value);
        p[1] = Hi(value);
      }
    }
    w.Written();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) PokeW(segment, static_cast<uint16_t>(offset + 2 * i), value);
}
void PokeL(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeW(segment, offset, static_cast<uint16_t>(value & 0xFFFF));
  PokeW(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}
void Interrupt(uint8_t number, Registers& regs) { Machine::Current().Interrupt(number, regs); }

}  // namespace pc
