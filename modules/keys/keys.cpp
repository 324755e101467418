#include "modules/keys/keys.h"

#include "platform/runtime.h"

namespace keys {
namespace {
constexpr uint16_t kBda = 0x0040;
constexpr uint16_t kHead = 0x001A;
constexpr uint16_t kTail = 0x001C;
}  // namespace

void StartUp(Variant variant) {
  // Counter 2, low byte then high byte, mode 3 (square wave), binary: Sound only loads the divisor.
  if (variant == Variant::kStandard) pc::Out(0x43, 0xB6);
}

bool KeyPressed() { return pc::PeekW(kBda, kHead) != pc::PeekW(kBda, kTail); }

uint8_t ReadKey(uint8_t& scan) {
  while (pc::PeekW(kBda, kHead) == pc::PeekW(kBda, kTail)) {
  }
  const uint16_t head = pc::PeekW(kBda, kHead);
  const uint8_t character = pc::PeekB(kBda, head);
  scan = pc::PeekB(kBda, static_cast<uint16_t>(head + 1));
  // Taking the tail as the new head empties the buffer: keys typed ahead are dropped.
  pc::PokeW(kBda, kHead, pc::PeekW(kBda, kTail));
  return character;
}

void Sound(uint16_t frequency) {
  // 0 is outside the contract; the PIT reads a divisor of 0 as 65536, so let it be that.
  const uint32_t divisor = frequency == 0 ? 0 : 1193180u / frequency;
  pc::Out(0x42, static_cast<uint8_t>(divisor & 0xFF));
  pc::Out(0x42, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  pc::Out(0x61, 3);
}

void NoSound() { pc::Out(0x61, 0); }

void Delay(uint16_t milliseconds) { rt::Delay(milliseconds); }  // the BIOS wait, INT 15h AH = 86h

void GetVector(uint8_t number, pc::FarPtr& pointer) {
  pc::Registers r{};
  r.ax = pc::Word(0x35, number);
  pc::Interrupt(0x21, r);
  pointer.offset = r.bx;
  pointer.segment = r.es;
}

}  // namespace keys
