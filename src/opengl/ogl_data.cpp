// GL functions that move bulk data between the scripts and OpenGL: pixel transfers, texture
// images and objects, feedback and selection, client-side arrays and evaluators.
//
// Memory rules kept throughout:
// - pixel Strings are tightly packed rows; the pixel-store state is set to exactly that for the
//   duration of each transfer (and restored), so OpenGL's reads and writes match the sizes the
//   binding checks and allocates;
// - every String OpenGL keeps a pointer into is frozen and held in a registered slot (which pins
//   it against compaction); a slot is replaced only when OpenGL really took the new pointer;
// - a draw call is checked against the arrays OpenGL would read before OpenGL is called.
#include "ogl_data.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <ruby/encoding.h>

#include "gl_bounds.h"
#include "gl_window.h"

VALUE g_current_sel_buffer = Qnil, g_current_feed_buffer = Qnil;
VALUE g_Vertex_ptr = Qnil, g_Normal_ptr = Qnil, g_Color_ptr = Qnil, g_Index_ptr = Qnil,
      g_TexCoord_ptr = Qnil, g_EdgeFlag_ptr = Qnil;

namespace {

// ---------------------------------------------------------------------------------------------
// Shared pieces

// A String of `bytes` bytes, zero-filled so that nothing OpenGL leaves unwritten (pixels outside
// the window, a refused call) exposes old heap memory. Negative sizes reach rb_str_resize, which
// refuses them; sizes beyond an int are refused with `too_large` (what was asked for).
template <typename Describe>
VALUE zeroed_buffer(int64_t bytes, Describe too_large) {
  if (bytes > INT_MAX) too_large();
  VALUE buffer = allocate_buffer_with_string(bytes < 0 ? -1 : static_cast<int>(bytes));
  if (bytes > 0) std::memset(RSTRING_PTR(buffer), 0, static_cast<size_t>(bytes));
  return buffer;
}

VALUE zeroed_buffer(int64_t bytes) {
  return zeroed_buffer(bytes, [] { rb_raise(rb_eArgError, "negative string size (or size too big)"); });
}

[[noreturn]] void raise_type_mismatch(VALUE value) {
  rb_raise(rb_eTypeError, "type mismatch:%s", rb_obj_classname(value));
}

// Pixel Strings hold tightly packed rows: alignment 1, no row length, no skips.
const GLPixelStore kTightRows = [] {
  GLPixelStore store;
  store.alignment = 1;
  return store;
}();

// The pixel-store parameters of one direction (pack or unpack), set to tight rows for the
// lifetime of the guard and restored afterwards. No interpreter call may happen while a guard
// is alive (a raise would skip the restore).
class TightRowsGuard {
 public:
  // `with_images` also covers the image parameters of three-dimensional targets.
  TightRowsGuard(bool pack, bool with_images) : count_(with_images ? 6 : 4) {
    static const GLenum kPack[] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS,
                                   GL_PACK_SKIP_ROWS, 0x806B /* PACK_SKIP_IMAGES */,
                                   0x806C /* PACK_IMAGE_HEIGHT */};
    static const GLenum kUnpack[] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                                     GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS,
                                     0x806D /* UNPACK_SKIP_IMAGES */,
                                     0x806E /* UNPACK_IMAGE_HEIGHT */};
    names_ = pack ? kPack : kUnpack;
    const GLint tight[6] = {kTightRows.alignment, kTightRows.row_length, kTightRows.skip_pixels,
                            kTightRows.skip_rows, 0, 0};
    for (int i = 0; i < count_; ++i) {
      wanted_[i] = tight[i];
      saved_[i] = wanted_[i];
      glGetIntegerv(names_[i], &saved_[i]);
      if (saved_[i] != wanted_[i]) glPixelStorei(names_[i], wanted_[i]);
    }
  }
  ~TightRowsGuard() {
    for (int i = 0; i < count_; ++i)
      if (saved_[i] != wanted_[i]) glPixelStorei(names_[i], saved_[i]);
  }

 private:
  const GLenum *names_;
  int count_;
  GLint wanted_[6];
  GLint saved_[6];
};

bool pixel_format_supported(GLenum format, GLenum type) {
  return glformat_size(format) != -1 && gltype_size(type) != -1;
}

// Bytes of a width x height image of a supported format and type in the tight layout. A negative
// side makes OpenGL refuse the call; the plain product then keeps the negative-size rule of the
// String maker. A size no String can hold comes back as INT64_MAX.
int64_t pixel_image_bytes(int width, int height, GLenum format, GLenum type) {
  if (width < 0 || height < 0)
    return static_cast<int64_t>(width) * height * glformat_size(format) * (gltype_size(type) / 8);
  const long bytes = gl_pixel_data_size(width, height, format, type, kTightRows);
  return bytes < 0 ? INT64_MAX : bytes;
}

// Sizes a String cannot take (more than an int of bytes), reported by what was asked for.
[[noreturn]] void raise_image_too_large(const char *function, int width, int height) {
  rb_raise(rb_eArgError, "%s: an image of %d x %d pixels would take more than %d bytes", function,
           width, height, INT_MAX);
}

