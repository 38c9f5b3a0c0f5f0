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

#ifdef _WIN32
#include <windows.h>

#include <vector>

namespace {

// The Windows engine carries its own Ruby library beside it (where Ruby's DLL looks, relative to
// its own folder) and must not be steered by a Ruby installed on the player's machine: RUBYOPT
// and installed gems are switched off, and RUBYLIB is hidden while the load path is set up.
class HiddenVariable {
 public:
  explicit HiddenVariable(const wchar_t *name) : name_(name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return;
    value_.resize(size);
    if (GetEnvironmentVariableW(name, value_.data(), size) + 1 != size) value_.clear();
    SetEnvironmentVariableW(name, nullptr);
  }
  ~HiddenVariable() {
    if (!value_.empty()) SetEnvironmentVariableW(name_, value_.data());
  }

 private:
  const wchar_t *name_;
  std::vector<wchar_t> value_;
};

}  // namespace
#endif

void nb_start_interpreter(int *argc, char ***argv, const char *program_name) {
  // On Windows the interpreter splits the process's command line again by its own rules (with
  // wildcard expansion); the caller keeps the words it was given.
  int ruby_argc = *argc;
  char **ruby_argv = *argv;
  ruby_sysinit(&ruby_argc, &ruby_argv);
  ruby_init();
  // An empty "-e" script: ruby_options loads the built-ins and sets the load path, and its
  // result (the script) is never run.
  std::string program = program_name;
  static char eval_flag[] = "-e", empty_script[] = "";
#ifdef _WIN32
  static char own_library_only[] = "--disable=gems,rubyopt";
  char *options[] = {program.data(), own_library_only, eval_flag, empty_script};
  {
    HiddenVariable rubylib(L"RUBYLIB");
    ruby_options(4, options);
  }
  // What the interpreter's gem start-up loads on Linux, so that error messages read the same.
  rb_eval_string_protect(
      "begin; require 'error_highlight'; require 'did_you_mean'; rescue LoadError; end", nullptr);
#else
  char *options[] = {program.data(), eval_flag, empty_script};
  ruby_options(3, options);
#endif
#if defined(__SANITIZE_ADDRESS__)
  rb_add_event_hook(unpoison_stack_before_raise, RUBY_EVENT_RAISE, Qnil);
#endif
}
