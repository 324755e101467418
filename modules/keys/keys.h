// Keyboard, speaker and delay: the BIOS keyboard buffer read directly, the PC speaker through
// PIT counter 2 and port 0x61, the BIOS wait and interrupt vectors.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace keys {

// kSilent: StartUp leaves the PIT alone (no mode set for counter 2, which Sound relies on); the
// programs that make no sound use it (starburst, fireworks).
enum class Variant { kStandard, kSilent };

void StartUp(Variant variant = Variant::kStandard);

bool KeyPressed();
uint8_t ReadKey(uint8_t& scan);
void Sound(uint16_t frequency);
void NoSound();
void Delay(uint16_t milliseconds);
void GetVector(uint8_t number, pc::FarPtr& pointer);

}  // namespace keys