// Pixel data handed to an upload: raises unless `pixels` holds at least `bytes` bytes.
void check_pixel_string(VALUE pixels, int64_t bytes) {
  const long length = RSTRING_LEN(pixels);
  if (length < bytes) rb_raise(rb_eArgError, "string length:%d", static_cast<int>(length));
}

// ---------------------------------------------------------------------------------------------
// Client-side arrays

struct ArrayKind {
  const char *name;
  GLenum cap;
  VALUE *slot;
  GLenum pointer_pname;
  GLenum size_pname;  // 0: the size is fixed_size
  int fixed_size;
  GLenum type_pname;  // 0: GLboolean
  GLenum stride_pname;
};

const ArrayKind kArrays[] = {
    {"vertex", GL_VERTEX_ARRAY, &g_Vertex_ptr, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, 0,
     GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE},
    {"normal", GL_NORMAL_ARRAY, &g_Normal_ptr, GL_NORMAL_ARRAY_POINTER, 0, 3,
     GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE},
    {"color", GL_COLOR_ARRAY, &g_Color_ptr, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, 0,
     GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE},
    {"index", GL_INDEX_ARRAY, &g_Index_ptr, GL_INDEX_ARRAY_POINTER, 0, 1, GL_INDEX_ARRAY_TYPE,
     GL_INDEX_ARRAY_STRIDE},
    {"texture coordinate", GL_TEXTURE_COORD_ARRAY, &g_TexCoord_ptr,
     GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE, 0,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE},
    {"edge flag", GL_EDGE_FLAG_ARRAY, &g_EdgeFlag_ptr, GL_EDGE_FLAG_ARRAY_POINTER, 0, 1, 0,
     GL_EDGE_FLAG_ARRAY_STRIDE},
};
constexpr int kArrayCount = sizeof(kArrays) / sizeof(kArrays[0]);

// Arrays of later OpenGL versions that no script function can give data to: enabled, OpenGL
// would read them from address zero.
struct ForeignArray {
  const char *name;
  GLenum cap;
};
const ForeignArray kForeignArrays[] = {{"fog coordinate", 0x8457}, {"secondary color", 0x845E}};

struct ArrayState {
  bool enabled = false;
  const char *pointer = nullptr;
  int size = 0;
  GLenum type = 0;
  int stride = 0;
};

struct ClientArrays {
  ArrayState arrays[kArrayCount];
  const char *foreign_enabled = nullptr;  // name of an enabled array without data, if any
};

// OpenGL's client-array state as last read; ArrayElement, which runs between Begin and End
// where no state can be queried, checks against it.
ClientArrays g_known_arrays;
// False while the state above may be stale: a display list ran since it was read.
bool g_known_arrays_current = true;

// Between Begin and End glGetString answers nothing: the last answer stands (one driver's
// version does not change from one context to the next).
bool context_has_foreign_arrays() {
  static bool has_them = false;
  const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2)
    has_them = major > 1 || (major == 1 && minor >= 4);
  return has_them;
}

// glIsEnabled answers false between Begin and End, where the arrays can still be changed (and a
// COMPILE_AND_EXECUTE list's primitive may be open); Mesa's glGetIntegerv answers there.
bool is_enabled_anywhere(GLenum cap) {
  GLint enabled = 0;
  glGetIntegerv(cap, &enabled);
  return enabled != 0;
}

// Reads the client-array state from OpenGL. False (and *out untouched) when OpenGL did not
// answer: between Begin and End, or without a context.
bool query_client_arrays(ClientArrays *out) {
  GLint probe = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &probe);
  if (probe < 0) return false;
  ClientArrays state;
  for (int i = 0; i < kArrayCount; ++i) {
    const ArrayKind &kind = kArrays[i];
    ArrayState &array = state.arrays[i];
    array.enabled = is_enabled_anywhere(kind.cap);
    GLvoid *pointer = nullptr;
    glGetPointerv(kind.pointer_pname, &pointer);
    array.pointer = static_cast<const char *>(pointer);
    GLint value = kind.fixed_size;
    if (kind.size_pname) glGetIntegerv(kind.size_pname, &value);
    array.size = value;
    value = GL_UNSIGNED_BYTE;
    if (kind.type_pname) glGetIntegerv(kind.type_pname, &value);
    array.type = static_cast<GLenum>(value);
    value = 0;
    glGetIntegerv(kind.stride_pname, &value);
    array.stride = value;
  }
  if (context_has_foreign_arrays())
    for (const ForeignArray &foreign : kForeignArrays)
      if (is_enabled_anywhere(foreign.cap)) state.foreign_enabled = foreign.name;
  *out = state;
  return true;
}

void refresh_known_arrays() {
  if (query_client_arrays(&g_known_arrays)) g_known_arrays_current = true;
}

[[noreturn]] void raise_arrays_unknown() {
  rb_raise(rb_eArgError, "client array state unknown: a display list ran between Begin and End");
}

bool pointer_inside(const char *pointer, VALUE string) {
  if (!RB_TYPE_P(string, T_STRING)) return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(RSTRING_PTR(string));
  const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
  return at == start || (at > start && at - start < static_cast<uintptr_t>(RSTRING_LEN(string)));
}

