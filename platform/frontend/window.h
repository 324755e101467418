// The host's window the front end shows the machine in: what every front end offers (the
// picture, the sound, the input) and what some offer besides (a title bar, the help over the
// picture, the inspector beside it or on the page). Only the implementations know SDL or the
// browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame.h"

namespace pc {
class Machine;
}  // namespace pc
namespace pc::inspect {
struct RgbImage;
}  // namespace pc::inspect

namespace pc::frontend {

// The inspector's keys, which the program never sees: F12 shows or hides the panel; Ctrl+F7
// steps one retrace (pausing first); Ctrl+F8 and Ctrl+F9 slow the clock down or speed it up
// (1/8, 1/4, 1/2, 1, 2 times real time); Ctrl+F12 saves the palette and the pages as PNGs.
enum class InspectorCommand { kToggle, kStep, kSlower, kFaster, kSave };

// Where the window delivers what the user does, already translated for the PC.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // A key press as the BIOS stores it: character code (0 for extended keys) and scan code.
  virtual void Key(uint8_t character, uint8_t scan) = 0;
  // Relative pointer motion in device units (one unit per host pixel), while captured.
  virtual void MouseMotion(int dx, int dy) = 0;
  virtual void MouseButton(int button, bool down) = 0;  // 0 left, 1 right, 2 middle
  virtual void Quit() = 0;                              // window closed
  // PrintScreen or Ctrl+F5: a screenshot.
  virtual void Screenshot() = 0;
  // Ctrl+F6: starts or stops a recording of the window's picture (a GIF, or --window-record's video).
  virtual void ToggleRecording() = 0;
  // Pause: freezes the emulated clock, or lets it go on.
  virtual void TogglePause() = 0;
  virtual void Inspector(InspectorCommand command) {}
  // A click at (x, y) of the inspector panel's own pixels.
  virtual void PanelClick(int x, int y) {}
  // The run is to end (a signal came): the window stops handling its queue of events, which
  // a burst of resizes can make seconds long.
  virtual bool Ending() const { return false; }
};

struct WindowOptions {
  std::string title;
  int scale = 0;            // 0: choose from the display size
  bool fullscreen = false;
  bool aspect = true;       // show 320x200 and 640x400 at 4:3
  int audio_sample_rate = 44100;
};

// --- What every front end offers ------------------------------------------------------------

class PictureOut {
 public:
  virtual ~PictureOut() = default;
  // Shows a frame (any size: 320x200, 640x350, 640x480, 720x400); the same picture again costs
  // only the comparison.
  virtual void Show(const Frame& frame) = 0;
};

class SoundOut {
 public:
  virtual ~SoundOut() = default;
  // Signed 16-bit mono samples at the rate given in the options. Without an audio device this
  // does nothing (the window warned once when it opened).
  virtual void QueueAudio(const int16_t* samples, size_t count) = 0;
  // Samples queued and not yet played.
  virtual size_t QueuedAudio() const = 0;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Handles pending events without blocking. `mouse_wanted`: a program uses the mouse, so
  // the pointer should be captured (unless the user released it).
  virtual void Pump(InputSink& sink, bool mouse_wanted) = 0;
  // Blocks until an event arrives or timeout_ns passes, in one system call where the display's
  // connection can be waited on; handles the events like Pump. Returns true when at least one
  // input event (key, mouse, quit) was delivered.
  virtual bool Wait(InputSink& sink, bool mouse_wanted, int64_t timeout_ns) = 0;
  // How long before a deadline Wait should hand back so that the rest can be slept precisely
  // (SDL waits in whole milliseconds); 0 when Wait itself wakes as close to it as the host can.
  virtual int64_t wait_margin_ns() const { return 1'000'000; }
};

// --- What some offer besides ------------------------------------------------------------------

// A word on the run, such as "paused"; empty for none.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void SetStatus(const std::string& status) = 0;
};

// The title bar's text, when another program starts in the same window.
class TitleBar {
 public:
  virtual ~TitleBar() = default;
  virtual void SetTitle(const std::string& title) = 0;
};

// The help the window shows over the picture on F1.
class HelpView {
 public:
  virtual ~HelpView() = default;
  // The running program's keys.
  virtual void SetHelp(const std::string& program_keys) = 0;
};

// The inspector panel beside the picture, which keeps its size (the window widens).
class PanelView {
 public:
  virtual ~PanelView() = default;
  // Null takes it away. The window draws from it until the next call.
  virtual void ShowPanel(const inspect::RgbImage* panel) = 0;
};

// An inspector of the front end's own (the browser's page, in HTML): it reads the machine each
// time the panel would be drawn again.
class InspectorPage {
 public:
  virtual ~InspectorPage() = default;
  virtual void ShowInspector(const Machine& machine) = 0;
  virtual void CloseInspector() = 0;
};

class HostWindow : public PictureOut, public SoundOut, public InputSource {
 public:
  // What it offers besides, null where it has none.
  virtual StatusLine* status_line() { return nullptr; }
  virtual TitleBar* title_bar() { return nullptr; }
  virtual HelpView* help_view() { return nullptr; }
  virtual PanelView* panel_view() { return nullptr; }
  virtual InspectorPage* inspector_page() { return nullptr; }
};

// Opens the window (and audio device): SDL's, or the page's canvas in the browser build. On
// failure returns null and sets *error to one line such as "cannot open a window: <reason>".
std::unique_ptr<HostWindow> OpenWindow(const WindowOptions& options, std::string* error);

}  // namespace pc::frontend
