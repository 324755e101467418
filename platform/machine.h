// One emulated PC: clock, address space, devices and the BIOS/DOS services, with a Host (the
// front end) that delivers input and receives the frames shown at each vertical retrace and the
// programs' text.
//
// Devices (platform/device.h) claim their ports, interrupts and far entries when the machine
// attaches them; the machine dispatches by those tables and knows none of them by number.
//
// Poll points (port reads, reads of the BIOS data area, INT 15h/16h/21h/33h) are where time
// moves in virtual mode, where input arrives and frames are presented. A run of polls with no
// write in between is a spin: the machine then skips (virtual) or sleeps (real) to the next
// moment that could change the answer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/activity.h"
#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/events.h"
#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/pc.h"
#include "platform/pit.h"
#include "platform/speaker.h"
#include "platform/vga/vga.h"
#include "platform/xms_driver.h"

namespace pc {

class Machine;

// The front end, as the machine sees it.
class Host {
 public:
  virtual ~Host() = default;
  // Emulated time of the next thing the host will do by itself (a scripted event, the end of
  // the run), or INT64_MAX.
  virtual int64_t NextEventNs(int64_t now_ns) const = 0;
  // At poll points: deliver due input; may end the run by throwing ProgramExit.
  virtual void Poll(Machine& machine) = 0;
  // A vertical retrace began at t_ns: the monitor shows the picture of this moment.
  virtual void Retrace(Machine& machine, int64_t t_ns) = 0;
  // Real time only: block until the host clock reaches deadline_ns (emulated time) or input
  // arrives, without moving the emulated clock. Returns true when input woke it early.
  virtual bool Sleep(Machine& machine, int64_t deadline_ns) { return false; }
  // The programs' text as UTF-8; standard output unless the host says otherwise.
  virtual void Text(std::string_view utf8) { StandardOutput(utf8); }
  static void StandardOutput(std::string_view utf8);
};

struct MachineConfig {
  Clock::Mode clock_mode = Clock::Mode::kVirtual;
  int64_t time_of_day_ns = int64_t{12} * 3600 * kNsPerSecond;
  bool mouse = true;
  bool mouse_soft_reset = true;  // the driver knows function 0x21
  bool xms = true;               // an XMS driver is installed
  uint16_t xms_kib = 16384;      // its free extended memory
  Host* host = nullptr;
  // Where the programs' text goes as UTF-8 instead of the host (tests, benchmarks).
  std::function<void(std::string_view)> text_out;
};

struct PortWrite {
  uint16_t port;
  uint16_t value;
  bool word;
  bool operator==(const PortWrite&) const = default;
};

struct InterruptCall {
  uint8_t number;
  Registers regs;  // as passed in
};

struct FarCallRecord {
  FarPtr entry;
  Registers regs;  // as passed in
};

// Final: its virtual functions are only the Bus its devices see, and nothing derives from it.
class Machine final : private Bus {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the free functions of pc.h talk to: the most recently created one still alive
  // (machines may go in any order).
  static Machine& Current();

  // --- program side (pc.h) ---
  // `from`: where in the program the access returns to, for the frame's events (null: unknown).
  uint8_t In(uint16_t port, const void* from = nullptr);
  void Out(uint16_t port, uint8_t v, const void* from = nullptr);
  void OutW(uint16_t port, uint16_t v, const void* from = nullptr);  // low byte to port, high byte to port + 1
  uint8_t PeekB(uint32_t linear);
  void PokeB(uint32_t linear, uint8_t v, const void* from = nullptr);
  void PokeWindowB(uint16_t offset, uint8_t v, const void* from = nullptr);
  // The byte read, then v written.
  uint8_t ExchangeWindowB(uint16_t offset, uint8_t v, const void* from = nullptr);
  void PokeWindowW(uint16_t offset, uint16_t v, const void* from = nullptr);  // both bytes inside the window
  // A run of window accesses (pc.h): to the card, which carries out what it can at once; the
  // rest access by access.
  void WriteRun(const AccessRun& run, const void* from = nullptr);
  void Interrupt(uint8_t n, Registers& r, const void* from = nullptr);
  // Runs the resident code at `entry` (the XMS driver's control function).
  void FarCall(FarPtr entry, Registers& r, const void* from = nullptr);

