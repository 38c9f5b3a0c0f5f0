// The AL module: OpenAL sources, buffers and the listener for the scripts. Every script
// function converts its arguments left to right (a failed conversion raises before OpenAL is
// called), calls one OpenAL function on the current context and converts the result back.
// OpenAL's own errors are left for AL.GetError.
#include "rboal.h"

#include <tuple>
#include <type_traits>

#include <AL/al.h>

#include "al_rules.h"
#include "rbogl.h"

static VALUE mAL;

// ---------------------------------------------------------------------------------------
// Results

static inline VALUE al_result(ALboolean value) { return value ? Qtrue : Qfalse; }
static inline VALUE al_result(ALint value) { return INT2NUM(value); }
static inline VALUE al_result(ALfloat value) { return DBL2NUM(value); }
static inline VALUE al_result(ALdouble value) { return DBL2NUM(value); }
static inline VALUE al_result(const ALchar *text) { return al_text_result(text); }

// ---------------------------------------------------------------------------------------
// Scalar calls, generated from the OpenAL prototype: each parameter is converted by its type
// as in the GL binding. The braced initialiser fixes the left-to-right order.

template <typename> using value_for = VALUE;

template <auto Fn, typename Signature = decltype(Fn)> struct ALCall;
template <auto Fn, typename R, typename... P> struct ALCall<Fn, R (*)(P...)> {
  static VALUE call(VALUE, value_for<P>... args) {
    std::tuple<P...> converted{gl_arg<P>(args)...};
    if constexpr (std::is_void_v<R>) {
      std::apply(Fn, converted);
      return Qnil;
    } else {
      return al_result(std::apply(Fn, converted));
    }
  }
};

// Newer OpenAL Soft headers (the Windows build's) declare the functions noexcept.
template <auto Fn, typename R, typename... P>
struct ALCall<Fn, R (*)(P...) noexcept> : ALCall<Fn, R (*)(P...)> {};

#define AL_CALL(name) static constexpr auto al_##name = &ALCall<al##name>::call;

AL_CALL(Enable) AL_CALL(Disable) AL_CALL(IsEnabled) AL_CALL(GetString) AL_CALL(GetBoolean)
AL_CALL(GetInteger) AL_CALL(GetDouble) AL_CALL(GetError)
AL_CALL(Listenerf) AL_CALL(Listeneri) AL_CALL(Listener3f)
AL_CALL(IsSource) AL_CALL(Sourcei) AL_CALL(Sourcef) AL_CALL(Source3f)
AL_CALL(SourcePlay) AL_CALL(SourcePause) AL_CALL(SourceRewind) AL_CALL(SourceStop)
AL_CALL(IsBuffer) AL_CALL(DopplerFactor) AL_CALL(DopplerVelocity) AL_CALL(DistanceModel)

// ---------------------------------------------------------------------------------------
// Getters. OpenAL writes nothing when it reports an error (no context, a bad name or
// parameter): the value then reads as zero.

template <typename T, void (*Get)(ALenum, T *)>
static VALUE listener_getter(VALUE, VALUE arg_pname) {
  ALenum pname = num2glint(arg_pname);
  T value = 0;
  Get(pname, &value);
  return al_result(value);
}

template <typename T, void (*Get)(ALuint, ALenum, T *)>
static VALUE object_getter(VALUE, VALUE arg_name, VALUE arg_pname) {
  ALuint name = num2gluint(arg_name);
  ALenum pname = num2glint(arg_pname);
  T value = 0;
  Get(name, pname, &value);
  return al_result(value);
}

static constexpr auto al_GetListeneri = &listener_getter<ALint, alGetListeneri>;
static constexpr auto al_GetListenerf = &listener_getter<ALfloat, alGetListenerf>;
static constexpr auto al_GetSourcei = &object_getter<ALint, alGetSourcei>;
static constexpr auto al_GetSourcef = &object_getter<ALfloat, alGetSourcef>;
static constexpr auto al_GetBufferi = &object_getter<ALint, alGetBufferi>;
static constexpr auto al_GetBufferf = &object_getter<ALfloat, alGetBufferf>;

static VALUE al_GetListener3f(VALUE, VALUE arg_pname) {
  ALenum pname = num2glint(arg_pname);
  ALfloat values[3] = {0.0f, 0.0f, 0.0f};
  alGetListener3f(pname, &values[0], &values[1], &values[2]);
  return rb_ary_new_from_args(3, DBL2NUM(values[0]), DBL2NUM(values[1]), DBL2NUM(values[2]));
}

// ---------------------------------------------------------------------------------------
// Arrays. Temporary native arrays live in interpreter-owned scratch space (see al_scratch):
// an element that fails to convert raises and leaves nothing behind.

static long array_length(VALUE arg) {
  if (!RB_TYPE_P(arg, T_ARRAY)) rb_raise(rb_eTypeError, "type mismatch:%s", rb_obj_classname(arg));
  long len = RARRAY_LEN(arg);
  if (len > INT32_MAX) rb_raise(rb_eArgError, "array length:%ld", len);
  return len;
}

