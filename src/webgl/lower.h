// The GL the layer draws with. In the browser it is emscripten's GL emulation, reached by its
// emscripten_gl* names because the layer itself owns the gl* names there (browser/exports.cpp);
// natively it is the system's OpenGL, which lets the layer be tested against Mesa.
#pragma once

#include <GL/gl.h>

namespace nbgl {
// The most vertex or index bytes one draw may hand the lower GL: emscripten's GL emulation
// copies client arrays into buffers of at most GL_MAX_TEMP_BUFFER_SIZE (2 MB by default) and
// fails past that. The same bound natively keeps the split draws tested.
constexpr long kLowerDrawBytes = 2097152;
}  // namespace nbgl

#ifdef __EMSCRIPTEN__
#define LOWER(name) emscripten_gl##name
#define NBGL_ROW(result, name, params, args, support, note) extern "C" result emscripten_gl##name params;
#include "gl_functions.def"
#undef NBGL_ROW
#else
#define LOWER(name) ::gl##name
#endif
