// Native help for the kit in lib/: the script module `NimbrelKit`, registered after the engine's
// own modules. Each part of it is a plain C++ core with thin binding glue in its own files.
#pragma once

#include <ruby.h>

#include "sprite_quads.h"

// A part whose objects hold a native record reaches the record through NativeArg, and only
// after converting every other argument of the call (native_object.h says why).
#include "native_object.h"

// The module, once Init_kit ran.
extern VALUE rbkit_mNimbrelKit;

// Defines `NimbrelKit` and every part of it.
void Init_kit();

// The parts, each registered under rbkit_mNimbrelKit.
void Init_kit_sprites();
void Init_kit_game();
void Init_kit_particles();

// Conversions the parts share (kit_sprites.cpp).
// A NimbrelKit::TexturePart's size and eight texture coordinates; TypeError for anything else.
// It points into the part's record: take it after every other argument is converted.
struct KitPartView {
  double width, height;
  const float *coords;
};
KitPartView rbkit_texture_part(VALUE part);
// A blend mode: nil (:alpha), :alpha, :add, :multiply or :keep; ArgumentError for anything else.
kit::Blend rbkit_blend(VALUE blend);
