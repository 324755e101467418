// Key presses to the (character, scan code) pairs a US PC keyboard puts in the BIOS buffer.
// Pure, so it can be tested without a window; each front end names its keys in the terms below.
#pragma once

#include <cstdint>

namespace pc::frontend {

// A key of a US keyboard: a typing key is its unshifted character ('a', '1', '-', ...), and so
// are Backspace, Tab, Enter, Esc and Space (their ASCII codes); the rest have codes of their own.
enum HostKey : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyF1 = 0x100,  // F1..F12 follow in order
  kKeyF12 = kKeyF1 + 11,
  kKeyUp,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyPageUp,
  kKeyPageDown,
  kKeyInsert,
  kKeyDelete,
  kKeyKeypad0,  // keypad 0..9 follow in order
  kKeyKeypad9 = kKeyKeypad0 + 9,
  kKeyKeypadPeriod,
  kKeyKeypadMinus,
  kKeyKeypadPlus,
  kKeyKeypadMultiply,
  kKeyKeypadDivide,
  kKeyKeypadEnter,
  kKeyPrintScreen,  // the window's keys, nothing to the PC
  kKeyPause,
};

// Modifier state, as bits.
enum KeyModifier : unsigned {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
  kModCapsLock = 8,
  kModNumLock = 16,
};

// Translates one key press for the BIOS keyboard buffer. Returns false for keys that produce
// nothing on their own (modifiers, unknown keys). Follows the BIOS order of precedence: Alt,
// then Ctrl, then Shift (Caps Lock for letters).
bool TranslateHostKey(int key, unsigned modifiers, uint8_t* character, uint8_t* scan);

// The same for an SDL keycode and SDL modifier state (the window).
bool TranslateKey(int sdl_keycode, uint16_t sdl_mod, uint8_t* character, uint8_t* scan);
// An SDL keycode as a HostKey (-1 for none of ours), and SDL modifier state as KeyModifier bits.
int HostKeyOfSdl(int sdl_keycode);
unsigned ModifiersOfSdl(uint16_t sdl_mod);

}  // namespace pc::frontend
