// The window's own keys, which never reach the program: each action has a key PC emulators
// use and an Alt+letter that every laptop keyboard has. Pure, so it is tested without a window.
#pragma once

#include <string>
#include <vector>

namespace pc::frontend {

enum class WindowAction {
  kNone,  // the program's key
  kHelp,
  kFullscreen,
  kScreenshot,
  kRecording,
  kPause,
  kReleaseMouse,
  kInspector,
  kInspectorSave,
  kStep,
  kSlower,
  kFaster,
};

// The action of a press of `key` (keymap.h's HostKey) with `modifiers` (KeyModifier bits, as
// the press itself carried them). Shift and the locks do not matter; Ctrl and Alt must be as
// the binding has them.
WindowAction WindowKeyAction(int key, unsigned modifiers);

// The keys of each action, as F1's help lists them: "Pause, Alt+P", what it does.
struct WindowKeyLine {
  std::string keys;
  std::string does;
};
std::vector<WindowKeyLine> WindowKeyLines();

// An action's keys, for a title such as "paused (Pause or Alt+P resumes)": "Pause or Alt+P".
std::string WindowKeysOf(WindowAction action);

}  // namespace pc::frontend
