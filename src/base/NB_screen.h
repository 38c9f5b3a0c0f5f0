// Pieces of the screen, display and event functions that are kept apart from the script
// glue so they can be tested on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <SDL/SDL.h>

#include "NB.h"

// Full-screen mode sizes from SDL_ListModes' answer, in SDL's order. No list (null) and
// "any size will do" ((SDL_Rect **)-1) both give an empty list.
std::vector<std::pair<int, int>> mode_sizes(SDL_Rect **modes);

// A gamma ramp holds 256 16-bit entries in the machine's byte order.
constexpr std::size_t GAMMA_RAMP_ENTRIES = 256;
constexpr std::size_t GAMMA_RAMP_BYTES = GAMMA_RAMP_ENTRIES * sizeof(std::uint16_t);

// Copies the first 256 entries of a ramp held in +length+ bytes (any alignment) into +ramp+.
// Returns false, copying nothing, when the bytes are too few.
bool gamma_ramp_from_bytes(const char *bytes, std::size_t length, std::uint16_t *ramp);

// Modifier names reported with key events: single keys first, then the either-side summaries.
struct ModifierName {
  const char *name;
  unsigned bits;
};
constexpr std::size_t MODIFIER_NAME_COUNT = 15;
extern const ModifierName MODIFIER_NAMES[MODIFIER_NAME_COUNT];

// Fills +names+ with the rows whose bits meet +mask+, in table order; returns how many.
std::size_t modifier_names_for(unsigned mask, const char *names[MODIFIER_NAME_COUNT]);

// SDL 1.2 keeps a surface's row length (pitch: width x bytes per pixel, rounded up to 4) in 16
// bits and refuses wider windows, but only after it has torn the old window's OpenGL context
// down, leaving the engine drawing into a half-made one. Such sides are refused first.
bool screen_scanline_too_wide(int width, int bytes_per_pixel);

// SDL's row (origin top left) as an OpenGL window row (origin bottom left).
inline std::int32_t gl_window_y(std::int32_t screen_h, int sdl_y) { return screen_h - 1 - sdl_y; }

// Where the screen settings go; SDL's own functions in the engine.
struct ScreenSetup {
  int (*set_attribute)(SDL_GLattr attribute, int value);
  void (*set_caption)(const char *title, const char *icon);
};

// Reads the settings table (a Hash) with its own lookup and hands depth, stencil, swap control
// and caption to +setup+ in that order, each as soon as it is read, so a bad value raises with
// the earlier ones applied. Returns the video flags.
Uint32 apply_screen_settings(VALUE settings, const ScreenSetup &setup);
