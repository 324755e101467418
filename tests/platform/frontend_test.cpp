/*
 * Checks the input script and command line parsers, then the starburst binary as a user would
 * start it. The Script and Options tests call the parsers in this process and compare the parsed
 * values or the error text. The ProgramCommandLine tests start the binary as a child process and
 * judge its exit code, what it prints and the files it leaves. Where files matter the child runs
 * in a directory from TempDir, so relative names in its arguments land there.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "platform/frontend/options.h"
#include "platform/frontend/script.h"
#include "tests/support/test_support.h"

namespace {
using pc::frontend::ScriptEvent;
using testing_support::RunProgram;
using testing_support::TempDir;

TEST(Script, ParsesEveryEventKind) {
  std::vector<ScriptEvent> e;
  std::string error;
  ASSERT_TRUE(pc::frontend::ParseScript("# comment\n"
                                        "2.5 key Esc\n"
                                        "0.5 key Up   # trailing comment\n"
                                        "1 type \"a#B\"\n"
                                        "3 mouse -5 12\n"
                                        "4 button left down\n"
                                        "4 button right up\n"
                                        "\n"
                                        "9 quit\n",
                                        &e, &error))
      << error;
  // Seven event lines give nine events, since the typed text becomes one event a character. The #
  // inside the quotes is text, while the one after Up starts a comment. The two button events
  // share time 4 and must keep the order of the file.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].time_ns, 500'000'000);  // sorted by time
  EXPECT_EQ(e[0].character, 0);
  EXPECT_EQ(e[0].scan, 72);
  EXPECT_EQ(e[1].character, 'a');
  EXPECT_EQ(e[1].scan, 0x1E);
  EXPECT_EQ(e[2].character, '#');
  EXPECT_EQ(e[2].scan, 0x04);
  EXPECT_EQ(e[3].character, 'B');
  EXPECT_EQ(e[3].scan, 0x30);
  EXPECT_EQ(e[4].character, 27);
  EXPECT_EQ(e[4].scan, 1);
  EXPECT_EQ(e[5].type, ScriptEvent::Type::kMouse);
  EXPECT_EQ(e[5].dx, -5);
  EXPECT_EQ(e[5].dy, 12);
  EXPECT_EQ(e[6].type, ScriptEvent::Type::kButton);
  EXPECT_TRUE(e[6].down);
  EXPECT_EQ(e[7].button, 1);
  EXPECT_FALSE(e[7].down);
  EXPECT_EQ(e[8].type, ScriptEvent::Type::kQuit);
}

TEST(Script, RejectsBadLinesWithTheirNumber) {
  const char* bad[] = {"x key a", "1 key Nope", "1 mouse 3", "1 button middle down", "1 jump",
                       "1 type abc", "-1 key a", "1 quit now"};
  for (const char* line : bad) {
    std::vector<ScriptEvent> e;
    std::string error;
    // A good first line puts the bad one second, so the prefix 2: shows that lines are counted and
    // that the error is laid on the right one.
    EXPECT_FALSE(pc::frontend::ParseScript(std::string("0 key a\n") + line, &e, &error)) << line;
    EXPECT_EQ(error.rfind("2: ", 0), 0u) << line << " -> " << error;
  }
}

TEST(Script, AnUnknownKeyListsTheNamesThereAre) {
  std::vector<ScriptEvent> e;
  std::string error;
  EXPECT_FALSE(pc::frontend::ParseScript("1 key Escape\n", &e, &error));
  EXPECT_EQ(error,
            "1: unknown key 'Escape' (keys: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right, Home, "
            "End, PgUp, PgDn, Ins, Del, F1..F12, or one letter, digit or sign)");
  // Every name listed is one the parser takes.
  const std::string list = error.substr(error.find("keys: ") + 6);
  for (const char* name : {"Esc", "Backspace", "PgDn", "Del", "F1", "F12"}) {
    uint8_t ch, scan;
    EXPECT_NE(list.find(name), std::string::npos) << name;
    EXPECT_TRUE(pc::frontend::KeyByName(name, &ch, &scan)) << name;
  }
}

TEST(Script, AByteOrderMarkAtTheStartIsSkippedAndNowhereElse) {
  std::vector<ScriptEvent> e;
  std::string error;
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows: the 1 would otherwise be read as part of the last escape.
  ASSERT_TRUE(pc::frontend::ParseScript("\xEF\xBB\xBF" "1 key a\n2 key b\n", &e, &error)) << error;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].character, 'a');
  EXPECT_EQ(e[0].line, 1);
  EXPECT_FALSE(pc::frontend::ParseScript("1 key a\n\xEF\xBB\xBF" "2 key b\n", &e, &error));
  EXPECT_EQ(error.rfind("2: ", 0), 0u) << error;
}

TEST(Script, NamedKeysGiveBiosCodes) {
  struct Case {
    const char* name;
    uint8_t character, scan;
  };
  const Case cases[] = {{"Enter", 13, 0x1C}, {"Space", ' ', 0x39}, {"Down", 0, 80}, {"Left", 0, 75},
                        {"Right", 0, 77},    {"F1", 0, 59},        {"F12", 0, 134}, {"+", '+', 0x0D},
                        {"-", '-', 0x0C},    {"7", '7', 0x08},     {"z", 'z', 0x2C}};
  for (const Case& c : cases) {
    // 0xFF is none of the expected codes, so a value KeyByName fails to set shows up, above all
    // the 0 of keys that have no character.
    uint8_t ch = 0xFF, scan = 0xFF;
    ASSERT_TRUE(pc::frontend::KeyByName(c.name, &ch, &scan)) << c.name;
    EXPECT_EQ(ch, c.character) << c.name;
    EXPECT_EQ(scan, c.scan) << c.name;
  }
}

TEST(Options, ParsesTheSharedCommandLine) {
  // Values come both as the next argument and after an equals sign. --shot=2=b.png is split at the
  // first = for the value and at the second for time and path, giving 2 s and b.png.
  const char* argv[] = {"p", "--headless", "--until", "2.5", "--shot", "1=a.png", "--shot=2=b.png",
                        "--clock", "23:59:55", "--no-mouse", "--xms-kib", "0", "--scale=3"};
  pc::frontend::Options o;
  std::string error;
  ASSERT_TRUE(pc::frontend::ParseOptions(std::size(argv), const_cast<char**>(argv), &o, &error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.until_ns, 2'500'000'000);
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_EQ(o.shots[1].time_ns, 2'000'000'000);
  EXPECT_EQ(o.shots[1].path, "b.png");
  EXPECT_EQ(*o.time_of_day_ns, (int64_t{23} * 3600 + 59 * 60 + 55) * 1'000'000'000);
  EXPECT_FALSE(o.mouse);
  EXPECT_EQ(o.xms_kib, 0);
  EXPECT_EQ(o.scale, 3);
}

TEST(Options, RejectsBadValues) {
  // --until fails for having no value after it and --headless=1 for having one; the rest have a
  // value of the wrong form or out of range, or an unknown name.
  const std::vector<std::vector<const char*>> bad = {
      {"--until"}, {"--until", "soon"}, {"--shot", "a.png"}, {"--clock", "25:00:00"},
      {"--clock", "1:2:3"}, {"--scale", "0"}, {"--bogus"}, {"--headless=1"}};
  for (const auto& args : bad) {
    std::vector<const char*> argv = {"p"};
    argv.insert(argv.end(), args.begin(), args.end());
    pc::frontend::Options o;
    std::string error;
    EXPECT_FALSE(pc::frontend::ParseOptions(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), &o, &error))
        << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// The binary's own handling of bad input: one line on stderr, a non-zero code, nothing left behind.
TEST(ProgramCommandLine, BadInputGetsOneErrorLineAndNoOutputFiles) {
  const std::string dir = TempDir("bad");
  testing_support::WriteFile(dir + "/bad.script", "1 key Nope\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // Code 2 goes with arguments or scripts that cannot be read or understood, code 1 with an output
  // that could not be made. A shot at 5 s is well formed, but the run ends at 1 s, so it gives 1.
  const Case cases[] = {
      {{"--frobnicate"}, 2, "unknown option '--frobnicate'"},
      {{"--headless", "--script", "missing.txt", "--until", "1"}, 2, "cannot read script 'missing.txt'"},
      {{"--headless", "--script", "bad.script", "--until", "1"}, 2, "bad.script:1: unknown key"},
      {{"--headless", "--until", "1", "--shot", "5=late.png"}, 1, "shot at 5.000 s not taken"},
      {{"--headless", "--until", "1", "--inspect", "5=late.json"}, 1, "inspection at 5.000 s not taken"},
      {{"--headless", "--until", "1", "--inspect", "late.json"}, 2, "bad value 'late.json' for --inspect"},
      {{"--headless", "--until", "1", "--shot", "0.5=no/such/dir/x.png"}, 1, "no/such/dir/x.png"},
      {{"--headless", "--until", "1", "--record", "no/such/dir/x.gif"}, 1, "x.gif"},
  };
  for (const Case& c : cases) {
    const auto r = RunProgram("starburst", c.args, dir);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("starburst: "), 0u) << r.err;
  }
  // bad.script is the one entry the test itself wrote; a part-written shot, a recording or a newly
  // made directory would show here.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    EXPECT_TRUE(e.path().filename() == "bad.script") << "left behind: " << e.path();
}

// No display, or one named that cannot be opened: one line that says which, and --headless.
TEST(ProgramCommandLine, NoDisplaySuggestsHeadless) {
  const std::string dir = TempDir("nodisplay");
  struct Case {
    const char* display;  // null: unset
    const char* says;
  };
  const Case cases[] = {
      {nullptr, "cannot open a window (no display found"},
      {":987", "cannot open display ':987'"},
  };
  // Only the child sees the changed display variables.
  const char* saved = getenv("DISPLAY");
  // The text is copied because setenv and unsetenv may change or free what getenv pointed to;
  // afterwards saved serves only to tell set from unset.
  const std::string keep = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.display != nullptr) {
      setenv("DISPLAY", c.display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    // With a Wayland display still set the window could open there, and neither DISPLAY case would
    // fail as expected.
    unsetenv("WAYLAND_DISPLAY");
    const auto r = RunProgram("starburst", {}, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  if (saved) {
    setenv("DISPLAY", keep.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// The window comes from the module beside the program: a program without it, or with a file of
// that name that is no such module, says so in one line when asked for a window, and still runs
// headless (which never loads it). What would crash or block the program as it loads (a module
// cut short, a FIFO, one built another way, as with the sanitizers) is looked at before.
TEST(ProgramCommandLine, AProgramAwayFromItsWindowModuleSaysSoAndRunsHeadless) {
  const std::filesystem::path dir = TempDir("nomodule");
  const std::filesystem::path program = dir / "starburst";
  std::filesystem::copy_file(std::filesystem::path(VGADEMOS_BIN_DIR) / "starburst", program);
  const std::string real = testing_support::ReadFile(std::string(VGADEMOS_BIN_DIR) + "/vgademos-window.so");
  ASSERT_GT(real.size(), 4096u);
  const std::string module = (dir / "vgademos-window.so").string();
  // The real module with one thing changed.
  auto changed = [&](const std::function<void(std::string*)>& change) {
    // The returned function runs later, in the loop, so it holds its own copy of change, whose
    // argument was a temporary; real and module outlive the loop and are held by reference.
    return [&real, &module, change] {
      std::string bytes = real;
      change(&bytes);
      testing_support::WriteFile(module, bytes);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> make;  // the file beside the program
    const char* says;
  };
  // Bytes 18 and 19 of an ELF header are the machine number, written here low byte first;
  // EM_AARCH64 is 183, so the high byte is 0. Cutting a single byte off the end checks that even
  // the smallest loss is noticed.
  const Case cases[] = {
      {"none", [] {}, "vgademos-window.so: No such file or directory"},
      {"text", [&] { testing_support::WriteFile(module, "not a module"); }, "not a shared object for this machine"},
      {"cut short", changed([](std::string* b) { b->resize(b->size() / 2); }), "cut short or damaged"},
      {"cut at its end", changed([](std::string* b) { b->resize(b->size() - 1); }), "cut short or damaged"},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(module.c_str(), 0644), 0); }, "vgademos-window.so: not a regular file"},
      {"directory", [&] { std::filesystem::create_directory(module); }, "vgademos-window.so: not a regular file"},
      {"another machine", changed([](std::string* b) { (*b)[18] = static_cast<char>(EM_AARCH64); (*b)[19] = 0; }),
       "not a shared object for this machine"},
      {"another build", changed([](std::string* b) {
         // The text searched for is 10 characters long, so kind + 10 is the first letter of its
         // value. Swapping one letter keeps the length of the file, so this case does not also
         // look cut short.
         const size_t kind = b->find(" sanitize=");  // in the section that says how it was built
         ASSERT_NE(kind, std::string::npos);
         (*b)[kind + 10] = (*b)[kind + 10] == 'O' ? 'X' : 'O';  // ON <-> XN, OFF <-> XFF
       }), "built another way ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the case before left may be a file, a FIFO or a directory; mkfifo fails when the name
    // is taken, and writing to a FIFO with no reader would block. remove_all takes each kind and
    // accepts a missing one.
    std::filesystem::remove_all(module);
    c.make();
    const auto r = RunProgram(program.string(), {}, dir.string());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.find("starburst: cannot open a window: "), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; use --headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The module of this case is still in place, so the headless run is tried beside each of the
    // broken ones, not just without one.
    const auto headless = RunProgram(program.string(), {"--headless", "--until", "0.5"}, dir.string());
    EXPECT_EQ(headless.exit_code, 0) << headless.err;
  }
}

TEST(ProgramCommandLine, HeadlessOutputsAreCompleteFiles) {
  const std::string dir = TempDir("outputs");
  const auto r = RunProgram("starburst", {"--headless", "--until", "2", "--record", "a.gif", "--audio", "a.wav",
                                          "--shot", "1.5=s.png"}, dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string gif = testing_support::ReadFile(dir + "/a.gif");
  ASSERT_GT(gif.size(), 1000u);
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif.back(), ';');  // the trailer: the file is finished
  const std::string wav = testing_support::ReadFile(dir + "/a.wav");
  // 44 bytes are the RIFF header of a plain PCM file, taken off below: 2 s give 176400 bytes of
  // sound, and 1 % either way, 1764 bytes, is allowed.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // 2 s of (silent) sound at 44.1 kHz, 16-bit mono.
  EXPECT_NEAR(static_cast<double>(wav.size() - 44), 2 * 44100 * 2, 2 * 44100 * 2 * 0.01);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(ProgramCommandLine, HelpAndVersion) {
  const auto help = RunProgram("starburst", {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  const auto version = RunProgram("starburst", {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("starburst ", 0), 0u);
}

}  // namespace

namespace {
// An interrupted run still finishes what it records; a scripted window close ends it with 0.
TEST(ProgramCommandLine, SigintAndQuitEndTheRunWithFinishedFiles) {
  const std::string dir = TempDir("sigint");
  const std::string binary = std::string(VGADEMOS_BIN_DIR) + "/starburst";
  // The test forks by itself because it needs the child's pid while the program runs; RunProgram
  // returns an exit code, so it comes back only after the end.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // No --until: it would run for ever.
    execl(binary.c_str(), binary.c_str(), "--headless", "--record", "a.gif", "--audio", "a.wav", nullptr);
    // Reached only if execl fails. _exit leaves without running the exit handlers or flushing the
    // buffered output copied from the test process; 126 and 127 differ from the 130 expected
    // below, so a failed start cannot pass.
    _exit(127);
  }
  // Headless runs far faster than real time: a moment is plenty of recording.
  usleep(150'000);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // A process killed by the signal itself is not WIFEXITED: the program must catch SIGINT, finish
  // its files and exit by itself with 128 + 2 = 130.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string gif = testing_support::ReadFile(dir + "/a.gif");
  ASSERT_GT(gif.size(), 100u);
  EXPECT_EQ(gif.back(), ';');
  EXPECT_EQ(testing_support::ReadFile(dir + "/a.wav").substr(0, 4), "RIFF");
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();

  testing_support::WriteFile(dir + "/quit", "1.5 quit\n");
  const auto r = RunProgram("starburst", {"--headless", "--script", "quit", "--capture", "frames"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  int frames = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/frames")) frames += e.is_regular_file();
  // 1.5 s at 70.086 frames a second is 105.1, so 104 to 107 files pass; the margin covers the
  // frames at both ends.
  EXPECT_NEAR(frames, 1.5 * 70.086, 2);
}
}  // namespace
