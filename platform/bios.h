// The BIOS and DOS services the programs call, on top of the devices:
//   INT 10h  AH=00h set mode, AH=02h/03h cursor, AH=0Eh teletype, AH=0Fh mode, AX=1130h fonts,
//            AX=1A00h display combination (how graphics libraries detect a VGA)
//   INT 15h  AH=86h wait CX:DX microseconds
//   INT 16h  AH=00h/10h read key, AH=01h/11h test key
//   INT 21h  AH=02h/09h output, AH=25h/35h set/get vector, AH=2Ch time of day, AH=4Ch exit
// and the BIOS's own data: the vector table, the ROM fonts, the keyboard buffer and the tick
// counter at 0x0040:0x006C with its midnight flag. Waits and key reads are the machine's polls.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/pc.h"

namespace pc {

class Machine;
class Memory;
class Vga;

class Bios {
 public:
  // text_out receives the programs' text as UTF-8 (standard output when empty).
  Bios(Machine& machine, std::function<void(std::string_view)> text_out);

  // Vectors, fonts, BDA, text mode; `ticks` is the timer's count since midnight.
  void PowerOn(int64_t ticks);
  // The timer interrupt's work: the tick counter and the midnight flag.
  void SyncTicks(int64_t ticks);

  void Interrupt(uint8_t n, Registers& r);  // INT 10h, 15h, 16h, 21h
  // Services that only report something are polls; the others change state.
  static bool ChangesState(uint8_t n, const Registers& r);

  // A key as the keyboard interrupt stores it; false (dropped) when the buffer holds 15 keys.
  bool PushKey(uint8_t character, uint8_t scan);
  // Code page 437 onto the text screen and to text_out.
  void WriteText(std::string_view cp437);

 private:
  void SetVideoMode(uint8_t mode);
  void TeletypeOut(uint8_t ch);
  void Int10(Registers& r);
  void Int15(Registers& r);
  void Int16(Registers& r);
  void Int21(Registers& r);

  Machine& machine_;
  Memory& memory_;
  Vga& vga_;
  std::function<void(std::string_view)> text_out_;
  int64_t last_day_ = 0;
  bool warned_unknown_mode_ = false;
};

}  // namespace pc
