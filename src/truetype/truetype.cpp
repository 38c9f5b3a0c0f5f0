/*
 * Wraps truetype::Face in a script class whose objects each own one native face. Allocation makes
 * an empty box, initialize fills it, and the other methods reach the face through face_of, which
 * raises while the box is empty. Results go back as plain arrays of numbers and bytes, so they
 * don't depend on the face afterwards.
 */
#include "truetype.h"

#include <cstdio>
#include <cstring>

#include "font_face.h"

namespace {

VALUE module = Qnil, face_class = Qnil;

struct FaceBox {
  std::unique_ptr<truetype::Face> face;
};

void face_free(void *data) { delete static_cast<FaceBox *>(data); }
size_t face_size(const void *) { return sizeof(FaceBox); }

// There is no mark function because the box holds no script values, and it may be freed during
// collection because face_free never calls the interpreter.
const rb_data_type_t face_type = {
    "NimbrelTrueType::Face", {nullptr, face_free, face_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE face_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &face_type, new FaceBox); }

const truetype::Face &face_of(VALUE self) {
  FaceBox *box = static_cast<FaceBox *>(rb_check_typeddata(self, &face_type));
  if (!box->face) rb_raise(rb_eRuntimeError, "the font face was not opened");
  return *box->face;
}

// Read as 64 bits so that 0x100000041 meets the range check instead of being cut to 0x41.
uint32_t code_point_arg(VALUE value) {
  const long long code = NUM2LL(value);
  if (code < 0 || code > 0x10FFFF) rb_raise(rb_eRangeError, "%lld is not a Unicode code point", code);
  return static_cast<uint32_t>(code);
}

// Opens the face into `box`; false with the reason in `reason`. Kept apart from the raising
// caller, so that no C++ object is alive when the interpreter's raise jumps out.
bool open_face(FaceBox *box, VALUE path, int pixels, char *reason, size_t reason_size) {
  std::string error;
  // The built-in bytes are part of the executable, so they outlive the Face as open_memory
  // requires.
  if (NIL_P(path))
    box->face = truetype::Face::open_memory(truetype::default_font_data(), truetype::default_font_size(), pixels, &error);
  else
    box->face = truetype::Face::open_file(std::string(RSTRING_PTR(path), RSTRING_LEN(path)), pixels, &error);
  std::snprintf(reason, reason_size, "%s", error.c_str());
  return box->face != nullptr;
}

VALUE face_initialize(VALUE self, VALUE path, VALUE size) {
  FaceBox *box = static_cast<FaceBox *>(rb_check_typeddata(self, &face_type));
  const int pixels = NUM2INT(size);
  if (!NIL_P(path)) {
    // Comes before any RSTRING access: it turns a path-like object into a String, stored back in
    // path, or raises.
    FilePathValue(path);
    // open_file passes a C string, which would end at the NUL and name a different file.
    if (std::memchr(RSTRING_PTR(path), 0, RSTRING_LEN(path))) rb_raise(rb_eArgError, "a font's path has no NUL bytes");
  }
  // A plain array, since a raise would skip a std::string's destructor.
  char reason[128];
  if (!open_face(box, path, pixels, reason, sizeof reason)) {
    // The size is checked before the font is opened, so here the reason is about the size: 0 gives
    // "a font's size must be 1 to 1024 pixels, not 0". Keep these limits equal to
    // kLargestPixelSize.
    if (pixels < 1 || pixels > 1024) rb_raise(rb_eArgError, "a font's %s, not %d", reason, pixels);
    rb_raise(rb_eRuntimeError, "%" PRIsVALUE " %s", rb_inspect(NIL_P(path) ? rb_str_new_cstr("built-in font") : path),
             reason);
  }
  return self;
}

VALUE face_metrics(VALUE self) {
  const truetype::LineMetrics m = face_of(self).metrics();
  return rb_ary_new_from_args(3, INT2NUM(m.ascender), INT2NUM(m.descender), INT2NUM(m.line_height));
}

VALUE face_glyph(VALUE self, VALUE code_point) {
  const truetype::Face &face = face_of(self);
  truetype::Glyph glyph;
  if (!face.glyph(code_point_arg(code_point), &glyph)) return Qnil;
  VALUE alpha = rb_str_new(reinterpret_cast<const char *>(glyph.alpha.data()), static_cast<long>(glyph.alpha.size()));
  const VALUE fields[] = {alpha,           INT2NUM(glyph.width), INT2NUM(glyph.height),       INT2NUM(glyph.left),
                          INT2NUM(glyph.top), INT2NUM(glyph.advance), glyph.found ? Qtrue : Qfalse};
  return rb_ary_new_from_values(7, fields);
}

VALUE face_kerning(VALUE self, VALUE left, VALUE right) {
  const truetype::Face &face = face_of(self);
  return INT2NUM(face.kerning(code_point_arg(left), code_point_arg(right)));
}

}  // namespace

void Init_truetype() {
  module = rb_define_module("NimbrelTrueType");
  rb_global_variable(&module);
  face_class = rb_define_class_under(module, "Face", rb_cObject);
  rb_global_variable(&face_class);
  // Without this allocator, new would make plain objects that rb_check_typeddata rejects.
  rb_define_alloc_func(face_class, face_alloc);
  rb_define_method(face_class, "initialize", RUBY_METHOD_FUNC(face_initialize), 2);
  rb_define_method(face_class, "metrics", RUBY_METHOD_FUNC(face_metrics), 0);
  rb_define_method(face_class, "glyph", RUBY_METHOD_FUNC(face_glyph), 1);
  rb_define_method(face_class, "kerning", RUBY_METHOD_FUNC(face_kerning), 2);
}
