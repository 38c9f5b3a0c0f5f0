/*
 * Keeps a table of live OpenAL devices and contexts, looked up by address and stamped with
 * serials, and makes the OpenAL calls that use or end them. A function that acts on a handle takes
 * the registry's mutex, compares the caller's pointer and serial with the table, calls OpenAL and
 * updates the table before letting go. Helpers ending in _locked expect the mutex to be held
 * already. It is not recursive, so a caller of hold_switches must keep to the _locked queries
 * until it releases the lock.
 */
#include "alc_handles.h"

#include <unordered_map>

namespace alc_handles {
namespace {

struct ContextEntry {
  uint64_t serial;
  // Kept beside the serial so that closing a device can find its contexts without asking OpenAL
  // about them.
  ALCdevice *device;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<ALCdevice *, uint64_t> devices;
  std::unordered_map<ALCcontext *, ContextEntry> contexts;
  // Devices and contexts draw from this one counter, so no two entries share a number. It starts
  // at 1 because 0 marks a null handle.
  uint64_t next_serial = 1;
  // Serials rather than pointers, so that an address handed out again is not taken for the
  // start-up handle.
  uint64_t startup_device = 0;
  uint64_t startup_context = 0;
};

// Never destroyed: SDL's timer thread may still ask while the process exits.
Registry &registry() {
  static Registry *instance = new Registry;
  return *instance;
}

// Lock held. A handle OpenAL just returned is alive; one the engine has not seen yet (opened
// outside the registry) gets its serial now.
uint64_t device_serial_locked(Registry &r, ALCdevice *device) {
  if (!device) return 0;
  auto found = r.devices.find(device);
  if (found != r.devices.end()) return found->second;
  return r.devices[device] = r.next_serial++;
}

uint64_t context_serial_locked(Registry &r, ALCcontext *context) {
  if (!context) return 0;
  auto found = r.contexts.find(context);
  if (found != r.contexts.end()) return found->second.serial;
  ALCdevice *device = alcGetContextsDevice(context);
  // The device is registered before the context draws its number: with both unseen and the counter
  // at 7, the device gets 7 and the context 8.
  device_serial_locked(r, device);
  uint64_t serial = r.next_serial++;
  r.contexts[context] = {serial, device};
  return serial;
}

AlcCheck check_locked(Registry &r, const AlcDeviceRef &ref) {
  if (!ref.device || !ref.serial) return AlcCheck::null_handle;
  auto found = r.devices.find(ref.device);
  // The address alone proves nothing: if it is now stored under serial 9, a wrapper still holding
  // serial 5 gets released.
  return found != r.devices.end() && found->second == ref.serial ? AlcCheck::ok : AlcCheck::released;
}

AlcCheck check_locked(Registry &r, const AlcContextRef &ref) {
  if (!ref.context || !ref.serial) return AlcCheck::null_handle;
  auto found = r.contexts.find(ref.context);
  return found != r.contexts.end() && found->second.serial == ref.serial ? AlcCheck::ok
                                                                          : AlcCheck::released;
}

void forget_context_locked(Registry &r, ALCcontext *context) { r.contexts.erase(context); }

// A closed device takes its contexts with it.
void forget_device_locked(Registry &r, ALCdevice *device) {
  r.devices.erase(device);
  for (auto entry = r.contexts.begin(); entry != r.contexts.end();) {
    // Erasing invalidates the current iterator, so the walk goes on from the one erase returns.
    if (entry->second.device == device) entry = r.contexts.erase(entry);
    else ++entry;
  }
}

// A null handle goes to OpenAL, which answers it safely (with an error, or for the strings and
// versions that need no device); a released one never does.
template <typename Call>
AlcCheck on_usable_context(const AlcContextRef &context, Call call) {
  Registry &r = registry();
  // Held while call runs, so the context cannot be destroyed between the check and its use. The
  // callbacks must stay with the _locked helpers, since locking again would deadlock.
  std::lock_guard<std::mutex> hold(r.lock);
  AlcCheck state = check_locked(r, context);
  if (state != AlcCheck::released) call(r);
  return state;
}

}  // namespace

// The answer can be outdated as soon as the lock is released, which is why the functions below
// check again under their own lock.
AlcCheck check(const AlcDeviceRef &device) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return check_locked(r, device);
}

AlcCheck check(const AlcContextRef &context) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return check_locked(r, context);
}

