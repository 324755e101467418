// SDL keycodes in the terms of the key map. With a US layout the keycode of a typing key is its
// unshifted character, as are those of Backspace, Tab, Enter, Esc and Space.
#include <SDL_keycode.h>

#include <array>

#include "platform/frontend/keymap.h"

namespace pc::frontend {
namespace {

struct SdlKey {
  int sdl;
  int key;
};

constexpr std::array<SdlKey, 28> kSdlKeys{{
    {SDLK_UP, kKeyUp},
    {SDLK_DOWN, kKeyDown},
    {SDLK_LEFT, kKeyLeft},
    {SDLK_RIGHT, kKeyRight},
    {SDLK_HOME, kKeyHome},
    {SDLK_END, kKeyEnd},
    {SDLK_PAGEUP, kKeyPageUp},
    {SDLK_PAGEDOWN, kKeyPageDown},
    {SDLK_INSERT, kKeyInsert},
    {SDLK_DELETE, kKeyDelete},
    {SDLK_KP_0, kKeyKeypad0},
    {SDLK_KP_1, kKeyKeypad0 + 1},
    {SDLK_KP_2, kKeyKeypad0 + 2},
    {SDLK_KP_3, kKeyKeypad0 + 3},
    {SDLK_KP_4, kKeyKeypad0 + 4},
    {SDLK_KP_5, kKeyKeypad0 + 5},
    {SDLK_KP_6, kKeyKeypad0 + 6},
    {SDLK_KP_7, kKeyKeypad0 + 7},
    {SDLK_KP_8, kKeyKeypad0 + 8},
    {SDLK_KP_9, kKeyKeypad0 + 9},
    {SDLK_KP_PERIOD, kKeyKeypadPeriod},
    {SDLK_KP_MINUS, kKeyKeypadMinus},
    {SDLK_KP_PLUS, kKeyKeypadPlus},
    {SDLK_KP_MULTIPLY, kKeyKeypadMultiply},
    {SDLK_KP_DIVIDE, kKeyKeypadDivide},
    {SDLK_KP_ENTER, kKeyKeypadEnter},
    {SDLK_PRINTSCREEN, kKeyPrintScreen},
    {SDLK_PAUSE, kKeyPause},
}};

}  // namespace

int HostKeyOfSdl(int sdl_keycode) {
  if (sdl_keycode >= SDLK_F1 && sdl_keycode <= SDLK_F12) return kKeyF1 + (sdl_keycode - SDLK_F1);
  for (const SdlKey& k : kSdlKeys) {
    if (k.sdl == sdl_keycode) return k.key;
  }
  // Characters are the keys' own codes; anything else past them is no key of ours.
  return sdl_keycode < 0x80 ? sdl_keycode : -1;
}

unsigned ModifiersOfSdl(uint16_t sdl_mod) {
  unsigned modifiers = 0;
  if ((sdl_mod & KMOD_SHIFT) != 0) modifiers |= kModShift;
  if ((sdl_mod & KMOD_CTRL) != 0) modifiers |= kModCtrl;
  if ((sdl_mod & KMOD_ALT) != 0) modifiers |= kModAlt;
  if ((sdl_mod & KMOD_CAPS) != 0) modifiers |= kModCapsLock;
  if ((sdl_mod & KMOD_NUM) != 0) modifiers |= kModNumLock;
  return modifiers;
}

bool TranslateKey(int sdl_keycode, uint16_t sdl_mod, uint8_t* character, uint8_t* scan) {
  return TranslateHostKey(HostKeyOfSdl(sdl_keycode), ModifiersOfSdl(sdl_mod), character, scan);
}

}  // namespace pc::frontend
