// Registration entry of the OpenAL binding, and what its two modules share.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ruby.h>

// ALC's devices and contexts are script objects with a native record: a binding reaches the
// record through NativeArg, only after converting every other argument (native_object.h).
#include "native_object.h"

void Init_openal();
void Init_al();   // al.cpp
void Init_alc();  // alc.cpp

// A count or size argument (integer conversion), refused with ArgumentError when negative or
// beyond what a temporary array may hold; `what` names it in the message.
int al_count_arg(VALUE count, const char *what);

// OpenAL's text as a new String; no text (an unknown parameter) raises ArgumentError.
VALUE al_text_result(const char *text);

// Scratch space for `count` elements owned by the interpreter: on the heap whatever the count,
// and collected with `*holder` if a conversion raises before rb_free_tmp_buffer(holder).
template <typename T> T *al_scratch(volatile VALUE *holder, long count) {
  return static_cast<T *>(rb_alloc_tmp_buffer2(holder, count > 0 ? count : 1, sizeof(T)));
}

// Registration tables: one line per script function (name, arity, native function), checked
// against the native function's own arity at compile time, and the constants.
using AlAnyFunction = VALUE (*)(...);

struct AlFunction {
  const char *name;
  int arity;
  AlAnyFunction function;
};

template <typename... Args> constexpr int al_arity_of(VALUE (*)(VALUE, Args...)) {
  return sizeof...(Args);
}

template <int Arity, auto Function> inline AlFunction al_function(const char *name) {
  static_assert(al_arity_of(Function) == Arity, "arity differs from the native function's");
  return {name, Arity, reinterpret_cast<AlAnyFunction>(Function)};
}

#define AL_F(name, arity, function) al_function<arity, function>(name)

struct AlConstant {
  const char *name;
  int value;
};

// Module functions in table order, then the constants.
template <size_t F, size_t C>
void al_register(VALUE module, const AlFunction (&functions)[F], const AlConstant (&constants)[C]) {
  for (const AlFunction &f : functions) (rb_define_module_function)(module, f.name, f.function, f.arity);
  for (const AlConstant &c : constants) rb_define_const(module, c.name, INT2NUM(c.value));
}
