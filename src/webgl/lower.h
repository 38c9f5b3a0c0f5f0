// The GL the layer draws with. In the browser it is emscripten's GL emulation, reached by its
// emscripten_gl* names because the layer itself owns the gl* names there (browser/exports.cpp);
// natively it is the system's OpenGL, which lets the layer be tested against Mesa.
#pragma once

#include <GL/gl.h>

#ifdef __EMSCRIPTEN__
#define LOWER(name) emscripten_gl##name
#define NBGL_ROW(result, name, params, args, support, note) extern "C" result emscripten_gl##name params;
#include "gl_functions.def"
#undef NBGL_ROW
#else
#define LOWER(name) ::gl##name
#endif
