// Scripted input: one event per line, "TIME EVENT", TIME in emulated seconds, '#' comments.
//   key NAME            press and release (a letter or digit, + - Esc Enter Space Up Down
//                       Left Right F1..F12, and a few more)
//   type "TEXT"         the characters of TEXT, one key each
//   mouse DX DY         relative motion in mouse units
//   button left|right down|up
//   quit                the window is closed
// A UTF-8 byte-order mark at the start of the text is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::frontend {

struct ScriptEvent {
  enum class Type { kKey, kMouse, kButton, kQuit };
  int64_t time_ns = 0;
  Type type = Type::kKey;
  uint8_t character = 0, scan = 0;  // kKey
  int dx = 0, dy = 0;               // kMouse
  int button = 0;                   // kButton: 0 left, 1 right
  bool down = false;
  int line = 0;
};

// Reads a script file whole. On failure (no such file, a directory, a read error, more than
// kMaxScriptBytes) returns false with *error one line naming PATH.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;
bool ReadScriptFile(const std::string& path, std::string* text, std::string* error);

// Events sorted by time (stable: same-time events keep their order). On error returns false
// with *error = "LINE: what is wrong".
bool ParseScript(std::string_view text, std::vector<ScriptEvent>* events, std::string* error);

// A key NAME as the BIOS stores it (US keyboard).
bool KeyByName(std::string_view name, uint8_t* character, uint8_t* scan);
// A printable ASCII character as typed on a US keyboard.
bool KeyForChar(char c, uint8_t* character, uint8_t* scan);

}  // namespace pc::frontend
