/*
 * Turns a browser key name into a host key code by trying the regular families first (letters,
 * digits, keypad digits, function keys) and then a table searched in order. Names that match
 * neither give -1.
 */
#include "platform/frontend/web_keys.h"


#include "platform/frontend/keymap.h"

namespace pc::frontend {
namespace {

struct DomKey {
  std::string_view code;
  int key;
};

constexpr DomKey kDomKeys[] = {
    {"Minus", '-'},           {"Equal", '='},
    {"BracketLeft", '['},     {"BracketRight", ']'},
    {"Semicolon", ';'},       {"Quote", '\''},
    {"Backquote", '`'},       {"Backslash", '\\'},
    {"Comma", ','},           {"Period", '.'},
    {"Slash", '/'},           {"Backspace", kKeyBackspace},
    {"Tab", kKeyTab},         {"Enter", kKeyEnter},
    {"Escape", kKeyEscape},   {"Space", kKeySpace},
    {"ArrowUp", kKeyUp},      {"ArrowDown", kKeyDown},
    {"ArrowLeft", kKeyLeft},  {"ArrowRight", kKeyRight},
    {"Home", kKeyHome},       {"End", kKeyEnd},
    {"PageUp", kKeyPageUp},   {"PageDown", kKeyPageDown},
    {"Insert", kKeyInsert},   {"Delete", kKeyDelete},
    {"NumpadDecimal", kKeyKeypadPeriod},
    {"NumpadSubtract", kKeyKeypadMinus},
    {"NumpadAdd", kKeyKeypadPlus},
    {"NumpadMultiply", kKeyKeypadMultiply},
    {"NumpadDivide", kKeyKeypadDivide},
    {"NumpadEnter", kKeyKeypadEnter},
    {"IntlBackslash", '\\'},  // the extra key beside left Shift on 102-key boards
};

// "<prefix>X" with X one character in [first, last]: that character, else 0.
char Suffix(std::string_view code, std::string_view prefix, char first, char last) {
  // The exact length check keeps "NumpadAdd" out of the digit family, so it falls through to the
  // table, and "F10" out of F1 to F9. Returning 0 can mean no match because the ranges used hold
  // only printable characters; even '0' is nonzero.
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return 0;
  const char c = code.back();
  return c >= first && c <= last ? c : 0;
}

}  // namespace

int HostKeyOfDomCode(std::string_view code) {
  // Letters come out in lower case whatever Shift is doing: "KeyA" gives 'a'.
  if (const char c = Suffix(code, "Key", 'A', 'Z')) return c - 'A' + 'a';
  if (const char c = Suffix(code, "Digit", '0', '9')) return c;
  if (const char c = Suffix(code, "Numpad", '0', '9')) return kKeyKeypad0 + (c - '0');
  if (const char c = Suffix(code, "F", '1', '9')) return kKeyF1 + (c - '1');
  // Relies on the function key codes being consecutive: "F12" gives kKeyF1 + 9 + 2, eleven past
  // F1.
  if (code == "F10" || code == "F11" || code == "F12") return kKeyF1 + 9 + (code[2] - '0');
  for (const DomKey& k : kDomKeys) {
    if (k.code == code) return k.key;
  }
  return -1;
}

}  // namespace pc::frontend
