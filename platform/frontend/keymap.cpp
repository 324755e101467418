#include "platform/frontend/keymap.h"

#include <SDL_keycode.h>

#include <array>

namespace pc::frontend {
namespace {

// A key of the main block that types a character.
struct TypingKey {
  char normal;
  char shifted;
  uint8_t scan;
};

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
  int keypad;
  uint8_t scan;
  uint8_t ctrl_scan;
};

constexpr std::array<NavKey, 10> kNavKeys{{
    {SDLK_UP, SDLK_KP_8, 72, 0x8D},
    {SDLK_DOWN, SDLK_KP_2, 80, 0x91},
    {SDLK_LEFT, SDLK_KP_4, 75, 0x73},
    {SDLK_RIGHT, SDLK_KP_6, 77, 0x74},
    {SDLK_HOME, SDLK_KP_7, 71, 0x77},
    {SDLK_END, SDLK_KP_1, 79, 0x75},
    {SDLK_PAGEUP, SDLK_KP_9, 73, 0x84},
    {SDLK_PAGEDOWN, SDLK_KP_3, 81, 0x76},
    {SDLK_INSERT, SDLK_KP_0, 82, 0x92},
    {SDLK_DELETE, SDLK_KP_PERIOD, 83, 0x93},
}};

// Keypad keys with Num Lock on (digits) or always (operators).
struct KeypadKey {
  int keycode;
  char character;
  uint8_t scan;
};

constexpr std::array<KeypadKey, 15> kKeypadKeys{{
    {SDLK_KP_7, '7', 0x47},
    {SDLK_KP_8, '8', 0x48},
    {SDLK_KP_9, '9', 0x49},
    {SDLK_KP_4, '4', 0x4B},
    {SDLK_KP_5, '5', 0x4C},
    {SDLK_KP_6, '6', 0x4D},
    {SDLK_KP_1, '1', 0x4F},
    {SDLK_KP_2, '2', 0x50},
    {SDLK_KP_3, '3', 0x51},
    {SDLK_KP_0, '0', 0x52},
    {SDLK_KP_PERIOD, '.', 0x53},
    {SDLK_KP_MINUS, '-', 0x4A},
    {SDLK_KP_PLUS, '+', 0x4E},
    {SDLK_KP_MULTIPLY, '*', 0x37},
    {SDLK_KP_DIVIDE, '/', 0x35},
}};

bool Put(uint8_t c, uint8_t s, uint8_t* character, uint8_t* scan) {
  *character = c;
  *scan = s;
  return true;
}

// F1..F12: plain, Shift, Ctrl, Alt scan codes (character 0).
bool FunctionKey(int index, bool shift, bool ctrl, bool alt, uint8_t* character, uint8_t* scan) {
  if (index < 10) {
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Put(0, static_cast<uint8_t>(base + index), character, scan);
  }
  const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
  return Put(0, static_cast<uint8_t>(base + index - 10), character, scan);
}

bool TypingKeyPress(const TypingKey& key, bool shift, bool ctrl, bool alt, bool caps,
                    uint8_t* character, uint8_t* scan) {
  const bool letter = key.normal >= 'a' && key.normal <= 'z';
  const bool digit_row = key.scan <= 0x0D;
  if (alt) {
    // Alt+1..0, -, = have their own codes; the rest report the key's own scan code.
    return Put(0, digit_row ? static_cast<uint8_t>(key.scan - 0x02 + 0x78) : key.scan, character,
               scan);
  }
  if (ctrl) {
    if (letter) return Put(static_cast<uint8_t>(key.normal - 'a' + 1), key.scan, character, scan);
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
  const bool upper = letter ? shift != caps : shift;
  return Put(static_cast<uint8_t>(upper ? key.shifted : key.normal), key.scan, character, scan);
}

}  // namespace

bool TranslateKey(int sdl_keycode, uint16_t sdl_mod, uint8_t* character, uint8_t* scan) {
  const bool shift = (sdl_mod & KMOD_SHIFT) != 0;
  const bool ctrl = (sdl_mod & KMOD_CTRL) != 0;
  const bool alt = (sdl_mod & KMOD_ALT) != 0;
  const bool caps = (sdl_mod & KMOD_CAPS) != 0;
  const bool num = (sdl_mod & KMOD_NUM) != 0;

  // US layout: the SDL keycode of a typing key is its unshifted character.
  for (const TypingKey& key : kTypingKeys) {
    if (sdl_keycode == key.normal) {
      return TypingKeyPress(key, shift, ctrl, alt, caps, character, scan);
    }
  }
  if (sdl_keycode >= SDLK_F1 && sdl_keycode <= SDLK_F12) {
    return FunctionKey(sdl_keycode - SDLK_F1, shift, ctrl, alt, character, scan);
  }

  switch (sdl_keycode) {
    case SDLK_ESCAPE:
      return Put(alt ? 0 : 27, 0x01, character, scan);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Put(alt ? 0 : ctrl ? 10 : 13, 0x1C, character, scan);
    case SDLK_BACKSPACE:
      return Put(alt ? 0 : ctrl ? 127 : 8, 0x0E, character, scan);
    case SDLK_TAB:
      if (alt) return Put(0, 0xA5, character, scan);
      if (ctrl) return Put(0, 0x94, character, scan);
      return Put(shift ? 0 : 9, 0x0F, character, scan);
    case SDLK_SPACE:
      return Put(32, 0x39, character, scan);
    default:
      break;
  }

  // The keypad types digits when Num Lock is on, Shift inverting it as on a PC.
  const bool keypad_digits = num != shift;
  for (const KeypadKey& key : kKeypadKeys) {
    if (sdl_keycode != key.keycode) continue;
    const bool operator_key =
        key.scan == 0x4A || key.scan == 0x4E || key.scan == 0x37 || key.scan == 0x35;
    if (operator_key || (keypad_digits && !alt && !ctrl)) {
      return Put(static_cast<uint8_t>(key.character), key.scan, character, scan);
    }
    break;  // A navigation key now, or keypad 5, which then types nothing.
  }
  for (const NavKey& key : kNavKeys) {
    if (sdl_keycode == key.keycode || sdl_keycode == key.keypad) {
      return Put(0, ctrl ? key.ctrl_scan : key.scan, character, scan);
    }
  }
  return false;
}

}  // namespace pc::frontend
