// One run of a program as the front end sees it: it plays the script and the window's input,
// ends the run, and hands each presented frame and each stretch of sound to the sinks
// (sinks.h: window, shots, capture, GIF or video, the window's recording; audio device, WAV,
// the videos' sound).
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend/inspect_sink.h"
#include "platform/frontend/trace_sink.h"
#include "platform/frontend/inspector_view.h"
#include "platform/frontend/options.h"
#include "platform/frontend/script.h"
#include "platform/frontend/sinks.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"

namespace pc::frontend {

class Session : public Host, private InputSink {
 public:
  // Paused, the session waits on the window in slices this long (its events end them early).
  static constexpr int64_t kPausedWaitNs = 100'000'000;

  Session(const Options& options, std::string program, std::vector<ScriptEvent> script,
          std::unique_ptr<HostWindow> window);
  ~Session() override;

  // Checks the outputs and opens the sinks. On failure *error is one line.
  bool Open(std::string* error);
  // One program's machine after another (the launcher): the outputs and the script go on, and
  // their times count from the start of the first machine.
  void Attach(Machine* machine);
  // The machine's program has ended: its sound so far goes out, and its time is the next
  // machine's start.
  void Detach(Machine& machine);
  // The run must end: the window was closed, --until reached, a signal caught, an output failed,
  // or headless the program waits for input that will not come.
  bool Ended() const;
  void SetTitle(const std::string& title);
  // The running program's keys, for the window's help (F1).
  void SetHelp(const std::string& program_keys);
  // The running program (the launcher's menu or one started from it): the window's
  // screenshots and recordings are named after it.
  void SetProgram(const std::string& name);

  // Host
  int64_t NextEventNs(int64_t now_ns) const override;
  void Poll(Machine& machine) override;
  void Retrace(Machine& machine, int64_t t_ns) override;
  bool Sleep(Machine& machine, int64_t deadline_ns) override;

  // After the program has ended: the shots still due, the GIF and WAV files. Returns false
  // with *error when something could not be written or a shot time was never reached.
  bool Finish(Machine& machine, std::string* error);
  // Removes what is half-written.
  void Abort();

  // The first terminating signal caught (SIGINT, SIGTERM, SIGHUP, SIGXCPU, ...), set by its handler; the run
  // then ends with exit code 128 + that number.
  static volatile std::sig_atomic_t interrupted;

 private:
  // InputSink (the window)
  void Key(uint8_t character, uint8_t scan) override;
  void MouseMotion(int dx, int dy) override;
  void MouseButton(int button, bool down) override;
  void Quit() override;
  void Screenshot() override;
  void ToggleRecording() override;
  void TogglePause() override;
  void Inspector(InspectorCommand command) override;
  void PanelClick(int x, int y) override;
  bool Ending() const override { return interrupted != 0; }

  // While the user has paused the run: the window goes on, the emulated clock stands still.
  void HoldWhilePaused(Machine& machine);
  // The title's word on the run: paused, a recording's length so far, and what was saved last.
  void UpdateStatus(int64_t now_ns);
  // What was saved where (or why not): `what` in the title for a few seconds, `said` on
  // standard error.
  void Note(const std::string& what, const std::string& said, bool failed = false);
  // The note's time is up (host time): the title goes without it.
  void ExpireNote(const Machine& machine);
  // "<program>-<date>-<time>-<n>.<extension>" in the pictures folder (output_folder.h).
  std::string OutputName(const char* extension);

  // Emulated time since the start of the run (of the first machine).
  int64_t RunNs(const Machine& machine) const { return start_ns_ + machine.now_ns(); }
  void Deliver(Machine& machine, const ScriptEvent& e);
  void RenderSound(Machine& machine);

  Options options_;
  std::string program_;
  std::vector<ScriptEvent> script_;
  size_t next_event_ = 0;
  std::unique_ptr<HostWindow> window_;
  Machine* machine_ = nullptr;
  int64_t start_ns_ = 0;  // when the attached machine started, in emulated time of the run
  bool until_reached_ = false;
  bool waits_only_for_input_ = false;

  std::vector<std::unique_ptr<FrameSink>> frame_sinks_;
  std::vector<std::unique_ptr<SoundSink>> sound_sinks_;
  WindowRecordingSink* window_gif_ = nullptr;  // one of frame_sinks_, with a window
  InspectSink* inspect_ = nullptr;       // one of frame_sinks_, with --inspect
  TraceSink* trace_ = nullptr;           // one of frame_sinks_, with --trace
  InspectorPanel* inspector_ = nullptr;  // one of frame_sinks_, with a window
  std::string window_gif_path_;
  std::string status_;  // shown in the window's title
  std::string output_program_;  // names the window's outputs
  std::string note_;            // the last save, in the title until note_until_ns_ (host time)
  int64_t note_until_ns_ = 0;
  SinkErrors errors_;
  std::vector<int16_t> sound_;

  int64_t last_pump_ns_ = -1;
  int output_index_ = 0;  // screenshots and recordings made from the window
  bool quit_ = false;
  bool paused_ = false;
  bool announced_pause_ = false;  // said on standard error once a pause
  bool step_ = false;      // paused: one retrace on is asked for
  int pace_ = kRealTimePace;
};

}  // namespace pc::frontend
