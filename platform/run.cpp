#include "platform/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "platform/frontend/options.h"
#include "platform/frontend/script.h"
#include "platform/frontend/session.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"
#include "platform/settings.h"

namespace pc {
namespace {

// A terminating signal ends the run at the next poll point; outputs are finished first. A
// second one, while they are being finished, changes nothing: the handler stays in place.
void OnSignal(int signal) {
  if (!frontend::Session::interrupted) frontend::Session::interrupted = signal;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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

// A standard descriptor that is closed would be reused by the first file opened, and the
// programs' text would be written into a recording: give it /dev/null instead.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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

}  // namespace

int Run(int argc, char** argv, const ProgramInfo& info, void (*body)()) {
  const char* program = info.name;
  OpenStandardDescriptors();
  CatchSignals(/*restart=*/false);
  frontend::Options options;
  std::string error;
  // Where a run ended by a signal, its code says which.
  auto ending = [](int code) {
    return frontend::Session::interrupted ? 128 + frontend::Session::interrupted : code;
  };
  auto fail = [&](const std::string& message, int code) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return code;
  };
  if (!frontend::ParseOptions(argc, argv, &options, &error)) return fail(error, 2);
  if (options.help) {
    std::fputs(frontend::HelpText(program, info.shows, info.keys).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s (VGA demos) %s\n", program, VGADEMOS_VERSION);
    return 0;
  }

  std::vector<frontend::ScriptEvent> script;
  if (!options.script_path.empty()) {
    std::string text;
    if (!frontend::ReadScriptFile(options.script_path, &text, &error)) {
      // Stopped while waiting for a FIFO's writer: the signal says enough.
      if (frontend::Session::interrupted) return ending(2);
      return fail(error, 2);
    }
    if (!frontend::ParseScript(text, &script, &error))
      return fail("script " + options.script_path + ":" + error, 2);
  }

  std::unique_ptr<frontend::Window> window;
  if (!options.headless) {
    frontend::WindowOptions wo;
    wo.title = *info.title_key ? std::string(program) + " - " + info.title_key : program;
    wo.scale = options.scale;
    wo.fullscreen = options.fullscreen;
    wo.aspect = options.aspect;
    wo.audio_sample_rate = Speaker::kDefaultSampleRate;  // the rate the machine's speaker renders at
    window = frontend::OpenWindow(wo, &error);
    if (!window) return fail(error + "; use --headless to run without a window", 1);
  } else if (!options.until_ns) {
    std::fprintf(stderr,
                 "%s: warning: no --until given: running until the program ends, or waits "
                 "only for input once the script has none left\n",
                 program);
  }

  frontend::Session session(options, program, std::move(script), std::move(window));
  if (!session.Open(&error)) {
    if (frontend::Session::interrupted) return ending(1);  // as for the script
    return fail(error, 1);
  }
  // From here on a signal must not break a write half way.
  CatchSignals(/*restart=*/true);

  MachineConfig config;
  config.clock_mode = options.headless ? Clock::Mode::kVirtual : Clock::Mode::kReal;
  config.time_of_day_ns = options.time_of_day_ns.value_or(
      options.headless ? int64_t{12} * 3600 * kNsPerSecond : LocalTimeOfDayNs());
  config.mouse = options.mouse;
  config.mouse_soft_reset = options.mouse_soft_reset;
  config.xms = options.xms;
  config.xms_kib = static_cast<uint16_t>(options.xms_kib);
  config.host = &session;
  CurrentSettings().program = program;
  CurrentSettings().bgi_dir = options.bgi_dir.empty() ? DefaultBgiDirectory() : options.bgi_dir;
  Machine machine(config);
  session.Attach(&machine);

  int code = 0;
  try {
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    session.Abort();
    return fail(std::string("internal error: ") + e.what(), 70);
  }
  if (!session.Finish(machine, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return ending(code != 0 ? code : 1);
  }
  return ending(code);
}

}  // namespace pc
