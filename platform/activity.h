// What the program did between two vertical retraces, counted where the machine dispatches (a
// few increments per access, one clear per retrace) for the inspector to show.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Activity {
  // Ports 0x000..0x3FF, the ones a PC decodes; the rest are counted together.
  static constexpr int kPorts = 0x400;
  // Distinct interrupt and far-call functions kept per frame; more are counted as others.
  static constexpr int kCalls = 32;

  struct Call {
    uint8_t number = 0;     // interrupt number (0 for a far call)
    uint16_t function = 0;  // as the device reads it (Device::Function)
    uint32_t count = 0;
  };

  std::array<uint32_t, kPorts> port_writes{};
  std::array<uint32_t, kPorts> port_reads{};
  uint32_t other_port_writes = 0;
  uint32_t other_port_reads = 0;
  uint64_t window_bytes = 0;   // bytes written to the video window at A000
  uint32_t retrace_waits = 0;  // spins on the retrace bit that the machine slept or skipped over
  std::array<Call, kCalls> interrupts{};
  int interrupt_kinds = 0;
  uint32_t other_interrupts = 0;
  std::array<Call, kCalls> far_calls{};
  int far_call_kinds = 0;
  uint32_t other_far_calls = 0;
  uint32_t keys = 0;           // key presses put into the BIOS buffer
  uint32_t mouse_motions = 0;  // motions delivered to the mouse driver
  uint32_t mouse_buttons = 0;  // button changes delivered

  void PortWrite(uint16_t port, uint32_t times = 1) {
    if (port < kPorts) {
      port_writes[port] += times;
    } else {
      other_port_writes += times;
    }
  }
  void PortRead(uint16_t port) {
    if (port < kPorts) {
      ++port_reads[port];
    } else {
      ++other_port_reads;
    }
  }
  void Interrupt(uint8_t number, uint16_t function) {
    Count(interrupts, interrupt_kinds, other_interrupts, number, function);
  }
  void FarCall(uint16_t function) { Count(far_calls, far_call_kinds, other_far_calls, 0, function); }

 private:
  // A frame calls few distinct functions: a short search beats a table of every function.
  static void Count(std::array<Call, kCalls>& calls, int& kinds, uint32_t& others, uint8_t number,
                    uint16_t function) {
    for (int i = 0; i < kinds; ++i) {
      if (calls[i].number == number && calls[i].function == function) {
        ++calls[i].count;
        return;
      }
    }
    if (kinds == kCalls) {
      ++others;
      return;
    }
    calls[kinds++] = {number, function, 1};
  }
};

}  // namespace pc
