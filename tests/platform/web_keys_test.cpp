// The browser's key names (KeyboardEvent.code) through the key map to the BIOS codes.
#include "platform/frontend/web_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/frontend/keymap.h"

namespace pc::frontend {
namespace {

// One row of the table: a browser key name with the modifiers held, and the character and scan
// code that must come out.
struct DomKeyCase {
  const char* code;
  unsigned modifiers;
  // Zero for keys that give no character, such as the arrows and F1; the scan code alone then
  // tells them apart.
  uint8_t character;
  uint8_t scan;
};

// Numpad8 stands here twice because Num Lock decides its character: '8' with it, 0 without, while
// the scan code stays 0x48, which is 72.
const DomKeyCase kDomKeyCases[] = {
    {"KeyA", 0, 'a', 0x1E},
    {"KeyZ", kModShift, 'Z', 0x2C},
    {"KeyC", kModCtrl, 3, 0x2E},
    {"Digit0", 0, '0', 0x0B},
    {"Digit2", kModShift, '@', 0x03},
    {"Minus", 0, '-', 0x0C},
    {"Equal", kModShift, '+', 0x0D},
    {"BracketLeft", 0, '[', 0x1A},
    {"Quote", kModShift, '"', 0x28},
    {"Backquote", 0, '`', 0x29},
    {"Slash", 0, '/', 0x35},
    {"IntlBackslash", 0, '\\', 0x2B},
    {"Escape", 0, 27, 0x01},
    {"Enter", 0, 13, 0x1C},
    {"NumpadEnter", 0, 13, 0x1C},
    {"Backspace", 0, 8, 0x0E},
    {"Tab", 0, 9, 0x0F},
    {"Space", 0, ' ', 0x39},
    {"ArrowUp", 0, 0, 72},
    {"ArrowDown", 0, 0, 80},
    {"ArrowLeft", 0, 0, 75},
    {"ArrowRight", 0, 0, 77},
    {"PageDown", 0, 0, 81},
    {"Delete", 0, 0, 83},
    {"F1", 0, 0, 59},
    {"F9", 0, 0, 67},
    {"F10", 0, 0, 68},
    {"F12", 0, 0, 134},
    {"Numpad8", kModNumLock, '8', 0x48},
    {"Numpad8", 0, 0, 72},
    {"Numpad0", kModNumLock, '0', 0x52},
    {"NumpadAdd", 0, '+', 0x4E},
    {"NumpadSubtract", 0, '-', 0x4A},
    {"NumpadDecimal", 0, 0, 83},
};

TEST(HostKeyOfDomCodeTest, BrowserKeysGiveTheBiosCodes) {
  for (const DomKeyCase& c : kDomKeyCases) {
    // No row expects 0xEE, so an output left unwritten fails the comparisons below.
    uint8_t character = 0xEE;
    uint8_t scan = 0xEE;
    ASSERT_TRUE(TranslateHostKey(HostKeyOfDomCode(c.code), c.modifiers, &character, &scan))
        << c.code;
    EXPECT_EQ(character, c.character) << c.code;
    EXPECT_EQ(scan, c.scan) << c.code;
  }
}

TEST(HostKeyOfDomCodeTest, NamesThePcHasNoKeyForAreRefused) {
  // Besides modifier and other unmapped keys, these are near misses: a bare prefix, a lower-case
  // or extra letter, a function key number out of range or with a trailing letter.
  for (const char* code : {"", "ShiftLeft", "ControlRight", "AltLeft", "CapsLock", "MetaLeft",
                           "ContextMenu", "PrintScreen", "F13", "F1x", "F0", "Key", "Keya",
                           "KeyAB", "Digit", "Numpad", "NumpadEqual", "Unidentified"}) {
    const int key = HostKeyOfDomCode(code);
    uint8_t character = 0;
    uint8_t scan = 0;
    // Either step may refuse: a negative key stops at the first test and never reaches
    // TranslateHostKey.
    EXPECT_FALSE(key >= 0 && TranslateHostKey(key, 0, &character, &scan)) << '"' << code << '"';
  }
}

}  // namespace
}  // namespace pc::frontend
