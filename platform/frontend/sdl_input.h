// The window's input: SDL events to PC keys, mouse motion and buttons for the program, and the
// window's own keys (help, fullscreen, screenshot, recording, pause, releasing the mouse), which
// never reach the program.
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>

#include "platform/frontend/window.h"

namespace pc::frontend {

// What the input asks of the window it belongs to.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void Redraw() = 0;            // exposed or resized
  virtual void ToggleFullscreen() = 0;  // Alt+Enter
  virtual void CaptureChanged() = 0;    // the mouse was captured or released (the title says so)
  // Whether window point (x, y) lies on the inspector panel, and where on it.
  virtual bool PanelPoint(int x, int y, int* panel_x, int* panel_y) const { return false; }
  virtual void ToggleHelp() = 0;        // F1, and Esc while the help shows
  virtual bool help_shown() const = 0;
};

class SdlInput {
 public:
  explicit SdlInput(WindowControl& control) : control_(control) {}
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;
  ~SdlInput();

  // Captures the pointer while a program uses the mouse (unless the user released it).
  void UpdateCapture(bool mouse_wanted);
  // Handles one event; returns true when it delivered input to the sink.
  bool Handle(const SDL_Event& event, InputSink& sink, bool mouse_wanted);
  bool captured() const { return captured_; }

 private:
  void SetCaptured(bool captured);
  // The modifiers of the display server's next key press and whether it repeats, where its
  // messages come (X11).
  void NoteKeyState(const SDL_SysWMmsg& msg);
  bool HandleKey(const SDL_KeyboardEvent& key, InputSink& sink);
  bool HandleButton(const SDL_MouseButtonEvent& button, InputSink& sink, bool mouse_wanted);

  WindowControl& control_;
  bool captured_ = false;
  bool released_ = false;  // the user took the mouse away; a click gives it back
  unsigned swallowed_buttons_ = 0;
  uint16_t key_state_ = 0;  // SDL's KMOD_ bits of the press NoteKeyState saw last
  bool key_repeat_ = false;  // that press repeats a held key
  bool key_state_known_ = false;
  std::bitset<256> keys_down_;  // by the display server's key codes
  int released_key_ = -1;       // the key released by the last key event, or -1
  unsigned long released_at_ = 0;  // then, in the server's milliseconds
};

}  // namespace pc::frontend
