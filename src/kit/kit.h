// Native help for the kit in lib/: the script module `NimbrelKit`, registered after the engine's
// own modules. Each part of it is a plain C++ core with thin binding glue in its own files.
#pragma once

#include <ruby.h>

// A part whose objects hold a native record reaches the record through NativeArg, and only
// after converting every other argument of the call (native_object.h says why).
#include "native_object.h"

// The module, once Init_kit ran.
extern VALUE rbkit_mNimbrelKit;

// Defines `NimbrelKit` and every part of it.
void Init_kit();

// The parts, each registered under rbkit_mNimbrelKit.
void Init_kit_sprites();
