// NimbrelKit.draw_quad and NimbrelKit::Quads: the script side of
// sprite_quads, which lib/nimbrel draws its textures, regions, batches and shapes through.
#include <new>

#include "kit.h"
#include "rbogl.h"
#include "sprite_quads.h"

namespace {

VALUE quads_class = Qnil;

[[noreturn]] void raise_not_a_color(VALUE color) {
  rb_raise(rb_eArgError, "a colour is [r, g, b] or [r, g, b, a] with numbers from 0 to 1, not %" PRIsVALUE,
           rb_inspect(color));
}

// nil is untinted white; otherwise as Color.pack packs it, with its message for anything else.
uint32_t color_arg(VALUE color, bool premultiplied) {
  if (NIL_P(color)) return kit::kWhite;
  if (!RB_TYPE_P(color, T_ARRAY)) raise_not_a_color(color);
  const long count = RARRAY_LEN(color);
  if (count != 3 && count != 4) raise_not_a_color(color);
  double channels[4];
  for (long i = 0; i < count; ++i) {
    VALUE channel = rb_ary_entry(color, i);  // a conversion may have shortened the Array
    if (!RB_FIXNUM_P(channel) && !RB_FLOAT_TYPE_P(channel) && !rb_obj_is_kind_of(channel, rb_cNumeric))
      raise_not_a_color(color);
    channels[i] = num2gldouble(channel);
  }
  uint32_t packed;
  if (!kit::pack_color(channels, static_cast<int>(count), premultiplied, &packed)) raise_not_a_color(color);
  return packed;
}

// nil is the bottom-left corner.
void origin_arg(VALUE origin, double *ox, double *oy) {
  *ox = *oy = 0;
  if (NIL_P(origin)) return;
  if (!RB_TYPE_P(origin, T_ARRAY) || RARRAY_LEN(origin) < 2)
    rb_raise(rb_eArgError, "an origin is [x, y], fractions of the size, not %" PRIsVALUE, rb_inspect(origin));
  *ox = num2gldouble(rb_ary_entry(origin, 0));
  *oy = num2gldouble(rb_ary_entry(origin, 1));
}

// Eight texture coordinates packed as Floats ("f8"), as Region#packed_coords holds them.
void coords_arg(VALUE coords, float out[8]) {
  Check_Type(coords, T_STRING);
  if (RSTRING_LEN(coords) < 8 * static_cast<long>(sizeof(float)))
    rb_raise(rb_eArgError, "texture coordinates are 8 packed Floats, not %ld bytes", RSTRING_LEN(coords));
  std::memcpy(out, RSTRING_PTR(coords), 8 * sizeof(float));
}

kit::QuadPlace place_arg(VALUE x, VALUE y, VALUE w, VALUE h, VALUE angle, VALUE origin) {
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  place.w = num2gldouble(w);
  place.h = num2gldouble(h);
  place.angle_degrees = num2gldouble(angle);
  origin_arg(origin, &place.ox, &place.oy);
  return place;
}

// NimbrelKit.draw_quad(texture, premultiplied, coords, x, y, w, h, angle, origin, color):
// one quad drawn at once; texture nil draws it untextured (coords are then not read).
VALUE kit_draw_quad(VALUE, VALUE texture, VALUE premultiplied, VALUE coords, VALUE x, VALUE y, VALUE w,
                    VALUE h, VALUE angle, VALUE origin, VALUE color) {
  const GLuint name = NIL_P(texture) ? 0 : num2gluint(texture);
  float uv[8] = {};
  if (name) coords_arg(coords, uv);
  const kit::QuadPlace place = place_arg(x, y, w, h, angle, origin);
  const bool premult = RTEST(premultiplied) || !name;  // untextured colours blend premultiplied
  const uint32_t packed = color_arg(color, premult);
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(name, premult, uv, corners, packed);
  return Qnil;
}

// ---------------------------------------------------------------------------------------------
// NimbrelKit::Quads: a SpriteBatch's quads.

struct Quads {
  kit::QuadBatch batch;
  bool premultiplied = false;
};

void quads_free(void *data) { delete static_cast<Quads *>(data); }

size_t quads_size(const void *data) {
  const kit::QuadBatch &batch = static_cast<const Quads *>(data)->batch;
  return sizeof(Quads) + batch.vertices().capacity() * sizeof(float) * 2 +
         batch.colors().capacity() * sizeof(uint32_t);
}

const rb_data_type_t quads_type = {
    "NimbrelKit::Quads", {nullptr, quads_free, quads_size, nullptr, {nullptr}}, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};

VALUE quads_alloc(VALUE klass) {
  return TypedData_Wrap_Struct(klass, &quads_type, new Quads);
}

Quads &quads_of(VALUE self) { return *static_cast<Quads *>(rb_check_typeddata(self, &quads_type)); }

// Quads.new(premultiplied): tints of quads for a premultiplied texture are premultiplied.
VALUE quads_initialize(VALUE self, VALUE premultiplied) {
  quads_of(self).premultiplied = RTEST(premultiplied);
  return self;
}

// quads.add(x, y, w, h, angle, origin, coords, color): everything is converted before the quad
// is stored, so a refused one adds nothing.
VALUE quads_add(VALUE self, VALUE x, VALUE y, VALUE w, VALUE h, VALUE angle, VALUE origin, VALUE coords,
                VALUE color) {
  Quads &quads = quads_of(self);
  float uv[8];
  coords_arg(coords, uv);
  const kit::QuadPlace place = place_arg(x, y, w, h, angle, origin);
  const uint32_t packed = color_arg(color, quads.premultiplied);
  bool added = false, out_of_memory = false;
  try {
    added = place.angle_degrees == 0 && place.ox == 0 && place.oy == 0
                ? quads.batch.add_upright(place.x, place.y, place.w, place.h, uv, packed)
                : quads.batch.add(place, uv, packed);
  } catch (const std::bad_alloc &) {
    out_of_memory = true;
  }
  if (out_of_memory) rb_memerror();
  if (!added)
    rb_raise(rb_eRangeError, "a sprite batch holds at most %zu sprites", kit::QuadBatch::kMaxQuads);
  return self;
}

VALUE quads_clear(VALUE self) {
  quads_of(self).batch.clear();
  return self;
}

VALUE quads_size_of(VALUE self) { return SIZET2NUM(quads_of(self).batch.size()); }

// quads.draw(texture): every quad with the texture named.
VALUE quads_draw(VALUE self, VALUE texture) {
  Quads &quads = quads_of(self);
  const GLuint name = num2gluint(texture);
  if (quads.batch.draw(name, quads.premultiplied) == kit::QuadBatch::DrawResult::stack_full)
    rb_raise(rb_eRuntimeError,
             "OpenGL's client attribute stack is full (a GL.PushClientAttrib without its PopClientAttrib?)");
  return self;
}

}  // namespace

void Init_kit_sprites() {
  rb_define_module_function(rbkit_mNimbrelKit, "draw_quad", RUBY_METHOD_FUNC(kit_draw_quad), 10);
  quads_class = rb_define_class_under(rbkit_mNimbrelKit, "Quads", rb_cObject);
  rb_global_variable(&quads_class);
  rb_define_alloc_func(quads_class, quads_alloc);
  rb_define_method(quads_class, "initialize", RUBY_METHOD_FUNC(quads_initialize), 1);
  rb_define_method(quads_class, "add", RUBY_METHOD_FUNC(quads_add), 8);
  rb_define_method(quads_class, "clear", RUBY_METHOD_FUNC(quads_clear), 0);
  rb_define_method(quads_class, "size", RUBY_METHOD_FUNC(quads_size_of), 0);
  rb_define_method(quads_class, "draw", RUBY_METHOD_FUNC(quads_draw), 1);
}
