// Script objects that hold a native record (typed data: a GLU object, an OpenAL device, a font
// face, a sprite batch, a music stream), and the one way a binding reaches the record.
//
// THE RULE: fetch a record only after every argument of the call is converted.
//
// Converting an argument (to_int, to_f, to_str, to_ary, a settings Hash's default block) runs
// script code, and script code may delete the object's native part (GLU.DeleteTess,
// ALC.CloseDevice), open it again (initialize, initialize_copy) or run the collector. A pointer
// into a record taken before a conversion may point at freed memory by the time it is used.
// So every function that takes such an object has three steps:
//
//   VALUE face_glyph(VALUE self, VALUE code_point) {
//     const NativeArg<FaceBox> face(self, face_kind);    // 1. class checked, in argument order
//     const uint32_t code = code_point_arg(code_point);  // 2. every conversion (runs scripts)
//     return glyph_result(face.get(), code);             // 3. record fetched, checked live, used
//   }
//
// After get(), nothing may run script code until the native call is done: no conversion,
// rb_funcall, yield or rb_protect. Results are made from what the call gave back. A call that
// must run script code while it uses a record (GLU's tessellator callbacks) marks the record
// busy itself, and everything that would free or re-open it refuses while it is busy.
//
// Methods that re-open a live record (initialize, initialize_copy) either refuse, or build the
// new native part completely before they swap it in, so that no call sees half of one.
//
// The same holds for a String argument's bytes, which a conversion may resize or free: its
// RSTRING_PTR and RSTRING_LEN are read after the last conversion (as the GL and AL bindings do).
//
// Nothing outside this header calls rb_check_typeddata, RTYPEDDATA_DATA or DATA_PTR
// (tests/unit/native_object_test.cpp holds the sources to that).
#pragma once

#include <ruby.h>

template <typename Record> struct NativeKind {
  const rb_data_type_t *type;
  // Whether the record still holds its native part (null: always); when it does not, get()
  // raises RuntimeError with `gone`.
  bool (*live)(const Record &) = nullptr;
  const char *gone = "the native object was released";
};

// What NativeArg checks when it is made: the class alone (for what opens or deletes a record), or
// also that the record is live, so that a released object is reported before any conversion
// error of a later argument. get() checks again either way.
enum class NativeCheck { live, any };

template <typename Record> class NativeArg {
 public:
  // Checks the object now (TypeError for anything of another class; RuntimeError for a record
  // that is not live, unless `check` is any); runs no script code.
  NativeArg(VALUE object, const NativeKind<Record> &kind, NativeCheck check = NativeCheck::live)
      : object_(object), kind_(kind) {
    rb_check_typeddata(object, kind.type);
    if (check == NativeCheck::live) get();
  }

  // The record, checked live. Only after the last conversion (see above).
  Record &get() const {
    Record &record = any();
    if (kind_.live && !kind_.live(record)) rb_raise(rb_eRuntimeError, "%s", kind_.gone);
    return record;
  }

  // The record whether live or not: for what opens, deletes or asks about its native part.
  // The same rule holds.
  Record &any() const { return *static_cast<Record *>(RTYPEDDATA_DATA(object_)); }

  VALUE value() const { return object_; }

 private:
  VALUE object_;
  const NativeKind<Record> &kind_;
};
