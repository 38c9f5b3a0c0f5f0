// Process entry: starts the interpreter, publishes the command line and runs the game.
#include <SDL/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/NB.h"
#include "base/interpreter.h"
#include "base/platform.h"
#include "base/shipped_layout.h"
#include "kit/kit.h"
#include "truetype/truetype.h"
#include "opengl/rbogl.h"
#include "openal/rboal.h"

extern "C" int SDL_main(int argc, char **argv) {
  // The engine's lines and the scripts' lines share standard output: write both straight
  // through so that a pipe sees them in the order they were made.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  nb_platform_prepare();
  std::string exe_dir = nb_shipped::executable_dir();
  if (!nb_shipped::enter_game_folder(exe_dir))
    std::fprintf(stderr, "Couldn't enter the game's folder %s: %s\n", exe_dir.c_str(), std::strerror(errno));
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "Nimbrel", nb_jit_wanted_here());
  ruby_script("Nimbrel");
  rb_eval_string("STDOUT.sync = true");
  nb_platform_setup_interpreter();

  VALUE words = rb_ary_new();
  for (int i = 1; i < argc; ++i) rb_ary_push(words, rb_str_new_cstr(argv[i]));
  rb_funcall(rb_eval_string("ARGV"), rb_intern("replace"), 1, words);

  NB_init();
  Init_opengl();
  Init_openal();
  Init_myAdditions();
  // Native help for the kit, after the engine's own modules.
  Init_kit();
  Init_truetype();

  int state = 0;
  rb_protect(Start_Nimbrel, Qnil, &state);
  if (state) NB_printException("Error starting Nimbrel.");
  rb_exit(0);
  return 0;
}

#ifndef _WIN32
// SDL 1.2 has no main wrapper here: hand the command line over unchanged. On Windows SDL's
// WinMain splits the command line, sends standard output and standard error to "stdout.txt"
// and "stderr.txt" beside the executable, and calls SDL_main.
int main(int argc, char **argv) { return SDL_main(argc, argv); }
#endif
