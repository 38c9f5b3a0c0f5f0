// Ogg Vorbis stream player: one OpenAL source per piece, refilled from an SDL timer.
//
// Threads: the script thread calls the public operations; SDL's timer thread runs
// timerCallback. Each stream has a lock, held by every operation and by the callback for
// its whole run. Timers are not handed the record: SDL 1.2 keeps calling a timer whose
// callback returned 0 when the timer list changed meanwhile, and a removed timer's callback
// may already be on its way. So each registered timer gets a ticket (never reused) that maps
// to its stream in one registry; a callback whose ticket is no longer there returns 0
// without touching anything. The registry lock also guards every stream's `timer` field,
// which lets one stream's callback forget the timers of all streams when it ends every
// refill with SDL_SetTimer(0, NULL).
//
// A stream's OpenAL names belong to the context that was current when it was opened; scripts
// may make another context current, or none, or destroy that one (see alc_handles.h). Every
// operation acts only while the stream's own context is current, and the refill holds context
// switches off for its whole run, so it never reaches a context that changes under it.
//
// Lock order: a stream's lock, then the context switch lock, then the registry lock, then
// SDL's own timer lock. Nothing takes a stream lock while holding either of the others.
#include "oggstreamer.h"

#include <AL/alc.h>
#include <SDL/SDL.h>

#include "alc_handles.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kBufferCount = 4;
constexpr int kFillBytes = 65536;
constexpr Uint32 kRefillMs = 10;
// A fill gives up after this many decode errors in a row, so that a decoder stuck on an
// error cannot keep the timer thread (and the stream's lock) forever.
constexpr int kDecodeErrorsInARow = 32;

}  // namespace

struct ogg_stream_guard {
  std::mutex lock;
  std::atomic<int> holders{1};  // the stream, plus each callback run that reached it
  uintptr_t live_ticket = 0;    // the ticket of the stream's timer; registry lock
  uint64_t context = 0;         // serial of the context the names belong to (0: none)
};

