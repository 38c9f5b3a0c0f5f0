// Start-up: SDL, OpenAL and the game code loader (archive or development files).
#include <SDL/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alc_handles.h"
#include "archive.h"
#include "kit_path.h"
#include "NB.h"
#include "platform.h"

ALCdevice *AL_device = nullptr;
ALCcontext *AL_context = nullptr;

// Evaluated in archive mode: restores the script table and puts a table-backed require in
// front of the interpreter's own.
static const char ARCHIVE_BOOTSTRAP[] =
    "DEBUG_MODE = false \n"
    "$code_hash = Marshal.load($serialized_hash) \n"
    "$serialized_hash = nil \n"
    "def hash_require(path) \n"
    "  key = nil \n"
    "  if $code_hash.key?(path) \n"
    "    key = path \n"
    "  elsif $code_hash.key?(path + '.rb') \n"
    "    key = path + '.rb' \n"
    "  end \n"
    "  return true if $\".include?(key) \n"
    "  if key \n"
    "    $\" << key \n"
    "    #puts \"key -> #{key}\" \n"
    "    eval($code_hash[key], binding, key) \n"
    "    return true \n"
    "  else \n"
    "    #puts \"can't load -> #{path}\" \n"
    "    return false \n"
    "  end \n"
    "end \n"
    "def require(path) \n"
    "  if hash_require(path) \n"
    "    return true \n"
    "  else \n"
    "    Kernel.require(path) \n"
    "  end \n"
    "end \n";

// Evaluated in archive mode after the bootstrap: a packed game finds its scripts the way it
// does from files. Paths that name a file inside the game directory (absolute ones, such as
// File.expand_path('x', __dir__), and ones with . or .. in them) are looked up under the
// archive key they stand for, and require_relative from an archive script resolves against
// that script's key. Exact keys are still tried first; what the archive lacks goes on to the
// interpreter's own require with the path as given. __dir__ in an archive script is the folder
// its file has in development, in the game folder (where a download keeps an empty ruby/), so
// that paths built from it reach the same files in both modes.
static const char ARCHIVE_PATHS[] = R"(
Object.class_eval do
  root = File.expand_path('.')
  prefix = root.end_with?('/') ? root : root + '/'
  key_of = lambda do |path|
    next path unless path.is_a?(String) && !path.start_with?('~')
    full = begin
      File.expand_path(path, root)
    rescue ArgumentError
      next path
    end
    full.start_with?(prefix) ? full[prefix.size..] : path
  end
  archive_lookup = instance_method(:hash_require)
  define_method(:hash_require) do |path|
    next true if archive_lookup.bind_call(self, path)
    key = key_of.(path)
    key != path && archive_lookup.bind_call(self, key)
  end
  define_method(:require_relative) do |path|
    caller_file = caller_locations(1, 1).first
    base = caller_file&.absolute_path
    unless base
      file = caller_file&.path
      raise LoadError, 'cannot infer basepath' if file.nil? || file == '(eval)'
      base = $code_hash.is_a?(Hash) && $code_hash.key?(file) ? File.join(root, file) : File.expand_path(file)
    end
    require(File.absolute_path(path, File.dirname(base)))
  end
  define_method(:__dir__) do
    location = caller_locations(1, 1).first
    file = location&.path
    if file && $code_hash.is_a?(Hash) && $code_hash.key?(file)
      folder = File.dirname(file)
      folder == '.' ? root : File.join(root, folder)
    else
      path = location&.absolute_path
      path && File.dirname(path)
    end
  end
  private :hash_require, :require_relative, :__dir__
end
)";

static const char DEVELOPMENT_BOOTSTRAP[] =
    "puts \"Starting Nimbrel in #{Dir.pwd}\" \n"
    "load 'init.rb' if File.exist?('init.rb') \n";

static const char LIB_DIR_SETUP[] =
    "NB::LIB_DIR = File.expand_path '.' unless defined?(NB::LIB_DIR) \n"
    "$: << NB::LIB_DIR \n";

static VALUE new_payload_string(VALUE length) { return rb_str_new(nullptr, NUM2LONG(length)); }

// The unscrambled payload, read straight into a new String. The carrier is closed on every
// path, also when the String can't be made or the carrier is refused.
static VALUE read_carrier(std::FILE *carrier) {
  if (!nb_archive::is_regular_file(carrier)) {
    std::fclose(carrier);
    rb_raise(rb_eRuntimeError, "%s is not a regular file", nb_archive::CARRIER_NAME);
  }
  std::size_t length = nb_archive::payload_length(carrier);
  int state = 0;
  VALUE payload = rb_protect(new_payload_string, SIZET2NUM(length), &state);
  if (state) {
    std::fclose(carrier);
    rb_jump_tag(state);
  }
  std::size_t count =
      nb_archive::read_payload(carrier, reinterpret_cast<unsigned char *>(RSTRING_PTR(payload)), length);
  const int read_error = std::ferror(carrier) ? errno : 0;
  std::fclose(carrier);
  if (read_error)
    rb_raise(rb_eRuntimeError, "%s could not be read (%s)", nb_archive::CARRIER_NAME, std::strerror(read_error));
  rb_str_set_len(payload, static_cast<long>(count));
  return payload;
}

