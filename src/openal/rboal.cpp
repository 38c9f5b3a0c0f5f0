/*
 * Registers the two OpenAL modules and gives them shared checks for counts and returned text.
 */
#include "rboal.h"

#include "al_rules.h"
#include "rbogl.h"

void Init_openal() {
  Init_al();
  Init_alc();
}

int al_count_arg(VALUE count, const char *what) {
  int n = num2glint(count);
  // rb_raise does not return, so no refused case falls through into the next.
  switch (al_check_count(n)) {
    case AlCountCheck::negative: rb_raise(rb_eArgError, "negative %s:%d", what, n);
    case AlCountCheck::too_large:
      rb_raise(rb_eArgError, "%s too large:%d (at most %ld)", what, n, kAlMaxCount);
    case AlCountCheck::ok: break;
  }
  return n;
}

VALUE al_text_result(const char *text) {
  if (!text) rb_raise(rb_eArgError, "NULL pointer given");
  return rb_str_new_cstr(text);
}
