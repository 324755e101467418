#include "platform/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontend/options.h"
#include "platform/frontend/run_files.h"
#include "platform/frontend/script.h"
#include "platform/frontend/session.h"
#include "platform/frontend/temp_file.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"
#include "platform/program_keys.h"
#include "platform/runtime.h"
#include "platform/settings.h"

namespace pc {
namespace {

// A terminating signal ends the run at the next poll point; outputs are finished first. A
// second one, while they are being finished, changes nothing: the handler stays in place.
void OnSignal(int signal) {
  if (!frontend::Session::interrupted) frontend::Session::interrupted = signal;
  frontend::UnblockStreamOutputs();  // a write waiting for a reader that never reads
}

// Every signal whose default would end the process without a core: a CPU-time limit
// (SIGXCPU), an alarm or a user's signal ends the run as SIGTERM does.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT,   SIGXCPU,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// `restart`: interrupted system calls go on. Without it a signal ends a blocking call, such as
// the open of a FIFO that waits for its reader.
void CatchSignals(bool restart) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  // A closed pipe on standard output or error, or a file size limit, makes the write fail
  // instead of killing the process with its recordings unfinished.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool g_stdout_was_closed = false;

// A standard descriptor that is closed would be reused by the first file opened, and the
// programs' text would be written into a recording: give it /dev/null instead.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) g_stdout_was_closed = true;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int64_t LocalTimeOfDayNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * kNsPerSecond + ts.tv_nsec;
}

constexpr int64_t kNsPerDay = int64_t{24} * 3600 * kNsPerSecond;

// The settings the program side reads, then the body; a program's exit is its code.
int RunBody(const char* program, const std::string& bgi_dir, bool plain,
            const std::function<void()>& body) {
  CurrentSettings().program = program;
  CurrentSettings().plain = plain;
  CurrentSettings().bgi_dir = bgi_dir.empty() ? DefaultBgiDirectory() : bgi_dir;
  // A program loaded afresh finds the run time's generator in its fixed state.
  rt::SetRandSeed(0);
  try {
    body();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return 0;
}

// More than a day of emulated time takes a headless run hours (the BIOS counts a day and starts
// again): said at the start. An event after --until is fine: a script may be cut short.
void WarnAboutTimes(const std::string& name, const frontend::Options& o,
                    const std::vector<frontend::ScriptEvent>& script) {
  constexpr int64_t kDayNs = int64_t{24} * 3600 * kNsPerSecond;
  const frontend::ScriptEvent* last = script.empty() ? nullptr : &script.back();  // sorted by time
  struct Time {
    int64_t ns;
    std::string what;
  };
  std::vector<Time> times;
  if (o.until_ns) times.push_back({*o.until_ns, "--until"});
  if (last) times.push_back({last->time_ns, "the script's line " + std::to_string(last->line)});
  for (const frontend::Shot& shot : o.shots) times.push_back({shot.time_ns, "--shot"});
  for (const frontend::Shot& inspect : o.inspects) times.push_back({inspect.time_ns, "--inspect"});
  for (const frontend::Shot& trace : o.traces) times.push_back({trace.time_ns, "--trace"});
  for (const Time& t : times) {
    if (t.ns <= kDayNs || (o.until_ns && t.ns > *o.until_ns)) continue;  // past --until: never reached
    std::fprintf(stderr, "%s: warning: %s at %.0f s is more than a day of emulated time away: the run may take hours\n",
                 name.c_str(), t.what.c_str(), t.ns / 1e9);
    break;
  }
}

std::string WindowTitle(const ProgramInfo& program) {
  return *program.title_key ? std::string(program.name) + " - " + program.title_key : program.name;
}

}  // namespace

int PrintToStandardOutput(const char* name, const std::string& text) {
  // Text that was asked for and went nowhere is a failure, as for any other output.
  int error = 0;
  if (g_stdout_was_closed) {
    error = EBADF;
  } else if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    error = errno;
  }
  if (error == 0) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name, std::strerror(error));
  return 1;
}

std::string SoundLine(const ProgramInfo& program) {
  if (!program.makes_sound()) return "Sound: none.";
  return std::string("Sound: ") + program.sound + ", on the PC speaker.";
}

int RunOnFreshMachine(const char* program, const MachineConfig& machine_config,
                      const std::string& bgi_dir, const std::function<void()>& body) {
  Machine machine(machine_config);
  return RunBody(program, bgi_dir, /*plain=*/false, body);
}

Visit::Visit(std::string name) : name_(std::move(name)) {
  OpenStandardDescriptors();
  CatchSignals(/*restart=*/false);
}

Visit::~Visit() = default;

int Visit::Fail(const std::string& message, int code) const {
  std::fprintf(stderr, "%s: %s\n", name_.c_str(), message.c_str());
  return code;
}

// Where a run ended by a signal, its code says which.
int Visit::Ending(int code) const {
  return frontend::Session::interrupted ? 128 + frontend::Session::interrupted : code;
}

