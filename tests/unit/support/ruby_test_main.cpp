// Test entry for unit tests that need the embedded interpreter: starts it the way the engine
// does, then runs the tests on the same thread.
#include <gtest/gtest.h>

#include "interpreter.h"

#include <ruby.h>

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "nimbrel-test");
  int result = RUN_ALL_TESTS();
  ruby_cleanup(0);
  return result;
}
