/*
 * Turns a text script into a time-ordered list of key, mouse, button and quit events.
 * ReadScriptFile loads the bytes with a size limit, and ParseScript splits them into lines,
 * dispatches on the word after the time and sorts the result. Key lookups go through KeyByName and
 * KeyForChar, which share the tables at the top, so a named key and a typed character give the
 * same kind of character and scan pair. Failures return false with a one-line message, in which
 * script text passes through Quoted so that raw control bytes do not reach the output.
 */
#include "platform/frontend/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/frontend/options.h"

namespace pc::frontend {
namespace {

// A character of 0 marks a key with no ASCII value, such as an arrow or F1, which only the scan
// code identifies.
struct NamedKey {
  std::string_view name;
  uint8_t character, scan;
};
constexpr NamedKey kNamedKeys[] = {
    {"Esc", 27, 0x01},    {"Enter", 13, 0x1C}, {"Space", 32, 0x39},  {"Tab", 9, 0x0F},
    {"Backspace", 8, 0x0E}, {"Up", 0, 72},     {"Down", 0, 80},      {"Left", 0, 75},
    {"Right", 0, 77},     {"Home", 0, 71},     {"End", 0, 79},       {"PgUp", 0, 73},
    {"PgDn", 0, 81},      {"Ins", 0, 82},      {"Del", 0, 83},       {"F1", 0, 59},
    {"F2", 0, 60},        {"F3", 0, 61},       {"F4", 0, 62},        {"F5", 0, 63},
    {"F6", 0, 64},        {"F7", 0, 65},       {"F8", 0, 66},        {"F9", 0, 67},
    {"F10", 0, 68},       {"F11", 0, 133},     {"F12", 0, 134},
};

// Scan codes of the US main keyboard, by unshifted character.
constexpr std::string_view kRow1 = "1234567890-=";   // 0x02..0x0D
constexpr std::string_view kRow2 = "qwertyuiop[]";   // 0x10..0x1B
constexpr std::string_view kRow3 = "asdfghjkl;'`";   // 0x1E..0x29
constexpr std::string_view kRow4 = "\\zxcvbnm,./";   // 0x2B..0x35
// Parallel to kUnshifted: the sign at index i here is Shift plus the character at index i there,
// so both strings must keep the same length and order.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";

// A character's place in its row is added to the row's first scan code: 'h' is at index 5 of
// kRow3, so 0x1E + 5 = 0x23. *scan is left alone when no row holds the character.
bool ScanOfUnshifted(char c, uint8_t* scan) {
  auto find = [&](std::string_view row, uint8_t first) {
    const size_t p = row.find(c);
    if (p == std::string_view::npos) return false;
    *scan = static_cast<uint8_t>(first + p);
    return true;
  };
  return find(kRow1, 0x02) || find(kRow2, 0x10) || find(kRow3, 0x1E) || find(kRow4, 0x2B);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Length of the well-formed UTF-8 character at the start of S, or 0.
size_t Utf8Length(std::string_view s) {
  // Reads the first byte unchecked, so S must not be empty.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  // The chain above gives 3 for leads of 0xF5 and up, which begin no valid character.
  if (lead >= 0xF5) n = 0;
  if (n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0) ||
      (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) >= 0x90))
    return 0;
  return n;
}

// An optional '-' and decimal digits, within +/-100000.
bool ParseInt(std::string_view s, int* out) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  // A lone "-" is empty by now and fails. Six digits are enough for 100000 and keep v far from
  // overflow; longer text is refused even if it is only leading zeros.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 100000) return false;
  *out = negative ? -v : v;
  return true;
}

// A short, printable excerpt of script text for a message: control characters and broken UTF-8
// as \xNN, never a character cut in half.
std::string Quoted(std::string_view text) {
  constexpr int kMaxCharacters = 40;
  std::string out = "'";
  int shown = 0;
  // The limit counts characters, not bytes, and an escaped byte counts as one.
  while (!text.empty() && shown < kMaxCharacters) {
    const auto c = static_cast<unsigned char>(text.front());
    size_t n = c >= 0x20 && c < 0x7F ? 1 : c >= 0x80 ? Utf8Length(text) : 0;
    // These are well-formed two-byte characters but still controls. Only the lead is escaped in
    // this pass; the second byte, now without its lead, is escaped in the next, so C2 85 shows as
    // \xC2\x85.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) n = 0;  // C1 controls
    if (n > 0) {
      out.append(text.substr(0, n));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      n = 1;
    }
    text.remove_prefix(n);
    ++shown;
  }
  if (!text.empty()) out += "...";
  return out + "'";
}

// What a bad line held where something else was expected.
std::string Found(std::string_view text) { return text.empty() ? "found nothing" : "found " + Quoted(text); }

// The names a script may use, for a message about one it may not: "Esc, Enter, ..., F1..F12".
std::string KeyNames() {
  std::string names;
  for (const NamedKey& k : kNamedKeys) {
    // The function keys collapse into one range, written when F1 comes up; the others are skipped.
    if (k.name.size() > 1 && k.name[0] == 'F' && std::isdigit(static_cast<unsigned char>(k.name[1]))) {
      if (k.name == "F1") names += "F1..F12, ";
      continue;
    }
    names += std::string(k.name) + ", ";
  }
  return names + "or one letter, digit or sign";
}

}  // namespace

