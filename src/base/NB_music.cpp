// Streamed music (NB::Music, a thin wrapper around the stream player) and whole-file
// decoding for the scripts' own sound effects (NB.load_vorbis).
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdint>
#include <cstdio>

#include "NB.h"
#include "native_object.h"
#include "oggstreamer.h"
#include "records.h"

// Gives scripts two ways to sound: a class whose objects each own one ogg_stream record, and a
// function that decodes a whole Vorbis file into a String of 16-bit samples. The record's open
// field ties the class together: allocation sets it to 0, and playback calls, the size report and
// the release of the stream all act only when it is 1. Decoding runs under rb_ensure, so the
// decoder and its file are released even when an error is raised midway. Init_NBmusic needs
// rbnb_mNB to be defined already, since everything is registered under it.
VALUE rbnb_cMusic = Qnil;

// Runs during garbage collection because of RUBY_TYPED_FREE_IMMEDIATELY, so nothing called from
// here may create Ruby objects or raise. The stream goes first, as it lives inside the record
// freed after it.
static void rbnb_music_free(void *record) {
  auto *oggs = static_cast<ogg_stream *>(record);
  if (oggs->open == 1) ogg_stream_release(oggs);
  ruby_xfree(oggs);
}

static size_t rbnb_music_size(const void *record) {
  // The data fields may be read only once open is 1, because allocation leaves them uninitialized.
  auto *oggs = static_cast<const ogg_stream *>(record);
  return sizeof(ogg_stream) + (oggs->open == 1 && oggs->data ? oggs->data_length : 0);
}

static const rb_data_type_t music_type = {
    "NB::Music",
    {nullptr, rbnb_music_free, rbnb_music_size, nullptr, {nullptr}},
    nullptr,
    nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY,
};

static VALUE rbnb_music_alloc(VALUE klass) {
  auto *oggs = static_cast<ogg_stream *>(ruby_xmalloc(sizeof(ogg_stream)));
  // ruby_xmalloc does not clear memory, so this is the one field with a known value until the
  // stream is opened. Without it the collector could release a stream that never existed.
  oggs->open = 0;
  return TypedData_Wrap_Struct(klass, &music_type, oggs);
}

// Receivers whose initialize has run; the others have no stream to act on.
static const NativeKind<ogg_stream> music_kind{
    &music_type, [](const ogg_stream &oggs) { return oggs.open == 1; }, "NB::Music object is not initialized"};

static ogg_stream *open_stream_of(VALUE self) { return &NativeArg<ogg_stream>(self, music_kind).get(); }

// A file the player refused: an IOError the scripts can rescue, naming the file.
[[noreturn]] static void raise_open_failure(const OggOpenFailure &failure, const char *path) {
  switch (failure.error) {
    case OggOpenError::cannot_open:
      rb_raise(rb_eIOError, "Could not open Ogg file. (%s: %s)", path, std::strerror(failure.system_error));
    case OggOpenError::cannot_read:
      if (failure.system_error)
        rb_raise(rb_eIOError, "Could not read Ogg file. (%s: %s)", path, std::strerror(failure.system_error));
      rb_raise(rb_eIOError, "Could not read Ogg file. (%s)", path);
    case OggOpenError::not_vorbis:
    case OggOpenError::none:
      break;
  }
  rb_raise(rb_eIOError, "ov_open_callbacks() failed %s\n%s", path, ogg_error(failure.vorbis_code));
}

static VALUE rbnb_music_init(VALUE self, VALUE filename, VALUE loop) {
  const NativeArg<ogg_stream> music(self, music_kind, NativeCheck::any);
  const char *path = rb_string_value_cstr(&filename);
  ogg_stream *oggs = &music.any();
  // Opening again would orphan the playing stream and its refill timer.
  if (oggs->open == 1) rb_raise(rb_eRuntimeError, "NB::Music object is already initialized");
  OggOpenFailure failure;
  if (!ogg_stream_open(oggs, path, loop != Qfalse, &failure)) raise_open_failure(failure, path);
  RB_GC_GUARD(filename);
  return self;
}

static VALUE rbnb_music_play(VALUE self) {
  ogg_stream_play(open_stream_of(self));
  return Qnil;
}

static VALUE rbnb_music_stop(VALUE self) {
  ogg_stream_stop(open_stream_of(self));
  return Qnil;
}

static VALUE rbnb_music_pause(VALUE self) {
  ogg_stream_pause(open_stream_of(self));
  return Qnil;
}

static VALUE rbnb_music_resume(VALUE self) {
  ogg_stream_resume(open_stream_of(self));
  return Qnil;
}