// The floats of a vector parameter. OpenAL reads as many as the parameter takes, whatever the
// Array's length: too few is an error, and the array has room for the most any parameter reads.
static const ALfloat *float_vector(VALUE values, ALenum pname, volatile VALUE *holder) {
  long len = array_length(values);
  if (len < al_float_values_read(pname)) rb_raise(rb_eArgError, "array length:%ld", len);
  long slots = len > kAlVectorSlots ? len : kAlVectorSlots;
  ALfloat *floats = al_scratch<ALfloat>(holder, slots);
  for (long i = 0; i < slots; ++i) floats[i] = 0.0f;
  // rb_ary_entry, not a raw slot read: a conversion may run script code that shrinks the array.
  for (long i = 0; i < len; ++i) floats[i] = num2glfloat(rb_ary_entry(values, i));
  return floats;
}

static ALuint *name_list(VALUE names, ALsizei *count, volatile VALUE *holder) {
  long len = array_length(names);
  ALuint *list = al_scratch<ALuint>(holder, len);
  for (long i = 0; i < len; ++i) list[i] = num2gluint(rb_ary_entry(names, i));
  *count = static_cast<ALsizei>(len);
  return list;
}

static VALUE al_Listenerfv(VALUE, VALUE arg_pname, VALUE arg_param) {
  ALenum pname = num2glint(arg_pname);
  volatile VALUE holder = Qfalse;
  const ALfloat *values = float_vector(arg_param, pname, &holder);
  alListenerfv(pname, values);
  rb_free_tmp_buffer(&holder);
  return Qnil;
}

static VALUE al_Sourcefv(VALUE, VALUE arg_sid, VALUE arg_param, VALUE arg_values) {
  ALuint sid = num2gluint(arg_sid);
  ALenum pname = num2glint(arg_param);
  volatile VALUE holder = Qfalse;
  const ALfloat *values = float_vector(arg_values, pname, &holder);
  alSourcefv(sid, pname, values);
  rb_free_tmp_buffer(&holder);
  return Qnil;
}

// Everything that can raise comes first (the result Array included), so that names OpenAL
// made are always handed to the script. Names OpenAL refuses to make read as 0.
template <void (*Generate)(ALsizei, ALuint *)>
static VALUE generate_names(VALUE, VALUE arg_n) {
  int n = al_count_arg(arg_n, "count");
  VALUE result = rb_ary_new_capa(n);
  volatile VALUE holder = Qfalse;
  ALuint *names = al_scratch<ALuint>(&holder, n);
  for (int i = 0; i < n; ++i) names[i] = 0;
  Generate(n, names);
  for (int i = 0; i < n; ++i) rb_ary_push(result, INT2NUM(static_cast<ALint>(names[i])));
  rb_free_tmp_buffer(&holder);
  return result;
}

static constexpr auto al_GenSources = &generate_names<alGenSources>;
static constexpr auto al_GenBuffers = &generate_names<alGenBuffers>;

template <void (*Delete)(ALsizei, const ALuint *)>
static VALUE delete_names(VALUE, VALUE arg_names) {
  volatile VALUE holder = Qfalse;
  ALsizei count;
  const ALuint *names = name_list(arg_names, &count, &holder);
  Delete(count, names);
  rb_free_tmp_buffer(&holder);
  return Qnil;
}

static constexpr auto al_DeleteSources = &delete_names<alDeleteSources>;
static constexpr auto al_DeleteBuffers = &delete_names<alDeleteBuffers>;

static VALUE al_SourceQueueBuffers(VALUE, VALUE arg_sid, VALUE arg_buffers) {
  ALuint sid = num2gluint(arg_sid);
  volatile VALUE holder = Qfalse;
  ALsizei count;
  const ALuint *names = name_list(arg_buffers, &count, &holder);
  alSourceQueueBuffers(sid, count, names);
  rb_free_tmp_buffer(&holder);
  return Qnil;
}

// The Array's length is the number of processed buffers to take off the queue. OpenAL writes
// the names it removed over the temporary array, which is dropped.
static VALUE al_SourceUnqueueBuffers(VALUE, VALUE arg_sid, VALUE arg_buffers) {
  ALuint sid = num2gluint(arg_sid);
  volatile VALUE holder = Qfalse;
  ALsizei count;
  ALuint *names = name_list(arg_buffers, &count, &holder);
  alSourceUnqueueBuffers(sid, count, names);
  rb_free_tmp_buffer(&holder);
  return Qnil;
}

// OpenAL reads `size` bytes: they must all lie within the String. The length is checked after
// every conversion, since a conversion may run script code that changes the String.
static VALUE al_BufferData(VALUE, VALUE arg_buffer, VALUE arg_format, VALUE arg_data,
                           VALUE arg_size, VALUE arg_freq) {
  ALuint buffer = num2gluint(arg_buffer);
  ALenum format = num2glint(arg_format);
  StringValue(arg_data);
  ALsizei size = num2glint(arg_size);
  ALsizei freq = num2glint(arg_freq);
  switch (al_check_data_size(size, RSTRING_LEN(arg_data))) {
    case AlSizeCheck::negative: rb_raise(rb_eArgError, "negative size:%d", size);
    case AlSizeCheck::beyond_data: rb_raise(rb_eArgError, "string length:%ld", RSTRING_LEN(arg_data));
    case AlSizeCheck::ok: break;
  }
  alBufferData(buffer, format, RSTRING_PTR(arg_data), size, freq);
  RB_GC_GUARD(arg_data);
  return Qnil;
}