// The character keeps its case or shift while the scan code is that of the physical key: '+' is at
// index 11 of kShifted, which maps to '=' and scan 0x0D, yet *character stays '+'.
bool KeyForChar(char c, uint8_t* character, uint8_t* scan) {
  const auto uc = static_cast<unsigned char>(c);
  if (c == ' ') return KeyByName("Space", character, scan);
  if (std::isalpha(uc)) {
    *character = uc;
    return ScanOfUnshifted(static_cast<char>(std::tolower(uc)), scan);
  }
  if (ScanOfUnshifted(c, scan)) {
    *character = uc;
    return true;
  }
  const size_t p = kShifted.find(c);
  if (p != std::string_view::npos && ScanOfUnshifted(kUnshifted[p], scan)) {
    *character = uc;
    return true;
  }
  return false;
}

// Table names match in any case, but a single character keeps its own: "esc" equals "Esc", while
// "a" and "A" give different characters. KeyForChar calls back here for a space, which ends at
// once because "Space" is in the table.
bool KeyByName(std::string_view name, uint8_t* character, uint8_t* scan) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), k.name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      *character = k.character;
      *scan = k.scan;
      return true;
    }
  }
  return name.size() == 1 && KeyForChar(name[0], character, scan);
}

bool ReadScriptFile(const std::string& path, std::string* text, std::string* error) {
  const auto fail = [&](const std::string& why) {
    *error = "cannot read script '" + path + "': " + why;
    return false;
  };
  // Opening a directory read-only can succeed; it is the read below that then fails.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  text->clear();
  char buffer[65536];
  for (;;) {
    // Interrupted (by a signal that ends the run) is a failure too.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      close(fd);
      return fail(std::strerror(e));
    }
    if (n == 0) break;
    // Checked before appending, so *text never grows past the limit; a file of exactly that size
    // is accepted.
    if (text->size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      close(fd);
      return fail("larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB");
    }
    text->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// On failure *events may still hold the events of the lines before the bad one, unsorted.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>* events, std::string* error) {
  events->clear();
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  int line_no = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so messages match the line numbers of an
    // editor.
    ++line_no;
    // A '#' starts a comment, except inside the quotes of a type event.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == '#' && !quoted) {
        line = line.substr(0, i);
        break;
      }
    }
    // Done after the comment is cut, so blanks before a '#' go too, as does the '\r' of a CRLF
    // line ending.
    line = Trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      *error = std::to_string(line_no) + ": " + what;
      return false;
    };
    const size_t sp = line.find_first_of(" \t");
    int64_t t;
    if (sp == std::string_view::npos || !ParseSeconds(std::string(line.substr(0, sp)), &t))
      return fail("expected 'TIME EVENT' with TIME in seconds, " + Found(line));
    // Never empty: the line was trimmed, so something other than a blank follows the first
    // separator.
    std::string_view rest = Trim(line.substr(sp));
    const size_t sp2 = rest.find_first_of(" \t");
    const std::string_view verb = rest.substr(0, sp2);
    const std::string_view args = sp2 == std::string_view::npos ? std::string_view{} : Trim(rest.substr(sp2));
    ScriptEvent e;
    e.time_ns = t;
    e.line = line_no;
    if (verb == "key") {
      if (!KeyByName(args, &e.character, &e.scan))
        return fail("unknown key " + Quoted(args) + " (keys: " + KeyNames() + ")");
      events->push_back(e);
    } else if (verb == "type") {
      // The size test stops a lone quote from serving as both the opening and the closing one. An
      // empty "" is accepted and adds no events.
      if (args.size() < 2 || args.front() != '"' || args.back() != '"') return fail("type needs \"TEXT\", " + Found(args));
      const std::string_view text = args.substr(1, args.size() - 2);
      for (size_t i = 0; i < text.size(); ++i) {
        if (!KeyForChar(text[i], &e.character, &e.scan)) {
          // Shows the whole offending character, or a single byte if the UTF-8 is broken, since
          // Utf8Length then returns 0.
          const std::string_view rest = text.substr(i);
          return fail("cannot type " + Quoted(rest.substr(0, std::max<size_t>(1, Utf8Length(rest)))));
        }
        events->push_back(e);
      }
    } else if (verb == "mouse") {
      std::istringstream in{std::string(args)};
      std::string a, b, extra;
      in >> a >> b >> extra;
      // A missing number leaves its string empty, which ParseInt refuses; a third word lands in
      // extra.
      if (!extra.empty() || !ParseInt(a, &e.dx) || !ParseInt(b, &e.dy)) return fail("mouse needs DX DY (whole numbers), " + Found(args));
      e.type = ScriptEvent::Type::kMouse;
      events->push_back(e);
    } else if (verb == "button") {
      std::istringstream in{std::string(args)};
      std::string which, state, extra;
      in >> which >> state >> extra;
      if (!extra.empty() || (which != "left" && which != "right") || (state != "down" && state != "up"))
        return fail("button needs left|right down|up, " + Found(args));
      e.type = ScriptEvent::Type::kButton;
      e.button = which == "left" ? 0 : 1;
      e.down = state == "down";
      events->push_back(e);
    } else if (verb == "quit") {
      if (!args.empty()) return fail("quit takes no arguments, " + Found(args));
      e.type = ScriptEvent::Type::kQuit;
      events->push_back(e);
    } else {
      return fail("unknown event " + Quoted(verb));
    }
  }
  // Lines may come in any time order. Stability matters because all characters of one type event
  // share a time, and an unstable sort could scramble the text or swap a button's down and up.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time_ns < b.time_ns; });
  return true;
}

}  // namespace pc::frontend
