// Bringing up the embedded interpreter, shared by the engine, nimbrel-pack and the unit tests.
#pragma once

// Starts the interpreter as the ruby program does (its built-in Ruby-defined methods, the
// standard library's load path and gems become available), with the given program name; in a
// player's download, with the download's own Ruby library only (see shipped_layout.h). With
// `jit`, Ruby's JIT compiler (YJIT) compiles the scripts' busy methods where the interpreter
// has it. The caller must have run RUBY_INIT_STACK in its own frame first.
void nb_start_interpreter(int *argc, char ***argv, const char *program_name, bool jit = false);

// Whether a game runs with the JIT: yes, unless NIMBREL_YJIT says "0" (or "off", "no",
// "false"), or, when it is not set, the working directory holds the file "no-yjit", which a
// game ships beside its scripts to run without it. `environment` is NIMBREL_YJIT's value (null
// when unset), `game_opts_out` whether "no-yjit" exists.
bool nb_jit_wanted(const char *environment, bool game_opts_out);

// nb_jit_wanted for this process: its environment and working directory.
bool nb_jit_wanted_here();
