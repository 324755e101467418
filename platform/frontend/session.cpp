#include "platform/frontend/session.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/frontend/output_folder.h"
#include "platform/frontend/png_writer.h"
#include "platform/frontend/temp_file.h"
#include "platform/frontend/window_keys.h"

namespace pc::frontend {

volatile std::sig_atomic_t Session::interrupted = 0;

Session::Session(const Options& options, std::string program, std::vector<ScriptEvent> script,
                 std::unique_ptr<HostWindow> window)
    : options_(options), program_(std::move(program)), script_(std::move(script)),
      window_(std::move(window)), output_program_(program_) {}

Session::~Session() = default;

bool Session::Open(std::string* error) {
  if (!options_.capture_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.capture_dir, ec);
    if (ec || !std::filesystem::is_directory(options_.capture_dir)) {
      *error = "cannot create capture directory '" + options_.capture_dir + "': " + ec.message();
      return false;
    }
  }
  // A shot is written only when its time comes: find out now whether it can be (after the
  // capture directory exists, which may hold it).
  for (const Shot& shot : options_.shots)
    if (!CheckOutputPath(shot.path, error)) return false;
  for (const Shot& inspect : options_.inspects)
    if (!CheckOutputPath(inspect.path, error)) return false;
  for (const Shot& trace : options_.traces)
    if (!CheckOutputPath(trace.path, error)) return false;
  for (const Breakpoint& b : options_.breaks)
    if (!CheckOutputPath(b.path, error)) return false;
  // The order of the lists is the order in which the sinks take each frame and finish.
  if (!options_.shots.empty()) frame_sinks_.push_back(std::make_unique<ShotSink>(options_.shots));
  if (!options_.inspects.empty()) {
    auto inspect = std::make_unique<InspectSink>(options_.inspects);
    inspect_ = inspect.get();
    frame_sinks_.push_back(std::move(inspect));
  }
  if (!options_.traces.empty() || !options_.breaks.empty()) {
    auto trace = std::make_unique<TraceSink>(options_.traces, options_.breaks);
    trace_ = trace.get();
    frame_sinks_.push_back(std::move(trace));
  }
  if (!options_.capture_dir.empty()) frame_sinks_.push_back(std::make_unique<CaptureSink>(options_.capture_dir));
  if (!options_.record_path.empty() && VideoFormatOf(options_.record_path) != VideoFormat::kNone) {
    auto video = std::make_unique<VideoSink>();
    if (!video->Open(options_.record_path, Speaker::kDefaultSampleRate, error)) return false;
    sound_sinks_.push_back(std::make_unique<VideoSoundSink>(video->video()));
    frame_sinks_.push_back(std::move(video));
  } else if (!options_.record_path.empty()) {
    auto gif = std::make_unique<GifSink>();
    if (!gif->Open(options_.record_path, error)) return false;
    frame_sinks_.push_back(std::move(gif));
  }
  if (window_) {
    auto window_gif = std::make_unique<WindowRecordingSink>();
    window_gif_ = window_gif.get();
    sound_sinks_.push_back(std::make_unique<VideoSoundSink>(window_gif->video()));
    frame_sinks_.push_back(std::move(window_gif));
    frame_sinks_.push_back(std::make_unique<WindowSink>(*window_));
    auto inspector = std::make_unique<InspectorPanel>(*window_);
    inspector_ = inspector.get();
    frame_sinks_.push_back(std::move(inspector));
  }
  if (!options_.audio_path.empty()) {
    auto wav = std::make_unique<WavSink>();
    if (!wav->Open(options_.audio_path, Speaker::kDefaultSampleRate, error)) return false;
    sound_sinks_.push_back(std::move(wav));
  }
  if (window_) sound_sinks_.push_back(std::make_unique<AudioDeviceSink>(*window_, Speaker::kDefaultSampleRate));
  return true;
}

void Session::Attach(Machine* machine) {
  machine_ = machine;
  if (inspect_) inspect_->Attach(machine, start_ns_);
  if (trace_) trace_->Attach(machine, start_ns_);
  if (inspector_) inspector_->Attach(machine);
  if (machine) machine->clock.SetPace(kPaces[pace_].numerator, kPaces[pace_].denominator);  // as chosen before
  last_pump_ns_ = -1;  // its host clock starts again too
}

void Session::Detach(Machine& m) {
  RenderSound(m);
  start_ns_ = RunNs(m);
  machine_ = nullptr;
  if (inspect_) inspect_->Attach(nullptr);
  if (trace_) trace_->Attach(nullptr);
  if (inspector_) inspector_->Attach(nullptr);
}

