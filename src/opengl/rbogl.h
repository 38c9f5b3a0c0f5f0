// Conventions and conversion helpers shared by the GL and GLU bindings.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GL/gl.h>
#include <GL/glu.h>
#include <ruby.h>

// Script array (or array view of any value) to native arrays. maxlen > 0 caps the count;
// maxlen <= 0 converts every element. Returns the number of elements converted.
int ary2cint(VALUE arg, GLint *cary, int maxlen);
int ary2cflt(VALUE arg, GLfloat *cary, int maxlen);
int ary2cdbl(VALUE arg, GLdouble *cary, int maxlen);
// Appends every non-Array leaf of src to ary, depth first.
void mary2ary(VALUE src, VALUE ary);
// A 4x4 matrix in OpenGL's column order, nested (one inner array per column) or flat.
void ary2cmat4x4(VALUE ary, GLdouble cary[16]);
// Components per pixel of a format, bits per component of a type; -1 when unsupported.
int glformat_size(GLenum format);
int gltype_size(GLenum type);
// A new String of exactly size bytes for OpenGL to write into.
VALUE allocate_buffer_with_string(int size);

// Scalar conversions by OpenGL parameter type.
static inline GLint num2glint(VALUE v) {
  return FIXNUM_P(v) ? static_cast<GLint>(FIX2LONG(v)) : static_cast<GLint>(rb_num2long(v));
}
static inline GLuint num2gluint(VALUE v) { return static_cast<GLuint>(num2glint(v)); }
static inline GLenum num2glenum(VALUE v) { return static_cast<GLenum>(num2glint(v)); }
static inline GLshort num2glshort(VALUE v) { return static_cast<GLshort>(num2glint(v) & 0xFFFF); }
static inline GLushort num2glushort(VALUE v) { return static_cast<GLushort>(num2glint(v) & 0xFFFF); }
static inline GLbyte num2glbyte(VALUE v) { return static_cast<GLbyte>(num2glint(v) & 0xFF); }
static inline GLubyte num2glubyte(VALUE v) { return static_cast<GLubyte>(num2glint(v) & 0xFF); }
static inline GLboolean num2glboolean(VALUE v) { return num2glubyte(v); }
static inline GLfloat num2glfloat(VALUE v) { return static_cast<GLfloat>(rb_num2dbl(v)); }
static inline GLdouble num2gldouble(VALUE v) { return rb_num2dbl(v); }

void Init_opengl();
void InitializeGL();   // ogl.cpp
void InitializeGLU();  // glu.cpp
