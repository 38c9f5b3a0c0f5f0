#include "records.h"

VALUE nb_new_record(VALUE record_class, const char *name, int count, const VALUE *values) {
  // rb_struct_new would read as many values as the class has members; `new` takes the count.
  if (RB_TYPE_P(record_class, T_CLASS) && record_class != rb_cStruct &&
      RTEST(rb_class_inherited_p(record_class, rb_cStruct))) {
    long members = RARRAY_LEN(rb_struct_s_members(record_class));
    if (members < count)
      rb_raise(rb_eArgError, "%s has %ld member%s, the engine fills %d", name, members,
               members == 1 ? "" : "s", count);
  }
  return rb_funcallv(record_class, rb_intern("new"), count, values);
}
