// The script side of sprite_quads, which lib/nimbrel draws its textures, regions, batches and
// shapes through:
//   NimbrelKit::TexturePart.new(width, height, coords, premultiplied)  a region's size and its
//       eight texture coordinates (packed "f8"), made once per Region
//   NimbrelKit.draw_part(texture, part, x, y)  and
//   NimbrelKit.draw_placed(texture, part, x, y, scale_x, scale_y, angle, origin, color)
//       one quad drawn at once (Region#draw, Texture#draw)
//   NimbrelKit.draw_rect(x, y, width, height, angle, origin, color)  an untextured one
//   NimbrelKit::Quads.new(premultiplied), #add(x, y, part, color),
//       #add_placed(x, y, part, color, scale_x, scale_y, angle, origin), #clear, #size,
//       #draw(texture)  a SpriteBatch's quads
// The calls of the common cases (a sprite neither scaled nor turned) take four arguments: the
// JIT calls native functions of that few arguments directly, and more through the interpreter.
#include <new>

#include "kit.h"
#include "rbogl.h"
#include "sprite_quads.h"

namespace {

VALUE part_class = Qnil, quads_class = Qnil;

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

// A texture's OpenGL name; nil (no texture) is 0.
GLuint texture_arg(VALUE texture) { return NIL_P(texture) ? 0 : num2gluint(texture); }

// ---------------------------------------------------------------------------------------------
// NimbrelKit::TexturePart

struct TexturePart {
  double width = 0, height = 0;
  float coords[8] = {};
  bool premultiplied = false;
};

void part_free(void *data) { delete static_cast<TexturePart *>(data); }
size_t part_size(const void *) { return sizeof(TexturePart); }

const rb_data_type_t part_type = {
    "NimbrelKit::TexturePart", {nullptr, part_free, part_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE part_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &part_type, new TexturePart); }

const TexturePart &part_of(VALUE part) {
  return *static_cast<TexturePart *>(rb_check_typeddata(part, &part_type));
}

// TexturePart.new(width, height, coords, premultiplied): coords are eight Floats packed "f8".
VALUE part_initialize(VALUE self, VALUE width, VALUE height, VALUE coords, VALUE premultiplied) {
  TexturePart &part = *static_cast<TexturePart *>(rb_check_typeddata(self, &part_type));
  const double w = num2gldouble(width), h = num2gldouble(height);
  Check_Type(coords, T_STRING);
  if (RSTRING_LEN(coords) != sizeof part.coords)
    rb_raise(rb_eArgError, "texture coordinates are 8 packed Floats, not %ld bytes", RSTRING_LEN(coords));
  std::memcpy(part.coords, RSTRING_PTR(coords), sizeof part.coords);
  part.width = w;
  part.height = h;
  part.premultiplied = RTEST(premultiplied);
  return self;
}

// Where a part lands: scaled by scale_x, scale_y, its origin at (x, y), turned by angle.
kit::QuadPlace placed(const TexturePart &part, VALUE x, VALUE y, VALUE scale_x, VALUE scale_y, VALUE angle,
                      VALUE origin) {
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  place.w = part.width * num2gldouble(scale_x);
  place.h = part.height * num2gldouble(scale_y);
  place.angle_degrees = num2gldouble(angle);
  origin_arg(origin, &place.ox, &place.oy);
  return place;
}

// ---------------------------------------------------------------------------------------------
// Quads drawn at once

VALUE kit_draw_part(VALUE, VALUE texture, VALUE part_value, VALUE x, VALUE y) {
  const GLuint name = texture_arg(texture);
  const TexturePart &part = part_of(part_value);
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  place.w = part.width;
  place.h = part.height;
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(name, part.premultiplied, part.coords, corners, kit::kWhite);
  return Qnil;
}

VALUE kit_draw_placed(VALUE, VALUE texture, VALUE part_value, VALUE x, VALUE y, VALUE scale_x, VALUE scale_y,
                      VALUE angle, VALUE origin, VALUE color) {
  const GLuint name = texture_arg(texture);
  const TexturePart &part = part_of(part_value);
  const kit::QuadPlace place = placed(part, x, y, scale_x, scale_y, angle, origin);
  const uint32_t packed = color_arg(color, part.premultiplied);
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(name, part.premultiplied, part.coords, corners, packed);
  return Qnil;
}

// Untextured, blended as premultiplied colours (the colour is premultiplied here).
VALUE kit_draw_rect(VALUE, VALUE x, VALUE y, VALUE width, VALUE height, VALUE angle, VALUE origin, VALUE color) {
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  place.w = num2gldouble(width);
  place.h = num2gldouble(height);
  place.angle_degrees = num2gldouble(angle);
  origin_arg(origin, &place.ox, &place.oy);
  const uint32_t packed = color_arg(color, true);
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(0, true, nullptr, corners, packed);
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
    "NimbrelKit::Quads", {nullptr, quads_free, quads_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE quads_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &quads_type, new Quads); }

Quads &quads_of(VALUE self) { return *static_cast<Quads *>(rb_check_typeddata(self, &quads_type)); }

// Quads.new(premultiplied): tints of quads for a premultiplied texture are premultiplied.
VALUE quads_initialize(VALUE self, VALUE premultiplied) {
  quads_of(self).premultiplied = RTEST(premultiplied);
  return self;
}

// Stores one quad; everything was converted before, so a refused quad added nothing.
template <typename Add>
VALUE store(VALUE self, Add add) {
  bool added = false, out_of_memory = false;
  try {
    added = add();
  } catch (const std::bad_alloc &) {
    out_of_memory = true;
  }
  if (out_of_memory) rb_memerror();
  if (!added) rb_raise(rb_eRangeError, "a sprite batch holds at most %zu sprites", kit::QuadBatch::kMaxQuads);
  return self;
}

VALUE quads_add(VALUE self, VALUE x, VALUE y, VALUE part_value, VALUE color) {
  Quads &quads = quads_of(self);
  const TexturePart &part = part_of(part_value);
  const double left = num2gldouble(x), bottom = num2gldouble(y);
  const uint32_t packed = color_arg(color, quads.premultiplied);
  return store(self, [&] { return quads.batch.add_upright(left, bottom, part.width, part.height, part.coords, packed); });
}

VALUE quads_add_placed(VALUE self, VALUE x, VALUE y, VALUE part_value, VALUE color, VALUE scale_x, VALUE scale_y,
                       VALUE angle, VALUE origin) {
  Quads &quads = quads_of(self);
  const TexturePart &part = part_of(part_value);
  const kit::QuadPlace place = placed(part, x, y, scale_x, scale_y, angle, origin);
  const uint32_t packed = color_arg(color, quads.premultiplied);
  return store(self, [&] { return quads.batch.add(place, part.coords, packed); });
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
  const kit::QuadBatch::DrawResult result = quads.batch.draw(name, quads.premultiplied);
  if (result == kit::QuadBatch::DrawResult::no_memory) rb_memerror();
  if (result == kit::QuadBatch::DrawResult::stack_full)
    rb_raise(rb_eRuntimeError,
             "OpenGL's client attribute stack is full (a GL.PushClientAttrib without its PopClientAttrib?)");
  return self;
}

}  // namespace

