// The script side of sprite_quads, which lib/nimbrel draws its textures, regions, batches and
// shapes through:
//   NimbrelKit::TexturePart.new(width, height, coords)  a region's size and its eight texture
//       coordinates (packed "f8"), made once per Region
//   NimbrelKit.draw_part(texture, part, x, y)  and
//   NimbrelKit.draw_placed(texture, part, x, y, scale_x, scale_y, angle, origin, color, blend)
//       one quad drawn at once (Region#draw, Texture#draw)
//   NimbrelKit.draw_rect(x, y, width, height, angle, origin, color, blend)  an untextured one
//   NimbrelKit::Quads.new, #add(x, y, part, color),
//       #add_placed(x, y, part, color, scale_x, scale_y, angle, origin), #clear, #size,
//       #draw(texture, blend)  a SpriteBatch's quads
//   NimbrelKit.premultiply(data, channels), NimbrelKit.alpha_to_white(data)  pixel bytes as the
//       kit's textures keep them, premultiplied
// Every texture and colour is premultiplied by its alpha. An origin is [x, y] or a named point
// (:center, :top_left, ...); a blend nil, :alpha, :add, :multiply or :keep.
// The calls of the common cases (a sprite neither scaled nor turned) take four arguments: the
// JIT calls native functions of that few arguments directly, and more through the interpreter.
#include <new>
#include <utility>

#include "kit.h"
#include "rbogl.h"
#include "sprite_quads.h"

