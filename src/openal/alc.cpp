// The ALC module: OpenAL devices and contexts for the scripts, held in ALC::ALCdevice and
// ALC::ALCcontext objects. Dropping an object neither closes nor destroys anything; a device
// or context that was closed or destroyed (through ALC or NB.exit) is never handed to OpenAL:
// using it raises RuntimeError (see alc_handles.h). A null handle (a failed open or create, no
// current context) is handed over: OpenAL answers it, and it names devices without opening one.
#include "rboal.h"

#include "al_rules.h"
#include "alc_handles.h"
#include "rbogl.h"

static VALUE mALC;
static VALUE cALCdevice;
static VALUE cALCcontext;

template <typename Ref> static size_t handle_size(const void *) { return sizeof(Ref); }

static const rb_data_type_t device_type = {
    "ALC::ALCdevice",
    {nullptr, RUBY_TYPED_DEFAULT_FREE, handle_size<AlcDeviceRef>, nullptr, {nullptr}},
    nullptr,
    nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY,
};

static const rb_data_type_t context_type = {
    "ALC::ALCcontext",
    {nullptr, RUBY_TYPED_DEFAULT_FREE, handle_size<AlcContextRef>, nullptr, {nullptr}},
    nullptr,
    nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY,
};

// Wrappers are made before OpenAL is asked for a handle, so that no handle is lost to a failed
// allocation; the handle is filled in afterwards.
static VALUE new_device(AlcDeviceRef **ref) {
  return TypedData_Make_Struct(cALCdevice, AlcDeviceRef, &device_type, *ref);
}
static VALUE new_context(AlcContextRef **ref) {
  return TypedData_Make_Struct(cALCcontext, AlcContextRef, &context_type, *ref);
}

// Only objects made by ALC pass (TypeError otherwise). Whether a handle is still open is the
// registry's to say (alc_handles), once every argument is converted.
static const NativeKind<AlcDeviceRef> device_kind{&device_type};
static const NativeKind<AlcContextRef> context_kind{&context_type};
using DeviceArg = NativeArg<AlcDeviceRef>;
using ContextArg = NativeArg<AlcContextRef>;

static AlcDeviceRef device_arg(VALUE arg) { return DeviceArg(arg, device_kind).get(); }
static AlcContextRef context_arg(VALUE arg) { return ContextArg(arg, context_kind).get(); }

static void check_device(AlcCheck state) {
  if (state == AlcCheck::released) rb_raise(rb_eRuntimeError, "ALC::ALCdevice was closed");
}
static void check_context(AlcCheck state) {
  if (state == AlcCheck::released) rb_raise(rb_eRuntimeError, "ALC::ALCcontext was destroyed");
}

// The attributes as key, value pairs, ended by a zero key and a zero value: OpenAL reads pairs,
// so an odd-length list still ends inside the array.
static VALUE alc_CreateContext(VALUE, VALUE dev, VALUE attrlist) {
  const DeviceArg device(dev, device_kind);
  if (!RB_TYPE_P(attrlist, T_ARRAY))
    rb_raise(rb_eTypeError, "type mismatch:%s", rb_obj_classname(attrlist));
  long len = RARRAY_LEN(attrlist);
  volatile VALUE holder = Qfalse;
  ALCint *attributes = al_scratch<ALCint>(&holder, len + 2);
  for (long i = 0; i < len + 2; ++i) attributes[i] = 0;
  // rb_ary_entry, not a raw slot read: a conversion may run script code that shrinks the array.
  for (long i = 0; i < len; ++i) attributes[i] = num2glint(rb_ary_entry(attrlist, i));
  if (long at = alc_refused_frequency_index(attributes); at >= 0)
    rb_raise(rb_eArgError, "ALC.CreateContext: frequency %d is not in 0..%d", attributes[at],
             kAlcMaxFrequency);
  AlcContextRef *made;
  VALUE result = new_context(&made);
  check_device(alc_handles::create_context(device.get(), attributes, made));
  rb_free_tmp_buffer(&holder);
  return result;
}

// 1 or 0 (an Integer, as OpenAL's boolean); nil makes no context current.
static VALUE alc_MakeContextCurrent(VALUE, VALUE alcHandle) {
  AlcContextRef context{nullptr, 0};
  if (!NIL_P(alcHandle)) context = context_arg(alcHandle);
  ALCboolean done = ALC_FALSE;
  check_context(alc_handles::make_current(NIL_P(alcHandle) ? nullptr : &context, &done));
  return INT2FIX(done ? 1 : 0);
}

template <AlcCheck (*Command)(const AlcContextRef &)>
static VALUE context_command(VALUE, VALUE alcHandle) {
  check_context(Command(context_arg(alcHandle)));
  return Qnil;
}

