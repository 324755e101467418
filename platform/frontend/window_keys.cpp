/*
 * Turns a key press into one of the window's actions, and words the same bindings for the help and
 * for titles. Two constant tables carry it all: one pairs actions with keys, the other gives
 * actions their help text. The lookup scans the first table directly, while both text functions
 * spell keys through one helper in table order, so a changed binding changes the lookup and the
 * wording together. Nothing is kept between calls.
 */
#include "platform/frontend/window_keys.h"

#include <iterator>

#include "platform/frontend/keymap.h"

namespace pc::frontend {
namespace {

// An action may have several rows, one for each key. Modifiers are compared for equality, so 0
// means that neither Ctrl nor Alt is held: F12 alone is the inspector, Ctrl+F12 saves from it.
struct Binding {
  WindowAction action;
  int key;
  unsigned modifiers;  // kModCtrl and kModAlt as they must be held
};

// In the order of the help; an action's first key is the one it is known by.
constexpr Binding kBindings[] = {
    {WindowAction::kHelp, kKeyF1, 0},
    {WindowAction::kHelp, 'h', kModAlt},
    {WindowAction::kFullscreen, kKeyEnter, kModAlt},
    {WindowAction::kFullscreen, kKeyKeypadEnter, kModAlt},
    {WindowAction::kFullscreen, 'f', kModAlt},
    {WindowAction::kScreenshot, kKeyPrintScreen, 0},
    {WindowAction::kScreenshot, kKeyF1 + 4, kModCtrl},
    {WindowAction::kScreenshot, 's', kModAlt},
    {WindowAction::kRecording, kKeyF1 + 5, kModCtrl},
    {WindowAction::kRecording, 'r', kModAlt},
    {WindowAction::kPause, kKeyPause, 0},
    {WindowAction::kPause, 'p', kModAlt},
    {WindowAction::kReleaseMouse, kKeyF1 + 9, kModCtrl},
    {WindowAction::kReleaseMouse, 'm', kModAlt},
    {WindowAction::kInspector, kKeyF12, 0},
    {WindowAction::kInspector, 'i', kModAlt},
    {WindowAction::kInspectorSave, kKeyF12, kModCtrl},
    {WindowAction::kInspectorSave, 'w', kModAlt},
    {WindowAction::kStep, kKeyF1 + 6, kModCtrl},
    {WindowAction::kStep, 'n', kModAlt},
    {WindowAction::kSlower, kKeyF1 + 7, kModCtrl},
    {WindowAction::kSlower, '-', kModAlt},
    {WindowAction::kFaster, kKeyF1 + 8, kModCtrl},
    {WindowAction::kFaster, '=', kModAlt},
};

// The order here is the order of the help's lines, since WindowKeyLines walks this table. An
// action bound above but without a row here would work and yet be missing from the help.
constexpr struct {
  WindowAction action;
  const char* does;
} kDoes[] = {
    {WindowAction::kHelp, "this help; again or Esc closes it"},
    {WindowAction::kFullscreen, "fullscreen on and off"},
    {WindowAction::kScreenshot, "write a screenshot PNG"},
    {WindowAction::kRecording, "start/stop a GIF, or --window-record video"},
    {WindowAction::kPause, "freeze the PC, and go on"},
    {WindowAction::kReleaseMouse, "release the mouse (a click takes it again)"},
    {WindowAction::kInspector, "the inspector beside the picture"},
    {WindowAction::kInspectorSave, "save the inspector's palette and pages"},
    {WindowAction::kStep, "one retrace on, from a pause"},
    {WindowAction::kSlower, "slower (down to 1/8 times)"},
    {WindowAction::kFaster, "faster (up to 2 times)"},
};

std::string KeyName(const Binding& b) {
  std::string name = (b.modifiers & kModCtrl) != 0 ? "Ctrl+" : "";
  if ((b.modifiers & kModAlt) != 0) name += "Alt+";
  // Relies on F1 to F12 having consecutive codes: kKeyF1 + 4 with kModCtrl gives "Ctrl+F5".
  if (b.key >= kKeyF1 && b.key <= kKeyF12) return name + "F" + std::to_string(b.key - kKeyF1 + 1);
  switch (b.key) {
    case kKeyEnter: return name + "Enter";
    case kKeyPrintScreen: return name + "PrintScreen";
    case kKeyPause: return name + "Pause";
    default: break;
  }
  // What is left is taken as a character, with letters in upper case: "Alt+H", "Alt+-". Another
  // special key bound above needs its own case in the switch.
  const char c = static_cast<char>(b.key);
  return name + static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The keys of an action as the help names them (the keypad's Enter goes without saying).
std::vector<std::string> KeyNames(WindowAction action) {
  std::vector<std::string> names;
  for (const Binding& b : kBindings)
    if (b.action == action && b.key != kKeyKeypadEnter) names.push_back(KeyName(b));
  return names;
}

}  // namespace

WindowAction WindowKeyAction(int key, unsigned modifiers) {
  // Other bits are dropped before the exact comparison: Shift+Alt+S still takes a screenshot,
  // while Ctrl+Alt+S matches no row and gives kNone.
  const unsigned held = modifiers & (kModCtrl | kModAlt);
  // A letter is the same key with Caps Lock or Shift.
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  for (const Binding& b : kBindings)
    if (b.key == key && b.modifiers == held) return b.action;
  return WindowAction::kNone;
}

std::vector<WindowKeyLine> WindowKeyLines() {
  std::vector<WindowKeyLine> lines;
  for (const auto& d : kDoes) {
    std::string keys;
    for (const std::string& name : KeyNames(d.action)) keys += (keys.empty() ? "" : ", ") + name;
    lines.push_back({keys, d.does});
  }
  return lines;
}

std::string WindowKeysOf(WindowAction action) {
  std::string keys;
  const std::vector<std::string> names = KeyNames(action);
  // The last name is joined with "or", the ones between with commas: "PrintScreen, Ctrl+F5 or
  // Alt+S". An action without bindings gives an empty string.
  for (size_t i = 0; i < names.size(); ++i)
    keys += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return keys;
}

}  // namespace pc::frontend
