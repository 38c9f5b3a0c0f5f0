#include "interpreter.h"

#include <string>

#include <ruby.h>

#if defined(__SANITIZE_ADDRESS__)
#include <ruby/debug.h>
#include <sanitizer/asan_interface.h>
// The interpreter unwinds with a jump AddressSanitizer cannot see, which leaves the skipped
// native frames' stack marked poisoned; clear it before every raise so that later writes
// there by uninstrumented code (the interpreter's own formatting) are not reported.
static void unpoison_stack_before_raise(rb_event_flag_t, VALUE, VALUE, ID, VALUE) {
  __asan_handle_no_return();
}
#endif

void nb_start_interpreter(int *argc, char ***argv, const char *program_name) {
  ruby_sysinit(argc, argv);
  ruby_init();
  // An empty "-e" script: ruby_options loads the built-ins and sets the load path, and its
  // result (the script) is never run.
  std::string program = program_name;
  static char eval_flag[] = "-e", empty_script[] = "";
  char *options[] = {program.data(), eval_flag, empty_script};
  ruby_options(3, options);
#if defined(__SANITIZE_ADDRESS__)
  rb_add_event_hook(unpoison_stack_before_raise, RUBY_EVENT_RAISE, Qnil);
#endif
}
