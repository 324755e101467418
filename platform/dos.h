// The DOS services the programs call:
//   INT 21h  AH=02h character and AH=09h '$'-ended string output (through the BIOS teletype),
//            AH=25h/35h set/get vector, AH=2Ch time of day (from the tick counter), AH=4Ch exit
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/device.h"
#include "platform/pc.h"

namespace pc {

class Bios;
class Memory;

class Dos : public Device {
 public:
  Dos(Memory& memory, Bios& bios) : memory_(memory), bios_(bios) {}

  // Device
  std::string_view name() const override { return "DOS"; }
  void Attach(Bus& bus) override;
  void Interrupt(uint8_t number, Registers& r) override;

 private:
  Memory& memory_;
  Bios& bios_;
  Bus* bus_ = nullptr;
};

}  // namespace pc
