#include "interpreter.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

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

bool nb_jit_wanted(const char *environment, bool game_opts_out) {
  if (!environment || !*environment) return !game_opts_out;
  for (const char *off : {"0", "off", "no", "false"})
    if (std::strcmp(environment, off) == 0) return false;
  return true;
}

bool nb_jit_wanted_here() {
  struct stat info;
  return nb_jit_wanted(std::getenv("NIMBREL_YJIT"), stat("no-yjit", &info) == 0);
}

void nb_start_interpreter(int *argc, char ***argv, const char *program_name, bool jit) {
  ruby_sysinit(argc, argv);
  ruby_init();
  // An empty "-e" script: ruby_options loads the built-ins and sets the load path, and its
  // result (the script) is never run.
  std::string program = program_name;
  static char jit_flag[] = "--yjit", jit_memory[] = "--yjit-exec-mem-size=16", eval_flag[] = "-e",
              empty_script[] = "";
  std::vector<char *> options = {program.data()};
#if defined(__x86_64__) && !defined(_WIN32)
  // The only platforms Ruby 3.1 builds YJIT for. It fills its whole code area at start, which
  // by default is 256 MB of resident memory; a game's busy code takes well under 1 MB (the
  // kit's bunnymark about 0.25), and once the area is full the rest stays interpreted.
  if (jit) {
    options.push_back(jit_flag);
    options.push_back(jit_memory);
  }
#else
  (void)jit;
  (void)jit_flag;
  (void)jit_memory;
#endif
  options.push_back(eval_flag);
  options.push_back(empty_script);
  ruby_options(static_cast<int>(options.size()), options.data());
#if defined(__SANITIZE_ADDRESS__)
  rb_add_event_hook(unpoison_stack_before_raise, RUBY_EVENT_RAISE, Qnil);
#endif
}