// Raises ArgumentError unless every enabled array holds elements 0..last_index inside the String
// its slot keeps alive.
void check_arrays(const ClientArrays &state, int64_t last_index) {
  if (state.foreign_enabled) rb_raise(rb_eArgError, "%s array holds no String", state.foreign_enabled);
  for (int i = 0; i < kArrayCount; ++i) {
    const ArrayState &array = state.arrays[i];
    if (!array.enabled) continue;
    const ArrayKind &kind = kArrays[i];
    VALUE string = *kind.slot;
    if (!array.pointer || !pointer_inside(array.pointer, string))
      rb_raise(rb_eArgError, "%s array holds no String", kind.name);
    const int64_t element = gl_bounds::array_element_bytes(array.size, array.type);
    const int64_t needed = gl_bounds::array_bytes_for(element, array.stride, last_index);
    if (element < 0 || needed < 0) rb_raise(rb_eArgError, "%s array has an unknown layout", kind.name);
    const int64_t offset = array.pointer - RSTRING_PTR(string);
    if (!gl_bounds::range_inside(offset, needed, RSTRING_LEN(string)))
      rb_raise(rb_eArgError, "%s array too short for index %lld", kind.name,
               static_cast<long long>(last_index));
  }
}

// Checks the arrays a draw reading elements 0..last_index would use, from OpenGL's own state
// when it can be read, else from the last known state.
void check_draw(int64_t last_index) {
  refresh_known_arrays();
  if (!g_known_arrays_current) raise_arrays_unknown();
  check_arrays(g_known_arrays, last_index);
}

// After OpenGL was handed `data`'s bytes for one or more arrays, keep `data` in the slot of
// every array whose pointer now lies in it. A refused call leaves OpenGL's pointer, and so the
// slot that keeps its String alive, as they were.
void retain_array_string(VALUE data) {
  for (const ArrayKind &kind : kArrays) {
    GLvoid *pointer = nullptr;
    glGetPointerv(kind.pointer_pname, &pointer);
    if (pointer && pointer_inside(static_cast<const char *>(pointer), data)) *kind.slot = data;
  }
  refresh_known_arrays();
}

// A stride argument, refused beyond what OpenGL reports back faithfully (see kMaxArrayStride).
// A negative one is refused too: Mesa reports INVALID_VALUE for it in the pointer functions,
// yet keeps it, and then reads elements that far before the String.
GLsizei array_stride_arg(VALUE stride) {
  const GLsizei st = num2glint(stride);
  if (st < 0) rb_raise(rb_eArgError, "negative stride:%d", st);
  if (st > gl_bounds::kMaxArrayStride)
    rb_raise(rb_eArgError, "stride too large:%d (at most %d)", st, gl_bounds::kMaxArrayStride);
  return st;
}

// Freezes the script's String (so it cannot be resized and moved), gives its bytes to OpenGL
// through `set_pointer` and retains it.
template <typename SetPointer>
VALUE give_array_string(VALUE data, SetPointer set_pointer) {
  Check_Type(data, T_STRING);
  rb_obj_freeze(data);
  set_pointer(static_cast<const GLvoid *>(RSTRING_PTR(data)));
  retain_array_string(data);
  return Qnil;
}

// ---------------------------------------------------------------------------------------------
// Evaluators

// Control points for glMap1d / glMap2d. The script's points are flattened and the first n values
// converted, so conversion errors do not depend on what OpenGL reads; the values it reads are
// then copied to their places in the packed array that gl_bounds::map_layout describes. Both
// arrays live in Strings owned by the collector, so a conversion that raises leaves nothing to
// free. Null when no points are to be handed over.
struct MapRequest {
  GLenum target;
  int dims;
  int uorder, ustride, vorder, vstride;
};

const GLdouble *control_points(VALUE points, const MapRequest &map, gl_bounds::MapLayout *layout_out,
                               volatile VALUE *holder) {
  // The larger stride x order product, grown to what OpenGL reads where strides overlap.
  const int64_t n =
      map.dims == 1 ? gl_bounds::map1_points_needed(map.target, map.ustride, map.uorder)
                    : gl_bounds::map2_points_needed(map.target, map.ustride, map.uorder,
                                                    map.vstride, map.vorder);
  if (n < 0) rb_raise(rb_eArgError, "negative string size (or size too big)");
  GLint max_order = 0;
  glGetIntegerv(GL_MAX_EVAL_ORDER, &max_order);
  const gl_bounds::MapLayout layout = *layout_out = gl_bounds::map_layout(
      map.target, map.dims, map.uorder, map.ustride, map.vorder, map.vstride, max_order);
  VALUE flat = rb_ary_new();
  mary2ary(points, flat);
  const int64_t count = std::min<int64_t>(n, RARRAY_LEN(flat));
  volatile VALUE converted = zeroed_buffer(count * static_cast<int64_t>(sizeof(GLdouble)));
  const GLdouble *values = reinterpret_cast<const GLdouble *>(RSTRING_PTR(converted));
  if (count > 0) ary2cdbl(flat, const_cast<GLdouble *>(values), static_cast<int>(count));
  RB_GC_GUARD(flat);
  if (!layout.pass_points) return nullptr;
  *holder = zeroed_buffer(layout.doubles * static_cast<int64_t>(sizeof(GLdouble)));
  GLdouble *packed = reinterpret_cast<GLdouble *>(RSTRING_PTR(*holder));
  // With a stride OpenGL refuses, what the array holds is never used.
  if (layout.strides_valid) {
    const int vorder = map.dims == 2 ? map.vorder : 1;
    for (int64_t i = 0; i < map.uorder; ++i)
      for (int64_t j = 0; j < vorder; ++j)
        for (int64_t c = 0; c < layout.components; ++c) {
          const int64_t from = i * map.ustride + j * map.vstride + c;
          if (from < count) packed[i * layout.ustride + j * layout.vstride + c] = values[from];
        }
  }
  RB_GC_GUARD(converted);
  return packed;
}

}  // namespace

