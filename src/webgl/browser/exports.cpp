// In the browser the layer owns every gl* name the engine and GLU call (gl_functions.def);
// the browser's own implementations stay reachable to the layer as emscripten_gl*.
#include "webgl/layer.h"

extern "C" {
#define NBGL_ROW(result, name, params, args, support, note) \
  result gl##name params { return nbgl::name args; }
#include "webgl/gl_functions.def"
#undef NBGL_ROW
}