bool Session::Ended() const {
  return quit_ || interrupted || until_reached_ || waits_only_for_input_ || !errors_.empty();
}

void Session::SetTitle(const std::string& title) {
  if (TitleBar* bar = window_ ? window_->title_bar() : nullptr) bar->SetTitle(title);
}

void Session::SetHelp(const std::string& program_keys) {
  if (HelpView* help = window_ ? window_->help_view() : nullptr) help->SetHelp(program_keys);
}

void Session::SetProgram(const std::string& name) { output_program_ = name; }

int64_t Session::NextEventNs(int64_t now_ns) const {
  int64_t next = INT64_MAX;
  if (next_event_ < script_.size()) next = script_[next_event_].time_ns;
  if (options_.until_ns) next = std::min(next, *options_.until_ns);
  // In the machine's own time; an event already due is due now.
  return next == INT64_MAX ? next : std::max(next - start_ns_, int64_t{0});
}

void Session::Deliver(Machine& m, const ScriptEvent& e) {
  switch (e.type) {
    case ScriptEvent::Type::kKey: m.PushKey(e.character, e.scan); break;
    case ScriptEvent::Type::kMouse: m.MouseMotion(e.dx, e.dy); break;
    case ScriptEvent::Type::kButton: m.MouseButton(e.button, e.down); break;
    case ScriptEvent::Type::kQuit: quit_ = true; break;
  }
}

void Session::Poll(Machine& m) {
  const int64_t now = RunNs(m);
  while (next_event_ < script_.size() && script_[next_event_].time_ns <= now) Deliver(m, script_[next_event_++]);
  if (window_) {
    // A program that never waits gets its events every 10 ms of host time (a waiting one gets
    // them as they come, in Sleep): pumping the window costs far more than a poll.
    const int64_t host = m.clock.host_ns_at_update();  // Service has just read it
    if (last_pump_ns_ < 0 || host - last_pump_ns_ >= 10'000'000) {
      last_pump_ns_ = host;
      window_->Pump(*this, m.mouse.installed() && m.mouse.in_use());
      ExpireNote(m);
    }
  }
  HoldWhilePaused(m);
  if (interrupted) throw ProgramExit{128 + interrupted};
  // Headless with no end given and no input left to come, a program that only polls for input
  // would spin for ever (an animating one writes, and runs on).
  constexpr int64_t kHopelessSpinNs = kNsPerSecond;
  if (!window_ && !options_.until_ns && next_event_ >= script_.size() &&
      m.input_only_spin_ns() >= kHopelessSpinNs) {
    std::fprintf(stderr, "%s: the program waits for input and the script has none left: ending the run at %.3f s\n",
                 program_.c_str(), now / 1e9);
    waits_only_for_input_ = true;
    throw ProgramExit{kExitWaitsOnlyForInput};
  }
  if (quit_) throw ProgramExit{0};
  if (options_.until_ns && now >= *options_.until_ns) {
    until_reached_ = true;
    throw ProgramExit{0};
  }
}

void Session::HoldWhilePaused(Machine& m) {
  if (!paused_ || !window_ || m.clock.stepping()) return;
  const int64_t start = m.clock.host_ns();
  UpdateStatus(m.now_ns());
  if (!announced_pause_)
    std::fprintf(stderr, "%s: paused; %s resumes, %s steps one retrace\n", program_.c_str(),
                 WindowKeysOf(WindowAction::kPause).c_str(), WindowKeysOf(WindowAction::kStep).c_str());
  announced_pause_ = true;
  if (inspector_) inspector_->Refresh();  // the machine as it stands at this retrace
  while (paused_ && !step_ && !quit_ && !interrupted) {
    window_->Wait(*this, false, kPausedWaitNs);
    ExpireNote(m);
  }
  m.clock.Hold(m.clock.host_ns() - start);
  last_pump_ns_ = m.clock.host_ns();
  if (step_) {
    // On to the next retrace, which pauses again (Retrace).
    step_ = false;
    m.clock.SetStepping(true);
    return;
  }
  paused_ = false;
  announced_pause_ = false;
  UpdateStatus(m.now_ns());
}

