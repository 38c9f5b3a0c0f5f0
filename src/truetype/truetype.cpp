/*
 * Wraps truetype::Face as a Ruby class. Allocation makes an empty FaceBox, and initialize or
 * initialize_copy then puts a face in it, once; metrics, glyph and kerning read from that face and
 * return plain Ruby values. Ruby's raise jumps over C++ destructors, so opening happens in helpers
 * that return false with the reason in a plain char buffer, and the raise comes after they have
 * returned. Conversions of arguments can run script code, so initialize checks the state of the
 * box after them.
 */
#include "truetype.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "font_face.h"
#include "native_object.h"

namespace {

// Registered as GC roots in Init_truetype.
VALUE module = Qnil, face_class = Qnil;

// `face` is null from allocation until an open succeeds, and stays null after a failed one.
struct FaceBox {
  std::unique_ptr<truetype::Face> face;
};

void face_free(void *data) { delete static_cast<FaceBox *>(data); }
size_t face_size(const void *) { return sizeof(FaceBox); }

// There is no mark function because the box holds no Ruby values. Freeing during the sweep is
// allowed because face_free does not call into Ruby.
const rb_data_type_t face_type = {
    "NimbrelTrueType::Face", {nullptr, face_free, face_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

const NativeKind<FaceBox> face_kind{
    &face_type, [](const FaceBox &box) { return box.face != nullptr; }, "the font face was not opened"};

// new, dup and clone all allocate here first, so a box can exist whose face was never opened.
VALUE face_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &face_type, new FaceBox); }

uint32_t code_point_arg(VALUE value) {
  // Read as 64 bits so that the range check sees the real number: -1 cast straight to uint32_t
  // would be 4294967295.
  const long long code = NUM2LL(value);
  if (code < 0 || code > 0x10FFFF) rb_raise(rb_eRangeError, "%lld is not a Unicode code point", code);
  return static_cast<uint32_t>(code);
}

// A face opened again would free the one a kerning procedure of the kit's Font holds on to.
void refuse_open(const NativeArg<FaceBox> &box) {
  if (box.any().face) rb_raise(rb_eRuntimeError, "the font face is open already");
}

// Opens (or copies) the face into `box`; false with the reason in `reason`. Kept apart from the
// raising caller, so that no C++ object is alive when the interpreter's raise jumps out.
template <typename Open> bool open_into(FaceBox *box, char *reason, size_t reason_size, Open open) {
  std::string error;
  try {
    // On failure this stores null, so the object can still be initialized later.
    box->face = open(&error);
  } catch (const std::bad_alloc &) {
    // Caught here because a C++ exception must not pass through the interpreter's C frames.
    error = "does not fit in memory";
  }
  // Cuts a long reason to the buffer; after a success the text is empty.
  std::snprintf(reason, reason_size, "%s", error.c_str());
  return box->face != nullptr;
}

bool open_face(FaceBox *box, VALUE path, int pixels, char *reason, size_t reason_size) {
  return open_into(box, reason, reason_size, [&](std::string *error) {
    // nil selects the built-in font, whose bytes live as long as the program, as open_memory
    // requires.
    if (NIL_P(path))
      return truetype::Face::open_memory(truetype::default_font_data(), truetype::default_font_size(), pixels, error);
    return truetype::Face::open_file(std::string(RSTRING_PTR(path), RSTRING_LEN(path)), pixels, error);
  });
}

VALUE face_initialize(VALUE self, VALUE path, VALUE size) {
  // NativeCheck::any, as the face is not open yet at this point.
  const NativeArg<FaceBox> box(self, face_kind, NativeCheck::any);
  // Accepts objects with to_path as well, and replaces `path` with the resulting String.
  if (!NIL_P(path)) FilePathValue(path);
  const int pixels = NUM2INT(size);
  // Checked once every conversion ran: the size's may have changed the path's String.
  if (!NIL_P(path) && std::memchr(RSTRING_PTR(path), 0, RSTRING_LEN(path)))
    rb_raise(rb_eArgError, "a font's path has no NUL bytes");
  // After the conversions, because to_path or to_int could have initialized this same object
  // meanwhile.
  refuse_open(box);
  char reason[160];
  if (!open_face(&box.any(), path, pixels, reason, sizeof reason)) {
    // The size was at fault, and the reason starts with "size": "a font's size must be 1 to 1024
    // pixels, not 2000".
    if (pixels < 1 || pixels > 1024) rb_raise(rb_eArgError, "a font's %s, not %d", reason, pixels);
    // Here the reason follows the quoted name, as in "a.ttf" is empty, not a font.
    rb_raise(rb_eRuntimeError, "%" PRIsVALUE " %s", rb_inspect(NIL_P(path) ? rb_str_new_cstr("built-in font") : path),
             reason);
  }
  // Keeps the String from being collected while its raw pointer was in use above.
  RB_GC_GUARD(path);
  return self;
}

// dup and clone: a face of its own on the same font bytes, at the same size. A copy of a face
// that was never opened is not opened either.
VALUE face_initialize_copy(VALUE self, VALUE original) {
  const NativeArg<FaceBox> box(self, face_kind, NativeCheck::any);
  const NativeArg<FaceBox> from(original, face_kind, NativeCheck::any);
  // Copying an object onto itself changes nothing, so it passes before the frozen and already-open
  // checks.
  if (self == original) return self;
  rb_check_frozen(self);
  refuse_open(box);
  const truetype::Face *source = from.any().face.get();
  if (!source) return self;
  char reason[160];
  // Shares the font bytes with the original but opens a FreeType face of its own.
  if (!open_into(&box.any(), reason, sizeof reason, [source](std::string *error) { return source->copy(error); }))
    rb_raise(rb_eRuntimeError, "the font face could not be copied: it %s", reason);
  return self;
}

VALUE face_metrics(VALUE self) {
  const truetype::LineMetrics m = NativeArg<FaceBox>(self, face_kind).get().face->metrics();
  return rb_ary_new_from_args(3, INT2NUM(m.ascender), INT2NUM(m.descender), INT2NUM(m.line_height));
}

VALUE face_glyph(VALUE self, VALUE code_point) {
  const NativeArg<FaceBox> face(self, face_kind);
  const uint32_t code = code_point_arg(code_point);
  truetype::Glyph glyph;
  // nil means that rendering failed; a character the font lacks still returns an array, with
  // `found` false.
  if (!face.get().face->glyph(code, &glyph)) return Qnil;
  // Copies the bytes by length, so zero coverage does not end the string. A glyph without pixels
  // gives an empty one.
  VALUE alpha = rb_str_new(reinterpret_cast<const char *>(glyph.alpha.data()), static_cast<long>(glyph.alpha.size()));
  const VALUE fields[] = {alpha,           INT2NUM(glyph.width), INT2NUM(glyph.height),       INT2NUM(glyph.left),
                          INT2NUM(glyph.top), INT2NUM(glyph.advance), glyph.found ? Qtrue : Qfalse};
  return rb_ary_new_from_values(7, fields);
}

VALUE face_kerning(VALUE self, VALUE left, VALUE right) {
  const NativeArg<FaceBox> face(self, face_kind);
  // Both arguments are converted and range-checked before the face is asked for.
  const uint32_t first = code_point_arg(left), second = code_point_arg(right);
  return INT2NUM(face.get().face->kerning(first, second));
}

}  // namespace

void Init_truetype() {
  module = rb_define_module("NimbrelTrueType");
  rb_global_variable(&module);
  face_class = rb_define_class_under(module, "Face", rb_cObject);
  rb_global_variable(&face_class);
  // Without this, new would allocate a plain object with no FaceBox for the methods to unwrap.
  rb_define_alloc_func(face_class, face_alloc);
  rb_define_method(face_class, "initialize", RUBY_METHOD_FUNC(face_initialize), 2);
  // Ruby calls initialize_copy from both dup and clone.
  rb_define_method(face_class, "initialize_copy", RUBY_METHOD_FUNC(face_initialize_copy), 1);
  rb_define_method(face_class, "metrics", RUBY_METHOD_FUNC(face_metrics), 0);
  rb_define_method(face_class, "glyph", RUBY_METHOD_FUNC(face_glyph), 1);
  rb_define_method(face_class, "kerning", RUBY_METHOD_FUNC(face_kerning), 2);
}