void Init_kit_sprites() {
  rb_define_module_function(rbkit_mNimbrelKit, "draw_part", RUBY_METHOD_FUNC(kit_draw_part), 4);
  rb_define_module_function(rbkit_mNimbrelKit, "draw_placed", RUBY_METHOD_FUNC(kit_draw_placed), 9);
  rb_define_module_function(rbkit_mNimbrelKit, "draw_rect", RUBY_METHOD_FUNC(kit_draw_rect), 7);

  part_class = rb_define_class_under(rbkit_mNimbrelKit, "TexturePart", rb_cObject);
  rb_global_variable(&part_class);
  rb_define_alloc_func(part_class, part_alloc);
  rb_define_method(part_class, "initialize", RUBY_METHOD_FUNC(part_initialize), 4);

  quads_class = rb_define_class_under(rbkit_mNimbrelKit, "Quads", rb_cObject);
  rb_global_variable(&quads_class);
  rb_define_alloc_func(quads_class, quads_alloc);
  rb_define_method(quads_class, "initialize", RUBY_METHOD_FUNC(quads_initialize), 1);
  rb_define_method(quads_class, "add", RUBY_METHOD_FUNC(quads_add), 4);
  rb_define_method(quads_class, "add_placed", RUBY_METHOD_FUNC(quads_add_placed), 8);
  rb_define_method(quads_class, "clear", RUBY_METHOD_FUNC(quads_clear), 0);
  rb_define_method(quads_class, "size", RUBY_METHOD_FUNC(quads_size_of), 0);
  rb_define_method(quads_class, "draw", RUBY_METHOD_FUNC(quads_draw), 1);
}