  // Records the frame's events into `recorder` from now on (null: no more). While it records,
  // every window write takes the machine's way rather than the program side's inline one.
  void Record(EventRecorder* recorder);
  EventRecorder* recorder() const { return recorder_; }

  // --- front-end side ---
  // A key as the BIOS keyboard interrupt stores it; dropped when the buffer is full (15 keys).
  bool PushKey(uint8_t character, uint8_t scan);
  void MouseMotion(int dx, int dy) {
    ++activity_->mouse_motions;
    if (recorder_) RecordInput("mouse motion " + std::to_string(dx) + "," + std::to_string(dy));
    mouse.Move(dx, dy);
  }
  void MouseButton(int button, bool down) {
    ++activity_->mouse_buttons;
    if (recorder_) RecordInput("mouse button " + std::to_string(button) + (down ? " down" : " up"));
    mouse.SetButton(button, down);
  }
  // Writes the programs' text (code page 437) to the text screen and the text sink.
  void WriteText(std::string_view cp437);

  // Time. A poll point; a wait of `delay_ns`; the next moment anything can change.
  void PollPoint(Watch watch = kWatchAll);
  void Wait(int64_t delay_ns) override;
  int64_t NextEventNs() const;
  int64_t now_ns() const { return clock.now_ns(); }
  // Brings ticks, retrace presentation and input up to the present.
  void Service();
  // What the program did in the frame that ended at the last retrace (for the inspector).
  const Activity& frame_activity() const { return frames_[activity_ == &frames_[0] ? 1 : 0]; }
  // How long (emulated time) the program has been spinning on polls that read only input (the
  // keyboard buffer, the mouse position), with no write and no wait since: nothing but input
  // can end such a spin. 0 while it is not spinning so.
  int64_t input_only_spin_ns() const {
    return idle_polls_ >= kSpinPolls && input_spin_since_ns_ >= 0 && watched_ == kWatchInput
               ? clock.now_ns() - input_spin_since_ns_
               : 0;
  }

  // The current picture, scanned out again only when it may have changed (its serial then
  // grows by one).
  const Frame& Screen();

  // Adds a device: it claims what it answers, taking it from a device attached before. It must
  // outlive the machine's use of it. The devices, in the order they were attached.
  void Attach(Device& device);
  const std::vector<Device*>& devices() const { return devices_; }

  // Port-write, interrupt and far-call traces for tests (off unless set).
  std::vector<PortWrite>* port_trace = nullptr;
  std::vector<InterruptCall>* interrupt_trace = nullptr;
  std::vector<FarCallRecord>* far_call_trace = nullptr;

  Clock clock;
  Memory memory;
  Vga vga;
  Speaker speaker;
  Pit pit;  // counter 0, and the commands of the speaker's counter 2
  Bios bios{memory, vga};
  Dos dos{memory, bios};
  MouseDriver mouse;
  XmsDriver xms{memory, vga};
  Host* host = nullptr;

  static constexpr int64_t kPollCostNs = 1000;
  static constexpr int kSpinPolls = 8;
  // The longest a real-time spin sleeps (one that watches only input would sleep for ever):
  // a look now and then costs nothing and keeps the clock arithmetic near the present.
  static constexpr int64_t kKeyboardWaitNs = 200'000'000;

 private:
  // Bus: what the devices call.
  void Poll(Watch watch) override { PollPoint(watch); }
  void Changed() override { Touch(); }
  int64_t Now() const override { return clock.now_ns(); }
  int64_t CatchUp() override {
    clock.Update();
    return clock.now_ns();
  }
  void Text(std::string_view utf8) override;
  void VideoModeChanged() override;  // a mode set: a new retrace timing
  void ClaimPorts(uint16_t first, int count, Device* device) override;
  void ClaimInterrupt(uint8_t number, Device* device) override { interrupts_[number] = device; }
  void ClaimFarEntry(FarPtr entry, Device* device) override;

