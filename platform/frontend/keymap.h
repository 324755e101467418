// SDL key presses to the (character, scan code) pairs a US PC keyboard puts in the BIOS buffer.
// Pure, so it can be tested without a window.
#pragma once

#include <cstdint>

namespace pc::frontend {

// Translates one key press (SDL keycode, SDL modifier state) for the BIOS keyboard buffer.
// Returns false for keys that produce nothing on their own (modifiers, unknown keys).
// Follows the BIOS order of precedence: Alt, then Ctrl, then Shift (Caps Lock for letters).
bool TranslateKey(int sdl_keycode, uint16_t sdl_mod, uint8_t* character, uint8_t* scan);

}  // namespace pc::frontend
