#include "interpreter.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "shipped_layout.h"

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

// Gems on first use, for an interpreter started with them off: the constant Gem, a require
// that finds nothing on the load path, and Kernel#gem load RubyGems, which then takes over
// require as usual. Turning gems off also turns off the helpful parts of error messages
// (did_you_mean's suggestions, error_highlight's marks), which cost little: they come back.
static const char kGemsOnDemand[] = R"RUBY(
autoload :Gem, 'rubygems'
# Redefined in Kernel itself: RubyGems then wraps these as it wraps the interpreter's own.
# (A prepended module would not do: a super call from it keeps reaching the method it first
# found after RubyGems replaced it.)
plain_require = Kernel.instance_method(:require)
Kernel.send(:define_method, :require) do |path|
  plain_require.bind_call(self, path)
rescue LoadError
  raise unless Object.autoload?(:Gem)
  ::Gem
  require(path)
end
ask_gems = nil
Kernel.send(:define_method, :gem) do |*args, **options|
  ::Gem
  raise NoMethodError, "undefined method `gem' (RubyGems did not define it)" if Kernel.instance_method(:gem) == ask_gems
  gem(*args, **options)
end
ask_gems = Kernel.instance_method(:gem)
Kernel.send(:private, :require, :gem)
%w[did_you_mean error_highlight].each do |helper|
  require helper
rescue LoadError
  nil
end
)RUBY";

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
  // On Windows the interpreter splits the process's command line again by its own rules (with
  // wildcard expansion): it gets copies, and the caller keeps the words it was given.
  int ruby_argc = *argc;
  char **ruby_argv = *argv;
  ruby_sysinit(&ruby_argc, &ruby_argv);
  ruby_init();
  // ruby_options loads the built-ins and sets the load path; its script ("-e" "") never runs.
  nb_shipped::InterpreterStart start =
      nb_shipped::plan_interpreter_start(nb_shipped::executable_dir(), program_name, std::getenv("RUBYOPT"));
#if defined(__x86_64__) && !defined(_WIN32)
  // The only platforms Ruby 3.1 builds YJIT for. It fills its whole code area at start, which
  // by default is 256 MB of resident memory; a game's busy code takes well under 1 MB (the
  // kit's bunnymark about 0.25), and once the area is full the rest stays interpreted.
  if (jit) start.options.insert(start.options.begin() + 1, {"--yjit", "--yjit-exec-mem-size=16"});
#else
  (void)jit;
#endif
  std::vector<char *> options;
  for (std::string &word : start.options) options.push_back(word.data());
  ruby_options(static_cast<int>(options.size()), options.data());
  if (start.gems_on_demand) rb_eval_string(kGemsOnDemand);
  if (start.shipped) {
    VALUE load_path = rb_ary_new();
    for (const std::string &dir : start.load_path) rb_ary_push(load_path, rb_str_new_cstr(dir.c_str()));
    rb_ary_replace(rb_gv_get("$:"), load_path);
  }
#if defined(__SANITIZE_ADDRESS__)
  rb_add_event_hook(unpoison_stack_before_raise, RUBY_EVENT_RAISE, Qnil);
#endif
}
