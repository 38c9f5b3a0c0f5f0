// Bringing up the embedded interpreter, shared by the engine, nimbrel-pack and the unit tests.
#pragma once

// Starts the interpreter as the ruby program does (its built-in Ruby-defined methods, the
// standard library's load path and gems become available), with the given program name; in a
// player's download, with the download's own Ruby library only (see shipped_layout.h).
// The caller must have run RUBY_INIT_STACK in its own frame first.
void nb_start_interpreter(int *argc, char ***argv, const char *program_name);
