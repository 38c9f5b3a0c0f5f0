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

// Reads the whole file and prepares decoder, buffers and source. Returns 1; a file that
// cannot be opened, read or decoded ends the process with status 1 after a message.
int ogg_stream_open(ogg_stream *self, const char *path, int loop);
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
