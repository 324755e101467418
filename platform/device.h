// A device as the machine sees it, and the machine as a device sees it.
//
// A device claims the ports, software interrupts and far entries it answers when it is attached
// (and may claim or release ports later, as the VGA does when the misc output register moves
// its CRT controller); the machine dispatches by those tables and knows no port, interrupt or
// function by number. What is not claimed reads 0xFF (a port), returns at once (an interrupt:
// its vector points at an IRET) or is warned about once (a far call).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace pc {

namespace inspect {
struct Snapshot;  // platform/inspect/snapshot.h
}  // namespace inspect

// What a poll reads, so that a real-time sleep wakes only for what can change the answer
// (input always wakes it).
enum Watch : uint8_t { kWatchInput = 0, kWatchRetrace = 1, kWatchTicks = 2, kWatchAll = 3 };

class Device;

// The machine, as much of it as a device may call.
class Bus {
 public:
  // A read of state that changes by itself or with input (a poll point): time moves, input
  // arrives, frames are presented; a run of polls with nothing written is a spin.
  virtual void Poll(Watch watch) = 0;
  // The program changed something (a spin ends there).
  virtual void Changed() = 0;
  // Emulated time passes by delay_ns, as in a BIOS wait.
  virtual void Wait(int64_t delay_ns) = 0;
  // Emulated time of this access: where the poll before it left the clock, so that a read
  // after a slow presentation still sees the moment it polled.
  virtual int64_t Now() const = 0;
  // Emulated time caught up with the host (real time), for a write that starts something.
  virtual int64_t CatchUp() = 0;
  // The programs' text, as UTF-8, on its way to the host.
  virtual void Text(std::string_view utf8) = 0;
  // A mode set: the retrace timing may have changed.
  virtual void VideoModeChanged() = 0;

  // From now on ports first .. first + count - 1 (the interrupt, the far entry) go to `device`;
  // nullptr gives them back.
  virtual void ClaimPorts(uint16_t first, int count, Device* device) = 0;
  virtual void ClaimInterrupt(uint8_t number, Device* device) = 0;
  virtual void ClaimFarEntry(FarPtr entry, Device* device) = 0;

 protected:
  ~Bus() = default;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string_view name() const = 0;
  // Claims what the device answers; `bus` outlives the device's use of it.
  virtual void Attach(Bus& bus) = 0;

  // A claimed port. A read is a poll of what ReadWatch says; a write ends a spin unless
  // WriteChanges says it only prepares a read.
  virtual uint8_t In(uint16_t port) { return 0xFF; }
  virtual void Out(uint16_t port, uint8_t v) {}
  // A 16-bit write to two ports both claimed by the device: low byte first.
  virtual void OutW(uint16_t port, uint16_t v) {
    Out(port, Lo(v));
    Out(static_cast<uint16_t>(port + 1), Hi(v));
  }
  virtual Watch ReadWatch(uint16_t port) const { return kWatchAll; }
  virtual bool WriteChanges(uint16_t port, uint8_t v) const { return true; }

  // A claimed software interrupt or far entry. The device itself tells the bus whether the call
  // is a poll (and of what) or changes something, before it answers.
  virtual void Interrupt(uint8_t number, Registers& r) {}
  virtual void FarCall(FarPtr entry, Registers& r) {}

  // For a viewer. The function a call asks for, as the device reads it (`interrupt` is 0 for a
  // far call), which the machine counts per frame; and the device's part of a snapshot of the
  // machine, filled in by reading only.
  virtual uint16_t Function(uint8_t interrupt, const Registers& r) const { return Hi(r.ax); }
  virtual void Describe(inspect::Snapshot& snapshot) const {}
  // For the frame's events (platform/events.h): the register a write to `port` reaches now (an
  // index/data pair's selected index), or -1; and what a write of `value` just made to it means
  // ("write bank 1", "display start 4000h"), read from the state it left; empty: nothing to say.
  virtual int SelectedIndex(uint16_t port) const { return -1; }
  virtual std::string ExplainWrite(uint16_t port, int index, uint8_t value) const { return {}; }
};

}  // namespace pc