void gl_client_arrays_changed() { refresh_known_arrays(); }

void gl_display_list_ran() { g_known_arrays_current = false; }

void gl_primitive_bounds() {
  if (!g_known_arrays_current) refresh_known_arrays();
}

namespace {

// Arrays whose state the binding reads back from OpenGL: those it gives Strings to, and those of
// later versions it refuses draws for while they are enabled.
bool tracked_client_array(GLenum cap) {
  for (const ArrayKind &kind : kArrays)
    if (kind.cap == cap) return true;
  for (const ForeignArray &foreign : kForeignArrays)
    if (foreign.cap == cap) return true;
  return false;
}

}  // namespace

void gl_client_cap_changed(GLenum cap) {
  if (tracked_client_array(cap)) refresh_known_arrays();
}

// -------------------------------------------------------------------------------------------------
// Render mode, feedback and selection

namespace {
GLint g_render_mode = GL_RENDER;
}

GLenum gl_render_mode() { return static_cast<GLenum>(g_render_mode); }

VALUE gl_RenderMode(VALUE, VALUE mode) {
  const GLint result = glRenderMode(num2glenum(mode));
  // Asked here, where OpenGL answers (it refuses RenderMode where it would not), so that
  // GL.CallList, which runs between Begin and End too, need not ask.
  GLint now = -1;
  glGetIntegerv(GL_RENDER_MODE, &now);
  if (now >= 0) g_render_mode = now;
  // Back in render mode the window's buffers can be validated, if they changed meanwhile.
  if (now == GL_RENDER) gl_window_buffers_ready();
  // OpenGL wrote new bytes behind the interpreter's back: drop any character-range knowledge it
  // cached for the buffers.
  for (VALUE buffer : {g_current_feed_buffer, g_current_sel_buffer})
    if (RB_TYPE_P(buffer, T_STRING)) ENC_CODERANGE_CLEAR(buffer);
  return INT2NUM(result);
}

VALUE gl_PassThrough(VALUE, VALUE token) {
  glPassThrough(num2glfloat(token));
  return Qnil;
}

namespace {

// Makes the frozen buffer OpenGL writes `size` 4-byte values into, hands it over with `hand_over`
// and keeps it in `slot` if OpenGL took it (it refuses a new buffer while in that mode, and then
// keeps writing into the old one, which must stay alive).
template <typename HandOver>
VALUE make_render_buffer(const char *function, GLint size, VALUE *slot, GLenum pointer_pname,
                         HandOver hand_over) {
  VALUE buffer = zeroed_buffer(static_cast<int64_t>(size) * 4, [&] {
    rb_raise(rb_eArgError, "%s: a buffer of %d values would take more than %d bytes", function,
             size, INT_MAX);
  });
  rb_obj_freeze(buffer);
  hand_over(RSTRING_PTR(buffer));
  GLvoid *pointer = nullptr;
  glGetPointerv(pointer_pname, &pointer);
  if (pointer == RSTRING_PTR(buffer)) *slot = buffer;
  return buffer;
}

}  // namespace

VALUE gl_FeedbackBuffer(int argc, VALUE *argv, VALUE) {
  GLint size = 512;
  GLenum type = GL_4D_COLOR_TEXTURE;
  if (argc == 2) {
    size = num2glint(argv[0]);
    type = num2glenum(argv[1]);
  } else if (argc != 0) {
    rb_raise(rb_eTypeError, "GL.FeedbackBuffer");
  }
  return make_render_buffer("GL.FeedbackBuffer", size, &g_current_feed_buffer, GL_FEEDBACK_BUFFER_POINTER,
                            [&](char *bytes) {
                              glFeedbackBuffer(size, type, reinterpret_cast<GLfloat *>(bytes));
                            });
}

VALUE gl_SelectBuffer(int argc, VALUE *argv, VALUE) {
  VALUE size_value;
  rb_scan_args(argc, argv, "01", &size_value);
  const GLint size = NIL_P(size_value) ? 512 : num2glint(size_value);
  return make_render_buffer("GL.SelectBuffer", size, &g_current_sel_buffer, GL_SELECTION_BUFFER_POINTER,
                            [&](char *bytes) {
                              glSelectBuffer(size, reinterpret_cast<GLuint *>(bytes));
                            });
}