AlcDeviceRef open_device(const char *name) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  ALCdevice *device = alcOpenDevice(name);
  if (!device) return {nullptr, 0};
  // A fresh device: an entry left under its address by a device closed behind our back is stale.
  forget_device_locked(r, device);
  // With the old entry gone this draws a new serial; otherwise the old one would come back and
  // wrappers of the closed device would count as alive.
  return {device, device_serial_locked(r, device)};
}

AlcCheck create_context(const AlcDeviceRef &device, const ALCint *attributes, AlcContextRef *made) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  AlcCheck state = check_locked(r, device);
  // Returning here leaves *made as the caller had it.
  if (state == AlcCheck::released) return state;
  ALCcontext *context = alcCreateContext(device.device, attributes);
  *made = {nullptr, 0};
  if (!context) return state;
  // The new context may sit at the address of an earlier one, whose serial must not be reused.
  forget_context_locked(r, context);
  *made = {context, context_serial_locked(r, context)};
  return state;
}

AlcCheck make_current(const AlcContextRef *context, ALCboolean *result) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  AlcCheck state = context ? check_locked(r, *context) : AlcCheck::null_handle;
  // *result is not written for a released context, so callers must look at the returned state
  // first.
  if (state == AlcCheck::released) return state;
  *result = alcMakeContextCurrent(context ? context->context : nullptr);
  return state;
}

AlcCheck suspend_context(const AlcContextRef &context) {
  return on_usable_context(context, [&](Registry &) { alcSuspendContext(context.context); });
}

AlcCheck process_context(const AlcContextRef &context) {
  return on_usable_context(context, [&](Registry &) { alcProcessContext(context.context); });
}

AlcCheck destroy_context(const AlcContextRef &context) {
  return on_usable_context(context, [&](Registry &r) {
    alcDestroyContext(context.context);
    // OpenAL refuses to destroy nothing it holds; whatever it did, the handle is not used again.
    forget_context_locked(r, context.context);
  });
}

AlcCheck close_device(const AlcDeviceRef &device) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  AlcCheck state = check_locked(r, device);
  if (state == AlcCheck::released) return state;
  alcCloseDevice(device.device);
  // Null is skipped because it has no entry of its own, yet would match contexts recorded without
  // a device.
  if (device.device) forget_device_locked(r, device.device);
  return state;
}

AlcContextRef current_context() {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  ALCcontext *context = alcGetCurrentContext();
  return {context, context_serial_locked(r, context)};
}

// The output is cleared before the check, so a released context leaves a null device there.
AlcCheck device_of(const AlcContextRef &context, AlcDeviceRef *device) {
  *device = {nullptr, 0};
  return on_usable_context(context, [&](Registry &r) {
    ALCdevice *handle = alcGetContextsDevice(context.context);
    *device = {handle, device_serial_locked(r, handle)};
  });
}

void adopt_startup(ALCdevice *device, ALCcontext *context) {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (device) forget_device_locked(r, device);
  r.startup_device = device_serial_locked(r, device);
  if (context) forget_context_locked(r, context);
  r.startup_context = context_serial_locked(r, context);
}

void release_startup() {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  // A start-up serial of 0 matches nothing, as stored serials begin at 1.
  for (auto &entry : r.contexts) {
    if (entry.second.serial != r.startup_context) continue;
    ALCcontext *context = entry.first;
    alcDestroyContext(context);
    forget_context_locked(r, context);
    // The erase has invalidated the loop's iterator, so the loop must end here.
    break;
  }
  // The device comes second because OpenAL does not close a device that still has contexts.
  for (auto &entry : r.devices) {
    if (entry.second != r.startup_device) continue;
    ALCdevice *device = entry.first;
    alcCloseDevice(device);
    forget_device_locked(r, device);
    break;
  }
  // Zeroed so that a second call finds nothing to release.
  r.startup_context = r.startup_device = 0;
}

uint64_t current_context_serial() {
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return context_serial_locked(r, alcGetCurrentContext());
}

std::unique_lock<std::mutex> hold_switches() { return std::unique_lock<std::mutex>(registry().lock); }

// May add an entry for a context not seen before, so even this query changes the registry and
// needs the lock.
uint64_t current_context_serial_locked() {
  return context_serial_locked(registry(), alcGetCurrentContext());
}

bool context_alive_locked(uint64_t serial) {
  if (!serial) return false;
  // A linear search, because the map is arranged by pointer and the caller has just the serial.
  for (const auto &entry : registry().contexts)
    if (entry.second.serial == serial) return true;
  return false;
}

}  // namespace alc_handles
