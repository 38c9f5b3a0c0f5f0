// Ogg Vorbis stream player: one OpenAL source per piece, refilled from an SDL timer.
//
// The compressed file is held in memory and decoded by vorbisfile through memory callbacks;
// four OpenAL buffers of 16-bit PCM circulate through the source's queue, and a 10 ms SDL
// timer (on SDL's timer thread) refills the ones the source has finished with. The player
// never calls the script interpreter.
#pragma once

#include <AL/al.h>
#include <SDL/SDL_timer.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>

// The stream's lock and refill-timer bookkeeping; private to the player.
struct ogg_stream_guard;

struct ogg_stream {
  unsigned char *data;        // the whole compressed file; freed by the close callback
  int32_t data_length;        // bytes in data
  int32_t seek_offset;        // read position of the memory callbacks, 0..data_length
  OggVorbis_File oggStream;   // decoder state
  vorbis_info *vorbisInfo;    // owned by the decoder
  vorbis_comment *vorbisComment;  // owned by the decoder
  ALuint buffers[4];
  ALuint source;
  ALenum format;              // AL_FORMAT_MONO16 for one channel, else AL_FORMAT_STEREO16
  int open;                   // 0 until ogg_stream_open succeeds
  int loop;                   // non-zero: the piece goes on from its start when it ends
  SDL_TimerID timer;          // the live refill timer, or null when none is registered
  ogg_stream_guard *guard;    // created by open, dropped by release
};

// Why ogg_stream_open refused a file.
enum class OggOpenError {
  none,
  cannot_open,  // fopen failed; system_error holds errno
  cannot_read,  // not read whole (a directory, a read error, larger than 2 GiB, no memory)
  not_vorbis,   // vorbisfile refused it; vorbis_code holds its result
};

struct OggOpenFailure {
  OggOpenError error = OggOpenError::none;
  int system_error = 0;
  int vorbis_code = 0;
};

// Reads the whole file and prepares decoder, buffers and source. Returns 1. A file that
// cannot be opened, read or decoded returns 0 with the reason in +failure+ (when given); the
// record then holds nothing and stays closed.
int ogg_stream_open(ogg_stream *self, const char *path, int loop, OggOpenFailure *failure = nullptr);

// The text for a vorbisfile error code, as the player prints it ("Ogg: Not Vorbis data.").
const char *ogg_error(int code);

// Decodes up to +length+ bytes of 16-bit signed little-endian interleaved samples into +out+
// from where the decoder stands. A damaged stretch (a hole in the data, a bad packet) is
// reported ("Ogg error: ...") and skipped, so decoding goes on as far as the data allows.
// Returns the byte count: 0 at the end of the data, or when the decoder keeps failing.
long ogg_read_pcm(OggVorbis_File *vorbis, char *out, int length);
// Starts a stopped (or never started) stream from where its decoder stands. Returns 1.
int ogg_stream_play(ogg_stream *self);
void ogg_stream_stop(ogg_stream *self);
void ogg_stream_pause(ogg_stream *self);
void ogg_stream_resume(ogg_stream *self);
// Stops the stream, frees its OpenAL names (when a context is current), the decoder and the
// file bytes. Call once, only on an open stream; the record itself belongs to the caller.
void ogg_stream_release(ogg_stream *self);
// The source's gain (AL_GAIN), at once, whether the stream plays or not.
void ogg_stream_set_gain(ogg_stream *self, float gain);

// Every operation acts only while the context that was current at open is current again:
// while scripts have another context current (or none), they do nothing and the refill waits.


// The decoding core alone, without a file, timers or a playing source, for tests and fuzzing.
// Hands `data` (`length` bytes from malloc, owned by the stream from here on) to vorbisfile
// through the player's memory callbacks, as open does. Returns vorbisfile's result: 0 when the
// stream is ready (ov_clear then frees `data`), else the error code, with `data` already freed.
int ogg_stream_open_decoder(ogg_stream *self, unsigned char *data, int32_t length, int loop);
// One fill of `buffer` exactly as the refill makes it; returns 0 when no data came.
int ogg_stream_fill(ogg_stream *self, ALuint buffer);
