// Start-up: SDL, OpenAL and the game code loader (archive or development files).
#include <SDL/SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "alc_handles.h"
#include "archive.h"
#include "kit_path.h"
#include "NB.h"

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

static const char DEVELOPMENT_BOOTSTRAP[] =
    "puts \"Starting Nimbrel in #{Dir.pwd}\" \n"
    "load 'init.rb' if File.exist?('init.rb') \n";

static const char LIB_DIR_SETUP[] =
    "NB::LIB_DIR = File.expand_path '.' unless defined?(NB::LIB_DIR) \n"
    "$: << NB::LIB_DIR \n";

static VALUE new_payload_string(VALUE length) { return rb_str_new(nullptr, NUM2LONG(length)); }

// The unscrambled payload, read straight into a new String. The carrier is closed on every
// path, also when the String can't be made.
static VALUE read_carrier(std::FILE *carrier) {
  std::size_t length = nb_archive::payload_length(carrier);
  int state = 0;
  VALUE payload = rb_protect(new_payload_string, SIZET2NUM(length), &state);
  if (state) {
    std::fclose(carrier);
    rb_jump_tag(state);
  }
  std::size_t count =
      nb_archive::read_payload(carrier, reinterpret_cast<unsigned char *>(RSTRING_PTR(payload)), length);
  std::fclose(carrier);
  rb_str_set_len(payload, static_cast<long>(count));
  return payload;
}

VALUE load_init_dot_rb(VALUE) {
  rbnb_mNB = rb_define_module("NB");
  std::FILE *carrier = std::fopen(nb_archive::CARRIER_NAME, "rb");
  if (carrier) {
    VALUE serialized = read_carrier(carrier);
    rb_gv_set("serialized_hash", serialized);
    rb_eval_string(ARCHIVE_BOOTSTRAP);
  } else {
    rb_eval_string(DEVELOPMENT_BOOTSTRAP);
  }
  // Games in development find the kit on the load path (the game's own folder stays last); a
  // shipped game carries the kit in its archive.
  if (!carrier) nb_add_kit_to_load_path();
  rb_eval_string(LIB_DIR_SETUP);
  return Qnil;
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

  int state = 0;
  rb_protect(load_init_dot_rb, Qnil, &state);
  if (state) NB_printException("Exception during initializiation. Check init.rb for errors.");
}
