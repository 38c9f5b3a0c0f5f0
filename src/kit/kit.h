// Native help for the kit in lib/: the script module `NimbrelKit`, registered after the engine's
// own modules. Each part of it is a plain C++ core with thin binding glue in its own files.
#pragma once

#include <ruby.h>

// The module, once Init_kit ran.
extern VALUE rbkit_mNimbrelKit;

// Defines `NimbrelKit` and every part of it.
void Init_kit();

// The parts, each registered under rbkit_mNimbrelKit.
void Init_kit_sprites();
void Init_kit_game();
