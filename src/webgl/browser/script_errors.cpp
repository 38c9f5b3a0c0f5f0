// A script that reaches what a browser cannot do gets RuntimeError with the layer's message
// ("GL.Accum: not available in a browser (WebGL has no accumulation buffer)"). The handler is
// installed before the interpreter starts; it is only ever called from a script's GL call.
#include <ruby.h>

#include "webgl/gl_functions.h"

namespace {

[[noreturn]] void raise_unavailable(const char *message) { rb_raise(rb_eRuntimeError, "%s", message); }

const bool g_installed = (nbgl::set_unavailable_handler(raise_unavailable), true);

}  // namespace
