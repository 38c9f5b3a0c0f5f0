// Shared declarations of the engine's native modules.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ruby.h>
#include <AL/al.h>
#include <AL/alc.h>
#include <cstdint>

// Start-up (NB_init.cpp)
extern ALCdevice *AL_device;
extern ALCcontext *AL_context;
void NB_init();
VALUE load_init_dot_rb(VALUE unused);

// Start function, screen and display controls (NB_main.cpp)
extern VALUE rbnb_mNB;
extern int32_t NB_SCREEN_W, NB_SCREEN_H;
extern int32_t NB_NATIVE_W, NB_NATIVE_H;
VALUE Start_Nimbrel(VALUE unused);
void build_resolution_list();

// Ends the process after a guard caught something (NB_util.cpp): an exception is reported
// under +message+ with status 1; an exit the scripts asked for ends with its own status.
[[noreturn]] void NB_printException(const char *message);

// Registration functions of the engine's modules, called once by Start_Nimbrel in this order.
void Init_NBmusic();   // NB_music.cpp
void Init_NBgl();      // NB_gl.cpp
void Init_NBimage();   // NB_image.cpp
void Init_NBevents();  // NB_event.cpp

// Core class extensions (ruby_extras.cpp)
void Init_myAdditions();

// Bindings, registered by SDL_main before Start_Nimbrel.
void Init_opengl();  // src/opengl/rbogl.cpp
void Init_openal();  // src/openal/rboal.cpp
