/*
 * Turns one key press and its modifiers into the character and scan code the BIOS would store.
 * TranslateHostKey unpacks the modifier bits and tries typing keys, function keys, the control
 * keys and Space, the keypad and last the navigation keys. The first group that accepts the key
 * decides; if none does, the result is false and both outputs stay as they were. Character 0 marks
 * a key that is told by its scan code alone. No state is kept between presses, so the caller
 * passes the modifiers each time.
 */
#include "platform/frontend/keymap.h"

#include <array>

namespace pc::frontend {
namespace {

// A key of the main block that types a character.
struct TypingKey {
  char normal;
  char shifted;
  uint8_t scan;
};

// Searched by the unshifted character, so each must appear once. The size is written out: with
// fewer rows than 47 the rest would be zeroed entries that match key code 0.
constexpr std::array<TypingKey, 47> kTypingKeys{{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

// Navigation keys (also the keypad without Num Lock): plain and Ctrl scan codes.
struct NavKey {
  int keycode;
  // The keypad key that acts as this one when it is not typing a digit or the period.
  int keypad;
  uint8_t scan;
  uint8_t ctrl_scan;
};

constexpr std::array<NavKey, 10> kNavKeys{{
    {kKeyUp, kKeyKeypad0 + 8, 72, 0x8D},
    {kKeyDown, kKeyKeypad0 + 2, 80, 0x91},
    {kKeyLeft, kKeyKeypad0 + 4, 75, 0x73},
    {kKeyRight, kKeyKeypad0 + 6, 77, 0x74},
    {kKeyHome, kKeyKeypad0 + 7, 71, 0x77},
    {kKeyEnd, kKeyKeypad0 + 1, 79, 0x75},
    {kKeyPageUp, kKeyKeypad0 + 9, 73, 0x84},
    {kKeyPageDown, kKeyKeypad0 + 3, 81, 0x76},
    {kKeyInsert, kKeyKeypad0, 82, 0x92},
    {kKeyDelete, kKeyKeypadPeriod, 83, 0x93},
}};

// Keypad keys with Num Lock on (digits) or always (operators).
struct KeypadKey {
  int keycode;
  char character;
  uint8_t scan;
};

// TranslateHostKey tells the operators from the digits by their scan codes, so another operator
// row needs its code added to that test.
constexpr std::array<KeypadKey, 15> kKeypadKeys{{
    {kKeyKeypad0 + 7, '7', 0x47},
    {kKeyKeypad0 + 8, '8', 0x48},
    {kKeyKeypad0 + 9, '9', 0x49},
    {kKeyKeypad0 + 4, '4', 0x4B},
    {kKeyKeypad0 + 5, '5', 0x4C},
    {kKeyKeypad0 + 6, '6', 0x4D},
    {kKeyKeypad0 + 1, '1', 0x4F},
    {kKeyKeypad0 + 2, '2', 0x50},
    {kKeyKeypad0 + 3, '3', 0x51},
    {kKeyKeypad0, '0', 0x52},
    {kKeyKeypadPeriod, '.', 0x53},
    {kKeyKeypadMinus, '-', 0x4A},
    {kKeyKeypadPlus, '+', 0x4E},
    {kKeyKeypadMultiply, '*', 0x37},
    {kKeyKeypadDivide, '/', 0x35},
}};

// Stores the pair and returns true, so that a caller can end with it in one statement.
bool Put(uint8_t c, uint8_t s, uint8_t* character, uint8_t* scan) {
  *character = c;
  *scan = s;
  return true;
}

// F1..F12: plain, Shift, Ctrl, Alt scan codes (character 0).
bool FunctionKey(int index, bool shift, bool ctrl, bool alt, uint8_t* character, uint8_t* scan) {
  if (index < 10) {
    // Ten consecutive codes for each modifier, Alt winning over Ctrl and Ctrl over Shift. Ctrl+F3
    // has index 2 and gives 0x5E + 2 = 0x60.
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Put(0, static_cast<uint8_t>(base + index), character, scan);
  }
  // F11 and F12 lie apart from the first ten, in pairs: Shift+F12 has index 11 and gives 0x87 + 11
  // - 10 = 0x88.
  const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
  return Put(0, static_cast<uint8_t>(base + index - 10), character, scan);
}

bool TypingKeyPress(const TypingKey& key, bool shift, bool ctrl, bool alt, bool caps,
                    uint8_t* character, uint8_t* scan) {
  const bool letter = key.normal >= 'a' && key.normal <= 'z';
  // The row runs from 1 (0x02) to = (0x0D), so Alt+= gives 0x0D - 0x02 + 0x78 = 0x83.
  const bool digit_row = key.scan <= 0x0D;
  if (alt) {
    // Alt+1..0, -, = have their own codes; the rest report the key's own scan code.
    return Put(0, digit_row ? static_cast<uint8_t>(key.scan - 0x02 + 0x78) : key.scan, character,
               scan);
  }
  if (ctrl) {
    // Ctrl+A to Ctrl+Z are characters 1 to 26: Ctrl+C gives 'c' - 'a' + 1 = 3 with scan code 0x2E.
    if (letter) return Put(static_cast<uint8_t>(key.normal - 'a' + 1), key.scan, character, scan);
    // Of the other typing keys just these have a Ctrl code. Ctrl+2 is the NUL character, so its 0
    // is a real result; the default case puts nothing in the buffer.
    switch (key.normal) {
      case '2':
        return Put(0, key.scan, character, scan);
      case '6':
        return Put(0x1E, key.scan, character, scan);
      case '-':
        return Put(0x1F, key.scan, character, scan);
      case '[':
        return Put(0x1B, key.scan, character, scan);
      case ']':
        return Put(0x1D, key.scan, character, scan);
      case '\\':
        return Put(0x1C, key.scan, character, scan);
      default:
        return false;
    }
  }
  // Shift and Caps Lock cancel out on letters, while Caps Lock leaves digits and punctuation
  // alone: with both on, A types 'a' but 1 types '!'.
  const bool upper = letter ? shift != caps : shift;
  return Put(static_cast<uint8_t>(upper ? key.shifted : key.normal), key.scan, character, scan);
}

}  // namespace

bool TranslateHostKey(int key_code, unsigned modifiers, uint8_t* character, uint8_t* scan) {
  const bool shift = (modifiers & kModShift) != 0;
  const bool ctrl = (modifiers & kModCtrl) != 0;
  const bool alt = (modifiers & kModAlt) != 0;
  const bool caps = (modifiers & kModCapsLock) != 0;
  const bool num = (modifiers & kModNumLock) != 0;

  // Codes of typing keys are unshifted characters, so 'A' finds no row here; capitals come from
  // the modifiers.
  for (const TypingKey& key : kTypingKeys) {
    if (key_code == key.normal) {
      return TypingKeyPress(key, shift, ctrl, alt, caps, character, scan);
    }
  }
  if (key_code >= kKeyF1 && key_code <= kKeyF12) {
    return FunctionKey(key_code - kKeyF1, shift, ctrl, alt, character, scan);
  }

  switch (key_code) {
    case kKeyEscape:
      return Put(alt ? 0 : 27, 0x01, character, scan);
    case kKeyEnter:
    case kKeyKeypadEnter:
      // Enter is carriage return (13), and with Ctrl line feed (10).
      return Put(alt ? 0 : ctrl ? 10 : 13, 0x1C, character, scan);
    case kKeyBackspace:
      return Put(alt ? 0 : ctrl ? 127 : 8, 0x0E, character, scan);
    case kKeyTab:
      if (alt) return Put(0, 0xA5, character, scan);
      if (ctrl) return Put(0, 0x94, character, scan);
      // Shift+Tab has character 0, and its scan code 0x0F tells it from other keys.
      return Put(shift ? 0 : 9, 0x0F, character, scan);
    case kKeySpace:
      return Put(32, 0x39, character, scan);
    default:
      break;
  }

  // The keypad types digits when Num Lock is on, Shift inverting it as on a PC.
  const bool keypad_digits = num != shift;
  for (const KeypadKey& key : kKeypadKeys) {
    if (key_code != key.keycode) continue;
    const bool operator_key =
        key.scan == 0x4A || key.scan == 0x4E || key.scan == 0x37 || key.scan == 0x35;
    // Keypad 7 with Num Lock on types '7' (0x47). Holding Shift, Ctrl or Alt as well makes it
    // Home, found in the next table. Operators type their character whatever the modifiers.
    if (operator_key || (keypad_digits && !alt && !ctrl)) {
      return Put(static_cast<uint8_t>(key.character), key.scan, character, scan);
    }
    break;  // A navigation key now, or keypad 5, which then types nothing.
  }
  // Arrow and other navigation keys of their own come straight here, untouched by Num Lock. Ctrl
  // has separate codes: Ctrl+Home gives 0x77 in place of 71.
  for (const NavKey& key : kNavKeys) {
    if (key_code == key.keycode || key_code == key.keypad) {
      return Put(0, ctrl ? key.ctrl_scan : key.scan, character, scan);
    }
  }
  return false;
}

}  // namespace pc::frontend