VALUE gl_InitNames(VALUE) {
  glInitNames();
  return Qnil;
}

VALUE gl_LoadName(VALUE, VALUE name) {
  glLoadName(num2gluint(name));
  return Qnil;
}

VALUE gl_PushName(VALUE, VALUE name) {
  glPushName(num2gluint(name));
  return Qnil;
}

VALUE gl_PopName(VALUE) {
  glPopName();
  return Qnil;
}

// -------------------------------------------------------------------------------------------------
// Pixel transfers

VALUE gl_ReadPixels(VALUE, VALUE x_value, VALUE y_value, VALUE width_value, VALUE height_value,
                    VALUE format_value, VALUE type_value) {
  const GLint x = num2glint(x_value), y = num2glint(y_value);
  const GLsizei width = num2glint(width_value), height = num2glint(height_value);
  const GLenum format = num2glenum(format_value), type = num2glenum(type_value);
  if (!gl_read_pixels_supported(format, type)) return Qnil;
  VALUE pixels = zeroed_buffer(pixel_image_bytes(width, height, format, type),
                               [&] { raise_image_too_large("GL.ReadPixels", width, height); });
  // Wholly outside the window: the zeroed pixels are the answer. So they are while the
  // window's buffers cannot be brought up to date.
  if (gl_bounds::region_edge_overflows(x, y, width, height) || !gl_window_buffers_ready())
    return pixels;
  {
    TightRowsGuard tight(true, false);
    glReadPixels(x, y, width, height, format, type, RSTRING_PTR(pixels));
  }
  return pixels;
}

VALUE gl_CopyPixels(VALUE, VALUE x, VALUE y, VALUE width, VALUE height, VALUE type) {
  const GLint args[] = {num2glint(x), num2glint(y), num2glint(width), num2glint(height)};
  glCopyPixels(args[0], args[1], args[2], args[3], num2glenum(type));
  return Qnil;
}

VALUE gl_GetTexImage(VALUE, VALUE target_value, VALUE level_value, VALUE format_value,
                     VALUE type_value) {
  const GLenum target = num2glenum(target_value);
  const GLint level = num2glint(level_value);
  const GLenum format = num2glenum(format_value), type = num2glenum(type_value);
  if (!gl_get_tex_image_supported(format, type)) return Qnil;
  GLint width = 0, height = 0, depth = 1;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
  // Targets beyond OpenGL 1.1's (3D textures, arrays) hold `depth` images one after another.
  const bool layered = target != GL_TEXTURE_1D && target != GL_TEXTURE_2D;
  if (layered) glGetTexLevelParameteriv(target, level, 0x8071 /* TEXTURE_DEPTH */, &depth);
  int64_t bytes = pixel_image_bytes(width, height, format, type);
  if (depth > 1 && bytes != INT64_MAX) bytes *= depth;
  VALUE pixels = zeroed_buffer(bytes, [&] { raise_image_too_large("GL.GetTexImage", width, height); });
  {
    TightRowsGuard tight(true, layered);
    glGetTexImage(target, level, format, type, RSTRING_PTR(pixels));
  }
  return pixels;
}

VALUE gl_TexImage2D(VALUE, VALUE target, VALUE level, VALUE components, VALUE width_value,
                    VALUE height_value, VALUE border, VALUE format_value, VALUE type_value,
                    VALUE pixels) {
  const GLenum target_enum = num2glenum(target);
  const GLint level_int = num2glint(level), components_int = num2glint(components);
  const GLsizei width = num2glint(width_value), height = num2glint(height_value);
  const GLint border_int = num2glint(border);
  const GLenum format = num2glenum(format_value), type = num2glenum(type_value);
  if (!NIL_P(pixels) && !RB_TYPE_P(pixels, T_STRING)) raise_type_mismatch(pixels);
  if (!pixel_format_supported(format, type)) return Qnil;
  GLint max_texture_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
  const GLsizei width_for_opengl = gl_bounds::texture_side_for_opengl(width, max_texture_size);
  const GLsizei height_for_opengl = gl_bounds::texture_side_for_opengl(height, max_texture_size);
  if (NIL_P(pixels)) {
    glTexImage2D(target_enum, level_int, components_int, width_for_opengl, height_for_opengl,
                 border_int, format, type, nullptr);
    return Qnil;
  }
  check_pixel_string(pixels, pixel_image_bytes(width, height, format, type));
  TightRowsGuard tight(false, false);
  glTexImage2D(target_enum, level_int, components_int, width_for_opengl, height_for_opengl,
               border_int, format, type, RSTRING_PTR(pixels));
  return Qnil;
}

VALUE gl_TexSubImage2D(VALUE, VALUE target, VALUE level, VALUE xoffset, VALUE yoffset,
                       VALUE width_value, VALUE height_value, VALUE format_value, VALUE type_value,
                       VALUE pixels) {
  const GLenum target_enum = num2glenum(target);
  const GLint level_int = num2glint(level);
  const GLint x = num2glint(xoffset), y = num2glint(yoffset);
  const GLsizei width = num2glint(width_value), height = num2glint(height_value);
  const GLenum format = num2glenum(format_value), type = num2glenum(type_value);
  if (!RB_TYPE_P(pixels, T_STRING)) raise_type_mismatch(pixels);
  if (!pixel_format_supported(format, type)) return Qnil;
  check_pixel_string(pixels, pixel_image_bytes(width, height, format, type));
  TightRowsGuard tight(false, false);
  glTexSubImage2D(target_enum, level_int, x, y, width, height, format, type, RSTRING_PTR(pixels));
  return Qnil;
}

