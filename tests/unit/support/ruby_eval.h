// Helpers for unit tests that run code in the embedded interpreter.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ruby.h>

#include <string>

// Evaluates Ruby text; returns the raised exception's class name ("" when none).
inline std::string ruby_error_of(const char *code, VALUE *result = nullptr) {
  int state = 0;
  VALUE value = rb_eval_string_protect(code, &state);
  if (result) *result = value;
  if (!state) return "";
  VALUE error = rb_errinfo();
  rb_set_errinfo(Qnil);
  return rb_obj_classname(error);
}

// Runs a native call under the interpreter's guard; returns the raised exception's class
// name ("" when none) and its message in *message.
template <typename F>
std::string ruby_raise_of(F call, std::string *message = nullptr) {
  auto trampoline = [](VALUE data) -> VALUE {
    (*reinterpret_cast<F *>(data))();
    return Qnil;
  };
  int state = 0;
  rb_protect(trampoline, reinterpret_cast<VALUE>(&call), &state);
  if (!state) return "";
  VALUE error = rb_errinfo();
  rb_set_errinfo(Qnil);
  if (message) {
    VALUE text = rb_funcall(error, rb_intern("message"), 0);
    *message = std::string(RSTRING_PTR(text), RSTRING_LEN(text));
  }
  return rb_obj_classname(error);
}

// Evaluates Ruby text; returns the result's text, or the exception's class name in angle
// brackets.
inline std::string ruby_result_text(const std::string &code) {
  VALUE v;
  std::string error = ruby_error_of(code.c_str(), &v);
  if (!error.empty()) return "<" + error + ">";
  v = rb_obj_as_string(v);
  return std::string(RSTRING_PTR(v), RSTRING_LEN(v));
}

// Evaluates Ruby text; returns "Class: message" of the exception raised, or "" when none.
inline std::string ruby_raised_by(const std::string &code) {
  int state = 0;
  rb_eval_string_protect(code.c_str(), &state);
  if (!state) return "";
  VALUE error = rb_errinfo();
  rb_set_errinfo(Qnil);
  VALUE message = rb_funcall(error, rb_intern("message"), 0);
  return std::string(rb_obj_classname(error)) + ": " + std::string(RSTRING_PTR(message), RSTRING_LEN(message));
}

// Evaluates Ruby text; returns the result's inspect text, or "<Class: message>" when it raises.
inline std::string ruby_inspect_of(const std::string &code) {
  VALUE result = Qnil;
  std::string message;
  std::string error = ruby_raise_of([&] { result = rb_eval_string(code.c_str()); }, &message);
  if (!error.empty()) return "<" + error + ": " + message + ">";
  VALUE text = rb_inspect(result);
  return std::string(RSTRING_PTR(text), RSTRING_LEN(text));
}

// Makes each named module record the order in which functions reach it (@registered: module
// functions; @defined: its own instance methods), then runs `register_modules`. Once a program.
inline std::string register_recording_order(const std::string &module_names,
                                            void (*register_modules)()) {
  static bool done = false;
  if (done) return "";
  done = true;
  std::string error = ruby_error_of(("%i[" + module_names + R"(].each do |name|
      recorder = Module.new do
        def self.singleton_method_added(name) = (@registered ||= []) << name
        def self.method_added(name) = (@defined ||= []) << name
        private_class_method :singleton_method_added, :method_added
      end
      recorder.instance_variable_set(:@registered, [])
      recorder.instance_variable_set(:@defined, [])
      Object.const_set(name, recorder)
    end)").c_str());
  if (error.empty()) register_modules();
  return error;
}