namespace {

VALUE part_class = Qnil, quads_class = Qnil;

[[noreturn]] void raise_not_a_color(VALUE color) {
  rb_raise(rb_eArgError, "a colour is [red, green, blue] or [red, green, blue, alpha], not %" PRIsVALUE,
           rb_inspect(color));
}

// nil is untinted white; otherwise as Color.pack packs it, with its messages for anything else.
uint32_t color_arg(VALUE color) {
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
  uint32_t packed = 0;
  const kit::ColorCheck check = kit::pack_color(channels, static_cast<int>(count), true, &packed);
  if (check == kit::ColorCheck::wrong_count) raise_not_a_color(color);
  if (check == kit::ColorCheck::out_of_range)
    rb_raise(rb_eArgError, "colour channels are numbers from 0 to 1, not %" PRIsVALUE, rb_inspect(color));
  return packed;
}

// The named points of a quad, as fractions of its size from its bottom left.
struct NamedOrigin {
  const char *name;
  double x, y;
  ID id;
};
NamedOrigin named_origins[] = {
    {"center", 0.5, 0.5, 0},   {"bottom_left", 0, 0, 0}, {"bottom", 0.5, 0, 0},
    {"bottom_right", 1, 0, 0}, {"left", 0, 0.5, 0},      {"right", 1, 0.5, 0},
    {"top_left", 0, 1, 0},     {"top", 0.5, 1, 0},       {"top_right", 1, 1, 0},
};

[[noreturn]] void raise_not_an_origin(VALUE origin) {
  rb_raise(rb_eArgError,
           "an origin is [x, y] (fractions of the size, [0, 0] the bottom left) or one of :center, :bottom_left, "
           ":bottom, :bottom_right, :left, :right, :top_left, :top, :top_right, not %" PRIsVALUE,
           rb_inspect(origin));
}

// nil is the bottom-left corner.
void origin_arg(VALUE origin, double *ox, double *oy) {
  *ox = *oy = 0;
  if (NIL_P(origin)) return;
  if (RB_SYMBOL_P(origin)) {
    const ID id = rb_sym2id(origin);
    for (const NamedOrigin &named : named_origins)
      if (named.id == id) {
        *ox = named.x;
        *oy = named.y;
        return;
      }
    raise_not_an_origin(origin);
  }
  if (!RB_TYPE_P(origin, T_ARRAY) || RARRAY_LEN(origin) != 2) raise_not_an_origin(origin);
  const VALUE x = rb_ary_entry(origin, 0), y = rb_ary_entry(origin, 1);
  if (!rb_obj_is_kind_of(x, rb_cNumeric) || !rb_obj_is_kind_of(y, rb_cNumeric)) raise_not_an_origin(origin);
  *ox = num2gldouble(x);
  *oy = num2gldouble(y);
}

ID blend_ids[4];
const kit::Blend blend_modes[4] = {kit::Blend::alpha, kit::Blend::add, kit::Blend::multiply, kit::Blend::keep};

// nil is :alpha.
kit::Blend blend_arg(VALUE blend) {
  if (NIL_P(blend)) return kit::Blend::alpha;
  if (RB_SYMBOL_P(blend)) {
    const ID id = rb_sym2id(blend);
    for (int i = 0; i < 4; ++i)
      if (blend_ids[i] == id) return blend_modes[i];
  }
  rb_raise(rb_eArgError, "blend is :alpha, :add, :multiply or :keep (the game's own GL blending), not %" PRIsVALUE,
           rb_inspect(blend));
}

// A texture's OpenGL name; nil (no texture) is 0.
GLuint texture_arg(VALUE texture) { return NIL_P(texture) ? 0 : num2gluint(texture); }

// ---------------------------------------------------------------------------------------------
// NimbrelKit::TexturePart

struct TexturePart {
  double width = 0, height = 0;
  float coords[8] = {};
};

void part_free(void *data) { delete static_cast<TexturePart *>(data); }
size_t part_size(const void *) { return sizeof(TexturePart); }

const rb_data_type_t part_type = {
    "NimbrelKit::TexturePart", {nullptr, part_free, part_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE part_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &part_type, new TexturePart); }

const NativeKind<TexturePart> part_kind{&part_type};
using PartArg = NativeArg<TexturePart>;

// TexturePart.new(width, height, coords): coords are eight Floats packed "f8". Opening again
// sets new values in place: nothing keeps a pointer into a part.
VALUE part_initialize(VALUE self, VALUE width, VALUE height, VALUE coords) {
  const PartArg checked(self, part_kind);
  const double w = num2gldouble(width), h = num2gldouble(height);
  Check_Type(coords, T_STRING);
  TexturePart &part = checked.get();
  if (RSTRING_LEN(coords) != sizeof part.coords)
    rb_raise(rb_eArgError, "texture coordinates are 8 packed Floats, not %ld bytes", RSTRING_LEN(coords));
  std::memcpy(part.coords, RSTRING_PTR(coords), sizeof part.coords);
  part.width = w;
  part.height = h;
  return self;
}

// dup and clone: the same size and coordinates.
VALUE part_initialize_copy(VALUE self, VALUE original) {
  const PartArg copy(self, part_kind), from(original, part_kind);
  rb_check_frozen(self);
  copy.get() = from.get();
  return self;
}

// Where a part lands: scaled by scale_x, scale_y, its origin at (x, y), turned by angle. The
// arguments are converted first; the part's size is applied once it is fetched.
struct Placing {
  kit::QuadPlace place;
  double scale_x = 1, scale_y = 1;
};

Placing placing(VALUE x, VALUE y, VALUE scale_x, VALUE scale_y, VALUE angle, VALUE origin) {
  Placing p;
  p.place.x = num2gldouble(x);
  p.place.y = num2gldouble(y);
  p.scale_x = num2gldouble(scale_x);
  p.scale_y = num2gldouble(scale_y);
  p.place.angle_degrees = num2gldouble(angle);
  origin_arg(origin, &p.place.ox, &p.place.oy);
  return p;
}

kit::QuadPlace placed(const Placing &p, const TexturePart &part) {
  kit::QuadPlace place = p.place;
  place.w = part.width * p.scale_x;
  place.h = part.height * p.scale_y;
  return place;
}

// ---------------------------------------------------------------------------------------------
// Quads drawn at once

VALUE kit_draw_part(VALUE, VALUE texture, VALUE part_value, VALUE x, VALUE y) {
  const GLuint name = texture_arg(texture);
  const PartArg checked(part_value, part_kind);
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  const TexturePart &part = checked.get();
  place.w = part.width;
  place.h = part.height;
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(name, kit::Blend::alpha, part.coords, corners, kit::kWhite);
  return Qnil;
}

VALUE kit_draw_placed(int argc, VALUE *argv, VALUE) {
  rb_check_arity(argc, 10, 10);
  const GLuint name = texture_arg(argv[0]);
  const PartArg checked(argv[1], part_kind);
  const Placing p = placing(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  const uint32_t packed = color_arg(argv[8]);
  const kit::Blend blend = blend_arg(argv[9]);
  const TexturePart &part = checked.get();
  float corners[8];
  kit::quad_corners(placed(p, part), corners);
  kit::draw_quad(name, blend, part.coords, corners, packed);
  return Qnil;
}

// Untextured.
VALUE kit_draw_rect(VALUE, VALUE x, VALUE y, VALUE width, VALUE height, VALUE angle, VALUE origin, VALUE color,
                    VALUE blend) {
  kit::QuadPlace place;
  place.x = num2gldouble(x);
  place.y = num2gldouble(y);
  place.w = num2gldouble(width);
  place.h = num2gldouble(height);
  place.angle_degrees = num2gldouble(angle);
  origin_arg(origin, &place.ox, &place.oy);
  const uint32_t packed = color_arg(color);
  const kit::Blend mode = blend_arg(blend);
  float corners[8];
  kit::quad_corners(place, corners);
  kit::draw_quad(0, mode, nullptr, corners, packed);
  return Qnil;
}

// ---------------------------------------------------------------------------------------------
// NimbrelKit::Quads: a SpriteBatch's quads.

struct Quads {
  kit::QuadBatch batch;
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

const NativeKind<Quads> quads_kind{&quads_type};
using QuadsArg = NativeArg<Quads>;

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
  const QuadsArg checked(self, quads_kind);
  const PartArg checked_part(part_value, part_kind);
  const double left = num2gldouble(x), bottom = num2gldouble(y);
  const uint32_t packed = color_arg(color);
  Quads &quads = checked.get();
  const TexturePart &part = checked_part.get();
  return store(self, [&] { return quads.batch.add_upright(left, bottom, part.width, part.height, part.coords, packed); });
}

VALUE quads_add_placed(VALUE self, VALUE x, VALUE y, VALUE part_value, VALUE color, VALUE scale_x, VALUE scale_y,
                       VALUE angle, VALUE origin) {
  const QuadsArg checked(self, quads_kind);
  const PartArg checked_part(part_value, part_kind);
  const Placing p = placing(x, y, scale_x, scale_y, angle, origin);
  const uint32_t packed = color_arg(color);
  Quads &quads = checked.get();
  const TexturePart &part = checked_part.get();
  const kit::QuadPlace place = placed(p, part);
  return store(self, [&] { return quads.batch.add(place, part.coords, packed); });
}

VALUE quads_clear(VALUE self) {
  QuadsArg(self, quads_kind).get().batch.clear();
  return self;
}

VALUE quads_size_of(VALUE self) { return SIZET2NUM(QuadsArg(self, quads_kind).get().batch.size()); }

// dup and clone: the same quads. A copy that does not fit in memory leaves the batch as it was.
VALUE quads_initialize_copy(VALUE self, VALUE original) {
  const QuadsArg copy(self, quads_kind), from(original, quads_kind);
  rb_check_frozen(self);
  if (self == original) return self;
  Quads &to = copy.get();
  const Quads &source = from.get();
  bool out_of_memory = false;
  try {
    kit::QuadBatch copied = source.batch;  // whole, before the batch changes
    to.batch = std::move(copied);
  } catch (const std::bad_alloc &) {
    out_of_memory = true;
  }
  if (out_of_memory) rb_memerror();
  return self;
}

// quads.draw(texture, blend): every quad with the texture named.
VALUE quads_draw(VALUE self, VALUE texture, VALUE blend) {
  const QuadsArg checked(self, quads_kind);
  const GLuint name = num2gluint(texture);
  const kit::Blend mode = blend_arg(blend);
  const kit::QuadBatch::DrawResult result = checked.get().batch.draw(name, mode);
  if (result == kit::QuadBatch::DrawResult::no_memory) rb_memerror();
  if (result == kit::QuadBatch::DrawResult::stack_full)
    rb_raise(rb_eRuntimeError,
             "OpenGL's client attribute stack is full (a GL.PushClientAttrib without its PopClientAttrib?)");
  return self;
}

// ---------------------------------------------------------------------------------------------
// Pixel bytes

// premultiply(data, channels): a copy of RGBA (4) or luminance-alpha (2) bytes, premultiplied.
VALUE kit_premultiply(VALUE, VALUE data, VALUE channels) {
  Check_Type(data, T_STRING);
  const int count = NUM2INT(channels);
  if (count != 2 && count != 4) rb_raise(rb_eArgError, "premultiplied pixels have 2 or 4 channels, not %d", count);
  VALUE copy = rb_str_new(RSTRING_PTR(data), RSTRING_LEN(data) - RSTRING_LEN(data) % count);
  kit::premultiply_pixels(reinterpret_cast<unsigned char *>(RSTRING_PTR(copy)), RSTRING_LEN(copy) / count, count);
  return copy;
}

// alpha_to_white(data): alpha bytes as premultiplied white luminance-alpha pixels.
VALUE kit_alpha_to_white(VALUE, VALUE data) {
  Check_Type(data, T_STRING);
  const long pixels = RSTRING_LEN(data);
  VALUE white = rb_str_new(nullptr, 2 * pixels);
  kit::alpha_to_white(reinterpret_cast<const unsigned char *>(RSTRING_PTR(data)), pixels,
                      reinterpret_cast<unsigned char *>(RSTRING_PTR(white)));
  RB_GC_GUARD(data);
  return white;
}

}  // namespace

KitPartView rbkit_texture_part(VALUE part) {
  const TexturePart &p = PartArg(part, part_kind).get();
  return {p.width, p.height, p.coords};
}

kit::Blend rbkit_blend(VALUE blend) { return blend_arg(blend); }

void Init_kit_sprites() {
  for (NamedOrigin &named : named_origins) named.id = rb_intern(named.name);
  const char *const blend_names[4] = {"alpha", "add", "multiply", "keep"};
  for (int i = 0; i < 4; ++i) blend_ids[i] = rb_intern(blend_names[i]);
  rb_define_module_function(rbkit_mNimbrelKit, "premultiply", RUBY_METHOD_FUNC(kit_premultiply), 2);
  rb_define_module_function(rbkit_mNimbrelKit, "alpha_to_white", RUBY_METHOD_FUNC(kit_alpha_to_white), 1);
  rb_define_module_function(rbkit_mNimbrelKit, "draw_part", RUBY_METHOD_FUNC(kit_draw_part), 4);
  rb_define_module_function(rbkit_mNimbrelKit, "draw_placed", RUBY_METHOD_FUNC(kit_draw_placed), -1);
  rb_define_module_function(rbkit_mNimbrelKit, "draw_rect", RUBY_METHOD_FUNC(kit_draw_rect), 8);

  part_class = rb_define_class_under(rbkit_mNimbrelKit, "TexturePart", rb_cObject);
  rb_global_variable(&part_class);
  rb_define_alloc_func(part_class, part_alloc);
  rb_define_method(part_class, "initialize", RUBY_METHOD_FUNC(part_initialize), 3);
  rb_define_method(part_class, "initialize_copy", RUBY_METHOD_FUNC(part_initialize_copy), 1);

  quads_class = rb_define_class_under(rbkit_mNimbrelKit, "Quads", rb_cObject);
  rb_global_variable(&quads_class);
  rb_define_alloc_func(quads_class, quads_alloc);
  rb_define_method(quads_class, "initialize_copy", RUBY_METHOD_FUNC(quads_initialize_copy), 1);
  rb_define_method(quads_class, "add", RUBY_METHOD_FUNC(quads_add), 4);
  rb_define_method(quads_class, "add_placed", RUBY_METHOD_FUNC(quads_add_placed), 8);
  rb_define_method(quads_class, "clear", RUBY_METHOD_FUNC(quads_clear), 0);
  rb_define_method(quads_class, "size", RUBY_METHOD_FUNC(quads_size_of), 0);
  rb_define_method(quads_class, "draw", RUBY_METHOD_FUNC(quads_draw), 2);
}