namespace {

// Whether a pixel transfer that changes colours is in force: a scale or bias of a colour
// component, an index shift or offset, or the colour maps. False when OpenGL cannot be asked
// (between Begin and End, where it refuses the copies itself).
bool colour_transfer_active() {
  static const GLenum kIdentityOne[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
  static const GLenum kIdentityZero[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS,
                                         GL_INDEX_SHIFT, GL_INDEX_OFFSET, GL_MAP_COLOR};
  for (GLenum pname : kIdentityOne) {
    GLfloat value = 1.0f;
    glGetFloatv(pname, &value);
    if (value != 1.0f) return true;
  }
  for (GLenum pname : kIdentityZero) {
    GLfloat value = 0.0f;
    glGetFloatv(pname, &value);
    if (value != 0.0f) return true;
  }
  return false;
}

// Mesa copies from the window into a two-dimensional texture through a path that reads a row
// outside its own buffer (and puts those bytes in the texture) whenever such a transfer is in
// force. A copy compiled into a display list would meet whatever transfer is in force when the
// list runs, so those copies are not compiled. (One-dimensional copies read correctly.)
void refuse_copy_with_transfer(const char *function) {
  if (gl_list_compiling())
    rb_raise(rb_eArgError,
             "%s: texture copies are not compiled into display lists (this OpenGL reads outside "
             "its buffer when a pixel transfer is in force as the list runs)",
             function);
  if (colour_transfer_active())
    rb_raise(rb_eArgError,
             "%s: not while a pixel transfer is in force (a colour scale or bias, an index shift "
             "or offset, or MAP_COLOR): this OpenGL then reads outside its buffer",
             function);
}

}  // namespace

// The copies convert every argument with the integer conversion; braced lists keep the
// conversions (and so the first error) in argument order.
VALUE gl_CopyTexImage1D(VALUE, VALUE target, VALUE level, VALUE internalformat, VALUE x, VALUE y,
                        VALUE width, VALUE border) {
  const GLint a[] = {num2glint(target), num2glint(level), num2glint(internalformat),
                     num2glint(x),      num2glint(y),     num2glint(width),
                     num2glint(border)};
  glCopyTexImage1D(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  return Qnil;
}

VALUE gl_CopyTexImage2D(VALUE, VALUE target, VALUE level, VALUE internalformat, VALUE x, VALUE y,
                        VALUE width, VALUE height, VALUE border) {
  const GLint a[] = {num2glint(target), num2glint(level), num2glint(internalformat),
                     num2glint(x),      num2glint(y),     num2glint(width),
                     num2glint(height), num2glint(border)};
  refuse_copy_with_transfer("GL.CopyTexImage2D");
  glCopyTexImage2D(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  return Qnil;
}

VALUE gl_CopyTexSubImage1D(VALUE, VALUE target, VALUE level, VALUE xoffset, VALUE x, VALUE y,
                           VALUE width) {
  const GLint a[] = {num2glint(target), num2glint(level), num2glint(xoffset),
                     num2glint(x),      num2glint(y),     num2glint(width)};
  glCopyTexSubImage1D(a[0], a[1], a[2], a[3], a[4], a[5]);
  return Qnil;
}

VALUE gl_CopyTexSubImage2D(VALUE, VALUE target, VALUE level, VALUE xoffset, VALUE yoffset, VALUE x,
                           VALUE y, VALUE width, VALUE height) {
  const GLint a[] = {num2glint(target), num2glint(level), num2glint(xoffset), num2glint(yoffset),
                     num2glint(x),      num2glint(y),     num2glint(width),   num2glint(height)};
  refuse_copy_with_transfer("GL.CopyTexSubImage2D");
  glCopyTexSubImage2D(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  return Qnil;
}

// -------------------------------------------------------------------------------------------------
// Texture objects

namespace {

struct NameList {
  const GLuint *names;
  GLsizei count;
};

VALUE names_to_array(VALUE data) {
  const NameList *list = reinterpret_cast<const NameList *>(data);
  VALUE result = rb_ary_new_capa(list->count);
  for (GLsizei i = 0; i < list->count; ++i) rb_ary_push(result, UINT2NUM(list->names[i]));
  return result;
}

}  // namespace

VALUE gl_GenTextures(VALUE, VALUE count_value) {
  const GLsizei count = num2glint(count_value);
  // A negative count has no name array to make (OpenGL would refuse it anyway), nor has a count
  // too large to hand out.
  if (count < 0 || count > gl_bounds::kMostNamesAtOnce)
    rb_raise(rb_eRuntimeError, "GL.GenTexture mamory allocation");
  if (count == 0) return rb_ary_new();
  // Zeroed: OpenGL writes nothing without a context or between Begin and End.
  GLuint *names = static_cast<GLuint *>(std::calloc(static_cast<size_t>(count), sizeof(GLuint)));
  if (!names) rb_raise(rb_eRuntimeError, "GL.GenTexture mamory allocation");
  glGenTextures(count, names);
  NameList list{names, count};
  int state = 0;
  VALUE result = rb_protect(names_to_array, reinterpret_cast<VALUE>(&list), &state);
  std::free(names);
  if (state) rb_jump_tag(state);
  return result;
}

VALUE gl_DeleteTextures(VALUE, VALUE textures) {
  if (!RB_TYPE_P(textures, T_ARRAY)) raise_type_mismatch(textures);
  const long count = RARRAY_LEN(textures);
  if (count == 0) return Qnil;
  volatile VALUE holder = zeroed_buffer(static_cast<int64_t>(count) * sizeof(GLuint));
  GLint *names = reinterpret_cast<GLint *>(RSTRING_PTR(holder));
  const int converted = ary2cint(textures, names, static_cast<int>(count));
  glDeleteTextures(converted, reinterpret_cast<GLuint *>(names));
  return Qnil;
}

VALUE gl_BindTexture(VALUE, VALUE target, VALUE texture) {
  const GLenum t = num2glenum(target);
  glBindTexture(t, num2gluint(texture));
  return Qnil;
}

VALUE gl_IsTexture(VALUE, VALUE texture) { return INT2FIX(glIsTexture(num2gluint(texture))); }

// -------------------------------------------------------------------------------------------------
// Client-side arrays

// Only arrays whose state the binding reads back: OpenGL takes others (Mesa the point-size
// array of OpenGL ES, which it cannot even report) and would then read them from address zero.
VALUE gl_EnableClientState(VALUE, VALUE cap) {
  const GLenum array = num2glenum(cap);
  if (!tracked_client_array(array))
    rb_raise(rb_eArgError, "client array 0x%04X is not supported", array);
  glEnableClientState(array);
  refresh_known_arrays();
  return Qnil;
}

VALUE gl_DisableClientState(VALUE, VALUE cap) {
  glDisableClientState(num2glenum(cap));
  refresh_known_arrays();
  return Qnil;
}

VALUE gl_VertexPointer(VALUE, VALUE size, VALUE type, VALUE stride, VALUE data) {
  const GLint s = num2glint(size);
  const GLenum t = num2glenum(type);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glVertexPointer(s, t, st, bytes); });
}

VALUE gl_NormalPointer(VALUE, VALUE type, VALUE stride, VALUE data) {
  const GLenum t = num2glenum(type);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glNormalPointer(t, st, bytes); });
}

