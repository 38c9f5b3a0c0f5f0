// The browser's OpenGL 1.1: one function per row of gl_functions.def, with OpenGL's own
// signature, named without the gl prefix (nbgl::Begin is glBegin). In the browser build the
// gl* names resolve to these (browser/exports.cpp); natively they can be called directly, which
// is how the layer is tested against the system's OpenGL.
#pragma once

#include <GL/gl.h>

namespace nbgl {

#define NBGL_ROW(result, name, params, args, support, note) result name params;
#include "gl_functions.def"
#undef NBGL_ROW

// Forgets everything the layer keeps, as for a new context (the tests' fresh start).
void reset_layer();

}  // namespace nbgl