// ---------------------------------------------------------------------------------------
// Registration

void Init_al() {
  static const AlFunction functions[] = {
      AL_F("Enable", 1, al_Enable),
      AL_F("Disable", 1, al_Disable),
      AL_F("IsEnabled", 1, al_IsEnabled),
      AL_F("GetString", 1, al_GetString),
      AL_F("GetBoolean", 1, al_GetBoolean),
      AL_F("GetInteger", 1, al_GetInteger),
      AL_F("GetDouble", 1, al_GetDouble),
      AL_F("GetError", 0, al_GetError),
      AL_F("Listenerf", 2, al_Listenerf),
      AL_F("Listeneri", 2, al_Listeneri),
      AL_F("Listener3f", 4, al_Listener3f),
      AL_F("Listenerfv", 2, al_Listenerfv),
      AL_F("GetListeneri", 1, al_GetListeneri),
      AL_F("GetListenerf", 1, al_GetListenerf),
      AL_F("GetListener3f", 1, al_GetListener3f),
      AL_F("GenSources", 1, al_GenSources),
      AL_F("DeleteSources", 1, al_DeleteSources),
      AL_F("IsSource", 1, al_IsSource),
      AL_F("Sourcei", 3, al_Sourcei),
      AL_F("Sourcef", 3, al_Sourcef),
      AL_F("Source3f", 5, al_Source3f),
      AL_F("Sourcefv", 3, al_Sourcefv),
      AL_F("GetSourcei", 2, al_GetSourcei),
      AL_F("GetSourcef", 2, al_GetSourcef),
      AL_F("SourcePlay", 1, al_SourcePlay),
      AL_F("SourcePause", 1, al_SourcePause),
      AL_F("SourceRewind", 1, al_SourceRewind),
      AL_F("SourceStop", 1, al_SourceStop),
      AL_F("GenBuffers", 1, al_GenBuffers),
      AL_F("DeleteBuffers", 1, al_DeleteBuffers),
      AL_F("IsBuffer", 1, al_IsBuffer),
      AL_F("BufferData", 5, al_BufferData),
      AL_F("GetBufferi", 2, al_GetBufferi),
      AL_F("GetBufferf", 2, al_GetBufferf),
      AL_F("SourceQueueBuffers", 2, al_SourceQueueBuffers),
      AL_F("SourceUnqueueBuffers", 2, al_SourceUnqueueBuffers),
      AL_F("DopplerFactor", 1, al_DopplerFactor),
      AL_F("DopplerVelocity", 1, al_DopplerVelocity),
      AL_F("DistanceModel", 1, al_DistanceModel),
  };
#define C(name) {#name, AL_##name}
  static const AlConstant constants[] = {
      C(INVALID), C(NONE), C(FALSE), C(TRUE), C(SOURCE_TYPE), C(SOURCE_RELATIVE),
      C(CONE_INNER_ANGLE), C(CONE_OUTER_ANGLE), C(PITCH), C(POSITION), C(DIRECTION), C(VELOCITY),
      C(LOOPING), C(BUFFER), C(GAIN), C(MIN_GAIN), C(MAX_GAIN), C(ORIENTATION), C(SOURCE_STATE),
      C(INITIAL), C(PLAYING), C(PAUSED), C(STOPPED), C(BUFFERS_QUEUED), C(BUFFERS_PROCESSED),
      C(PENDING), C(PROCESSED), C(FORMAT_MONO8), C(FORMAT_MONO16), C(FORMAT_STEREO8),
      C(FORMAT_STEREO16), C(REFERENCE_DISTANCE), C(ROLLOFF_FACTOR), C(CONE_OUTER_GAIN),
      C(MAX_DISTANCE), C(FREQUENCY), C(BITS), C(CHANNELS), C(SIZE), C(UNUSED), C(NO_ERROR),
      C(INVALID_NAME), C(INVALID_VALUE), C(OUT_OF_MEMORY), C(VENDOR), C(VERSION), C(RENDERER),
      C(EXTENSIONS), C(DOPPLER_FACTOR), C(DOPPLER_VELOCITY), C(DISTANCE_MODEL),
      C(INVERSE_DISTANCE), C(INVERSE_DISTANCE_CLAMPED), C(INVALID_ENUM), C(INVALID_OPERATION),
  };
#undef C
  static_assert(sizeof functions / sizeof functions[0] == 39);
  static_assert(sizeof constants / sizeof constants[0] == 55);

  mAL = rb_define_module("AL");
  al_register(mAL, functions, constants);
}
