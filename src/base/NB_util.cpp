// Report of an exception that ended start-up or the game.
#include <cstdio>
#include <cstdlib>

#include "NB.h"

void NB_printException(const char *message) {
  std::fprintf(stderr, "%s\n", message);
  int state = 0;
  rb_eval_string_protect("STDERR.puts $!; STDERR.puts $!.backtrace", &state);
  // Finalise the interpreter (at_exit blocks, finalizers) and leave with status 1. The
  // reported exception must not decide the status (a SystemExit from a quit event carries 0),
  // and rb_exit(1) outside a guard would hand 1 to the finaliser as an error state.
  rb_set_errinfo(Qnil);
  ruby_cleanup(0);
  std::exit(1);
}