VALUE gl_ColorPointer(VALUE, VALUE size, VALUE type, VALUE stride, VALUE data) {
  const GLint s = num2glint(size);
  const GLenum t = num2glenum(type);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glColorPointer(s, t, st, bytes); });
}

VALUE gl_IndexPointer(VALUE, VALUE type, VALUE stride, VALUE data) {
  const GLenum t = num2glenum(type);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glIndexPointer(t, st, bytes); });
}

VALUE gl_TexCoordPointer(VALUE, VALUE size, VALUE type, VALUE stride, VALUE data) {
  const GLint s = num2glint(size);
  const GLenum t = num2glenum(type);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glTexCoordPointer(s, t, st, bytes); });
}

VALUE gl_EdgeFlagPointer(VALUE, VALUE stride, VALUE data) {
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glEdgeFlagPointer(st, bytes); });
}

VALUE gl_InterleavedArrays(VALUE, VALUE format, VALUE stride, VALUE data) {
  const GLenum f = num2glenum(format);
  const GLsizei st = array_stride_arg(stride);
  return give_array_string(data, [&](const GLvoid *bytes) { glInterleavedArrays(f, st, bytes); });
}

VALUE gl_ArrayElement(VALUE, VALUE index) {
  const GLint i = num2glint(index);
  if (i < 0) rb_raise(rb_eArgError, "negative index:%d", i);
  // Usually called between Begin and End, where OpenGL answers no query: use the known state.
  if (!g_known_arrays_current) refresh_known_arrays();
  if (!g_known_arrays_current) raise_arrays_unknown();
  check_arrays(g_known_arrays, i);
  glArrayElement(i);
  return Qnil;
}

VALUE gl_DrawArrays(VALUE, VALUE mode, VALUE first_value, VALUE count_value) {
  const GLenum m = num2glenum(mode);
  const GLint first = num2glint(first_value);
  const GLsizei count = num2glint(count_value);
  if (count > 0) {
    if (first < 0) rb_raise(rb_eArgError, "negative first:%d", first);
    check_draw(static_cast<int64_t>(first) + count - 1);
  }
  gl_note_primitive_kind(m);
  glDrawArrays(m, first, count);
  return Qnil;
}

