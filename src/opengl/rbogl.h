// Conventions and conversion helpers shared by the GL and GLU bindings.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl_api.h"
#include <GL/glu.h>
#include <ruby.h>

// Windows' GLU is version 1.2: it names no type for callbacks and lacks 1.3's error constant.
#ifdef _WIN32
using glu_callback = void(CALLBACK *)();
#ifndef GLU_INVALID_OPERATION
#define GLU_INVALID_OPERATION 100904
#endif
#else
using glu_callback = _GLUfuncptr;
#endif

#include "gl_pixel_size.h"
// Every binding that takes a script object with a native record (GLU's objects, ALC's devices
// and contexts, the kit's and the fonts' objects) reaches the record through NativeArg, and only
// after converting every other argument: see native_object.h for why and how.
#include "native_object.h"

// Script array (or array view of any value) to native arrays. maxlen > 0 caps the count;
// maxlen <= 0 converts every element. Returns the number of elements converted; entries of
// cary from that count on are left untouched.
int ary2cint(VALUE arg, GLint *cary, int maxlen);
int ary2cflt(VALUE arg, GLfloat *cary, int maxlen);
int ary2cdbl(VALUE arg, GLdouble *cary, int maxlen);
// Appends every non-Array leaf of src to ary, depth first. Raises ArgumentError for an array
// that contains itself (or contains ary, which would grow while being read).
void mary2ary(VALUE src, VALUE ary);
// A 4x4 matrix in OpenGL's column order, nested (one inner array per column) or flat; missing
// values are 0.
void ary2cmat4x4(VALUE ary, GLdouble cary[16]);
// A new String of exactly size bytes for OpenGL to write into (ArgumentError when negative).
VALUE allocate_buffer_with_string(int size);

// Scalar conversions by OpenGL parameter type. A Fixnum in the 32-bit range is unboxed
// without a call; anything else goes through the interpreter, which raises TypeError for
// non-numbers and RangeError outside the signed 32-bit range.
static inline GLint num2glint(VALUE v) {
  if (RB_FIXNUM_P(v)) {
    long n = RB_FIX2LONG(v);
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<GLint>(n);
  }
  return static_cast<GLint>(rb_num2int(v));
}
// The 32 bits as they are: -1 means all bits set.
static inline GLuint num2gluint(VALUE v) { return static_cast<GLuint>(num2glint(v)); }
static inline GLenum num2glenum(VALUE v) { return static_cast<GLenum>(num2glint(v)); }
// Short and byte types keep the low 16 or 8 bits.
static inline GLshort num2glshort(VALUE v) { return static_cast<GLshort>(num2glint(v) & 0xFFFF); }
static inline GLushort num2glushort(VALUE v) { return static_cast<GLushort>(num2glint(v) & 0xFFFF); }
static inline GLbyte num2glbyte(VALUE v) { return static_cast<GLbyte>(num2glint(v) & 0xFF); }
static inline GLubyte num2glubyte(VALUE v) { return static_cast<GLubyte>(num2glint(v) & 0xFF); }
static inline GLboolean num2glboolean(VALUE v) { return num2glubyte(v); }
// Floats that fit the immediate (flonum) encoding are decoded in place, as the interpreter
// itself does; every other value goes through rb_num2dbl.
static inline GLdouble num2gldouble(VALUE v) {
  if (RB_FIXNUM_P(v)) return static_cast<GLdouble>(RB_FIX2LONG(v));
#if USE_FLONUM
  if (RB_FLONUM_P(v) && v != 0x8000000000000002) {
    VALUE bits = (2 - (v >> 63)) | (v & ~static_cast<VALUE>(3));
    bits = (bits >> 3) | (bits << 61);
    GLdouble d;
    memcpy(&d, &bits, sizeof d);
    return d;
  }
#endif
  return rb_num2dbl(v);
}
static inline GLfloat num2glfloat(VALUE v) { return static_cast<GLfloat>(num2gldouble(v)); }

// The same conversions chosen by the OpenGL parameter type, for generated wrappers. Types
// that are the same C type (GLenum, GLbitfield, GLuint; GLint, GLsizei; GLubyte, GLboolean)
// share one rule, as they do in the conversion table.
template <typename T> T gl_arg(VALUE v);
template <> inline GLint gl_arg<GLint>(VALUE v) { return num2glint(v); }
template <> inline GLuint gl_arg<GLuint>(VALUE v) { return num2gluint(v); }
template <> inline GLshort gl_arg<GLshort>(VALUE v) { return num2glshort(v); }
template <> inline GLushort gl_arg<GLushort>(VALUE v) { return num2glushort(v); }
template <> inline GLbyte gl_arg<GLbyte>(VALUE v) { return num2glbyte(v); }
template <> inline GLubyte gl_arg<GLubyte>(VALUE v) { return num2glubyte(v); }
template <> inline GLfloat gl_arg<GLfloat>(VALUE v) { return num2glfloat(v); }
template <> inline GLdouble gl_arg<GLdouble>(VALUE v) { return num2gldouble(v); }

void Init_opengl();
void InitializeGL();   // ogl.cpp
void InitializeGLU();  // glu.cpp

// True while a COMPILE_AND_EXECUTE list has a primitive open: OpenGL is then really between
// Begin and End, although some of its queries still answer (ogl.cpp).
bool gl_list_primitive_executing();
// True while the binding knows a display list is being compiled (ogl.cpp).
bool gl_list_compiling();
// GLU is about to draw primitives of its own, of several kinds (ogl.cpp, see gl_lists.h).
void gl_note_mixed_primitives();
// A primitive of this kind is drawn (Begin, DrawArrays, DrawElements, a rectangle): a list being
// compiled records whether Mesa may run its primitives as several kinds.
void gl_note_primitive_kind(GLenum mode);