namespace {

struct TimerRegistry {
  std::mutex lock;
  std::unordered_map<uintptr_t, ogg_stream *> live;  // ticket -> stream
  uintptr_t next_ticket = 1;
};

// Never destroyed: SDL's timer thread may still look a ticket up while the process exits.
TimerRegistry &registry() {
  static TimerRegistry *instance = new TimerRegistry;
  return *instance;
}

void drop_guard(ogg_stream_guard *guard) {
  if (guard->holders.fetch_sub(1) == 1) delete guard;
}

// Registry lock held. Marks the stream as having no timer; the caller deals with SDL.
void forget_timer_locked(TimerRegistry &timers, ogg_stream *self) {
  timers.live.erase(self->guard->live_ticket);
  self->guard->live_ticket = 0;
  self->timer = nullptr;
}

// Registry lock held. Once SDL has been shut down (the engine's exit quits SDL, and with it
// every timer), no registered timer is left: forget them all without asking SDL.
void forget_timers_if_sdl_ended_locked(TimerRegistry &timers) {
  if (SDL_WasInit(SDL_INIT_TIMER) || timers.live.empty()) return;
  for (auto &entry : timers.live) {
    entry.second->guard->live_ticket = 0;
    entry.second->timer = nullptr;
  }
  timers.live.clear();
}

// Stream lock held. Removes the stream's refill timer if one is registered.
void remove_timer(ogg_stream *self) {
  TimerRegistry &timers = registry();
  std::lock_guard<std::mutex> hold(timers.lock);
  forget_timers_if_sdl_ended_locked(timers);
  if (!self->guard->live_ticket) return;
  SDL_RemoveTimer(self->timer);
  forget_timer_locked(timers, self);
}

Uint32 timerCallback(Uint32 interval, void *param);

// Stream lock held. Registers a fresh refill timer; a stream never has more than one.
void add_timer(ogg_stream *self) {
  TimerRegistry &timers = registry();
  std::lock_guard<std::mutex> hold(timers.lock);
  forget_timers_if_sdl_ended_locked(timers);
  if (self->guard->live_ticket) {
    SDL_RemoveTimer(self->timer);
    forget_timer_locked(timers, self);
  }
  uintptr_t ticket = timers.next_ticket++;
  SDL_TimerID id = SDL_AddTimer(kRefillMs, timerCallback, reinterpret_cast<void *>(ticket));
  if (!id) return;
  timers.live[ticket] = self;
  self->guard->live_ticket = ticket;
  self->timer = id;
}

// Stream lock held, from the stream's own callback: its timer ends itself by returning 0.
void end_own_timer(ogg_stream *self, uintptr_t ticket) {
  TimerRegistry &timers = registry();
  std::lock_guard<std::mutex> hold(timers.lock);
  if (self->guard->live_ticket == ticket) forget_timer_locked(timers, self);
}

// SDL_SetTimer(0, NULL) removes every timer added with SDL_AddTimer: every stream's refill
// ends, so every stream's bookkeeping must say so.
void end_every_refill() {
  TimerRegistry &timers = registry();
  std::lock_guard<std::mutex> hold(timers.lock);
  SDL_SetTimer(0, nullptr);
  for (auto &entry : timers.live) {
    entry.second->guard->live_ticket = 0;
    entry.second->timer = nullptr;
  }
  timers.live.clear();
}

bool ticket_is_live(uintptr_t ticket) {
  TimerRegistry &timers = registry();
  std::lock_guard<std::mutex> hold(timers.lock);
  return timers.live.count(ticket) != 0;
}

const char *ogg_error(int code) {
  switch (code) {
    case OV_EREAD: return "Ogg: Read from media.";
    case OV_EFAULT: return "Ogg: Internal logic fault (bug or heap/stack corruption.";
    case OV_ENOTVORBIS: return "Ogg: Not Vorbis data.";
    case OV_EBADHEADER: return "Ogg: Invalid Vorbis header.";
    case OV_EVERSION: return "Ogg: Vorbis version mismatch.";
    default: return "Ogg: Unknown Ogg error.";
  }
}

void al_error(ogg_stream *, int line) {
  switch (alGetError()) {
    case AL_INVALID_NAME: std::printf("AL: INVALID_NAME (%d)\n", line); break;
    case AL_INVALID_ENUM: std::printf("AL: INVALID_ENUM (%d)\n", line); break;
    case AL_INVALID_VALUE: std::printf("AL: INVALID_VALUE (%d)\n", line); break;
    case AL_INVALID_OPERATION: std::printf("AL: INVALID_OPERATION (%d)\n", line); break;
    case AL_OUT_OF_MEMORY: std::printf("AL: OUT_OF_MEMORY (%d)\n", line); break;
    default: break;
  }
}

size_t cb_read(void *ptr, size_t size, size_t nmemb, void *datasource) {
  auto *self = static_cast<ogg_stream *>(datasource);
  size_t remaining = static_cast<size_t>(self->data_length - self->seek_offset);
  size_t wanted = (size != 0 && nmemb > SIZE_MAX / size) ? SIZE_MAX : size * nmemb;
  size_t n = wanted < remaining ? wanted : remaining;
  if (n) std::memcpy(ptr, self->data + self->seek_offset, n);
  self->seek_offset += static_cast<int32_t>(n);
  return n;
}

int cb_seek(void *datasource, ogg_int64_t offset, int whence) {
  auto *self = static_cast<ogg_stream *>(datasource);
  // Worked out in 64 bits: an offset must not wrap around into the data.
  int64_t target;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = self->seek_offset + static_cast<int64_t>(offset); break;
    case SEEK_END: target = self->data_length + static_cast<int64_t>(offset); break;
    default:
      std::puts("Invalid whence enumerant");
      std::exit(1);
  }
  if (target < 0 || target > self->data_length) return -1;
  self->seek_offset = static_cast<int32_t>(target);
  return 0;
}

int cb_close(void *datasource) {
  auto *self = static_cast<ogg_stream *>(datasource);
  std::free(self->data);
  self->data = nullptr;
  return 0;
}

long cb_tell(void *datasource) { return static_cast<ogg_stream *>(datasource)->seek_offset; }

ALint source_state(ogg_stream *self) {
  // Without a current context nothing is written: the stream then counts as neither
  // playing nor stopped, so no operation acts on it.
  ALint state = 0;
  alGetSourcei(self->source, AL_SOURCE_STATE, &state);
  return state;
}

bool stream_playing(ogg_stream *self) { return source_state(self) == AL_PLAYING; }

bool stream_stopped(ogg_stream *self) {
  ALint state = source_state(self);
  return state == AL_STOPPED || state == AL_INITIAL;
}