static constexpr auto alc_ProcessContext = &context_command<alc_handles::process_context>;
static constexpr auto alc_SuspendContext = &context_command<alc_handles::suspend_context>;
static constexpr auto alc_DestroyContext = &context_command<alc_handles::destroy_context>;

// OpenAL keeps the error of calls made without a device under the null device.
static VALUE alc_GetError(VALUE, VALUE dev) {
  AlcDeviceRef device = device_arg(dev);
  AlcCheck state = alc_handles::check(device);
  check_device(state);
  return INT2NUM(alcGetError(state == AlcCheck::ok ? device.device : nullptr));
}

static VALUE alc_GetCurrentContext(VALUE) {
  AlcContextRef *current;
  VALUE result = new_context(&current);
  *current = alc_handles::current_context();
  return result;
}

static VALUE alc_OpenDevice(VALUE, VALUE tokstr) {
  const char *name = StringValueCStr(tokstr);
  AlcDeviceRef *opened;
  VALUE result = new_device(&opened);
  *opened = alc_handles::open_device(name);
  RB_GC_GUARD(tokstr);
  return result;
}

static VALUE alc_CloseDevice(VALUE, VALUE dev) {
  check_device(alc_handles::close_device(device_arg(dev)));
  return Qnil;
}

static VALUE alc_GetContextsDevice(VALUE, VALUE context) {
  AlcContextRef handle = context_arg(context);
  AlcDeviceRef *device;
  VALUE result = new_device(&device);
  check_context(alc_handles::device_of(handle, device));
  return result;
}

static VALUE alc_GetString(VALUE, VALUE deviceHandle, VALUE token) {
  const DeviceArg checked(deviceHandle, device_kind);
  ALCenum param = num2glint(token);
  const AlcDeviceRef device = checked.get();
  check_device(alc_handles::check(device));
  return al_text_result(alcGetString(device.device, param));
}

// `size` entries, cleared first: OpenAL writes only what it has for the token, or nothing.
static VALUE alc_GetIntegerv(VALUE, VALUE deviceHandle, VALUE token, VALUE size) {
  const DeviceArg checked(deviceHandle, device_kind);
  ALCenum param = num2glint(token);
  int n = al_count_arg(size, "size");
  const AlcDeviceRef device = checked.get();
  check_device(alc_handles::check(device));
  VALUE result = rb_ary_new_capa(n);
  volatile VALUE holder = Qfalse;
  ALCint *values = al_scratch<ALCint>(&holder, n);
  for (int i = 0; i < n; ++i) values[i] = 0;
  alcGetIntegerv(device.device, param, n, values);
  for (int i = 0; i < n; ++i) rb_ary_push(result, INT2NUM(values[i]));
  rb_free_tmp_buffer(&holder);
  return result;
}

void Init_alc() {
  mALC = rb_define_module("ALC");
  cALCcontext = rb_define_class_under(mALC, "ALCcontext", rb_cObject);
  cALCdevice = rb_define_class_under(mALC, "ALCdevice", rb_cObject);
  rb_global_variable(&cALCcontext);
  rb_global_variable(&cALCdevice);
  // Objects come only from the ALC functions.
  rb_undef_alloc_func(cALCcontext);
  rb_undef_alloc_func(cALCdevice);

  static const AlFunction functions[] = {
      AL_F("CreateContext", 2, alc_CreateContext),
      AL_F("MakeContextCurrent", 1, alc_MakeContextCurrent),
      AL_F("ProcessContext", 1, alc_ProcessContext),
      AL_F("SuspendContext", 1, alc_SuspendContext),
      AL_F("DestroyContext", 1, alc_DestroyContext),
      AL_F("GetError", 1, alc_GetError),
      AL_F("GetCurrentContext", 0, alc_GetCurrentContext),
      AL_F("OpenDevice", 1, alc_OpenDevice),
      AL_F("CloseDevice", 1, alc_CloseDevice),
      AL_F("GetContextsDevice", 1, alc_GetContextsDevice),
      AL_F("GetString", 2, alc_GetString),
      AL_F("GetIntegerv", 3, alc_GetIntegerv),
  };
#define C(name) {#name, ALC_##name}
  static const AlConstant constants[] = {
      C(INVALID), C(FREQUENCY), C(REFRESH), C(SYNC), C(NO_ERROR), C(INVALID_DEVICE),
      C(INVALID_CONTEXT), C(INVALID_ENUM), C(INVALID_VALUE), C(OUT_OF_MEMORY),
      C(DEFAULT_DEVICE_SPECIFIER), C(DEVICE_SPECIFIER), C(EXTENSIONS), C(MAJOR_VERSION),
      C(MINOR_VERSION), C(ATTRIBUTES_SIZE), C(ALL_ATTRIBUTES), C(FALSE), C(TRUE),
  };
#undef C
  static_assert(sizeof functions / sizeof functions[0] == 12);
  static_assert(sizeof constants / sizeof constants[0] == 19);
  al_register(mALC, functions, constants);
}
