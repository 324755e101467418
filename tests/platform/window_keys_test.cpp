// The window's keys: each action from its emulator key and from its Alt+letter, decided by the
// modifiers the press carried; everything else is the program's.
#include "platform/frontend/window_keys.h"

#include <gtest/gtest.h>

#include "platform/frontend/keymap.h"

namespace {
using namespace pc::frontend;

// Rows come in pairs or groups: a combination that must act, then near misses that must give
// kNone. Ctrl added to Alt+P, Alt on F12 or Ctrl on F1 each turn a match into kNone, while Shift
// and Caps Lock change nothing.
TEST(WindowKeys, EachActionHasItsKeyAndALaptopsAltLetterAndOtherModifiersLeaveTheKeyToTheProgram) {
  const struct {
    // Either a character code or a kKey constant. Function keys count up from kKeyF1, so kKeyF1 +
    // 6 is F7 and kKeyF1 + 4 is F5.
    int key;
    // kMod bits or'ed together; 0 is the bare key.
    unsigned modifiers;
    WindowAction action;
  } cases[] = {
      {kKeyPause, 0, WindowAction::kPause},
      {'p', kModAlt, WindowAction::kPause},
      {'P', kModAlt | kModShift, WindowAction::kPause},  // Shift or Caps Lock: the same key
      {'p', kModAlt | kModCapsLock, WindowAction::kPause},
      {'p', 0, WindowAction::kNone},
      {'p', kModAlt | kModCtrl, WindowAction::kNone},
      {kKeyF1 + 6, kModCtrl, WindowAction::kStep},
      {kKeyF1 + 6, 0, WindowAction::kNone},  // a bare F7 is the program's
      {kKeyF1 + 6, kModCtrl | kModShift, WindowAction::kStep},
      {'n', kModAlt, WindowAction::kStep},
      {kKeyF12, 0, WindowAction::kInspector},
      {kKeyF12, kModCtrl, WindowAction::kInspectorSave},
      {kKeyF12, kModAlt, WindowAction::kNone},
      {'i', kModAlt, WindowAction::kInspector},
      {'w', kModAlt, WindowAction::kInspectorSave},
      {kKeyF1, 0, WindowAction::kHelp},
      {kKeyF1, kModCtrl, WindowAction::kNone},
      {'h', kModAlt, WindowAction::kHelp},
      {kKeyEnter, kModAlt, WindowAction::kFullscreen},
      {kKeyKeypadEnter, kModAlt, WindowAction::kFullscreen},
      {kKeyEnter, 0, WindowAction::kNone},
      {'f', kModAlt, WindowAction::kFullscreen},
      {kKeyPrintScreen, 0, WindowAction::kScreenshot},
      {kKeyF1 + 4, kModCtrl, WindowAction::kScreenshot},
      {kKeyF1 + 4, 0, WindowAction::kNone},
      {'s', kModAlt, WindowAction::kScreenshot},
      {kKeyF1 + 5, kModCtrl, WindowAction::kRecording},
      {'r', kModAlt, WindowAction::kRecording},
      {kKeyF1 + 9, kModCtrl, WindowAction::kReleaseMouse},
      {'m', kModAlt, WindowAction::kReleaseMouse},
      {kKeyF1 + 7, kModCtrl, WindowAction::kSlower},
      {'-', kModAlt, WindowAction::kSlower},
      {kKeyF1 + 8, kModCtrl, WindowAction::kFaster},
      {'=', kModAlt, WindowAction::kFaster},
      {kKeyEscape, 0, WindowAction::kNone},
      {'a', 0, WindowAction::kNone},
      {kKeySpace, kModAlt, WindowAction::kNone},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rest. The message prints the key
  // as a number: 'p' shows as 112.
  for (const auto& c : cases)
    EXPECT_EQ(WindowKeyAction(c.key, c.modifiers), c.action) << "key " << c.key << " modifiers " << c.modifiers;
}

TEST(WindowKeys, TheHelpAndTheTitleNameEveryActionsKeysIncludingItsAltLetter) {
  const std::vector<WindowKeyLine> lines = WindowKeyLines();
  for (const WindowKeyLine& line : lines) {
    // The leading comma makes the Alt combination an alternative after another key: a line holding
    // nothing but "Alt+P" would fail.
    EXPECT_NE(line.keys.find(", Alt+"), std::string::npos) << line.keys;
    EXPECT_FALSE(line.does.empty());
  }
  // The indexes pin the order of the lines too, so a line inserted ahead of these breaks the
  // checks.
  EXPECT_EQ(lines[0].keys, "F1, Alt+H");
  EXPECT_EQ(lines[4].keys, "Pause, Alt+P");
  EXPECT_EQ(lines[2].keys, "PrintScreen, Ctrl+F5, Alt+S");
  // The same keys in running text: the last is joined by "or" and earlier ones by commas, where
  // the help line has commas throughout.
  EXPECT_EQ(WindowKeysOf(WindowAction::kPause), "Pause or Alt+P");
  EXPECT_EQ(WindowKeysOf(WindowAction::kScreenshot), "PrintScreen, Ctrl+F5 or Alt+S");
  EXPECT_EQ(WindowKeysOf(WindowAction::kFullscreen), "Alt+Enter or Alt+F");
}

}  // namespace
