// Clearing the screen.
#include "NB.h"

#include "gl_api.h"

static VALUE rbnb_clear_screen(VALUE) {
  glClear(GL_COLOR_BUFFER_BIT);
  return Qnil;
}

// Every argument is converted before the colour changes, so a bad one leaves it as it was.
static VALUE rbnb_clear_color(VALUE, VALUE red, VALUE green, VALUE blue, VALUE alpha) {
  GLfloat r = static_cast<GLfloat>(NUM2DBL(red));
  GLfloat g = static_cast<GLfloat>(NUM2DBL(green));
  GLfloat b = static_cast<GLfloat>(NUM2DBL(blue));
  GLfloat a = static_cast<GLfloat>(NUM2DBL(alpha));
  glClearColor(r, g, b, a);
  return Qnil;
}

void Init_NBgl() {
  rb_define_module_function(rbnb_mNB, "clear_screen", rbnb_clear_screen, 0);
  rb_define_module_function(rbnb_mNB, "clear_color", rbnb_clear_color, 4);
}
