// Test entry for unit tests that need the embedded interpreter: starts it the way the engine
// does, then runs the tests on the same thread.
#include <gtest/gtest.h>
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

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  RUBY_INIT_STACK;
  ruby_sysinit(&argc, &argv);
  ruby_init();
  static char program[] = "nimbrel-test", eval_flag[] = "-e", empty_script[] = "";
  char *options[] = {program, eval_flag, empty_script};
  ruby_options(3, options);
#if defined(__SANITIZE_ADDRESS__)
  rb_add_event_hook(unpoison_stack_before_raise, RUBY_EVENT_RAISE, Qnil);
#endif
  int result = RUN_ALL_TESTS();
  ruby_cleanup(0);
  return result;
}
