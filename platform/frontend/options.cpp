/*
 * Turns the command line into an Options and holds the help text. ParseOptions walks the arguments
 * once, splits off an inline value, looks the name up in two tables (flags, plain texts) and then
 * goes through the options that need a parse of their own. The number and time parsers here write
 * their result only on success, so a value they refuse leaves the field as it was. The first bad
 * argument ends the walk with an error, and what earlier arguments set stays in the Options.
 */
#include "platform/frontend/options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/clock.h"
#include "platform/frontend/temp_file.h"
#include "platform/frontend/video_recorder.h"

namespace pc::frontend {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain unsigned decimal digits only: no sign, no spaces, no base prefix.
bool ParseDigits(std::string_view text, int64_t limit, int64_t* out) {
  // Eighteen digits stay below 10^18, well inside int64_t, so the sum cannot overflow before the
  // limit is checked. Leading zeros count towards the eighteen.
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit) return false;
  *out = v;
  return true;
}
}  // namespace

// Works in whole numbers throughout, so nothing is lost to floating point: "1.5" gives
// 1,500,000,000. "2." and "." are refused, ".5" is not.
bool ParseSeconds(const std::string& text, int64_t* ns) {
  // DIGITS, DIGITS.DIGITS or .DIGITS, exact to the nanosecond (further digits round half up).
  const size_t dot = text.find('.');
  const std::string_view whole = std::string_view(text).substr(0, dot);
  const std::string_view fraction =
      dot == std::string::npos ? std::string_view{} : std::string_view(text).substr(dot + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (dot != std::string::npos && fraction.empty()) return false;
  int64_t seconds = 0;
  // The limit of 10^9 seconds is 10^18 ns, so the sum below fits int64_t.
  if (!whole.empty() && !ParseDigits(whole, 1'000'000'000, &seconds)) return false;
  int64_t sub = 0, scale = kNsPerSecond;
  bool round_up = false;
  for (size_t i = 0; i < fraction.size(); ++i) {
    if (!IsDigit(fraction[i])) return false;
    // The first nine digits are worth 100,000,000 ns down to 1 ns a unit; the tenth alone decides
    // the rounding, and those after it need only be digits. ".0000000015" gives 1 + 1 = 2 ns, and
    // ".9999999999" carries over into a full second.
    if (i < 9) {
      scale /= 10;
      sub += (fraction[i] - '0') * scale;
    } else if (i == 9) {
      round_up = fraction[i] >= '5';
    }
  }
  *ns = seconds * kNsPerSecond + sub + (round_up ? 1 : 0);
  return true;
}

bool ParseTimeOfDay(const std::string& text, int64_t* ns) {
  // With the length fixed, the substr calls below stay in range; "9:30:00" needs its leading zero.
  // "12:00:00" gives 43,200 seconds, and 24:00:00 is refused.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  int64_t h = 0, m = 0, s = 0;
  const std::string_view t(text);
  if (!ParseDigits(t.substr(0, 2), 23, &h) || !ParseDigits(t.substr(3, 2), 59, &m) ||
      !ParseDigits(t.substr(6, 2), 59, &s))
    return false;
  *ns = ((h * 60 + m) * 60 + s) * kNsPerSecond;
  return true;
}

namespace {
// Names of moving-picture and sound formats that --record does not write: such a name would
// get a GIF under it. Other names (a FIFO, /dev/null, "out") record a GIF as they always have.
bool NamesAnotherFormat(const std::string& path) {
  static constexpr std::string_view kOthers[] = {"3gp", "apng", "avi", "flac", "flv", "m4a", "m4v", "mkv",
                                                 "mov", "mp3", "mpeg", "mpg", "ogg", "ogv", "opus", "ts",
                                                 "wav", "webp", "wmv"};
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot is in a directory's name: "a.ts/out" has no
  // extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  // Lower case for ASCII only, whatever the locale, so "CLIP.AVI" is caught as well.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return std::find(std::begin(kOthers), std::end(kOthers), extension) != std::end(kOthers);
}

// LO is checked here and HI in ParseDigits. A minus sign is no digit, so a LO below 0 would have
// no effect.
bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  int64_t v = 0;
  if (!ParseDigits(text, hi, &v) || v < lo) return false;
  *out = static_cast<int>(v);
  return true;
}
}  // namespace

namespace {
// Options that set a flag, and options that take a text as it is.
struct FlagOption {
  const char* name;
  // A pointer to member: it says which bool of Options to set, so one lookup serves all the flags.
  bool Options::*field;
  // What the option stores when it is given: "--no-mouse" puts false into mouse.
  bool value;
};
// A new flag needs a row here and a line in OptionsText, which is written by hand. Names must
// match whole; there are no abbreviations.
constexpr FlagOption kFlags[] = {
    {"--headless", &Options::headless, true},
    {"--no-mouse", &Options::mouse, false},
    {"--mouse-without-soft-reset", &Options::mouse_soft_reset, false},
    {"--no-xms", &Options::xms, false},
    {"--fullscreen", &Options::fullscreen, true},
    {"--no-aspect", &Options::aspect, false},
    {"--plain", &Options::plain, true},
    {"--help", &Options::help, true},
    {"-h", &Options::help, true},
    {"--version", &Options::version, true},
};
struct TextOption {
  const char* name;
  std::string Options::*field;
};
constexpr TextOption kTexts[] = {
    {"--script", &Options::script_path}, {"--capture", &Options::capture_dir},
    {"--record", &Options::record_path}, {"--audio", &Options::audio_path},
    {"--bgi-dir", &Options::bgi_dir},
};
}  // namespace

// argv[0], the program's name, is skipped. A repeated option overwrites the earlier value, except
// --shot, --inspect and --trace, which add to lists.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_inline_value = false;
    // "--opt=value"; split at the first '=', so "--shot=2=a.png" keeps "2=a.png" whole.
    if (arg.rfind("--", 0) == 0) {
      // Only names with two dashes are split, so "-h=1" stays whole and is unknown.
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_inline_value = true;
      }
    }
    // An inline value counts even when it is empty ("--script="), so the branches check for that
    // themselves. Otherwise the next argument is taken whatever it looks like, and ++i keeps the
    // loop from reading it as an option; a second call would take one more.
    auto need_value = [&]() -> bool {
      if (has_inline_value) return true;
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Always returns false, so a branch can return its result directly. ARG is by now the bare
    // name, without the value.
    auto bad_value = [&](const char* what) {
      *error = "bad value '" + value + "' for " + arg + " (expected " + what + ")";
      return false;
    };

    // A search that ends at std::end means the name is not in that table, and the next branch is
    // tried. ARG has lost its inline value by now, so "--headless=1" is found here and then
    // refused.
    if (const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                        [&](const FlagOption& f) { return arg == f.name; });
        flag != std::end(kFlags)) {
      if (has_inline_value) {
        *error = "option " + arg + " takes no value";
        return false;
      }
      o->*flag->field = flag->value;
    } else if (const auto* text = std::find_if(std::begin(kTexts), std::end(kTexts),
                                               [&](const TextOption& t) { return arg == t.name; });
               text != std::end(kTexts)) {
      if (!need_value()) return false;
      if (value.empty()) return bad_value("a path");
      // Comes before the video test: clip.mkv is refused on every build, but clip.mp4 only where
      // video recording is not built in.
      if (text->field == &Options::record_path && NamesAnotherFormat(value))
        return bad_value("FILE.gif, FILE.mp4 or FILE.webm");
      if (text->field == &Options::record_path && VideoFormatOf(value) != VideoFormat::kNone &&
          !VideoRecordingBuilt()) {
        *error = std::string(kNoVideoRecording) + ": --record " + value;
        return false;
      }
      o->*text->field = value;
    } else if (arg == "--window-record") {
      if (!need_value()) return false;
      if (value != "gif" && value != "mp4" && value != "webm") return bad_value("gif, mp4 or webm");
      if (value != "gif" && !VideoRecordingBuilt()) {
        *error = std::string(kNoVideoRecording) + ": --window-record " + value;
        return false;
      }
      o->window_record = value;
    } else if (arg == "--until") {
      if (!need_value()) return false;
      int64_t ns;
      if (!ParseSeconds(value, &ns)) return bad_value("seconds");
      o->until_ns = ns;
    } else if (arg == "--trace") {
      if (!need_value()) return false;
      const size_t eq = value.find('=');
      int64_t ns;
      const std::string path = eq == std::string::npos ? "" : value.substr(eq + 1);
      const auto ends_with = [&](std::string_view end) {
        // The path must be longer than the ending: a bare ".json", with no name before the dot,
        // does not match.
        return path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
      };
      // The missing '=' is tested first, so substr(0, eq) is just the time. "2.5=run.json" gives
      // 2,500,000,000 ns and run.json.
      if (eq == std::string::npos || !ParseSeconds(value.substr(0, eq), &ns) ||
          !(ends_with(".json") || ends_with(".txt") || IsStreamPath(path)))
        return bad_value("SECONDS=FILE.json or SECONDS=FILE.txt");
      o->traces.push_back({ns, path});
    } else if (arg == "--shot" || arg == "--inspect") {
      if (!need_value()) return false;
      const size_t eq = value.find('=');
      int64_t ns = 0;
      // An inspection may also be due at an event (platform/frontend/breakpoints.h).
      Breakpoint at_event;
      // A time is tried first, and an event only if that fails and only for --inspect: "--shot
      // bank=a.png" is refused.
      const bool timed = eq != std::string::npos && ParseSeconds(value.substr(0, eq), &ns);
      const bool evented = !timed && arg == "--inspect" && eq != std::string::npos &&
                           ParseBreakpoint(value.substr(0, eq), &at_event);
      // WHEN and FILE are both there but WHEN cannot be read, so the message lists its forms; a
      // value that lacks either half gets the shorter message below. c_str() points into a
      // temporary, which lives until bad_value has returned.
      if (eq != std::string::npos && eq + 1 < value.size() && !timed && !evented && arg == "--inspect")
        return bad_value((std::string("WHEN=FILE.json or WHEN=FILE.png, WHEN one of ") + kBreakpointForms).c_str());
      if (eq == std::string::npos || eq + 1 >= value.size() || !(timed || evented))
        return bad_value(arg == "--shot" ? "SECONDS=FILE.png" : "SECONDS=FILE.json or SECONDS=FILE.png");
      const std::string path = value.substr(eq + 1);
      // The file's name says which of the two an inspection writes; a device or FIFO gets JSON.
      const auto ends_with = [&](std::string_view end) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
      };
      if (arg == "--inspect" && !ends_with(".json") && !ends_with(".png") && !IsStreamPath(path))
        return bad_value("SECONDS=FILE.json or SECONDS=FILE.png");
      // An event carries its file in the Breakpoint and goes to breaks, a time to shots or
      // inspects, so the inspections of one command line can end up in two lists.
      if (evented) {
        at_event.path = path;
        o->breaks.push_back(at_event);
      } else {
        (arg == "--shot" ? o->shots : o->inspects).push_back({ns, path});
      }
    } else if (arg == "--clock") {
      if (!need_value()) return false;
      int64_t ns;
      if (!ParseTimeOfDay(value, &ns)) return bad_value("HH:MM:SS");
      o->time_of_day_ns = ns;
    } else if (arg == "--xms-kib") {
      if (!need_value()) return false;
      // Goes straight into the field, which ParseInt leaves alone when it fails. 0 is accepted and
      // does not clear xms, the field of --no-xms.
      if (!ParseInt(value, 0, 65535, &o->xms_kib)) return bad_value("KiB, 0..65535");
    } else if (arg == "--scale") {
      if (!need_value()) return false;
      if (!ParseInt(value, 1, 16, &o->scale)) return bad_value("1..16");
    } else {
      *error = "unknown option '" + std::string(argv[i]) + "' (try --help)";
      // The message quotes argv[i], the argument as typed with its inline value. A word without
      // dashes ends here too, as there are no positional arguments.
      return false;
    }
  }
  // Options are checked one by one and not against each other: "--headless --fullscreen" passes.
  return true;
}

