/*
 * Builds the function table by expanding gl_functions.def once, looks rows up by name, and reports
 * calls the browser cannot do. unavailable composes its message from the caller's reason or the
 * row's note, passes it to the installed handler and, if that returns, prints it once per name and
 * records an error in the layer.
 */
#include "gl_functions.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace nbgl {

const std::vector<FunctionRow> &function_rows() {
  static const std::vector<FunctionRow> rows = {
#define NBGL_ROW(result, name, params, args, support, note) {#name, Support::support, note},
#include "gl_functions.def"
#undef NBGL_ROW
  };
  return rows;
}

const FunctionRow *find_function(const std::string &name) {
  for (const FunctionRow &row : function_rows())
    if (name == row.name) return &row;
  return nullptr;
}

const char *support_name(Support support) {
  switch (support) {
    case Support::native: return "native";
    case Support::ours: return "ours";
    default: return "raises";
  }
}

std::string unavailable_message(const char *name, const char *why) {
  if (!why) {
    const FunctionRow *row = find_function(name);
    // Only the note of a raises row is a reason; an ours note says how.
    why = row && row->support == Support::raises ? row->note : "the browser's GL cannot do it";
  }
  return std::string("GL.") + name + ": not available in a browser (" + why + ")";
}

namespace {
UnavailableHandler g_handler = nullptr;
}  // namespace

void set_unavailable_handler(UnavailableHandler handler) { g_handler = handler; }

void note_layer_error(unsigned error);  // layer.cpp

void unavailable(const char *name, const char *why) {
  // Built before the handler runs: a raising handler leaves this frame without unwinding it,
  // so nothing with a destructor may be alive here then.
  static char message[512];
  std::snprintf(message, sizeof message, "%s", unavailable_message(name, why).c_str());
  if (g_handler) g_handler(message);
  // Allocated once and kept for the life of the program; a later call repeats the error but not
  // the printed line.
  static std::set<std::string> *told = new std::set<std::string>;
  if (told->insert(name).second) std::fprintf(stderr, "%s\n", message);
  note_layer_error(0x0502 /* GL_INVALID_OPERATION */);
}

}  // namespace nbgl