void Session::UpdateStatus(int64_t now_ns) {
  if (!window_) return;
  std::string status;
  if (paused_)
    status = "paused (" + WindowKeysOf(WindowAction::kPause) + " resumes, " + WindowKeysOf(WindowAction::kStep) + " steps)";
  if (const std::string pace = PaceText(pace_); !pace.empty()) status += (status.empty() ? "" : " - ") + pace;
  if (window_gif_ && window_gif_->recording()) {
    const int64_t seconds = std::max<int64_t>(0, (now_ns - window_gif_->started_ns()) / kNsPerSecond);
    char recording[64];
    std::snprintf(recording, sizeof recording, "recording %lld:%02lld (Ctrl+F6 stops)",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    status += (status.empty() ? "" : " - ") + std::string(recording);
  }
  if (!note_.empty()) status += (status.empty() ? "" : " - ") + note_;
  if (status == status_) return;
  status_ = status;
  if (StatusLine* line = window_->status_line()) line->SetStatus(status_);
}

void Session::Retrace(Machine& m, int64_t machine_t_ns) {
  const int64_t t_ns = start_ns_ + machine_t_ns;
  RenderSound(m);
  if (std::none_of(frame_sinks_.begin(), frame_sinks_.end(), [](const auto& sink) { return sink->wanted(); }))
    return;  // nobody looks: no scan-out
  const Frame& frame = m.Screen();
  for (const auto& sink : frame_sinks_)
    if (sink->wanted()) sink->Present(frame, t_ns, &errors_);
  if (window_gif_ && window_gif_->recording()) UpdateStatus(t_ns);  // its length so far
  if (m.clock.stepping()) {
    // A step ends at the retrace it went to: held here, and real time goes on from it when the
    // pause ends.
    m.clock.SetStepping(false);
    HoldWhilePaused(m);
  }
  if (!errors_.empty()) {
    // A sink that cannot write ends the run rather than silently losing output.
    throw ProgramExit{1};
  }
}

void Session::RenderSound(Machine& m) {
  // Rendered even without a sink, so the speaker's queue of changes stays short; without one
  // no sample is kept (a silent program's zeros were a share of a headless run).
  if (sound_sinks_.empty()) {
    m.speaker.RenderUntil(m.now_ns(), nullptr);
    return;
  }
  sound_.clear();
  m.speaker.RenderUntil(m.now_ns(), &sound_);
  if (sound_.empty()) return;
  for (const auto& sink : sound_sinks_) {
    sink->Write(sound_.data(), sound_.size());
    if (const std::string w = sink->TakeWarning(); !w.empty())
      std::fprintf(stderr, "%s: warning: %s\n", program_.c_str(), w.c_str());
  }
}

bool Session::Sleep(Machine& m, int64_t deadline_ns) {
  // One system call per wait: the window's, which input ends early, or a plain sleep. The
  // emulated clock is left alone: the machine sets it to the deadline itself, so a program
  // waiting for a 64 us retrace sees it even when the host wakes late.
  //
  // No sleep shorter than kShortestSleepNs: from the end of the active picture to the end of
  // the frame the display has three more edges (retrace start and end, the frame's end), 1.55 ms
  // in all at 400 lines and 3.15 ms at 350, and waking for each costs more than it saves.
  // Emulated time then leads the host by less than that, and the next long sleep, which ends
  // by the host's clock, brings it back: one wake-up a retrace, and the pace over a second
  // stays the host's.
  constexpr int64_t kShortestSleepNs = 3'500'000;
  bool woke = false;
  for (;;) {
    const int64_t remaining = m.clock.HostDelayNs(deadline_ns - m.clock.host_ns());  // at the clock's pace
    if (remaining < kShortestSleepNs) return woke;
    const int64_t margin = window_ ? window_->wait_margin_ns() : 0;
    if (window_ && remaining > margin + margin / 2) {
      woke = window_->Wait(*this, m.mouse.installed() && m.mouse.in_use(), remaining - margin);
      last_pump_ns_ = m.clock.host_ns();
      if (paused_) HoldWhilePaused(m);
      if (woke || quit_ || interrupted) return true;
      if (m.clock.stepping()) return false;  // a step begun: the machine's own time jumps
      continue;
    }
    timespec ts{static_cast<time_t>(remaining / kNsPerSecond), static_cast<long>(remaining % kNsPerSecond)};
    nanosleep(&ts, nullptr);
    if (interrupted) return true;
  }
}

void Session::Key(uint8_t character, uint8_t scan) {
  if (machine_) machine_->PushKey(character, scan);
}
void Session::MouseMotion(int dx, int dy) {
  if (machine_) machine_->MouseMotion(dx, dy);
}
void Session::MouseButton(int button, bool down) {
  if (machine_) machine_->MouseButton(button, down);
}
void Session::Quit() { quit_ = true; }

std::string Session::OutputName(const char* extension) {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string folder = PicturesFolder();
  return (folder.empty() ? "" : folder + "/") + output_program_ + "-" + stamp + "-" + std::to_string(++output_index_) +
         "." + extension;
}

void Session::Note(const std::string& what, const std::string& said, bool failed) {
  std::fprintf(stderr, "%s: %s%s\n", program_.c_str(), failed ? "warning: " : "", said.c_str());
  if (!window_ || !machine_) return;
  constexpr int64_t kNoteNs = 5 * kNsPerSecond;
  note_ = what;
  note_until_ns_ = machine_->clock.host_ns() + kNoteNs;
  UpdateStatus(machine_->now_ns());
}

void Session::ExpireNote(const Machine& m) {
  if (note_.empty() || m.clock.host_ns() < note_until_ns_) return;
  note_.clear();
  UpdateStatus(m.now_ns());
}

namespace {
std::string Shown(const std::string& path) {
  const std::string shown = ShortPath(path, std::getenv("HOME"));
  return shown.find('/') == std::string::npos ? shown + " in the working directory" : shown;
}
}  // namespace

void Session::Screenshot() {
  if (!machine_) return;
  const std::string name = OutputName("png");
  std::string error;
  if (WritePng(name, machine_->Screen(), &error)) {
    Note("screenshot saved to " + Shown(name), "screenshot written to " + name);
  } else {
    Note("no screenshot: " + error, error, true);
  }
}

void Session::ToggleRecording() {
  if (!machine_ || !window_gif_) return;
  std::string error;
  RenderSound(*machine_);  // a video's sound starts and ends where its pictures do
  const std::string kind = options_.window_record == "gif" ? "GIF" : "video";
  if (window_gif_->recording()) {
    if (window_gif_->Stop(machine_->Screen(), RunNs(*machine_), &error)) {
      Note(kind + " saved to " + Shown(window_gif_path_), "recording written to " + window_gif_path_);
    } else {
      Note("no " + kind + ": " + error, error, true);
    }
    return;
  }
  window_gif_path_ = OutputName(options_.window_record.c_str());
  if (!window_gif_->Start(window_gif_path_, machine_->Screen(), RunNs(*machine_), &error)) {
    Note("no " + kind + ": " + error, error, true);
    return;
  }
  Note(kind + " into " + Shown(window_gif_path_),
       "recording to " + window_gif_path_ + "; " + WindowKeysOf(WindowAction::kRecording) + " stops");
}

void Session::TogglePause() { paused_ = !paused_; }

void Session::Inspector(InspectorCommand command) {
  if (!machine_ || !window_) return;
  switch (command) {
    case InspectorCommand::kToggle:
      if (inspector_) inspector_->Toggle();
      break;
    case InspectorCommand::kStep:
      if (paused_) {
        step_ = true;
      } else {
        paused_ = true;
      }
      break;
    case InspectorCommand::kSlower:
    case InspectorCommand::kFaster: {
      const int last = static_cast<int>(std::size(kPaces)) - 1;
      pace_ = std::clamp(pace_ + (command == InspectorCommand::kFaster ? 1 : -1), 0, last);
      machine_->clock.SetPace(kPaces[pace_].numerator, kPaces[pace_].denominator);
      UpdateStatus(machine_->now_ns());
      break;
    }
    case InspectorCommand::kSave: {
      if (!inspector_) break;
      std::string prefix = OutputName("png"), written, error;
      prefix.resize(prefix.size() - 4);
      if (inspector_->Save(prefix, &written, &error)) {
        Note("palette and pages saved to " + Shown(prefix + "-*.png"), "palette and pages written to " + written);
      } else {
        Note("no palette and pages: " + error, error, true);
      }
      break;
    }
  }
}

void Session::PanelClick(int x, int y) {
  if (inspector_) inspector_->Click(x, y);
}

bool Session::Finish(Machine& m, std::string* error) {
  const int64_t end = RunNs(m);
  const Frame& last = m.Screen();
  RenderSound(m);
  if (window_gif_ && window_gif_->recording()) ToggleRecording();  // still running when the program ends
  for (const auto& sink : frame_sinks_) sink->Finish(last, end, &errors_);
  for (const auto& sink : sound_sinks_) sink->Finish(&errors_);
  frame_sinks_.clear();
  sound_sinks_.clear();
  window_gif_ = nullptr;
  if (!errors_.empty()) {
    *error = errors_.front();
    return false;
  }
  return true;
}

void Session::Abort() {
  for (const auto& sink : frame_sinks_) sink->Abort();
  for (const auto& sink : sound_sinks_) sink->Abort();
  frame_sinks_.clear();
  sound_sinks_.clear();
  window_gif_ = nullptr;
}

}  // namespace pc::frontend
