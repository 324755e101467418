// Key translation for the BIOS buffer, checked against the codes of a US PC keyboard.
#include "platform/frontend/keymap.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

namespace pc::frontend {
namespace {

// Checks TranslateKey by feeding it an SDL keycode and modifier bits and comparing the character
// and scan code it writes back. The accepted keys sit in a table, and each row becomes a test of
// its own through the parameterized fixture. Keys that must yield no code are tried in a separate
// loop, which looks at the return value alone.
struct KeyCase {
  const char* name;
  int keycode;
  // SDL modifier bits ORed together, lock states as well as held keys: Caps Lock with Shift is
  // KMOD_CAPS | kShift.
  uint16_t mod;
  // 0 where the key gives no character, as for arrows, function keys and Alt combinations; the
  // scan code then tells them apart.
  uint8_t character;
  // Depends on the modifiers too: the 1 key gives 0x02 alone but 0x78 with Alt, and F1 gives 59
  // alone but 0x54 with Shift.
  uint8_t scan;
};

constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kAlt = KMOD_LALT;

// Caps Lock and Shift cancel out for letters, so M with both is 'm', while digits ignore Caps
// Lock. Shift likewise undoes Num Lock on the keypad: 3 with both is Page Down, 81.
const KeyCase kKeyCases[] = {
    {"a", SDLK_a, 0, 'a', 0x1E},
    {"shift_a", SDLK_a, kShift, 'A', 0x1E},
    {"right_shift_q", SDLK_q, KMOD_RSHIFT, 'Q', 0x10},
    {"caps_z", SDLK_z, KMOD_CAPS, 'Z', 0x2C},
    {"caps_shift_m", SDLK_m, KMOD_CAPS | kShift, 'm', 0x32},
    {"ctrl_a", SDLK_a, kCtrl, 1, 0x1E},
    {"ctrl_z", SDLK_z, KMOD_RCTRL, 26, 0x2C},
    {"ctrl_shift_c", SDLK_c, kCtrl | kShift, 3, 0x2E},
    {"alt_x", SDLK_x, kAlt, 0, 0x2D},
    {"one", SDLK_1, 0, '1', 0x02},
    {"zero", SDLK_0, 0, '0', 0x0B},
    {"shift_two", SDLK_2, kShift, '@', 0x03},
    {"shift_nine", SDLK_9, kShift, '(', 0x0A},
    {"caps_leaves_digits", SDLK_5, KMOD_CAPS, '5', 0x06},
    {"alt_one", SDLK_1, kAlt, 0, 0x78},
    {"alt_equals", SDLK_EQUALS, kAlt, 0, 0x83},
    {"minus", SDLK_MINUS, 0, '-', 0x0C},
    {"shift_equals", SDLK_EQUALS, kShift, '+', 0x0D},
    {"shift_slash", SDLK_SLASH, kShift, '?', 0x35},
    {"shift_quote", SDLK_QUOTE, kShift, '"', 0x28},
    {"backquote", SDLK_BACKQUOTE, 0, '`', 0x29},
    {"shift_backslash", SDLK_BACKSLASH, kShift, '|', 0x2B},
    {"semicolon", SDLK_SEMICOLON, 0, ';', 0x27},
    {"shift_comma", SDLK_COMMA, kShift, '<', 0x33},
    {"ctrl_left_bracket", SDLK_LEFTBRACKET, kCtrl, 27, 0x1A},
    {"escape", SDLK_ESCAPE, 0, 27, 0x01},
    {"enter", SDLK_RETURN, 0, 13, 0x1C},
    {"keypad_enter", SDLK_KP_ENTER, 0, 13, 0x1C},
    {"ctrl_enter", SDLK_RETURN, kCtrl, 10, 0x1C},
    {"backspace", SDLK_BACKSPACE, 0, 8, 0x0E},
    {"tab", SDLK_TAB, 0, 9, 0x0F},
    {"shift_tab", SDLK_TAB, kShift, 0, 0x0F},
    {"space", SDLK_SPACE, kShift, 32, 0x39},
    {"up", SDLK_UP, 0, 0, 72},
    {"down", SDLK_DOWN, 0, 0, 80},
    {"left", SDLK_LEFT, 0, 0, 75},
    {"right", SDLK_RIGHT, KMOD_NUM, 0, 77},
    {"home", SDLK_HOME, 0, 0, 71},
    {"end", SDLK_END, 0, 0, 79},
    {"page_up", SDLK_PAGEUP, 0, 0, 73},
    {"page_down", SDLK_PAGEDOWN, 0, 0, 81},
    {"insert", SDLK_INSERT, 0, 0, 82},
    {"delete", SDLK_DELETE, 0, 0, 83},
    {"ctrl_left", SDLK_LEFT, kCtrl, 0, 0x73},
    {"f1", SDLK_F1, 0, 0, 59},
    {"f10", SDLK_F10, 0, 0, 68},
    {"f11", SDLK_F11, 0, 0, 133},
    {"f12", SDLK_F12, 0, 0, 134},
    {"shift_f1", SDLK_F1, kShift, 0, 0x54},
    {"ctrl_f10", SDLK_F10, kCtrl, 0, 0x67},
    {"alt_f12", SDLK_F12, kAlt, 0, 0x8C},
    {"keypad_plus", SDLK_KP_PLUS, 0, '+', 78},
    {"keypad_minus", SDLK_KP_MINUS, KMOD_NUM, '-', 74},
    {"keypad_multiply", SDLK_KP_MULTIPLY, 0, '*', 55},
    {"keypad_7_num_lock", SDLK_KP_7, KMOD_NUM, '7', 0x47},
    {"keypad_0_num_lock", SDLK_KP_0, KMOD_NUM, '0', 0x52},
    {"keypad_period_num_lock", SDLK_KP_PERIOD, KMOD_NUM, '.', 0x53},
    {"keypad_8_is_up", SDLK_KP_8, 0, 0, 72},
    {"keypad_3_shift_num_lock_is_page_down", SDLK_KP_3, KMOD_NUM | kShift, 0, 81},
    {"keypad_period_is_delete", SDLK_KP_PERIOD, 0, 0, 83},
};

class TranslateKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTest, GivesTheBiosCodes) {
  const KeyCase& c = GetParam();
  // No row expects 0xEE, so an output left unwritten fails below; starting from 0 would hide that
  // in the many rows whose character is 0.
  uint8_t character = 0xEE;
  uint8_t scan = 0xEE;
  ASSERT_TRUE(TranslateKey(c.keycode, c.mod, &character, &scan));
  EXPECT_EQ(character, c.character);
  EXPECT_EQ(scan, c.scan);
}

// The row's name ends the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(UsKeyboard, TranslateKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranslateKeyTest, KeysThatTypeNothingAreRefused) {
  // Some are refused only in this state: keypad 5 has no code without Num Lock, and the period
  // none with Ctrl.
  const struct {
    int keycode;
    uint16_t mod;
  } cases[] = {
      {SDLK_LSHIFT, kShift}, {SDLK_RCTRL, kCtrl}, {SDLK_LALT, kAlt},
      {SDLK_CAPSLOCK, 0},    {SDLK_KP_5, 0},      {SDLK_MENU, 0},
      {SDLK_PRINTSCREEN, 0}, {SDLK_z + 1, 0},     {SDLK_PERIOD, kCtrl},
  };
  for (const auto& c : cases) {
    uint8_t character = 0;
    uint8_t scan = 0;
    EXPECT_FALSE(TranslateKey(c.keycode, c.mod, &character, &scan)) << "keycode " << c.keycode;
  }
}

}  // namespace
}  // namespace pc::frontend