bool Visit::Open(const frontend::Options& options, const std::string& title, int* code) {
  options_ = std::make_unique<frontend::Options>(options);
  std::string error;
  const std::string bgi_dir = options.bgi_dir.empty() ? DefaultBgiDirectory() : options.bgi_dir;
  if (!frontend::CheckRunFiles(options, frontend::ReadFiles(options, bgi_dir), &error)) {
    *code = Fail(error, 2);
    return false;
  }
  std::vector<frontend::ScriptEvent> script;
  if (!options.script_path.empty()) {
    std::string text;
    if (!frontend::ReadScriptFile(options.script_path, &text, &error)) {
      // Stopped while waiting for a FIFO's writer: the signal says enough.
      *code = frontend::Session::interrupted ? Ending(2) : Fail(error, 2);
      return false;
    }
    if (!frontend::ParseScript(text, &script, &error)) {
      *code = Fail("script " + options.script_path + ":" + error, 2);
      return false;
    }
  }

  WarnAboutTimes(name_, options, script);

  std::unique_ptr<frontend::HostWindow> window;
  if (!options.headless) {
    frontend::WindowOptions wo;
    wo.title = title;
    wo.scale = options.scale;
    wo.fullscreen = options.fullscreen;
    wo.aspect = options.aspect;
    wo.audio_sample_rate = Speaker::kDefaultSampleRate;  // the rate the machine's speaker renders at
    window = frontend::OpenWindow(wo, &error);
    if (!window) {
      *code = Fail(error + "; use --headless to run without a window", 1);
      return false;
    }
  } else if (!options.until_ns) {
    std::fprintf(stderr,
                 "%s: warning: no --until given: running until the program ends, or waits "
                 "only for input once the script has none left\n",
                 name_.c_str());
  }

  session_ = std::make_unique<frontend::Session>(options, name_, std::move(script), std::move(window));
  if (!session_->Open(&error)) {
    *code = frontend::Session::interrupted ? Ending(1) : Fail(error, 1);  // as for the script
    session_.reset();
    return false;
  }
  // From here on a signal must not break a write half way.
  CatchSignals(/*restart=*/true);
  return true;
}

int Visit::RunProgram(const ProgramInfo& program, const std::function<void()>& body) {
  if (machine_) {
    session_->Detach(*machine_);
    machine_.reset();
  }
  MachineConfig config;
  config.clock_mode = options_->headless ? Clock::Mode::kVirtual : Clock::Mode::kReal;
  // Headless, every program starts at the same time of day, so that it shows from the menu
  // what it shows when run alone.
  config.time_of_day_ns = options_->time_of_day_ns.value_or(
      options_->headless ? int64_t{12} * 3600 * kNsPerSecond : LocalTimeOfDayNs());
  config.time_of_day_ns %= kNsPerDay;
  config.mouse = options_->mouse;
  config.mouse_soft_reset = options_->mouse_soft_reset;
  config.xms = options_->xms;
  config.xms_kib = static_cast<uint16_t>(options_->xms_kib);
  config.host = session_.get();
  session_->SetTitle(WindowTitle(program));
  session_->SetHelp(program.keys);
  session_->SetProgram(program.name);
  machine_ = std::make_unique<Machine>(config);
  session_->Attach(machine_.get());
  // A program whose keys change with its phase tells the window so while it runs.
  ListenForProgramKeys([this, name = std::string(program.name)](const std::string& title_key, const std::string& keys) {
    session_->SetTitle(title_key.empty() ? name : name + " - " + title_key);
    session_->SetHelp(keys);
  });
  struct Unlisten {
    ~Unlisten() { ListenForProgramKeys(nullptr); }
  } unlisten;
  int code = 0;
  try {
    code = RunBody(program.name, options_->bgi_dir, options_->plain, body);
  } catch (const std::exception& e) {
    session_->Abort();
    over_ = failed_ = true;
    return Fail(std::string("internal error: ") + e.what(), 70);
  }
  if (session_->Ended()) over_ = true;
  return code;
}

int Visit::Finish(int code) {
  if (failed_) return code;
  std::string error;
  if (machine_ && !session_->Finish(*machine_, &error)) {
    Fail(error, 1);
    return Ending(code != 0 ? code : 1);
  }
  return Ending(code);
}

int Run(int argc, char** argv, const ProgramInfo& info) {
  frontend::Options options;
  std::string error;
  Visit visit(info.name);
  if (!frontend::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  if (options.help)
    return PrintToStandardOutput(info.name, frontend::HelpText(info.name, info.shows, info.keys, SoundLine(info)));
  if (options.version)
    return PrintToStandardOutput(info.name, std::string(info.name) + " (VGA demos) " + VGADEMOS_VERSION + "\n");
  int code = 0;
  if (!visit.Open(options, WindowTitle(info), &code)) return code;
  return visit.Finish(visit.RunProgram(info, info.body));
}

}  // namespace pc
