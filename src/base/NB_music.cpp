// Streamed music (NB::Music, a thin wrapper around the stream player) and whole-file
// decoding for the scripts' own sound effects (NB.load_vorbis).
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdint>
#include <cstdio>

#include "NB.h"
#include "oggstreamer.h"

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

// The record of a receiver whose initialize has run; the others have no stream to act on.
static ogg_stream *open_stream_of(VALUE self) {
  auto *oggs = static_cast<ogg_stream *>(rb_check_typeddata(self, &music_type));
  if (oggs->open != 1) rb_raise(rb_eRuntimeError, "NB::Music object is not initialized");
  return oggs;
}

static VALUE rbnb_music_init(VALUE self, VALUE filename, VALUE loop) {
  auto *oggs = static_cast<ogg_stream *>(rb_check_typeddata(self, &music_type));
  // The conversion can run a script's to_str, which might initialize this same object, so it comes
  // before the check of open.
  const char *path = rb_string_value_cstr(&filename);
  // Opening again would orphan the playing stream and its refill timer.
  if (oggs->open == 1) rb_raise(rb_eRuntimeError, "NB::Music object is already initialized");
  // Only false turns looping off; nil counts as true here.
  ogg_stream_open(oggs, path, loop != Qfalse);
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
  ogg_stream *oggs = open_stream_of(self);
  ogg_stream_set_gain(oggs, static_cast<float>(rb_num2dbl(volume)));
  return volume;
}

namespace {

struct WholeFileDecode {
  OggVorbis_File vorbis;
  const char *path;
  VALUE samples;
};

VALUE decode_all(VALUE argument) {
  auto *job = reinterpret_cast<WholeFileDecode *>(argument);
  vorbis_info *info = ov_info(&job->vorbis, -1);
  ogg_int64_t frames = ov_pcm_total(&job->vorbis, -1);
  // Sized in 64 bits: a sample count beyond 32 bits must not wrap to a small buffer.
  if (!info || info->channels < 1 || frames < 0 || frames > LONG_MAX / 2 / info->channels)
    rb_raise(rb_eIOError, "Could not read %s", job->path);
  // Two bytes per sample: 44100 stereo frames give 44100 * 2 * 2 = 176400 bytes.
  long size = static_cast<long>(frames * info->channels * 2);
  job->samples = rb_str_new(nullptr, 0);
  rb_str_resize(job->samples, size);
  char *bytes = RSTRING_PTR(job->samples);
  long bytes_read = 0;
  while (bytes_read < size) {
    // One call returns only part of the data, hence the loop. The request is capped because the
    // length parameter is an int, and the arguments 0, 2, 1 ask for little-endian, 16-bit, signed
    // samples.
    long value = ov_read(&job->vorbis, bytes + bytes_read, static_cast<int>(
                             size - bytes_read < INT32_MAX ? size - bytes_read : INT32_MAX),
                         0, 2, 1, nullptr);
    if (value < 0) rb_raise(rb_eIOError, "Could not read %s", job->path);
    if (value == 0) break;  // the data ended before the length the stream announced
    bytes_read += value;
  }
  if (bytes_read < size) rb_str_resize(job->samples, bytes_read);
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
  job.path = rb_string_value_cstr(&filename);
  job.samples = Qnil;
  std::FILE *file = std::fopen(job.path, "rb");
  if (!file) rb_raise(rb_eIOError, "File not found: %s", job.path);
  if (ov_open(file, &job.vorbis, nullptr, 0) != 0) {
    // After a failed ov_open the file still belongs to the caller; after a successful one ov_clear
    // closes it.
    std::fclose(file);
    rb_raise(rb_eIOError, "Could not read %s", job.path);
  }
  // Rate and format are taken before decoding, since clear_decoder frees the info they come from.
  vorbis_info *info = ov_info(&job.vorbis, -1);
  VALUE rate = info ? LONG2NUM(info->rate) : INT2FIX(0);
  VALUE format = INT2FIX(info && info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
  VALUE samples = rb_ensure(decode_all, reinterpret_cast<VALUE>(&job), clear_decoder,
                            reinterpret_cast<VALUE>(&job));
  // Looked up at each call, so scripts must have defined the struct by then, with its first
  // members in the order samples, rate, format.
  VALUE sound_struct = rb_eval_string("NB::SoundStruct");
  return rb_struct_new(sound_struct, samples, rate, format);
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
