// Which OpenAL devices and contexts are alive, and which context is current.
//
// Scripts hold devices and contexts in wrapper objects that may outlive them, and OpenAL may
// hand out a released address again. So every device and context gets a serial number when
// the engine first sees it (never reused): a wrapper keeps pointer and serial, and a handle
// counts as alive only while the registry still has that pointer under that serial. Released
// handles are never passed to OpenAL again.
//
// The music refill runs on SDL's timer thread and acts on the current context; changing the
// current context, destroying a context and closing a device happen under the registry's lock,
// which the refill holds for its whole run (see oggstreamer.cpp). Lock order: a stream's lock,
// then this lock, then the stream player's timer registry. Plain C++: no interpreter here.
#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <mutex>

// Serial 0 is a null handle (a failed open or create, or no current context).
struct AlcDeviceRef {
  ALCdevice *device;
  uint64_t serial;
};
struct AlcContextRef {
  ALCcontext *context;
  uint64_t serial;
};

enum class AlcCheck {
  ok,
  null_handle,  // a failed OpenDevice or CreateContext, or no context was current
  released,     // closed or destroyed (a context also dies with its device)
};

namespace alc_handles {

AlcCheck check(const AlcDeviceRef &device);
AlcCheck check(const AlcContextRef &context);

// Each of these validates its handles, calls OpenAL once and records the outcome, all under
// the lock. A released handle is never passed to OpenAL (the result is `released`); a null one
// is, as OpenAL answers it safely.
AlcDeviceRef open_device(const char *name);
AlcCheck create_context(const AlcDeviceRef &device, const ALCint *attributes, AlcContextRef *made);
// A null `context` makes no context current.
AlcCheck make_current(const AlcContextRef *context, ALCboolean *result);
AlcCheck suspend_context(const AlcContextRef &context);
AlcCheck process_context(const AlcContextRef &context);
AlcCheck destroy_context(const AlcContextRef &context);
AlcCheck close_device(const AlcDeviceRef &device);
AlcContextRef current_context();
AlcCheck device_of(const AlcContextRef &context, AlcDeviceRef *device);

// The device and context opened at start-up, and their release (at most once, and only while
// they are still alive: a script may have destroyed or closed them already).
void adopt_startup(ALCdevice *device, ALCcontext *context);
void release_startup();

// For the music player. The serial of the current context (0 when none).
uint64_t current_context_serial();
// Held by the refill for its whole run; the two queries below need it held.
std::unique_lock<std::mutex> hold_switches();
uint64_t current_context_serial_locked();
bool context_alive_locked(uint64_t serial);

}  // namespace alc_handles