// Decodes up to one fill into `buffer`. Returns 0, leaving `buffer` alone, when no data came.
int stream_read(ogg_stream *self, ALuint buffer) {
  char area[kFillBytes];
  int size = 0;
  int ends_of_data = 0;
  int errors_in_a_row = 0;
  while (size < kFillBytes) {
    int section;
    long result = ov_read(&self->oggStream, area + size, kFillBytes - size, 0, 2, 1, &section);
    if (result > 0) {
      size += static_cast<int>(result);
      errors_in_a_row = 0;
    } else if (result < 0) {
      std::printf("Ogg error: %s\n", ogg_error(static_cast<int>(result)));
      if (++errors_in_a_row == kDecodeErrorsInARow) break;
    } else {
      if (!self->loop) break;
      ov_raw_seek(&self->oggStream, 0);
      // A short buffer goes out now and the next fill starts at the top of the piece; an
      // empty one goes on from the top, unless the piece itself decodes to nothing.
      if (size > 0 || ++ends_of_data == 2) break;
    }
  }
  if (size == 0) {
    std::puts("stream end");
    return 0;
  }
  alBufferData(buffer, self->format, area, size, self->vorbisInfo->rate);
  al_error(self, __LINE__);
  return 1;
}

int stream_update(ogg_stream *self) {
  int active = 1;
  ALint processed = 0;
  alGetSourcei(self->source, AL_BUFFERS_PROCESSED, &processed);
  if (processed == kBufferCount) std::puts("All music buffers used up");
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(self->source, 1, &buffer);
    al_error(self, __LINE__);
    active = stream_read(self, buffer);
    if (active == 1) alSourceQueueBuffers(self->source, 1, &buffer);
  }
  al_error(self, __LINE__);
  return active;
}

// The operations below run with the stream's lock held.

bool on_own_context(ogg_stream *self) {
  return self->guard->context && alc_handles::current_context_serial() == self->guard->context;
}

int play_locked(ogg_stream *self) {
  if (!stream_stopped(self)) return 1;
  ALint processed = 0;
  alGetSourcei(self->source, AL_BUFFERS_PROCESSED, &processed);
  if (processed > 0) {
    ALuint dropped[kBufferCount];
    alSourceUnqueueBuffers(self->source, processed < kBufferCount ? processed : kBufferCount,
                           dropped);
  }
  int filled = 0;
  while (filled < kBufferCount && stream_read(self, self->buffers[filled])) ++filled;
  alSourceQueueBuffers(self->source, filled, self->buffers);
  alSourcePlay(self->source);
  add_timer(self);
  return 1;
}

void stop_locked(ogg_stream *self) {
  if (stream_stopped(self)) return;
  remove_timer(self);
  alSourceStop(self->source);
  ov_raw_seek(&self->oggStream, 0);
}

Uint32 refill_locked(ogg_stream *self, Uint32 interval, uintptr_t ticket) {
  int active = stream_update(self);
  if (!stream_playing(self)) {
    play_locked(self);
    std::puts("Ogg stream was interrupted. Stopping music.");
    end_every_refill();
  }
  if (active == 1) return interval;
  end_own_timer(self, ticket);
  return 0;
}

// While another context is current the refill waits (the source plays on what it has queued);
// once its own context is gone, the refill ends.
Uint32 refill_on_own_context(ogg_stream *self, Uint32 interval, uintptr_t ticket) {
  std::unique_lock<std::mutex> switches = alc_handles::hold_switches();
  uint64_t current = alc_handles::current_context_serial_locked();
  if (current && current == self->guard->context) return refill_locked(self, interval, ticket);
  if (alc_handles::context_alive_locked(self->guard->context)) return interval;
  end_own_timer(self, ticket);
  return 0;
}

Uint32 timerCallback(Uint32 interval, void *param) {
  uintptr_t ticket = reinterpret_cast<uintptr_t>(param);
  ogg_stream *self = nullptr;
  ogg_stream_guard *guard = nullptr;
  {
    TimerRegistry &timers = registry();
    std::lock_guard<std::mutex> hold(timers.lock);
    auto entry = timers.live.find(ticket);
    if (entry == timers.live.end()) return 0;
    self = entry->second;
    guard = self->guard;
    guard->holders.fetch_add(1);
  }
  Uint32 result = 0;
  {
    std::lock_guard<std::mutex> hold(guard->lock);
    // Stop, pause or release may have removed the timer while this run waited for the lock;
    // then the stream (perhaps freed by now) is not touched.
    if (ticket_is_live(ticket)) result = refill_on_own_context(self, interval, ticket);
  }
  drop_guard(guard);
  return result;
}

}  // namespace

