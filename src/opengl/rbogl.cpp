#include "rbogl.h"


template <typename T, typename Convert>
static int ary2c(VALUE arg, T *cary, int maxlen, Convert convert) {
  VALUE ary = rb_Array(arg);
  long len = RARRAY_LEN(ary);
  long count = (maxlen > 0 && maxlen < len) ? maxlen : len;
  // rb_ary_entry, not a raw slot read: a conversion may run script code that shrinks the array.
  for (long i = 0; i < count; ++i) cary[i] = convert(rb_ary_entry(ary, i));
  RB_GC_GUARD(ary);
  return static_cast<int>(count);
}

int ary2cint(VALUE arg, GLint *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2glint); }
int ary2cflt(VALUE arg, GLfloat *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2glfloat); }
int ary2cdbl(VALUE arg, GLdouble *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2gldouble); }

// Depth first with an explicit stack, so that deep nesting cannot exhaust the C stack. The
// arrays being walked are kept in a script Array (visible to the collector, which may move
// objects only it references) and, once nesting appears, in an identity hash that detects an
// array reached again from inside itself.
void mary2ary(VALUE src, VALUE ary) {
  // Positions live in a script Array too: no native allocation may be pending when a
  // conversion or the recursion check raises (the interpreter unwinds with longjmp).
  VALUE path = rb_ary_new();
  VALUE positions = rb_ary_new();
  VALUE on_path = Qnil;
  VALUE view = rb_Array(src);
  if (view == ary) rb_raise(rb_eArgError, "tried to flatten recursive array");
  rb_ary_push(path, view);
  rb_ary_push(positions, INT2FIX(0));
  while (RARRAY_LEN(positions) > 0) {
    long depth = RARRAY_LEN(positions) - 1;
    VALUE current = rb_ary_entry(path, depth);
    long position = FIX2LONG(rb_ary_entry(positions, depth));
    if (position >= RARRAY_LEN(current)) {
      if (!NIL_P(on_path)) rb_hash_delete(on_path, current);
      rb_ary_pop(path);
      rb_ary_pop(positions);
      continue;
    }
    rb_ary_store(positions, depth, LONG2FIX(position + 1));
    VALUE element = rb_ary_entry(current, position);
    if (!RB_TYPE_P(element, T_ARRAY)) {
      rb_ary_push(ary, element);
      continue;
    }
    if (NIL_P(on_path)) {
      on_path = rb_funcall(rb_hash_new(), rb_intern("compare_by_identity"), 0);
      rb_hash_aset(on_path, ary, Qtrue);
      for (long i = 0; i < RARRAY_LEN(path); ++i) rb_hash_aset(on_path, rb_ary_entry(path, i), Qtrue);
    }
    if (RTEST(rb_hash_lookup2(on_path, element, Qfalse)))
      rb_raise(rb_eArgError, "tried to flatten recursive array");
    rb_hash_aset(on_path, element, Qtrue);
    rb_ary_push(path, element);
    rb_ary_push(positions, INT2FIX(0));
  }
  RB_GC_GUARD(path);
  RB_GC_GUARD(positions);
  RB_GC_GUARD(on_path);
}

void ary2cmat4x4(VALUE ary, GLdouble cary[16]) {
  for (int i = 0; i < 16; ++i) cary[i] = 0.0;
  VALUE view = rb_Array(ary);
  if (RARRAY_LEN(view) == 0) return;
  if (!RB_TYPE_P(rb_ary_entry(view, 0), T_ARRAY)) {
    ary2cdbl(view, cary, 16);
    return;
  }
  for (long i = 0; i < 4 && i < RARRAY_LEN(view); ++i) {
    VALUE column = rb_Array(rb_ary_entry(view, i));
    for (long j = 0; j < 4 && j < RARRAY_LEN(column); ++j)
      cary[4 * i + j] = num2gldouble(rb_ary_entry(column, j));
    RB_GC_GUARD(column);
  }
  RB_GC_GUARD(view);
}

VALUE allocate_buffer_with_string(int size) {
  volatile VALUE buffer = rb_str_new(nullptr, 0);
  rb_str_resize(buffer, size);
  return buffer;
}

void Init_opengl() {
  InitializeGL();
  InitializeGLU();
}
