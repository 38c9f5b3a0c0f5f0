/*
 * Translates browser key numbers through a constant table and works out the modifier bits for the
 * same event. Neither function keeps state: the caller says whether each meta key is down. The key
 * is translated first, because the modifier step compares it with SDL 1.2's numbers.
 */
#include "web_keys.h"

namespace nb_web {

namespace {

struct KeyRow {
  int browser;
  int sdl12;
};

// The flag is bit 10, above every scan code listed here, so scan(82) is 82 + 1024 = 1106.
constexpr int scan(int code) { return code | kScanCodeFlag; }

// SDL 1.2's numbers: SDLK_UP 273 ... SDLK_F15 296, SDLK_NUMLOCK 300 ... SDLK_RSUPER 312,
// SDLK_KP0 256 ... SDLK_KP_EQUALS 272, SDLK_MENU 319.
constexpr KeyRow kKeys[] = {
    // arrows and the editing block
    {scan(82), 273}, {scan(81), 274}, {scan(79), 275}, {scan(80), 276},
    {scan(73), 277}, {scan(74), 278}, {scan(77), 279}, {scan(75), 280}, {scan(78), 281},
    // function keys
    {scan(58), 282}, {scan(59), 283}, {scan(60), 284}, {scan(61), 285}, {scan(62), 286},
    {scan(63), 287}, {scan(64), 288}, {scan(65), 289}, {scan(66), 290}, {scan(67), 291},
    {scan(68), 292}, {scan(69), 293}, {scan(104), 294}, {scan(105), 295}, {scan(106), 296},
    // locks and modifiers
    {scan(83), 300}, {scan(57), 301}, {145, 302},
    {scan(229), 303}, {scan(225), 304}, {scan(228), 305}, {scan(224), 306},
    {scan(230), 307}, {scan(226), 308}, {scan(227), 311}, {scan(231), 312},
    {scan(101), 319},
    // keypad
    {scan(98), 256}, {scan(89), 257}, {scan(90), 258}, {scan(91), 259}, {scan(92), 260},
    {scan(93), 261}, {scan(94), 262}, {scan(95), 263}, {scan(96), 264}, {scan(97), 265},
    {scan(99), 266}, {scan(84), 267}, {scan(85), 268}, {scan(86), 269}, {scan(87), 270},
    {scan(88), 271}, {scan(103), 272},
    // Chromium's codes for ; = - (emscripten passes them through)
    {186, 59}, {187, 61}, {189, 45},
};

}  // namespace

int sdl12_key(int emscripten_key) {
  // The first matching row wins: 1106 gives 273, while 97 without the flag matches no row and
  // stays 97.
  for (const KeyRow &row : kKeys)
    if (row.browser == emscripten_key) return row.sdl12;
  return emscripten_key;
}

unsigned sdl12_modifiers(unsigned emscripten_modifiers, int sdl12_key, bool left_meta_down,
                         bool right_meta_down) {
  constexpr unsigned kLeftMeta = 0x0400, kRightMeta = 0x0800;
  // SDLK_RSHIFT 303 ... SDLK_LSUPER 311 and SDLK_RSUPER 312, with their KMOD_ bits.
  static const struct {
    int key;
    unsigned bit;
  } kOwnBits[] = {{303, 0x0002}, {304, 0x0001}, {305, 0x0080}, {306, 0x0040}, {307, 0x0200},
                  {308, 0x0100}, {311, kLeftMeta}, {312, kRightMeta}};
  unsigned mods = emscripten_modifiers | (left_meta_down ? kLeftMeta : 0u) | (right_meta_down ? kRightMeta : 0u);
  // Clearing comes after the meta states are merged, so key 311 with left_meta_down set still
  // loses 0x0400. Other bits stay: key 303 with 0x0003 leaves 0x0001.
  for (const auto &row : kOwnBits)
    if (row.key == sdl12_key) mods &= ~row.bit;
  return mods;
}

}  // namespace nb_web