int ogg_stream_open(ogg_stream *self, const char *path, int loop) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file) {
    std::puts("Could not open Ogg file.");
    std::exit(1);
  }
  self->seek_offset = 0;
  self->data = nullptr;
  self->data_length = 0;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  bool whole = length >= 0 && length <= INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0;
  if (whole) {
    self->data_length = static_cast<int32_t>(length);
    self->data = static_cast<unsigned char *>(std::malloc(length > 0 ? length : 1));
    whole = self->data &&
            std::fread(self->data, 1, static_cast<size_t>(length), file) ==
                static_cast<size_t>(length);
  }
  std::fclose(file);
  if (!whole) {
    // Never decode memory that was not filled from the file.
    std::free(self->data);
    self->data = nullptr;
    std::puts("Could not read Ogg file.");
    std::exit(1);
  }

  ov_callbacks callbacks = {cb_read, cb_seek, cb_close, cb_tell};
  int result = ov_open_callbacks(self, &self->oggStream, nullptr, 0, callbacks);
  if (result != 0) {
    std::printf("ov_open_callbacks() failed %s\n", path);
    std::puts(ogg_error(result));
    std::exit(1);
  }
  self->vorbisInfo = ov_info(&self->oggStream, -1);
  self->vorbisComment = ov_comment(&self->oggStream, -1);
  self->format = self->vorbisInfo->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

  // Zero names stand for "none" when no context is current and nothing gets generated.
  uint64_t context = alc_handles::current_context_serial();
  std::memset(self->buffers, 0, sizeof self->buffers);
  self->source = 0;
  alGenBuffers(kBufferCount, self->buffers);
  al_error(self, __LINE__);
  alGenSources(1, &self->source);
  al_error(self, __LINE__);
  self->loop = loop;

  // The music sits on the listener and ignores distance.
  alSource3f(self->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(self->source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  alSource3f(self->source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
  alSourcef(self->source, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(self->source, AL_SOURCE_RELATIVE, AL_TRUE);

  self->timer = nullptr;
  self->guard = new ogg_stream_guard;
  self->guard->context = context;
  self->open = 1;
  return 1;
}

int ogg_stream_play(ogg_stream *self) {
  if (!self->open) return 1;
  std::lock_guard<std::mutex> hold(self->guard->lock);
  if (!on_own_context(self)) return 1;
  return play_locked(self);
}

void ogg_stream_stop(ogg_stream *self) {
  if (!self->open) return;
  std::lock_guard<std::mutex> hold(self->guard->lock);
  if (!on_own_context(self)) return;
  stop_locked(self);
}

void ogg_stream_pause(ogg_stream *self) {
  if (!self->open) return;
  std::lock_guard<std::mutex> hold(self->guard->lock);
  if (!on_own_context(self) || !stream_playing(self)) return;
  alSourcePause(self->source);
  remove_timer(self);
}

void ogg_stream_resume(ogg_stream *self) {
  if (!self->open) return;
  std::lock_guard<std::mutex> hold(self->guard->lock);
  if (!on_own_context(self) || source_state(self) != AL_PAUSED) return;
  stream_update(self);
  add_timer(self);
  alSourcePlay(self->source);
}

void ogg_stream_release(ogg_stream *self) {
  if (!self->open) return;
  ogg_stream_guard *guard = self->guard;
  {
    std::lock_guard<std::mutex> hold(guard->lock);
    // Whatever the source's state (a looping stream that ran dry is stopped but still has
    // its timer), no refill may reach the stream from here on.
    remove_timer(self);
    // Names in a context that is not current stay there (they go when it is destroyed);
    // deleting them here would hit whatever has the same names in the current one.
    if (on_own_context(self)) {
      stop_locked(self);
      ALint queued = 0;
      alGetSourcei(self->source, AL_BUFFERS_QUEUED, &queued);
      for (ALint i = 0; i < queued; ++i) {
        ALuint buffer;
        alSourceUnqueueBuffers(self->source, 1, &buffer);
        al_error(self, __LINE__);
      }
      alDeleteSources(1, &self->source);
      al_error(self, __LINE__);
      alDeleteBuffers(kBufferCount, self->buffers);
      al_error(self, __LINE__);
    }
    ov_clear(&self->oggStream);
    self->open = 0;
    self->guard = nullptr;
  }
  // A callback run that is waiting for the lock still holds the guard; it finds its ticket
  // gone and leaves the stream alone.
  drop_guard(guard);
}

void ogg_stream_set_gain(ogg_stream *self, float gain) {
  if (!self->open) return;
  std::lock_guard<std::mutex> hold(self->guard->lock);
  if (on_own_context(self)) alSourcef(self->source, AL_GAIN, gain);
}
