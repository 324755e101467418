#include "platform/frontend/sdl_input.h"

#include <SDL_syswm.h>

#include <cstdint>

#include "platform/frontend/keymap.h"
#include "platform/frontend/window_keys.h"

namespace pc::frontend {

SdlInput::~SdlInput() {
  // The relative mode belongs to SDL, not to this object, so it would outlast it.
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
}

void SdlInput::SetCaptured(bool captured) {
  if (captured == captured_) return;
  // Only a failed capture stops here; a failed release still counts as released.
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) {
    released_ = true;  // not again on every pump; a click tries once more
    return;
  }
  captured_ = captured;
  control_.CaptureChanged();
}

void SdlInput::UpdateCapture(bool mouse_wanted) {
  if (!mouse_wanted) {
    SetCaptured(false);
  } else if (!released_) {
    SetCaptured(true);
  }
}

bool SdlInput::Handle(const SDL_Event& event, InputSink& sink, bool mouse_wanted) {
  switch (event.type) {
    case SDL_QUIT:
      sink.Quit();
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          sink.Quit();
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keys_down_.reset();  // their releases go elsewhere
          if (captured_) released_ = true;
          SetCaptured(false);
          return false;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          control_.Redraw();
          return false;
        default:
          return false;
      }
    case SDL_SYSWMEVENT:
      NoteKeyState(*event.syswm.msg);
      return false;
    case SDL_KEYDOWN: {
      // The modifiers the display server sent with this very press, and whether it is a held
      // key's repeat. SDL's own are its idea of what is held when it reads the event: with
      // events close together it takes some releases for repeats and drops them, so that a
      // modifier let go seems still held and the next press of a key seems a repeat.
      SDL_KeyboardEvent key = event.key;
      if (key_state_known_) {
        constexpr uint16_t kOurs = KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_CAPS | KMOD_NUM;
        key.keysym.mod = static_cast<uint16_t>((key.keysym.mod & ~kOurs) | key_state_);
        key.repeat = key_repeat_ ? 1 : 0;
      }
      key_state_known_ = false;
      return HandleKey(key, sink);
    }
    case SDL_MOUSEMOTION:
      if (!captured_) return false;
      if (event.motion.xrel == 0 && event.motion.yrel == 0) return false;
      sink.MouseMotion(event.motion.xrel, event.motion.yrel);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return HandleButton(event.button, sink, mouse_wanted);
    default:
      return false;
  }
}

void SdlInput::NoteKeyState(const SDL_SysWMmsg& msg) {
#ifdef SDL_VIDEO_DRIVER_X11
  if (msg.subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg.msg.x11.event;
  if (x.type != KeyPress && x.type != KeyRelease) return;
  const unsigned keycode = x.xkey.keycode & 0xFF;
  const bool down = keys_down_[keycode];
  keys_down_[keycode] = x.type == KeyPress;
  if (x.type == KeyRelease) {
    released_key_ = static_cast<int>(keycode);
    released_at_ = x.xkey.time;
    return;
  }
  // SDL queues this message just before the SDL_KEYDOWN it makes of the press. A held key
  // repeats as presses without releases, or (without the server's detectable repeat) as a
  // release and a press of the same key at the same time, one right after the other.
  key_repeat_ = down || (released_key_ == static_cast<int>(keycode) && released_at_ == x.xkey.time);
  released_key_ = -1;
  const unsigned state = x.xkey.state;
  key_state_ = static_cast<uint16_t>(((state & ControlMask) != 0 ? KMOD_LCTRL : 0) |
                                     ((state & ShiftMask) != 0 ? KMOD_LSHIFT : 0) |
                                     ((state & Mod1Mask) != 0 ? KMOD_LALT : 0) |
                                     ((state & LockMask) != 0 ? KMOD_CAPS : 0) |
                                     ((state & Mod2Mask) != 0 ? KMOD_NUM : 0));
  key_state_known_ = true;
#else
  (void)msg;
#endif
}

bool SdlInput::HandleKey(const SDL_KeyboardEvent& key, InputSink& sink) {
  const SDL_Keycode code = key.keysym.sym;
  const uint16_t mod = key.keysym.mod;
  if (code == SDLK_ESCAPE && control_.help_shown()) {
    if (!key.repeat) control_.ToggleHelp();
    return false;
  }
  const bool once = !key.repeat;
  switch (WindowKeyAction(HostKeyOfSdl(code), ModifiersOfSdl(mod))) {
    case WindowAction::kNone: break;
    case WindowAction::kHelp:
      if (once) control_.ToggleHelp();
      return false;
    case WindowAction::kFullscreen:
      if (once) control_.ToggleFullscreen();
      return false;
    case WindowAction::kScreenshot:
      if (!once) return false;
      sink.Screenshot();
      return true;
    case WindowAction::kRecording:
      if (once) sink.ToggleRecording();
      return true;
    case WindowAction::kPause:
      if (once) sink.TogglePause();
      return true;
    case WindowAction::kReleaseMouse:
      // The window's even while it has nothing to release.
      if (captured_) {
        released_ = true;
        SetCaptured(false);
      }
      return false;
    // The inspector's keys (window.h); a held step key steps on.
    case WindowAction::kInspector:
      if (once) sink.Inspector(InspectorCommand::kToggle);
      return true;
    case WindowAction::kInspectorSave:
      if (once) sink.Inspector(InspectorCommand::kSave);
      return true;
    case WindowAction::kStep:
      sink.Inspector(InspectorCommand::kStep);
      return true;
    case WindowAction::kSlower:
      if (once) sink.Inspector(InspectorCommand::kSlower);
      return true;
    case WindowAction::kFaster:
      if (once) sink.Inspector(InspectorCommand::kFaster);
      return true;
  }
  uint8_t character = 0;
  uint8_t scan = 0;
  if (!TranslateKey(code, mod, &character, &scan)) return false;
  sink.Key(character, scan);
  return true;
}

bool SdlInput::HandleButton(const SDL_MouseButtonEvent& button, InputSink& sink, bool mouse_wanted) {
  int index = -1;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      index = 0;
      break;
    case SDL_BUTTON_RIGHT:
      index = 1;
      break;
    case SDL_BUTTON_MIDDLE:
      index = 2;
      break;
    default:
      return false;
  }
  const bool down = button.type == SDL_MOUSEBUTTONDOWN;
  const unsigned bit = 1u << index;
  int panel_x = 0, panel_y = 0;
  // Tested before capture, so a click on the panel does not take the mouse. Its release ends in
  // the uncaptured branch below.
  if (!captured_ && down && control_.PanelPoint(button.x, button.y, &panel_x, &panel_y)) {
    sink.PanelClick(panel_x, panel_y);  // the inspector's, never the program's
    return true;
  }
  if (!captured_) {
    // A click into the window takes the mouse back; the program never sees that click.
    if (down && mouse_wanted) {
      released_ = false;
      SetCaptured(true);
      // Marks the button so that its release is withheld too. A left click sets bit 1; the release
      // clears it and returns false, and the program sees neither half. If capture failed, nothing
      // is marked.
      if (captured_) swallowed_buttons_ |= bit;
    }
    return false;
  }
  if (!down && (swallowed_buttons_ & bit) != 0) {
    swallowed_buttons_ &= ~bit;
    return false;
  }
  // A mark can be left over when capture ended before the release. A new press clears it, or this
  // press's release would be lost and the button would seem stuck.
  if (down) swallowed_buttons_ &= ~bit;
  sink.MouseButton(index, down);
  return true;
}

}  // namespace pc::frontend
