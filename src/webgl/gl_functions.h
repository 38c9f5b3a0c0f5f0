// The layer's one table: every OpenGL function the engine and GLU call, and whether the
// browser's GL emulation does it ("native"), the layer does it ("ours") or a call raises
// ("raises", with the reason). The rows live in gl_functions.def.
#pragma once

#include <string>
#include <vector>

namespace nbgl {

enum class Support { native, ours, raises };

struct FunctionRow {
  const char *name;  // without the gl prefix, as scripts call it: "Accum"
  Support support;
  const char *note;  // for "ours" how, for "raises" why
};

const std::vector<FunctionRow> &function_rows();
const FunctionRow *find_function(const std::string &name);
const char *support_name(Support support);

// The message a script sees for a function the browser cannot do:
// "GL.Accum: not available in a browser (WebGL has no accumulation buffer)".
std::string unavailable_message(const char *name, const char *why = nullptr);

// What happens when a script reaches a function the browser cannot do. The browser engine
// installs a handler that raises RuntimeError with the message; without one, the call is
// dropped with GL_INVALID_OPERATION and the message goes to standard error once.
using UnavailableHandler = void (*)(const char *message);
void set_unavailable_handler(UnavailableHandler handler);
// Calls the handler (which need not return). `why` overrides the table's reason, for a
// function whose other uses work.
void unavailable(const char *name, const char *why = nullptr);

}  // namespace nbgl
