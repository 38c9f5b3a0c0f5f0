// Key numbers in the browser: emscripten's SDL reports keys that have no character as
// USB scan code | 1024 and a few punctuation keys by the browser's own key code; scripts get
// the numbers SDL 1.2 gives on Linux and Windows. Plain C++, shared with the native tests.
#pragma once

namespace nb_web {

inline constexpr int kScanCodeFlag = 1 << 10;

// SDL 1.2's key number for the one emscripten's SDL reports; unknown numbers pass unchanged.
int sdl12_key(int emscripten_key);

// SDL 1.2's modifier bits for an event of key +sdl12_key+: emscripten's (which track only shift,
// control and alt) with the meta keys' states added, and without the key's own bit when it is a
// modifier (SDL 1.2 reports the state from before a press and after a release; emscripten's
// already counts the pressed key).
unsigned sdl12_modifiers(unsigned emscripten_modifiers, int sdl12_key, bool left_meta_down,
                         bool right_meta_down);

}  // namespace nb_web
