/*
 * Sorts SDL events into those the window handles through `control_` and those passed to the sink.
 * Mouse motion and buttons reach the sink only while the mouse is captured, apart from clicks on
 * the panel. After the user or a lost focus has freed the mouse, `released_` keeps UpdateCapture
 * from taking it again until a click does.
 */
#include "platform/frontend/sdl_input.h"

#include <cstdint>

#include "platform/frontend/keymap.h"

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
          // Must come before SetCaptured, which clears `captured_`. Without it the next
          // UpdateCapture could grab the mouse again.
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
    case SDL_KEYDOWN:
      return HandleKey(event.key, sink);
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

bool SdlInput::HandleKey(const SDL_KeyboardEvent& key, InputSink& sink) {
  const SDL_Keycode code = key.keysym.sym;
  const uint16_t mod = key.keysym.mod;
  // Escape is the window's only while the help is shown; otherwise it goes on to the program.
  if (code == SDLK_F1 || (code == SDLK_ESCAPE && control_.help_shown())) {
    // Repeats are dropped, or a held key would flip the help on and off.
    if (!key.repeat) control_.ToggleHelp();
    return false;
  }
  if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0) {
    if (!key.repeat) control_.ToggleFullscreen();
    return false;
  }
  // The keys people know from PC emulators: a screenshot, a recording, a pause.
  if (code == SDLK_PRINTSCREEN || (code == SDLK_F5 && (mod & KMOD_CTRL) != 0)) {
    if (key.repeat) return false;
    sink.Screenshot();
    return true;
  }
  if (code == SDLK_F6 && (mod & KMOD_CTRL) != 0) {
    if (!key.repeat) sink.ToggleRecording();
    return true;
  }
  if (code == SDLK_PAUSE) {
    if (!key.repeat) sink.TogglePause();
    return true;
  }
  // The inspector's keys (window.h); a held step key steps on.
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (code == SDLK_F12 || (ctrl && (code == SDLK_F7 || code == SDLK_F8 || code == SDLK_F9))) {
    // Held F12, F8 and F9 are swallowed without a further command.
    if (key.repeat && code != SDLK_F7) return true;
    sink.Inspector(code == SDLK_F12 ? (ctrl ? InspectorCommand::kSave : InspectorCommand::kToggle)
                   : code == SDLK_F7 ? InspectorCommand::kStep
                   : code == SDLK_F8 ? InspectorCommand::kSlower
                                     : InspectorCommand::kFaster);
    return true;
  }
  // Ctrl+F10 is the window's even while it has nothing to release.
  if (code == SDLK_F10 && (mod & KMOD_CTRL) != 0) {
    if (captured_) {
      released_ = true;
      SetCaptured(false);
    }
    return false;
  }
  uint8_t character = 0;
  uint8_t scan = 0;
  // Comes last, so the window's shortcuts win. F5 to F10 without Ctrl get this far.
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
