#include "rbogl.h"

template <typename T, typename Convert>
static int ary2c(VALUE arg, T *cary, int maxlen, Convert convert) {
  VALUE ary = rb_Array(arg);
  long len = RARRAY_LEN(ary);
  long count = (maxlen > 0 && maxlen < len) ? maxlen : len;
  for (long i = 0; i < count; ++i) cary[i] = convert(rb_ary_entry(ary, i));
  return static_cast<int>(count);
}

int ary2cint(VALUE arg, GLint *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2glint); }
int ary2cflt(VALUE arg, GLfloat *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2glfloat); }
int ary2cdbl(VALUE arg, GLdouble *cary, int maxlen) { return ary2c(arg, cary, maxlen, num2gldouble); }

void mary2ary(VALUE src, VALUE ary) {
  VALUE view = rb_Array(src);
  for (long i = 0; i < RARRAY_LEN(view); ++i) {
    VALUE element = rb_ary_entry(view, i);
    if (RB_TYPE_P(element, T_ARRAY))
      mary2ary(element, ary);
    else
      rb_ary_push(ary, element);
  }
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
    VALUE row = rb_Array(rb_ary_entry(view, i));
    for (long j = 0; j < 4 && j < RARRAY_LEN(row); ++j)
      cary[4 * i + j] = num2gldouble(rb_ary_entry(row, j));
  }
}

int glformat_size(GLenum format) {
  switch (format) {
    case 1: case 2: case 3: case 4: return static_cast<int>(format);
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT:
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE:
      return 1;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return -1;
  }
}

int gltype_size(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 8;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 16;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 32;
    case GL_BITMAP: return 1;
    default: return -1;
  }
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
