// The hard edges of a run, tried on the real binaries: rude endings, inputs that must not be taken
// silently, outputs that are not regular files, and messages about bad script lines. Every
// program goes through pc::Run, so the cases are spread over the programs there are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/frontend/options.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// How a child's standard output or error is connected.
enum class Stream {
  kFile,        // a file outside the run's directory
  kClosedPipe,  // a pipe whose reader has gone (`| true`)
  kClosed,      // no descriptor at all (`>&-`)
  kFull,        // the full device, where every write fails (`>/dev/full`)
};

struct Ending {
  bool exited = false;  // by exit(), not killed by a signal
  int code = -1;        // exit code, or the signal that killed it
};

struct ChildSetup {
  Stream out = Stream::kFile;
  Stream err = Stream::kFile;
  rlim_t file_size_limit = RLIM_INFINITY;
};

// Where the last child started wrote its standard output and error, when they were files:
// this + "1", this + "2".
std::string g_last_log;

// PROGRAM is a name in the build's bin folder, or a path.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
            const ChildSetup& setup = {}) {
  const std::string log = TempDir("log-" + std::filesystem::path(program).filename().string()) + "/std";
  g_last_log = log;
  const std::string binary = program.find('/') != std::string::npos ? program : std::string(VGADEMOS_BIN_DIR) + "/" + program;
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // As a shell would start it: default dispositions whatever the test runner set.
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGXFSZ, SIG_DFL);
  auto connect = [&](Stream s, int fd) {
    if (s == Stream::kClosed) {
      close(fd);
    } else if (s == Stream::kFull) {
      const int f = open("/dev/full", O_WRONLY);
      dup2(f, fd);
      close(f);
    } else if (s == Stream::kClosedPipe) {
      int p[2];
      if (pipe(p) != 0) _exit(126);
      close(p[0]);
      dup2(p[1], fd);
      close(p[1]);
    } else {
      const int f = open((log + std::to_string(fd)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(f, fd);
      close(f);
    }
  };
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  close(in);
  connect(setup.out, 1);
  connect(setup.err, 2);
  if (setup.file_size_limit != RLIM_INFINITY) {
    const rlimit limit{setup.file_size_limit, setup.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (chdir(dir.c_str()) != 0) _exit(126);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

Ending Decode(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

Ending Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return Decode(status);
}

// A process that does not end within 20 s is killed and reported as killed.
Ending WaitAtMost20s(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 2000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return Decode(status);
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  return Wait(pid);
}

// Waits (up to 20 s) until PATH exists: the run is under way, its handlers in place.
bool AwaitFile(const std::string& path) {
  for (int i = 0; i < 2000; ++i) {
    if (std::filesystem::exists(path)) return true;
    usleep(10'000);
  }
  return false;
}

void ExpectNoTemporaryFiles(const std::string& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
}

void ExpectFinishedGif(const std::string& path) {
  const std::string gif = ReadFile(path);
  ASSERT_GT(gif.size(), 100u) << path;
  EXPECT_EQ(gif.substr(0, 6), "GIF89a") << path;
  EXPECT_EQ(gif.back(), ';') << path;  // the trailer: finished
}

// A finished WAV says how much it holds.
void ExpectFinishedWav(const std::string& path) {
  const std::string wav = ReadFile(path);
  ASSERT_GE(wav.size(), 44u) << path;
  EXPECT_EQ(wav.substr(0, 4), "RIFF") << path;
  uint32_t data_bytes = 0;
  std::memcpy(&data_bytes, wav.data() + 40, 4);
  EXPECT_EQ(data_bytes, wav.size() - 44) << path;
}

TEST(ProgramEndings, TerminatingSignalsFinishTheOutputsAndSayWhichSignal) {
  struct Case {
    const char* program;
    int signal;
    bool burst;  // the same signal again and again, until the process has ended
  };
  const Case cases[] = {
      {"starburst", SIGTERM, false}, {"maze", SIGHUP, false},  {"fireworks", SIGINT, false},
      {"starburst", SIGHUP, true},   {"maze", SIGINT, true},   {"fireworks", SIGTERM, true},
      {"starburst", SIGQUIT, false}, {"fireworks", SIGQUIT, true},
      // A CPU-time limit, an alarm and a user's signal are endings too.
      {"maze", SIGXCPU, false},      {"starburst", SIGALRM, false}, {"fireworks", SIGUSR1, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " signal " + std::to_string(c.signal) + (c.burst ? " burst" : ""));
    const std::string dir = TempDir("run" + std::to_string(++n));
    // No --until: only the signal ends the run.
    const pid_t pid = Start(c.program, {"--headless", "--no-mouse", "--record", "a.gif", "--audio", "a.wav",
                                        "--capture", "frames"}, dir);
    ASSERT_TRUE(AwaitFile(dir + "/frames/000002.png"));
    kill(pid, c.signal);
    Ending end;
    if (c.burst) {
      int status = 0;
      while (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, c.signal);
        usleep(20);
      }
      end = Decode(status);
    } else {
      end = Wait(pid);
    }
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 128 + c.signal);
    ExpectFinishedGif(dir + "/a.gif");
    ExpectFinishedWav(dir + "/a.wav");
    ExpectNoTemporaryFiles(dir);
  }
}

// Opening a FIFO waits for the other end; a signal ends that wait, and the run.
TEST(ProgramEndings, ASignalEndsTheWaitForAFifosOtherEnd) {
  struct Case {
    const char* program;
    const char* option;  // the FIFO as output or as script
    int signal;
  };
  const Case cases[] = {{"starburst", "--record", SIGTERM}, {"maze", "--audio", SIGHUP}, {"fireworks", "--script", SIGINT}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    const std::string dir = TempDir("run" + std::to_string(++n));
    ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0644), 0);
    const pid_t pid = Start(c.program, {"--headless", "--until", "1", c.option, "f"}, dir);
    // Blocked in the open; without a readable wait channel, a moment is enough.
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 500 && ReadFile(wchan).find("wait_for_partner") == std::string::npos; ++i) usleep(10'000);
    kill(pid, c.signal);
    const Ending end = WaitAtMost20s(pid);
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 128 + c.signal);
    struct stat st {};
    EXPECT_TRUE(stat((dir + "/f").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    ExpectNoTemporaryFiles(dir);
  }
}

// Headless without --until, once the script is spent: a program that can only be ended by input
// ends the run at once, with outputs finished and a code of its own; one that animates runs on.
TEST(ProgramEndings, AWaitForInputThatCannotComeEndsTheRunWithCode3) {
  const std::string scripts = TempDir("scripts");
  WriteFile(scripts + "/turns", "0.3 key Up\n0.9 key Left\n");
  WriteFile(scripts + "/late-esc", "4 key Esc\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int code;
    bool says;  // the line about the wait
  };
  const Case cases[] = {
      {"maze", {"--script", scripts + "/turns"}, pc::frontend::kExitWaitsOnlyForInput, true},
      {"maze", {"--no-mouse", "--script", scripts + "/turns"}, pc::frontend::kExitWaitsOnlyForInput, true},
      {"morph", {}, pc::frontend::kExitWaitsOnlyForInput, true},
      // Input still to come, or an end given: the wait is no longer hopeless.
      {"maze", {"--script", scripts + "/late-esc"}, 0, false},
      {"morph", {"--until", "3"}, 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " case " + std::to_string(n + 1));
    const std::string dir = TempDir("run" + std::to_string(++n));
    std::vector<std::string> args = {"--headless", "--record", "a.gif", "--audio", "a.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ending end = WaitAtMost20s(Start(c.program, args, dir));
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, c.code);
    ExpectFinishedGif(dir + "/a.gif");
    ExpectFinishedWav(dir + "/a.wav");
    const auto r = RunProgram(c.program, args, dir);
    EXPECT_EQ(r.err.find("the program waits for input and the script has none left") != std::string::npos, c.says)
        << r.err;
  }
  // Animating while waiting for a key (starfield's replay, starburst): still running after a
  // while, and then ended by a signal as usual.
  WriteFile(scripts + "/end-recording", "0.5 key x\n");
  for (const auto& [program, script] : {std::pair{"starfield", scripts + "/end-recording"}, std::pair{"starburst", std::string()}}) {
    SCOPED_TRACE(program);
    const std::string dir = TempDir(std::string("animating-") + program);
    std::vector<std::string> args = {"--headless", "--capture", "frames"};
    if (!script.empty()) args.insert(args.end(), {"--script", script});
    const pid_t pid = Start(program, args, dir);
    ASSERT_TRUE(AwaitFile(dir + "/frames/000200.png"));  // past the end of the script
    usleep(1'000'000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by itself";
    kill(pid, SIGTERM);
    const Ending end = Wait(pid);
    EXPECT_TRUE(end.exited && end.code == 128 + SIGTERM) << end.code;
  }
}

// A reader that opens a FIFO and never reads: once its buffer is full the recording's write
// waits; a signal still ends the run, with the other outputs finished.
TEST(ProgramEndings, ASignalEndsAWriteToAFifoWhoseReaderNeverReads) {
  struct Case {
    const char* program;
    const char* option;
    int signal;
  };
  const Case cases[] = {{"starburst", "--record", SIGINT}, {"fireworks", "--audio", SIGTERM}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    const std::string dir = TempDir("run" + std::to_string(++n));
    ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0644), 0);
    const int reader = open((dir + "/f").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string other = std::string(c.option) == "--record" ? "--audio" : "--record";
    const std::string other_file = other == "--audio" ? "a.wav" : "a.gif";
    const pid_t pid = Start(c.program, {"--headless", "--capture", "frames", c.option, "f", other, other_file}, dir);
    ASSERT_TRUE(AwaitFile(dir + "/frames/000002.png"));
    // Blocked once the 64 KiB a pipe holds are full.
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    bool blocked = false;
    for (int i = 0; i < 1000 && !blocked; ++i) {
      blocked = ReadFile(wchan).find("pipe_write") != std::string::npos;
      if (!blocked) usleep(10'000);
    }
    EXPECT_TRUE(blocked) << "the write never waited";
    kill(pid, c.signal);
    const Ending end = WaitAtMost20s(pid);
    close(reader);
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 128 + c.signal);
    if (other == "--audio") ExpectFinishedWav(dir + "/" + other_file); else ExpectFinishedGif(dir + "/" + other_file);
    ExpectNoTemporaryFiles(dir);
  }
}

TEST(ProgramEndings, AClosedStandardOutputOrErrorLosesNoRecording) {
  const std::string scripts = TempDir("scripts");
  WriteFile(scripts + "/quit", "1 quit\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    ChildSetup setup;
  };
  // maze writes its "no mouse" line to standard output; a run without --until warns on standard
  // error.
  const std::vector<std::string> maze = {"--headless", "--no-mouse", "--until", "2"};
  const std::vector<std::string> unbounded = {"--headless", "--script", scripts + "/quit"};
  const Case cases[] = {
      {"maze", maze, {Stream::kClosedPipe, Stream::kFile}},
      {"maze", maze, {Stream::kClosed, Stream::kFile}},
      {"starburst", unbounded, {Stream::kFile, Stream::kClosedPipe}},
      {"fireworks", unbounded, {Stream::kClosedPipe, Stream::kClosed}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " case " + std::to_string(n + 1));
    const std::string dir = TempDir("run" + std::to_string(++n));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--record", "a.gif", "--audio", "a.wav"});
    const Ending end = Wait(Start(c.program, args, dir, c.setup));
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
    ExpectFinishedGif(dir + "/a.gif");
    ExpectFinishedWav(dir + "/a.wav");
    // The text went nowhere, in particular not into a recording that took its descriptor.
    EXPECT_EQ(ReadFile(dir + "/a.gif").find("Maus"), std::string::npos);
    ExpectNoTemporaryFiles(dir);
  }
}

// Each of these used to run (often to its end) as if the input had been fine, or failed late.
TEST(ProgramCommandLine, InputsOnceTakenSilentlyAreRefusedAtStart) {
  const std::string dir = TempDir("inputs");
  std::filesystem::create_directory(dir + "/subdir");
  WriteFile(dir + "/plain", "not a directory\n");
  WriteFile(dir + "/keys", "1 key a\n");
  std::filesystem::create_hard_link(dir + "/keys", dir + "/keys.hard");
  std::filesystem::create_symlink("keys", dir + "/keys.soft");
  // Copies and links of what a run reads, where a mistake replaces only the copy or the link.
  std::filesystem::create_directory(dir + "/bgi");
  std::filesystem::copy_file(std::string(VGADEMOS_BGI_DIR) + "/EGAVGA.BGI", dir + "/bgi/EGAVGA.BGI");
  std::filesystem::create_symlink("bgi/EGAVGA.BGI", dir + "/driver.json");
  std::filesystem::create_symlink(std::string(VGADEMOS_BIN_DIR) + "/maze", dir + "/maze.soft");
  std::filesystem::create_directory(dir + "/old");
  WriteFile(dir + "/old/000007.png", "a frame of a run before\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"starburst", {"--script", "subdir"}, 2, "cannot read script 'subdir': Is a directory"},
      {"maze", {"--script", "/proc/self/mem"}, 2, "cannot read script '/proc/self/mem': Input/output error"},
      {"fireworks", {"--script", ""}, 2, "bad value '' for --script"},
      {"starburst", {"--record", ""}, 2, "bad value '' for --record"},
      {"maze", {"--audio="}, 2, "bad value '' for --audio"},
      {"fireworks", {"--capture", ""}, 2, "bad value '' for --capture"},
      {"starburst", {"--until", "0x2"}, 2, "bad value '0x2' for --until"},
      {"maze", {"--until", " 2"}, 2, "bad value ' 2' for --until"},
      {"fireworks", {"--until", "1e1"}, 2, "bad value '1e1' for --until"},
      {"starburst", {"--until", "+1"}, 2, "bad value '+1' for --until"},
      {"maze", {"--shot", "-1=x.png"}, 2, "bad value '-1=x.png' for --shot"},
      {"fireworks", {"--clock", "+1:00:00"}, 2, "bad value '+1:00:00' for --clock"},
      {"starburst", {"--clock", "1 :00:00"}, 2, "bad value '1 :00:00' for --clock"},
      {"maze", {"--xms-kib", "+5"}, 2, "bad value '+5' for --xms-kib"},
      {"fireworks", {"--scale", " 2"}, 2, "bad value ' 2' for --scale"},
      {"maze", {"--inspect", "1=state.txt"}, 2, "bad value '1=state.txt' for --inspect (expected SECONDS=FILE.json or SECONDS=FILE.png)"},
      {"starburst", {"--record", "x", "--audio", "x"}, 2, "'x' is named for two outputs (--record and --audio)"},
      {"maze", {"--shot", "1=s.png", "--shot", "2=./subdir/../s.png"}, 2, "named for two outputs (--shot twice)"},
      {"fireworks", {"--capture", "out", "--audio", "out/"}, 2, "named for two outputs (--capture and --audio)"},
      // An output never overwrites the script, whatever the name it is given by.
      {"starburst", {"--script", "keys", "--audio", "keys"}, 2, "'keys' is named for an input and an output (--script and --audio)"},
      {"maze", {"--script", "keys", "--record", "keys.hard"}, 2, "'keys.hard' is named for an input and an output (--script and --record)"},
      {"fireworks", {"--shot", "1=subdir/../keys", "--script", "keys.soft"}, 2, "'subdir/../keys' is named for an input and an output (--script and --shot)"},
      // Nor the graphics driver, nor the program itself, whether it exists yet or not.
      {"wirecube", {"--bgi-dir", "bgi", "--record", "bgi/EGAVGA.BGI"}, 2, "'bgi/EGAVGA.BGI' is named for an input and an output (the driver file and --record)"},
      {"wirefigure", {"--bgi-dir", "./bgi/", "--shot", "1=bgi/../bgi/EGAVGA.BGI"}, 2, "(the driver file and --shot)"},
      {"wirecube", {"--audio", "bgi/EGAVGA.BGI", "--bgi-dir", "bgi"}, 2, "(the driver file and --audio)"},
      {"wirefigure", {"--bgi-dir", "bgi", "--inspect", "1=driver.json"}, 2, "'driver.json' is named for an input and an output (the driver file and --inspect)"},
      {"wirecube", {"--bgi-dir", "bgi", "--capture", "bgi/EGAVGA.BGI"}, 2, "(the driver file and --capture)"},
      {"starburst", {"--bgi-dir", "subdir", "--record", "subdir/EGAVGA.BGI"}, 2, "(the driver file and --record)"},
      {"maze", {"--record", "maze.soft"}, 2, "'maze.soft' is named for an input and an output (the program and --record)"},
      // Nor a frame of the capture.
      {"starburst", {"--capture", "frames", "--shot", "1=frames/000005.png"}, 2, "'frames/000005.png' is named for two outputs (--capture and --shot)"},
      {"maze", {"--record", "./frames/../frames/1000000.png", "--capture", "frames/"}, 2, "frames/1000000.png' is named for two outputs (--capture and --record)"},
      {"fireworks", {"--capture", "subdir", "--audio", "subdir/000001.png"}, 2, "named for two outputs (--capture and --audio)"},
      // A folder with frames of its own: a shorter capture would leave its last ones after ours.
      {"starburst", {"--capture", "old"}, 2, "--capture folder 'old' already holds frames (000007.png)"},
      // The recording would be finished if the shot failed only when its time came.
      {"starburst", {"--record", "r.gif", "--shot", "1=no/such/dir/s.png"}, 1, "no/such/dir/s.png: cannot create file"},
      {"maze", {"--record", "r.gif", "--shot", "1=plain/s.png"}, 1, "plain/s.png: cannot create file: Not a directory"},
      {"fireworks", {"--record", "r.gif", "--shot", "1=subdir"}, 1, "subdir: cannot write: is a directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--until", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram(c.program, args, dir);
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "subdir" || name == "plain" || name.rfind("keys", 0) == 0 || name == "bgi" ||
                name == "EGAVGA.BGI" || name == "maze.soft" || name == "driver.json" || name == "old" || name == "000007.png")
        << "left behind: " << e.path();
  }
  EXPECT_EQ(ReadFile(dir + "/bgi/EGAVGA.BGI"), ReadFile(std::string(VGADEMOS_BGI_DIR) + "/EGAVGA.BGI"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/maze.soft"));
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(ProgramCommandLine, ScriptErrorsQuoteAShortPrintableExcerpt) {
  const std::string dir = TempDir("scripts");
  std::string umlauts;
  for (int i = 0; i < 100000; ++i) umlauts += "\xC3\xBC";  // ü
  struct Case {
    const char* program;
    std::string script;
    const char* says;
  };
  const Case cases[] = {
      {"starburst", "1 key " + std::string(1 << 20, 'x') + "\n", "unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
      {"maze", std::string("1 key a\0\rb\n", 11), "unknown key 'a\\x00\\x0Db'"},
      {"fireworks", "1 type \"a\xC3\"\n", "cannot type '\\xC3'"},
      {"starburst", "1 type \"\xC3\xBC\"\n", "cannot type '\xC3\xBC'"},
      {"maze", "1 " + umlauts + "\n", "unknown event '\xC3\xBC\xC3\xBC"},
      {"fireworks", "1 key \x1B[31mred\n", "unknown key '\\x1B[31mred'"},
      {"maze", "\xEF\xBB\xBF" "1 key Escape\n", "s7:1: unknown key 'Escape' (keys: Esc, Enter, Space, Tab,"},
      // Each kind of bad line says what it found.
      {"starburst", "x key a\n", "s8:1: expected 'TIME EVENT' with TIME in seconds, found 'x key a'"},
      {"fireworks", "0.5 key a\n1 mouse 5\n", "s9:2: mouse needs DX DY (whole numbers), found '5'"},
      {"maze", "1 button middle down\n", "button needs left|right down|up, found 'middle down'"},
      {"starburst", "1 type hello\n", "type needs \"TEXT\", found 'hello'"},
      {"fireworks", "1 quit now\n", "quit takes no arguments, found 'now'"},
      {"maze", "1 mouse\n", "mouse needs DX DY (whole numbers), found nothing"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = std::string("s").append(std::to_string(++n));
    WriteFile(dir + "/" + name, c.script);
    const auto r = RunProgram(c.program, {"--headless", "--until", "1", "--script", name}, dir);
    SCOPED_TRACE(name + ": " + r.err.substr(0, 300));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos);
    EXPECT_LT(r.err.size(), 300u);  // the excerpt, and the key names for an unknown key
    EXPECT_TRUE(ValidUtf8(r.err));
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
    for (size_t i = 0; i + 1 < r.err.size(); ++i)
      EXPECT_GE(static_cast<unsigned char>(r.err[i]), 0x20) << "control character at " << i;
  }
}

// Times that a run reaches only after hours are said at the start.
TEST(ProgramCommandLine, TimesMoreThanADayAwayAreWarnedAbout) {
  const std::string dir = TempDir("times");
  WriteFile(dir + "/late", "0.5 key a\n3 key b\n4 key c\n");
  WriteFile(dir + "/far", "0.5 quit\n100000 key a\n");
  WriteFile(dir + "/quit", "0.5 quit\n");
  struct Case {
    std::vector<std::string> args;
    std::string says;  // empty: no warning at all
  };
  const Case cases[] = {

      {{"--script", "far"},
       "starburst: warning: the script's line 2 at 100000 s is more than a day of emulated time away: the run may take hours\n"},
      {{"--until", "1000000000", "--script", "quit"},
       "starburst: warning: --until at 1000000000 s is more than a day of emulated time away: the run may take hours\n"},
      {{"--until", "86400", "--script", "quit"}, ""},
      {{"--until", "2", "--script", "late"}, ""},  // a script cut short
      {{"--until", "2", "--script", "far"}, ""},   // its far event never comes
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram("starburst", args, dir);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.says.empty()) {
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
}

// Reads a FIFO to its end on a thread of its own, as a consumer of a stream would.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0644), 0) << std::strerror(errno);
    thread_ = std::thread([this] {
      const int fd = open(path_.c_str(), O_RDONLY);
      char buffer[65536];
      ssize_t n;
      while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) data_.append(buffer, static_cast<size_t>(n));
      if (fd >= 0) close(fd);
    });
  }
  // After the writer has gone: a reader still waiting for one is let go.
  const std::string& Finish() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    thread_.join();
    return data_;
  }

 private:
  std::string path_;
  std::string data_;
  std::thread thread_;
};

TEST(ProgramOutputs, DevicesAndFifosAreWrittenDirectlyNotReplaced) {
  const std::string dir = TempDir("streams");
  auto is_device = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  };
  // Every output into the null device, one at a time and all together.
  const auto r = RunProgram("starburst", {"--headless", "--until", "1", "--audio", "/dev/null", "--record",
                                          "/dev/null", "--shot", "0.5=/dev/null"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(is_device("/dev/null"));
  for (const auto& e : std::filesystem::directory_iterator("/dev"))
    EXPECT_EQ(e.path().filename().string().rfind("null.tmp-", 0), std::string::npos) << e.path();

  // A device node of our own, where a mistake replaces only our copy (making one needs root).
  if (mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const auto m = RunProgram("fireworks", {"--headless", "--until", "1", "--audio", "null", "--shot", "0.5=null"}, dir);
    EXPECT_EQ(m.exit_code, 0) << m.err;
    EXPECT_TRUE(is_device(dir + "/null"));
  }

  // A pipe gets the whole stream; the WAV header, which cannot be patched, claims the most.
  FifoReader wav(dir + "/a.fifo"), gif(dir + "/r.fifo");
  const auto f = RunProgram("maze", {"--headless", "--no-mouse", "--until", "1", "--audio", "a.fifo", "--record",
                                     "r.fifo"}, dir);
  EXPECT_EQ(f.exit_code, 0) << f.err;
  const std::string sound = wav.Finish(), picture = gif.Finish();
  ASSERT_GE(sound.size(), 44u);
  EXPECT_EQ(sound.substr(0, 4), "RIFF");
  uint32_t riff_bytes = 0, data_bytes = 0;
  std::memcpy(&riff_bytes, sound.data() + 4, 4);
  std::memcpy(&data_bytes, sound.data() + 40, 4);
  EXPECT_GT(data_bytes, 0xFFFF0000u);
  EXPECT_EQ(riff_bytes, data_bytes + 36);
  EXPECT_NEAR(static_cast<double>(sound.size() - 44), 44100 * 2, 44100 * 2 * 0.01);
  ASSERT_GT(picture.size(), 100u);
  EXPECT_EQ(picture.substr(0, 6), "GIF89a");
  EXPECT_EQ(picture.back(), ';');
  ExpectNoTemporaryFiles(dir);
}

// A shot is written long after the start: waiting there for a reader would stop the run.
TEST(ProgramOutputs, AShotIntoAFifoIsWrittenToItsReaderAndFailsAtOnceWithoutOne) {
  const std::string dir = TempDir("fifo-shot");
  ASSERT_EQ(mkfifo((dir + "/nobody").c_str(), 0644), 0);
  // (A hang here is a failure by the test's time limit.)
  const auto none = RunProgram("maze", {"--headless", "--until", "2", "--record", "r.gif", "--shot", "0.5=nobody"}, dir);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "maze: nobody: cannot open: nothing reads from it\n");
  ExpectNoTemporaryFiles(dir);

  FifoReader reader(dir + "/read");
  const auto r = RunProgram("maze", {"--headless", "--until", "1", "--shot", "0.5=read"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(reader.Finish().substr(0, 8), "\x89PNG\r\n\x1A\n");
}

// Checked at start, a shot's directory may still be the capture directory the run makes.
TEST(ProgramOutputs, AShotMayGoIntoTheCaptureDirectory) {
  const std::string dir = TempDir("capture");
  const auto r = RunProgram("maze", {"--headless", "--until", "1", "--capture", "frames", "--shot", "0.5=frames/s.png"}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/frames/s.png"));
}

TEST(ProgramOutputs, AFileSizeLimitFailsTheOutputInsteadOfKillingTheRun) {
  const std::string dir = TempDir("limit");
  ChildSetup setup;
  setup.file_size_limit = 100'000;  // 3 s of sound is 264 600 bytes
  const Ending end = Wait(Start("starburst", {"--headless", "--until", "3", "--audio", "a.wav"}, dir, setup));
  ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
  EXPECT_EQ(end.code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.wav"));
  ExpectNoTemporaryFiles(dir);
}

// Every output that cannot be written says so in the same words, from the system's own reason.
TEST(ProgramOutputs, AFullDeviceFailsEveryOutputWithOneMessage) {
  const std::string dir = TempDir("full");
  std::filesystem::create_symlink("/dev/full", dir + "/full.png");
  const std::vector<std::string> outputs[] = {
      {"--record", "/dev/full"}, {"--audio", "/dev/full"},       {"--shot", "0.5=/dev/full"},
      {"--inspect", "0.5=/dev/full"}, {"--inspect", "0.5=full.png"},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output[0] + " " + output[1]);
    std::vector<std::string> args = {"--headless", "--until", "1"};
    args.insert(args.end(), output.begin(), output.end());
    const auto r = RunProgram("fireworks", args, dir);
    const std::string path = output[1].substr(output[1].find('=') + 1);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "fireworks: " + path + ": cannot write: " + std::strerror(ENOSPC) + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/full.png"));
  ExpectNoTemporaryFiles(dir);
}

// What was asked for and could not be written is a failure, not a silent success.
TEST(ProgramCommandLine, TextThatCannotBeWrittenFailsTheRun) {
  const std::string dir = TempDir("text");
  const std::string launcher = std::string(VGADEMOS_BIN_DIR) + "/vgademos";
  struct Case {
    std::string program;
    const char* option;
    Stream out;
    const char* reason;
  };
  const Case cases[] = {
      {"starburst", "--help", Stream::kFull, "No space left on device"},
      {"maze", "--version", Stream::kClosed, "Bad file descriptor"},
      {launcher, "--list", Stream::kFull, "No space left on device"},
      {launcher, "--list", Stream::kClosed, "Bad file descriptor"},
      {launcher, "--help", Stream::kClosedPipe, "Broken pipe"},
      {launcher, "--version", Stream::kFull, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.option);
    ChildSetup setup;
    setup.out = c.out;
    const Ending end = WaitAtMost20s(Start(c.program, {c.option}, dir, setup));
    ASSERT_TRUE(end.exited) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 1);
    const std::string name = std::filesystem::path(c.program).filename().string();
    EXPECT_EQ(ReadFile(g_last_log + "2"), name + ": cannot write to standard output: " + c.reason + "\n");
  }
}

}  // namespace
