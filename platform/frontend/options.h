// The command line every program shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/breakpoints.h"

namespace pc::frontend {

struct Shot {
  int64_t time_ns = 0;
  std::string path;
};

struct Options {
  bool headless = false;
  std::string script_path;
  std::optional<int64_t> until_ns;
  std::vector<Shot> shots;
  std::vector<Shot> inspects;  // the inspector's snapshot as JSON, or with a .png name its picture
  std::vector<Breakpoint> breaks;  // --inspect at an event
  std::vector<Shot> traces;    // a frame's events as JSON, or with a .txt name one a line
  std::string capture_dir;
  std::string record_path;    // a GIF, or by its extension an .mp4 or .webm video
  std::string window_record = "gif";  // what the window's key records: gif, mp4 or webm
  std::string audio_path;
  std::optional<int64_t> time_of_day_ns;
  bool mouse = true;
  bool mouse_soft_reset = true;  // test aid: a driver without function 0x21
  int xms_kib = 16384;
  bool xms = true;
  std::string bgi_dir;
  int scale = 0;
  bool fullscreen = false;
  bool aspect = true;
  bool plain = false;  // only the plain procedures: no faster equivalent installed
  bool help = false;
  bool version = false;
};

// Exit codes besides 0 (the program ended or --until was reached), 1 (an output failed) and
// 2 (a bad command line), 128 + N for signal N: a headless run without --until whose program
// waits only for input once the script has none left.
constexpr int kExitWaitsOnlyForInput = 3;

// Parses argv. On a bad option returns false with *error set to one line (without the
// program name).
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
// The usage text: what the program shows and its keys first (when given), then the options.
std::string HelpText(const std::string& program, const std::string& shows = {},
                     const std::string& keys = {}, const std::string& sound = {});
// The options and the window's keys, as the usage text lists them.
std::string OptionsText();

// "SECONDS" (plain decimal digits with an optional fraction) to ns; "HH:MM:SS" (two digits
// each) to ns since midnight. Signs, spaces, exponents and base prefixes are refused.
bool ParseSeconds(const std::string& text, int64_t* ns);
bool ParseTimeOfDay(const std::string& text, int64_t* ns);

}  // namespace pc::frontend
