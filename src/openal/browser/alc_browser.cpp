// The browser's OpenAL (emscripten's, on WebAudio) as the engine's ALC calls expect it. Its ids
// are small integers that it hands out again once freed, shared by devices, contexts, sources and
// buffers, and it trusts them: an id it no longer knows makes it throw in JavaScript (destroying
// a context), or makes every later AL call throw (making it current). So devices and contexts are
// known here by what was opened and created through these functions, and each call behaves as
// OpenAL Soft does on Linux:
// - an unknown device or context is refused with ALC_INVALID_DEVICE or ALC_INVALID_CONTEXT;
// - making no context current succeeds (emscripten says it failed);
// - destroying the current context first makes none current (emscripten refuses);
// - closing a device destroys its contexts first (emscripten refuses and keeps them playing);
// - context attributes it does not know (ALC_REFRESH, ALC_SYNC, anything else) are ignored,
//   and a frequency of 0 asks for the default (emscripten refuses the context);
// - ALC_ALL_ATTRIBUTES with room for fewer than all is ALC_INVALID_VALUE (emscripten writes
//   them all, past the caller's array);
// - an error stays with the device it concerns, or with "no device" when the call named none or
//   an unknown one, until alcGetError for that device reads it (emscripten keeps one for all).
// JavaScript errors left in emscripten's AL and ALC functions become their error state
// (web/nimbrel.js). The names are web_compat.h's.
#include <AL/alc.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "web_compat.h"

#undef alcOpenDevice
#undef alcCloseDevice
#undef alcCreateContext
#undef alcDestroyContext
#undef alcMakeContextCurrent
#undef alcGetContextsDevice
#undef alcGetIntegerv
#undef alcGetString
#undef alcGetError

namespace {

// Only the script and the music refill call OpenAL, both on the browser's one thread.
std::unordered_set<ALCdevice *> &devices() {
  static auto *known = new std::unordered_set<ALCdevice *>;
  return *known;
}
std::unordered_map<ALCcontext *, ALCdevice *> &contexts() {
  static auto *known = new std::unordered_map<ALCcontext *, ALCdevice *>;
  return *known;
}

// The last error of each device; nullptr's is that of calls that named no known device.
std::unordered_map<ALCdevice *, ALCenum> &errors() {
  static auto *last = new std::unordered_map<ALCdevice *, ALCenum>;
  return *last;
}

ALCdevice *error_owner(ALCdevice *device) { return devices().count(device) ? device : nullptr; }

void set_error(ALCdevice *device, ALCenum error) { errors()[error_owner(device)] = error; }

// Moves the error emscripten's OpenAL just set (if any) to the device the call concerned.
void keep_error(ALCdevice *device) {
  if (ALCenum error = alcGetError(nullptr)) set_error(device, error);
}

void destroy_known(ALCcontext *context) {
  if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  keep_error(contexts()[context]);
  contexts().erase(context);
}

}  // namespace

extern "C" ALCdevice *nb_web_alc_open_device(const ALCchar *name) {
  ALCdevice *device = alcOpenDevice(name);
  if (device) devices().insert(device);
  return device;
}

extern "C" ALCboolean nb_web_alc_close_device(ALCdevice *device) {
  if (!devices().count(device)) {
    set_error(nullptr, ALC_INVALID_DEVICE);
    return ALC_FALSE;
  }
  std::vector<ALCcontext *> owned;
  for (const auto &entry : contexts())
    if (entry.second == device) owned.push_back(entry.first);
  for (ALCcontext *context : owned) destroy_known(context);
  alcCloseDevice(device);
  keep_error(device);
  devices().erase(device);
  errors().erase(device);
  return ALC_TRUE;
}

extern "C" ALCcontext *nb_web_alc_create_context(ALCdevice *device, const ALCint *attributes) {
  if (!devices().count(device)) {
    set_error(nullptr, ALC_INVALID_DEVICE);
    return nullptr;
  }
  std::vector<ALCint> kept;
  for (const ALCint *at = attributes; at && at[0]; at += 2) {
    bool known = at[0] == ALC_MONO_SOURCES || at[0] == ALC_STEREO_SOURCES ||
                 (at[0] == ALC_FREQUENCY && at[1] > 0);
    if (known) kept.insert(kept.end(), {at[0], at[1]});
  }
  kept.insert(kept.end(), {0, 0});
  ALCcontext *context = alcCreateContext(device, kept.data());
  keep_error(device);
  if (context) contexts()[context] = device;
  return context;
}

extern "C" void nb_web_alc_destroy_context(ALCcontext *context) {
  if (!contexts().count(context)) {
    set_error(nullptr, ALC_INVALID_CONTEXT);
    return;
  }
  destroy_known(context);
}

extern "C" ALCboolean nb_web_alc_make_context_current(ALCcontext *context) {
  if (context && !contexts().count(context)) {
    set_error(nullptr, ALC_INVALID_CONTEXT);
    return ALC_FALSE;
  }
  alcMakeContextCurrent(context);
  keep_error(nullptr);
  return ALC_TRUE;
}

extern "C" ALCdevice *nb_web_alc_get_contexts_device(ALCcontext *context) {
  auto found = contexts().find(context);
  if (found != contexts().end()) return found->second;
  set_error(nullptr, ALC_INVALID_CONTEXT);
  return nullptr;
}

extern "C" void nb_web_alc_get_integerv(ALCdevice *device, ALCenum param, ALCsizei size,
                                        ALCint *values) {
  if (param == ALC_ALL_ATTRIBUTES && size > 0 && values) {
    ALCint needed = 0;
    alcGetIntegerv(device, ALC_ATTRIBUTES_SIZE, 1, &needed);
    keep_error(device);
    if (needed > size) {
      set_error(device, ALC_INVALID_VALUE);
      return;
    }
  }
  alcGetIntegerv(device, param, size, values);
  keep_error(device);
}

extern "C" const ALCchar *nb_web_alc_get_string(ALCdevice *device, ALCenum param) {
  const ALCchar *text = alcGetString(error_owner(device), param);
  keep_error(device);
  return text;
}

extern "C" ALCenum nb_web_alc_get_error(ALCdevice *device) {
  keep_error(nullptr);  // an error emscripten set outside these functions
  auto found = errors().find(error_owner(device));
  if (found == errors().end()) return ALC_NO_ERROR;
  ALCenum error = found->second;
  errors().erase(found);
  return error;
}
