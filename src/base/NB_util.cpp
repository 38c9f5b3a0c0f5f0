// Report of an exception that ended start-up or the game.
#include <cstdio>
#include <cstdlib>

#include "NB.h"
#include "platform.h"

// A script's exit(n), or the interpreter exit a window-close request raises, is the game
// ending as asked, not a failure: the process ends with that status and nothing is reported.
// The `ensure` clauses have already run while the exit unwound the scripts.
[[noreturn]] static void end_with_exit_status(VALUE system_exit) {
  VALUE status = rb_attr_get(system_exit, rb_intern("status"));
  int code = FIXNUM_P(status) ? FIX2INT(status) : EXIT_FAILURE;
  rb_set_errinfo(Qnil);
  int cleanup = ruby_cleanup(0);  // at_exit blocks and finalizers
  std::exit(cleanup != 0 ? cleanup : code);
}

void NB_printException(const char *message) {
  VALUE error = rb_errinfo();
  if (RB_TYPE_P(error, T_OBJECT) && rb_obj_is_kind_of(error, rb_eSystemExit)) end_with_exit_status(error);
  std::fprintf(stderr, "%s\n", message);
  int state = 0;
  VALUE report = rb_eval_string_protect(
      "[$!.class.name.to_s, $!.message.to_s, Array($!.backtrace).join(\"\\n\")].map { |s| s.delete(\"\\0\") }", &state);
  if (!state && RB_TYPE_P(report, T_ARRAY) && RARRAY_LEN(report) == 3) {
    nb_platform_report_error(StringValueCStr(RARRAY_PTR(report)[0]), StringValueCStr(RARRAY_PTR(report)[1]),
                             StringValueCStr(RARRAY_PTR(report)[2]));
  }
  // The evaluation above ends with $! cleared: the report below reads it again.
  rb_set_errinfo(error);
  state = 0;
  rb_eval_string_protect("STDERR.puts $!; STDERR.puts $!.backtrace", &state);
  // Finalise the interpreter (at_exit blocks, finalizers) and leave with status 1; rb_exit(1)
  // outside a guard would hand 1 to the finaliser as an error state.
  rb_set_errinfo(Qnil);
  ruby_cleanup(0);
  std::exit(1);
}