  // The program wrote something: a spin ends.
  void Touch() { idle_polls_ = 0; }
  // Whether the card answers every port the accesses of a run of this kind write, by kind; made
  // again whenever ports are claimed.
  bool CardTakes(AccessRun::Kind kind) const { return card_takes_[static_cast<size_t>(kind)]; }
  void FindWhatTheCardTakes();
  // What the card did not take of a run: its first access as a single one, then the card's
  // turn again (where `card`) for what follows, and so on.
  // `taken_of`: the run whose accesses before `rest` the card took, still to be counted.
  [[gnu::noinline]] void WriteRest(AccessRun rest, bool card, const AccessRun* taken_of);
  void WriteFirst(const AccessRun& run);
  // The first n accesses of `run`, carried out by the card at once, counted as those accesses
  // are one by one: their port writes into the frame's activity, their bytes into the window's
  // count (from which the card sees that the picture changed), and the spin they end. Every run
  // the card takes passes here, whole and in order, its accesses each of the run's kind: the
  // place to watch them (the single accesses are counted in Out, OutW and the window).
  [[gnu::always_inline]] inline void CountRun(const AccessRun& run, uint32_t n);
  // Port writes that are not the card's alone, or while a trace is kept or events recorded.
  [[gnu::noinline]] void OutAnywhere(uint16_t port, uint8_t v, const void* from);
  [[gnu::noinline]] void OutWAnywhere(uint16_t port, uint16_t v, const void* from);
  // The frame's events, while recorded.
  void RecordEvent(Event e);
  uint8_t InRecorded(Device* device, uint16_t port, const void* from);
  void RecordWindow(uint32_t first, uint32_t last, uint32_t bytes, bool zero, const char* path, const void* from);
  void RecordInput(std::string what);
  void RecordRun(const AccessRun& run, uint32_t n);
  // Hands the program side this machine's chained window.
  void MakeCurrent();
  void IdleUntil(int64_t t_ns);
  void Retrace();  // the next retrace to the host, and the one after it next
  // Where an idle machine goes next: in virtual time every edge and tick (the steps a run is
  // made of); in real time only what `watched` can see, the next retrace while it has a new
  // picture or sound to deliver, and the host's own events, kKeyboardWaitNs at the latest.
  int64_t NextWakeNs(uint8_t watched) const;

  // Polls since the program last wrote anything (every kSpinPolls-th idles); the chained
  // window's writes clear it too.
  uint64_t idle_polls_ = 0;
  uint64_t polled_bytes_ = 0;  // the card's count of window bytes at the last poll
  uint8_t watched_ = 0;  // what the polls since the last write read
  int64_t input_spin_since_ns_ = -1;  // when the spin on input alone began
  Frame screen_;
  int64_t next_retrace_ns_ = 0;
  bool warned_far_call_ = false;
  std::function<void(std::string_view)> text_out_;

  std::vector<Device*> devices_;
  std::vector<Device*> ports_ = std::vector<Device*>(0x10000);  // by port number; null: unclaimed
  // The ports the card's writes take the short way from: ports_, or none while events are
  // recorded (so that recording costs the short way no test of its own).
  Device* const* short_ports_ = ports_.data();
  std::array<Device*, 256> interrupts_{};
  std::array<bool, 5> card_takes_{};
  std::vector<std::pair<FarPtr, Device*>> far_entries_;

  // This frame's activity and the one before: the current one is counted into, and at a retrace
  // the other is cleared and taken.
  std::array<Activity, 2> frames_{};
  Activity* activity_ = &frames_[0];
  uint64_t window_bytes_at_retrace_ = 0;

  EventRecorder* recorder_ = nullptr;
  const void* run_from_ = nullptr;  // the run being written came from there
};

}  // namespace pc
