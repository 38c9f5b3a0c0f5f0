// Test entry for unit tests that need the embedded interpreter: starts it the way the engine
// does, then runs the tests on the same thread.
#include <gtest/gtest.h>
#include <ruby.h>

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  RUBY_INIT_STACK;
  ruby_sysinit(&argc, &argv);
  ruby_init();
  static char program[] = "nimbrel-test", eval_flag[] = "-e", empty_script[] = "";
  char *options[] = {program, eval_flag, empty_script};
  ruby_options(3, options);
  int result = RUN_ALL_TESTS();
  ruby_cleanup(0);
  return result;
}
