// Small methods the engine adds to Array and Float for the game's scripts.
#include <cmath>

#include "NB.h"

static const double PI = 3.141592653589793;

// Sends one message, with the same arguments, to every element. The length is read once;
// a call that shortens the receiver ends the walk at its current end.
static VALUE rb_ary_sendEach(VALUE self, VALUE args) {
  ID name = rb_to_id(rb_ary_shift(args));
  long count = RARRAY_LEN(self);
  for (long i = 0; i < count && i < RARRAY_LEN(self); ++i) {
    rb_funcallv(rb_ary_entry(self, i), name, static_cast<int>(RARRAY_LEN(args)),
                RARRAY_CONST_PTR(args));
  }
  return self;
}

// Returns the bound object itself when it wins; NaN comparisons are false.
static VALUE rb_float_clamp(VALUE self, VALUE min, VALUE max) {
  double x = RFLOAT_VALUE(self);
  if (NUM2DBL(min) > x) return min;
  if (x > NUM2DBL(max)) return max;
  return self;
}

static VALUE rb_float_tolerance(VALUE self, VALUE tol) {
  double limit = NUM2DBL(tol);
  double x = RFLOAT_VALUE(self);
  if (limit > std::fabs(x)) return DBL2NUM(0.0);
  return self;
}

static VALUE rb_float_rad2deg(VALUE self) { return DBL2NUM(RFLOAT_VALUE(self) * 180.0 / PI); }
static VALUE rb_float_deg2rad(VALUE self) { return DBL2NUM(RFLOAT_VALUE(self) * PI / 180.0); }

void Init_myAdditions() {
  rb_define_method(rb_cArray, "send_each", rb_ary_sendEach, -2);
  rb_define_method(rb_cFloat, "clamp", rb_float_clamp, 2);
  rb_define_method(rb_cFloat, "tolerance", rb_float_tolerance, 1);
  rb_define_method(rb_cFloat, "rad2deg", rb_float_rad2deg, 0);
  rb_define_method(rb_cFloat, "deg2rad", rb_float_deg2rad, 0);
}