std::string HelpText(const std::string& program, const std::string& shows,
                     const std::string& keys, const std::string& sound) {
  // An empty text drops its line, and the blank line after them is added only if at least one is
  // there.
  std::string about;
  if (!shows.empty()) about = program + ": " + shows + "\n";
  if (!keys.empty()) about += "Keys: " + keys + "\n";
  if (!sound.empty()) about += sound + "\n";
  if (!about.empty()) about += "\n";
  return about + "Usage: " + program + " [options]\n"
         "Runs " + program + " on an emulated VGA PC, in a window unless --headless.\n"
         "\n" + OptionsText();
}

// Laid out by hand: a description starts 25 characters in, also on its continuation lines. The
// exit code is put in from kExitWaitsOnlyForInput and follows that constant, but the defaults and
// ranges are plain text and must be changed along with the code.
std::string OptionsText() {
  return "  --headless             no window and no audio device; virtual time\n"
         "  --script FILE          scripted input: lines 'TIME EVENT' (key NAME, type \"TEXT\",\n"
         "                         mouse DX DY, button left|right down|up, quit)\n"
         "  --until SECONDS        end the run after this much emulated time\n"
         "  --shot SECONDS=FILE    write the picture shown at that time as PNG (repeatable)\n"
         "  --inspect SECONDS=FILE the inspector's snapshot of the machine at that time: FILE.json,\n"
         "                         or FILE.png the picture beside the inspector panel\n"
         "                         (repeatable); instead of SECONDS an event, the first of its\n"
         "                         kind: port:HEX (a write to that port), port:HEX.HEX (to a\n"
         "                         register of the index/data pair at that port), palette:N\n"
         "                         (entry N complete), bank, display-start, frame:N (its\n"
         "                         retrace), each optionally @SECONDS (at or after that time):\n"
         "                         the snapshot as the event left it, the page half drawn\n"
         "  --trace SECONDS=FILE   the events of the frame that ends at the first retrace after\n"
         "                         that time (port accesses with their meaning, runs of video\n"
         "                         memory writes, interrupts, waits, input; each with its time,\n"
         "                         beam line and dot, and the function and source line that\n"
         "                         made it where the build has debug information), as JSON, or\n"
         "                         one a line with a .txt name; a frame keeps its first 20000\n"
         "                         (repeatable)\n"
         "  --capture DIR          write every presented frame as DIR/000001.png, ... (a new or\n"
         "                         empty DIR: one that holds frames is refused)\n"
         "  --record FILE.gif      record the presented frames as an animated GIF; FILE.mp4\n"
         "                         (H.264, AAC) or FILE.webm (VP9, Opus) records a video with\n"
         "                         the sound\n"
         "  --window-record FORMAT what Ctrl+F6 records in the window: gif (default), mp4 or\n"
         "                         webm\n"
         "  --audio FILE.wav       write the speaker's sound\n"
         "  --clock HH:MM:SS       time of day at start (headless default 12:00:00)\n"
         "  --no-mouse             no mouse driver installed\n"
         "  --xms-kib N            extended memory offered by the XMS driver (default 16384)\n"
         "  --no-xms               no XMS driver at all\n"
         "  --bgi-dir DIR          the graphics library's driver directory\n"
         "  --scale N              window N times the mode's picture at 4:3 (default 2 for\n"
         "                         the 320x200 modes, 1 for 640x350, 640x480 and text mode)\n"
         "  --fullscreen           start in fullscreen (Alt+Enter toggles)\n"
         "  --no-aspect            square pixels at the mode's own size instead of 4:3\n"
         "  --plain                run only the plain procedures, the code the tour points at,\n"
         "                         with no faster equivalent in their place (the same pictures\n"
         "                         and sound, more slowly): to read and step through exactly\n"
         "                         that code\n"
         "  --help, --version\n"
         "\n"
         "Exit codes: 0 the program ended (or --until came); 1 an output could not be written;\n"
         "2 a bad command line or script; " + std::to_string(kExitWaitsOnlyForInput) +
         " headless without --until, the script has no input left and\n"
         "the program waits only for a key or the mouse; 128 + N ended by signal N.\n"
         "\n"
         "In the window: F1 or Alt+H shows the keys over the picture (again or Esc closes it);\n"
         "Alt+Enter or Alt+F fullscreen; PrintScreen, Ctrl+F5 or Alt+S writes a screenshot PNG,\n"
         "Ctrl+F6 or Alt+R starts and stops a recording, a GIF or the --window-record video (both\n"
         "named after the program, into the pictures folder, XDG_PICTURES_DIR, where one is set,\n"
         "else the working directory);\n"
         "Pause or Alt+P freezes the emulated PC until pressed again; Ctrl+F10 or Alt+M releases\n"
         "a captured mouse (click to capture it again).\n"
         "F12 or Alt+I shows the inspector beside the picture (palette, video memory pages,\n"
         "registers, the frame's activity; a click on a swatch selects it), Ctrl+F12 or Alt+W\n"
         "saves its palette and pages as PNGs; Ctrl+F7 or Alt+N steps one retrace (pausing\n"
         "first); Ctrl+F8 or Alt+- and Ctrl+F9 or Alt+= set the pace to 1/8, 1/4, 1/2, 1 or 2\n"
         "times real time. These keys never reach the program.\n";
}

}  // namespace pc::frontend
