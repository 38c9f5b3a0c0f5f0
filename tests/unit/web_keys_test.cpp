// The browser's key numbers turned into SDL 1.2's, as the Linux and Windows engines report
// them. Emscripten's SDL gives keys without a character as USB scan code | 1024.
#include <gtest/gtest.h>

#include <SDL/SDL_keysym.h>

#include "web_keys.h"

namespace {

// The USB codes used here lie below the flag's bit, so the OR acts as an addition that loses
// nothing: scan(82) is 82 | 1024 = 1106.
constexpr int scan(int code) { return code | nb_web::kScanCodeFlag; }

// One key press: the number the browser's SDL hands over and the one sdl12_key must turn it into.
// The name serves only the failure message.
struct KeyCase {
  const char *name;
  int browser;
  int expected;
};

// SDL 1.2's own constants on the right, so that a wrong number in the table shows here.
const KeyCase kCases[] = {
    {"up", scan(82), SDLK_UP},           {"down", scan(81), SDLK_DOWN},
    {"left", scan(80), SDLK_LEFT},       {"right", scan(79), SDLK_RIGHT},
    {"insert", scan(73), SDLK_INSERT},   {"home", scan(74), SDLK_HOME},
    {"end", scan(77), SDLK_END},         {"page up", scan(75), SDLK_PAGEUP},
    {"page down", scan(78), SDLK_PAGEDOWN},
    {"F1", scan(58), SDLK_F1},           {"F10", scan(67), SDLK_F10},
    {"F12", scan(69), SDLK_F12},         {"F15", scan(106), SDLK_F15},
    {"left shift", scan(225), SDLK_LSHIFT}, {"right shift", scan(229), SDLK_RSHIFT},
    {"left ctrl", scan(224), SDLK_LCTRL},   {"right ctrl", scan(228), SDLK_RCTRL},
    {"left alt", scan(226), SDLK_LALT},     {"right alt", scan(230), SDLK_RALT},
    {"left super", scan(227), SDLK_LSUPER}, {"right super", scan(231), SDLK_RSUPER},
    {"caps lock", scan(57), SDLK_CAPSLOCK}, {"num lock", scan(83), SDLK_NUMLOCK},
    {"scroll lock", 145, SDLK_SCROLLOCK},   {"menu", scan(101), SDLK_MENU},
    {"keypad 0", scan(98), SDLK_KP0},       {"keypad 1", scan(89), SDLK_KP1},
    {"keypad 9", scan(97), SDLK_KP9},       {"keypad .", scan(99), SDLK_KP_PERIOD},
    {"keypad /", scan(84), SDLK_KP_DIVIDE}, {"keypad *", scan(85), SDLK_KP_MULTIPLY},
    {"keypad -", scan(86), SDLK_KP_MINUS},  {"keypad +", scan(87), SDLK_KP_PLUS},
    {"keypad enter", scan(88), SDLK_KP_ENTER}, {"keypad =", scan(103), SDLK_KP_EQUALS},
    {"Chromium ;", 186, SDLK_SEMICOLON},    {"Chromium =", 187, SDLK_EQUALS},
    {"Chromium -", 189, SDLK_MINUS},
    // Keys with a character already carry SDL 1.2's number and pass unchanged.
    {"a", 'a', SDLK_a},                     {"z", 'z', SDLK_z},
    {"0", '0', SDLK_0},                     {"space", ' ', SDLK_SPACE},
    {"return", 13, SDLK_RETURN},            {"escape", 27, SDLK_ESCAPE},
    {"backspace", 8, SDLK_BACKSPACE},       {"tab", 9, SDLK_TAB},
    {"delete", 127, SDLK_DELETE},           {"print", 316, SDLK_PRINT},
    {"pause", 19, SDLK_PAUSE},
};

// EXPECT rather than ASSERT lets the loop go on after a wrong row, so one run lists every key that
// is off.
TEST(WebKeys, EveryKeyGetsSdl12sNumber) {
  for (const KeyCase &c : kCases) EXPECT_EQ(c.expected, nb_web::sdl12_key(c.browser)) << c.name;
}

// One call of sdl12_modifiers: the browser's modifier mask, the SDL 1.2 key of the same event, and
// the mask a program should see.
struct ModifierCase {
  const char *name;
  unsigned browser;
  int key;
  // Held meta keys travel apart from the mask: the "right meta" row passes a mask of 0 and still
  // expects KMOD_RMETA.
  bool left_meta, right_meta;
  unsigned expected;
};

// Two rules meet here, and their order matters. Held meta keys are added first, then the bit of
// the key in the event is taken out. With both metas held and SDLK_RSUPER as the key, LMETA |
// RMETA loses RMETA and KMOD_LMETA remains. Only the key's own side goes: a left shift press with
// both shift bits set keeps KMOD_RSHIFT.
const ModifierCase kModifierCases[] = {
    {"a letter keeps shift", KMOD_LSHIFT, SDLK_a, false, false, KMOD_LSHIFT},
    {"held meta keys are added", KMOD_LCTRL, SDLK_b, true, false, KMOD_LCTRL | KMOD_LMETA},
    {"right meta", 0, SDLK_b, false, true, KMOD_RMETA},
    {"a shift press leaves out its own bit", KMOD_LSHIFT | KMOD_RSHIFT, SDLK_LSHIFT, false, false, KMOD_RSHIFT},
    {"right control", KMOD_RCTRL, SDLK_RCTRL, false, false, 0},
    {"left alt", KMOD_LALT | KMOD_LCTRL, SDLK_LALT, false, false, KMOD_LCTRL},
    {"a meta press leaves out its own bit", 0, SDLK_LSUPER, true, false, 0},
    {"right meta key", 0, SDLK_RSUPER, true, true, KMOD_LMETA},
};

// The expected masks are spelled with SDL's own KMOD constants, so a wrong bit in the conversion
// cannot hide behind the same mistake here.
TEST(WebKeys, ModifiersAreSdl12s) {
  for (const ModifierCase &c : kModifierCases)
    EXPECT_EQ(c.expected, nb_web::sdl12_modifiers(c.browser, c.key, c.left_meta, c.right_meta)) << c.name;
}

}  // namespace