// The table restored from the carrier must hold the game: ruby/load.rb, without which the game
// would quietly run from whatever files lie beside the carrier, and a source String for every
// script. (A table that is not a Hash is reported by the first require.)
static int refuse_non_string_source(VALUE key, VALUE source, VALUE) {
  if (!RB_TYPE_P(source, T_STRING))
    rb_raise(rb_eRuntimeError, "%s: the archive entry %" PRIsVALUE " is not a String (%s)",
             nb_archive::CARRIER_NAME, rb_inspect(key), rb_obj_classname(source));
  return ST_CONTINUE;
}

static void check_script_table() {
  VALUE table = rb_gv_get("$code_hash");
  if (!RB_TYPE_P(table, T_HASH)) return;
  rb_hash_foreach(table, refuse_non_string_source, Qnil);
  if (rb_hash_lookup2(table, rb_str_new_cstr("ruby/load.rb"), Qundef) == Qundef)
    rb_raise(rb_eRuntimeError, "%s: the archive holds no ruby/load.rb", nb_archive::CARRIER_NAME);
}

// Ruby 1.8 searched the working directory (the last entry of its load path), and games rely
// on it: an "init.rb" may point NB::LIB_DIR elsewhere and keep ruby/load.rb beside it. The
// absolute path at start-up is added, so a later Dir.chdir does not change where scripts
// come from.
static VALUE add_working_directory_to_load_path() {
  VALUE working_directory = rb_file_expand_path(rb_str_new_cstr("."), Qnil);
  rb_ary_push(rb_gv_get("$:"), working_directory);
  return working_directory;
}

// When the library directory is the working directory it stands last, once.
static void drop_from_load_path_if_lib_dir(VALUE working_directory) {
  VALUE lib_dir = rb_const_get(rbnb_mNB, rb_intern("LIB_DIR"));
  if (!RB_TYPE_P(lib_dir, T_STRING) || !RTEST(rb_str_equal(lib_dir, working_directory))) return;
  VALUE load_path = rb_gv_get("$:");
  for (long i = RARRAY_LEN(load_path) - 1; i >= 0; --i) {
    if (RARRAY_AREF(load_path, i) == working_directory) {
      rb_ary_delete_at(load_path, i);
      return;
    }
  }
}

VALUE load_init_dot_rb(VALUE) {
  rbnb_mNB = rb_define_module("NB");
  std::FILE *carrier = std::fopen(nb_archive::CARRIER_NAME, "rb");
  // Windows opens no folder for reading: a folder of that name is refused there too, rather
  // than taken for a game in development.
  if (!carrier && nb_is_directory(nb_archive::CARRIER_NAME))
    rb_raise(rb_eRuntimeError, "%s is not a regular file", nb_archive::CARRIER_NAME);
  // Games in development find the kit on the load path, before the game's own folder as the
  // interpreter's own libraries are; a shipped game carries the kit in its archive.
  if (!carrier) nb_add_kit_to_load_path();
  VALUE working_directory = add_working_directory_to_load_path();
  if (carrier) {
    VALUE serialized = read_carrier(carrier);
    rb_gv_set("serialized_hash", serialized);
    rb_eval_string(ARCHIVE_BOOTSTRAP);
    check_script_table();
    rb_eval_string(ARCHIVE_PATHS);
  } else {
    rb_eval_string(DEVELOPMENT_BOOTSTRAP);
  }
  rb_eval_string(LIB_DIR_SETUP);
  drop_from_load_path_if_lib_dir(working_directory);
  RB_GC_GUARD(working_directory);
  return Qnil;
}

// The start-up device and context, when the script left them open (it ended without NB.exit,
// or with an exception), are released as the process ends: OpenAL reports a device left open
// as an error. This runs after the interpreter has finished (at_exit blocks and the music's
// release included); the music refill may still run, and gives up once its context is gone.
// Not in a forked child, which has none of OpenAL's threads to stop.
static pid_t g_startup_process = 0;

static void release_startup_at_exit() {
  if (getpid() == g_startup_process) alc_handles::release_startup();
}

void NB_init() {
  // The interpreter claimed SIGINT and SIGTERM; hand them back so that SDL turns them into
  // a quit event (a window-close request the game sees) instead of an interpreter signal.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
    std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    std::exit(1);
  }
  AL_device = alcOpenDevice(nullptr);
  AL_context = alcCreateContext(AL_device, nullptr);
  alcMakeContextCurrent(AL_context);
  alc_handles::adopt_startup(AL_device, AL_context);
  g_startup_process = getpid();
  std::atexit(release_startup_at_exit);

  int state = 0;
  rb_protect(load_init_dot_rb, Qnil, &state);
  if (state) NB_printException("Exception during initializiation. Check init.rb for errors.");
}
