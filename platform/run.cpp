#include "platform/run.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/frontend/options.h"
#include "platform/frontend/script.h"
#include "platform/frontend/session.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"
#include "platform/settings.h"

namespace pc {
namespace {

void OnSignal(int) { frontend::Session::interrupted = 1; }

int64_t LocalTimeOfDayNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * kNsPerSecond + ts.tv_nsec;
}

}  // namespace

int Run(int argc, char** argv, const char* program, void (*body)()) {
  frontend::Options options;
  std::string error;
  auto fail = [&](const std::string& message, int code) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return code;
  };
  if (!frontend::ParseOptions(argc, argv, &options, &error)) return fail(error, 2);
  if (options.help) {
    std::fputs(frontend::HelpText(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s 0.1.0\n", program);
    return 0;
  }

  std::vector<frontend::ScriptEvent> script;
  if (!options.script_path.empty()) {
    std::ifstream in(options.script_path, std::ios::binary);
    if (!in) return fail("cannot read script '" + options.script_path + "'", 2);
    std::stringstream text;
    text << in.rdbuf();
    if (!frontend::ParseScript(text.str(), &script, &error))
      return fail("script " + options.script_path + ":" + error, 2);
  }

  std::unique_ptr<frontend::Window> window;
  if (!options.headless) {
    frontend::WindowOptions wo;
    wo.title = program;
    wo.scale = options.scale;
    wo.fullscreen = options.fullscreen;
    wo.aspect = options.aspect;
    wo.audio_sample_rate = Speaker::kDefaultSampleRate;  // the rate the machine's speaker renders at
    window = frontend::OpenWindow(wo, &error);
    if (!window) return fail(error + "; use --headless to run without a window", 1);
  } else if (!options.until_ns) {
    std::fprintf(stderr,
                 "%s: warning: no --until given: running until the program ends "
                 "(a program waiting for a key waits for ever)\n",
                 program);
  }

  frontend::Session session(options, program, std::move(script), std::move(window));
  if (!session.Open(&error)) return fail(error, 1);

  MachineConfig config;
  config.clock_mode = options.headless ? Clock::Mode::kVirtual : Clock::Mode::kReal;
  config.time_of_day_ns = options.time_of_day_ns.value_or(
      options.headless ? int64_t{12} * 3600 * kNsPerSecond : LocalTimeOfDayNs());
  config.mouse = options.mouse;
  config.mouse_soft_reset = options.mouse_soft_reset;
  config.host = &session;
  CurrentSettings().program = program;
  CurrentSettings().bgi_dir = options.bgi_dir.empty() ? DefaultBgiDirectory() : options.bgi_dir;
  Machine machine(config);
  session.Attach(&machine);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    session.Abort();
    return fail(std::string("internal error: ") + e.what(), 70);
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (!session.Finish(machine, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return code != 0 ? code : 1;
  }
  return code;
}

}  // namespace pc
