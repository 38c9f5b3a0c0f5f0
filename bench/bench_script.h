// What the bench helpers that run Ruby share.
#pragma once
#include <cstdlib>

#include "rbogl.h"

// The number a script of the bench gives; a script that raises ends the helper with its report.
inline double bench_script_number(const char *code) {
  int state = 0;
  VALUE result = rb_eval_string_protect(code, &state);
  if (state) {
    rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
    std::exit(1);
  }
  return NUM2DBL(result);
}