VALUE gl_DrawElements(VALUE, VALUE mode, VALUE count_value, VALUE type_value, VALUE indices) {
  const GLenum m = num2glenum(mode);
  const GLsizei count = num2glint(count_value);
  const GLenum type = num2glenum(type_value);
  Check_Type(indices, T_STRING);
  const int index_bytes = gl_bounds::index_type_bytes(type);
  // A negative count or an unknown index type makes OpenGL refuse the call without reading.
  if (count > 0 && index_bytes > 0) {
    check_pixel_string(indices, static_cast<int64_t>(count) * index_bytes);
    check_draw(gl_bounds::largest_index(RSTRING_PTR(indices), count, type));
  }
  gl_note_primitive_kind(m);
  glDrawElements(m, count, type, RSTRING_PTR(indices));
  return Qnil;
}

// -------------------------------------------------------------------------------------------------
// Evaluators

VALUE gl_Map1d(VALUE, VALUE target_value, VALUE u1, VALUE u2, VALUE stride_value,
               VALUE order_value, VALUE points) {
  const GLenum target = num2glenum(target_value);
  const GLdouble low = num2gldouble(u1), high = num2gldouble(u2);
  const GLint stride = num2glint(stride_value), order = num2glint(order_value);
  volatile VALUE holder = Qnil;
  gl_bounds::MapLayout layout;
  const GLdouble *values = control_points(points, {target, 1, order, stride, 1, 0}, &layout, &holder);
  glMap1d(target, low, high, layout.ustride, order, values);
  return Qnil;
}

VALUE gl_Map2d(VALUE, VALUE target_value, VALUE u1, VALUE u2, VALUE ustride_value,
               VALUE uorder_value, VALUE v1, VALUE v2, VALUE vstride_value, VALUE vorder_value,
               VALUE points) {
  const GLenum target = num2glenum(target_value);
  const GLdouble ulow = num2gldouble(u1), uhigh = num2gldouble(u2);
  const GLint ustride = num2glint(ustride_value), uorder = num2glint(uorder_value);
  const GLdouble vlow = num2gldouble(v1), vhigh = num2gldouble(v2);
  const GLint vstride = num2glint(vstride_value), vorder = num2glint(vorder_value);
  volatile VALUE holder = Qnil;
  gl_bounds::MapLayout layout;
  const GLdouble *values =
      control_points(points, {target, 2, uorder, ustride, vorder, vstride}, &layout, &holder);
  glMap2d(target, ulow, uhigh, layout.ustride, uorder, vlow, vhigh, layout.vstride, vorder, values);
  return Qnil;
}
VALUE gl_MapGrid1d(VALUE, VALUE un, VALUE u1, VALUE u2) {
  const GLint count = num2glint(un);
  const GLdouble low = num2gldouble(u1);
  glMapGrid1d(count, low, num2gldouble(u2));
  return Qnil;
}

VALUE gl_MapGrid2d(VALUE, VALUE un, VALUE u1, VALUE u2, VALUE vn, VALUE v1, VALUE v2) {
  const GLint u_count = num2glint(un);
  const GLdouble ulow = num2gldouble(u1), uhigh = num2gldouble(u2);
  const GLint v_count = num2glint(vn);
  const GLdouble vlow = num2gldouble(v1), vhigh = num2gldouble(v2);
  glMapGrid2d(u_count, ulow, uhigh, v_count, vlow, vhigh);
  return Qnil;
}

VALUE gl_EvalCoord1d(VALUE, VALUE u) {
  glEvalCoord1d(num2gldouble(u));
  return Qnil;
}

VALUE gl_EvalCoord2d(VALUE, VALUE u, VALUE v) {
  const GLdouble uu = num2gldouble(u);
  glEvalCoord2d(uu, num2gldouble(v));
  return Qnil;
}

VALUE gl_EvalPoint1(VALUE, VALUE i) {
  glEvalPoint1(num2glint(i));
  return Qnil;
}

VALUE gl_EvalPoint2(VALUE, VALUE i, VALUE j) {
  const GLint ii = num2glint(i);
  glEvalPoint2(ii, num2glint(j));
  return Qnil;
}

VALUE gl_EvalMesh1(VALUE, VALUE mode, VALUE i1, VALUE i2) {
  const GLenum m = num2glenum(mode);
  const GLint first = num2glint(i1);
  glEvalMesh1(m, first, num2glint(i2));
  return Qnil;
}

// Mesa 22.3 corrupts a display list's memory (glEndList or glDeleteLists then abort in free())
// when it runs a LINE mesh of a two-dimensional map while compiling: given with
// COMPILE_AND_EXECUTE, or in a list that such a list calls. A LINE mesh is therefore never
// compiled into a list, and no list can hold one.
VALUE gl_EvalMesh2(VALUE, VALUE mode, VALUE i1, VALUE i2, VALUE j1, VALUE j2) {
  const GLenum m = num2glenum(mode);
  const GLint ifirst = num2glint(i1), ilast = num2glint(i2);
  const GLint jfirst = num2glint(j1);
  const GLint jlast = num2glint(j2);
  if (m == GL_LINE && gl_list_compiling())
    rb_raise(rb_eArgError,
             "GL.EvalMesh2: LINE meshes are not compiled into display lists (this OpenGL corrupts "
             "the list's memory when it runs one while compiling)");
  glEvalMesh2(m, ifirst, ilast, jfirst, jlast);
  return Qnil;
}
