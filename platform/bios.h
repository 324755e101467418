// The BIOS services the programs call, on top of the devices:
//   INT 10h  AH=00h set mode, AH=02h/03h cursor, AH=0Eh teletype, AH=0Fh mode, AX=1130h fonts,
//            AX=1A00h display combination (how graphics libraries detect a VGA)
//   INT 15h  AH=86h wait CX:DX microseconds
//   INT 16h  AH=00h/10h read key, AH=01h/11h test key
// and the BIOS's own data: the vector table, the ROM fonts, the keyboard buffer and the tick
// counter at 0x0040:0x006C with its midnight flag. Waits and key reads are the machine's polls.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/device.h"
#include "platform/pc.h"

namespace pc {

class Memory;
class Vga;

class Bios : public Device {
 public:
  Bios(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

  // Vectors, fonts, BDA, text mode; `ticks` is the timer's count since midnight. After Attach.
  void PowerOn(int64_t ticks);
  // The timer interrupt's work: the tick counter and the midnight flag.
  void SyncTicks(int64_t ticks);

  // A key as the keyboard interrupt stores it; false (dropped) when the buffer holds 15 keys.
  bool PushKey(uint8_t character, uint8_t scan);
  // Code page 437 onto the text screen (teletype) and, as UTF-8, to the host.
  void WriteText(std::string_view cp437);

  // Device
  std::string_view name() const override { return "BIOS"; }
  void Attach(Bus& bus) override;
  void Interrupt(uint8_t number, Registers& r) override;
  void Describe(inspect::Snapshot& snapshot) const override;  // the keyboard buffer

 private:
  void SetVideoMode(uint8_t mode);
  void TeletypeOut(uint8_t ch);
  void Int10(Registers& r);
  void Int15(Registers& r);
  void Int16(Registers& r);

  Memory& memory_;
  Vga& vga_;
  Bus* bus_ = nullptr;
  int64_t last_day_ = 0;
  bool warned_unknown_mode_ = false;
};

}  // namespace pc