static VALUE rbnb_music_volume(VALUE self, VALUE volume) {
  // Converted first: to_f is script code, which runs before the stream is looked at.
  float gain = static_cast<float>(rb_num2dbl(volume));
  ogg_stream_set_gain(open_stream_of(self), gain);
  return volume;
}

namespace {

struct WholeFileDecode {
  OggVorbis_File vorbis;
  VALUE samples;
};

// The decoded size the stream announces is only where the String starts: a damaged file may
// claim any length. Beyond this the String grows as the samples come.
constexpr long kLargestFirstAllocation = 64L << 20;

// Decodes from start to end as far as the data allows, the way the music player does:
// damaged stretches are skipped, and a stream that ends early (or late) gives what it holds.
VALUE decode_all(VALUE argument) {
  auto *job = reinterpret_cast<WholeFileDecode *>(argument);
  ogg_int64_t announced = ov_pcm_total(&job->vorbis, -1);
  vorbis_info *info = ov_info(&job->vorbis, -1);
  long capacity = 65536;
  if (info && info->channels > 0 && announced > 0)
    capacity = announced < kLargestFirstAllocation / 2 / info->channels
                   ? static_cast<long>(announced * info->channels * 2)
                   : kLargestFirstAllocation;
  job->samples = rb_str_buf_new(capacity);
  long length = 0;
  for (;;) {
    if (length == capacity) {
      if (capacity > LONG_MAX / 2) break;
      capacity *= 2;
      rb_str_modify_expand(job->samples, capacity - length);
    }
    long room = capacity - length;
    long value = ogg_read_pcm(&job->vorbis, RSTRING_PTR(job->samples) + length,
                              static_cast<int>(room < INT32_MAX ? room : INT32_MAX));
    if (value <= 0) break;
    length += value;
    rb_str_set_len(job->samples, length);
  }
  rb_str_resize(job->samples, length);  // gives back the room that was not needed
  return job->samples;
}

// Closes the file as well (ov_open hands it to the decoder).
VALUE clear_decoder(VALUE argument) {
  ov_clear(&reinterpret_cast<WholeFileDecode *>(argument)->vorbis);
  return Qnil;
}

}  // namespace

static VALUE rbnb_load_vorbis(VALUE, VALUE filename) {
  WholeFileDecode job{};
  const char *path = rb_string_value_cstr(&filename);
  job.samples = Qnil;
  std::FILE *file = std::fopen(path, "rb");
  if (!file) rb_raise(rb_eIOError, "File not found: %s", path);
  if (ov_open(file, &job.vorbis, nullptr, 0) != 0) {
    std::fclose(file);
    rb_raise(rb_eIOError, "Could not read %s", path);
  }
  vorbis_info *info = ov_info(&job.vorbis, -1);
  VALUE rate = info ? LONG2NUM(info->rate) : INT2FIX(0);
  VALUE format = INT2FIX(info && info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
  VALUE samples = rb_ensure(decode_all, reinterpret_cast<VALUE>(&job), clear_decoder,
                            reinterpret_cast<VALUE>(&job));
  RB_GC_GUARD(filename);
  VALUE sound_struct = rb_eval_string("NB::SoundStruct");
  const VALUE values[] = {samples, rate, format};
  return nb_new_record(sound_struct, "NB::SoundStruct", 3, values);
}

void Init_NBmusic() {
  rbnb_cMusic = rb_define_class_under(rbnb_mNB, "Music", rb_cObject);
  // Registers the variable's address with the collector, which does not scan C++ globals by
  // itself.
  rb_global_variable(&rbnb_cMusic);
  rb_define_alloc_func(rbnb_cMusic, rbnb_music_alloc);
  rb_define_method(rbnb_cMusic, "initialize", RUBY_METHOD_FUNC(rbnb_music_init), 2);
  rb_define_method(rbnb_cMusic, "play", RUBY_METHOD_FUNC(rbnb_music_play), 0);
  rb_define_method(rbnb_cMusic, "stop", RUBY_METHOD_FUNC(rbnb_music_stop), 0);
  rb_define_method(rbnb_cMusic, "pause", RUBY_METHOD_FUNC(rbnb_music_pause), 0);
  rb_define_method(rbnb_cMusic, "resume", RUBY_METHOD_FUNC(rbnb_music_resume), 0);
  rb_define_method(rbnb_cMusic, "volume=", RUBY_METHOD_FUNC(rbnb_music_volume), 1);
  rb_define_module_function(rbnb_mNB, "load_vorbis", RUBY_METHOD_FUNC(rbnb_load_vorbis), 1);
}
