// PNG images and screen capture: the script functions of NB::Image. The decoding, writing and
// read-back are in png_core; these functions convert arguments, build the results and raise
// once the core has released everything it acquired.
#include <SDL/SDL.h>
#include "gl_api.h"

#include "NB.h"
#include "png_core.h"
#include "records.h"

static VALUE rbnb_image = Qnil;

namespace {

// The pixel String the core decodes into. Its allocation runs under rb_protect so that a
// NoMemoryError cannot leave the core with libpng's structures and the file still held.
struct PixelString {
  VALUE string = Qnil;
  int state = 0;
};

VALUE new_pixel_string(VALUE bytes) {
  return rb_str_new(nullptr, static_cast<long>(*reinterpret_cast<const std::size_t *>(bytes)));
}

unsigned char *allocate_pixel_string(void *context, std::size_t bytes) {
  auto *target = static_cast<PixelString *>(context);
  target->string = rb_protect(new_pixel_string, reinterpret_cast<VALUE>(&bytes), &target->state);
  if (target->state) {
    target->string = Qnil;
    return nullptr;
  }
  return reinterpret_cast<unsigned char *>(RSTRING_PTR(target->string));
}

// File names reach fopen as C strings: a name with a NUL byte in it is refused rather than
// silently cut short (the interpreter's own file functions do the same).
const char *file_name_of(VALUE *filename) { return rb_string_value_cstr(filename); }

}  // namespace

static VALUE load_png(const char *name, bool rgb, bool alpha, bool premult, uint32_t *width,
               uint32_t *height) {
  PixelString target;
  nb_png::DecodedImage image;
  const nb_png::LoadError error =
      nb_png::load_png(name, {rgb, alpha, premult}, allocate_pixel_string, &target, &image);
  *width = image.width;
  *height = image.height;
  switch (error) {
    case nb_png::LoadError::none:
      return target.string;
    case nb_png::LoadError::cannot_open:
      rb_raise(rb_eRuntimeError, "\"%s\" can't be opened.", name);
    case nb_png::LoadError::not_png:
      rb_raise(rb_eRuntimeError, "PNG Error: \"%s\" is not a PNG file.", name);
    case nb_png::LoadError::palette_to_grey:
      rb_raise(rb_eRuntimeError, "(%s): paletted PNG to grayscale not supported\n", name);
    case nb_png::LoadError::no_memory:
      if (target.state) rb_jump_tag(target.state);
      rb_memerror();
    case nb_png::LoadError::libpng:
      break;
  }
  rb_raise(rb_eRuntimeError, "LibPNG error when loading \"%s\".", name);
}

namespace {

struct Loader {
  const char *script_name;
  bool rgb, alpha, premult;
  GLenum format;
};

// One row per script function, registered in this order.
const Loader LOADERS[] = {
    {"load_png_rgba", true, true, false, GL_RGBA},
    {"load_png_rgba_premult", true, true, true, GL_RGBA},
    {"load_png_rgb", true, false, false, GL_RGB},
    {"load_png_lum", false, false, false, GL_LUMINANCE},
    {"load_png_lum_as_alpha", false, false, false, GL_ALPHA},
    {"load_png_luma", false, true, false, GL_LUMINANCE_ALPHA},
    {"load_png_luma_premult", false, true, true, GL_LUMINANCE_ALPHA},
};

VALUE load_image(const Loader &loader, VALUE filename) {
  const char *name = file_name_of(&filename);
  uint32_t width = 0, height = 0;
  VALUE data = load_png(name, loader.rgb, loader.alpha, loader.premult, &width, &height);
  RB_GC_GUARD(filename);
  const VALUE values[] = {data, UINT2NUM(width), UINT2NUM(height), INT2FIX(loader.format)};
  return nb_new_record(rbnb_image, "NB::Image", 4, values);
}

// Raised instead of reading a screen that is not there (before NB.open_screen, or after
// NB.exit released it).
void require_open_screen(const char *function) {
  SDL_Surface *surface = SDL_GetVideoSurface();
  if (NB_SCREEN_W <= 0 || NB_SCREEN_H <= 0 || !surface || !(surface->flags & SDL_OPENGL))
    rb_raise(rb_eRuntimeError, "NB::Image.%s: no screen is open.", function);
}

}  // namespace

static VALUE rbnb_loadPNG_RGBA(VALUE, VALUE filename) { return load_image(LOADERS[0], filename); }
static VALUE rbnb_loadPNG_RGBA_pre(VALUE, VALUE filename) { return load_image(LOADERS[1], filename); }
static VALUE rbnb_loadPNG_RGB(VALUE, VALUE filename) { return load_image(LOADERS[2], filename); }
static VALUE rbnb_loadPNG_LUM(VALUE, VALUE filename) { return load_image(LOADERS[3], filename); }
static VALUE rbnb_loadPNG_LUM_AS_ALPHA(VALUE, VALUE filename) { return load_image(LOADERS[4], filename); }
static VALUE rbnb_loadPNG_LUMA(VALUE, VALUE filename) { return load_image(LOADERS[5], filename); }
static VALUE rbnb_loadPNG_LUMA_pre(VALUE, VALUE filename) { return load_image(LOADERS[6], filename); }

static VALUE rbnb_screen_shot(VALUE, VALUE filename) {
  require_open_screen("screen_shot");
  const char *name = file_name_of(&filename);
  // The name's conversion is script code, which may have closed the screen.
  require_open_screen("screen_shot");
  std::size_t bytes = 0;
  if (!nb_png::packed_size(NB_SCREEN_W, NB_SCREEN_H, 3, &bytes)) rb_memerror();
  // Zeroed, like get_screen's String: OpenGL writes nothing with no read buffer selected
  // (ReadBuffer NONE) or between Begin and End.
  auto *pixels = static_cast<unsigned char *>(std::calloc(bytes, 1));
  if (!pixels) rb_memerror();
  nb_png::read_screen(pixels, NB_SCREEN_W, NB_SCREEN_H, GL_RGB);
  const nb_png::SaveError error =
      nb_png::save_png_rgb(name, pixels, static_cast<uint32_t>(NB_SCREEN_W),
                           static_cast<uint32_t>(NB_SCREEN_H),
                           static_cast<std::size_t>(NB_SCREEN_W) * 3);
  std::free(pixels);
  RB_GC_GUARD(filename);
  if (error == nb_png::SaveError::cannot_open)
    rb_raise(rb_eRuntimeError, "\"%s\" could not be opened for writing.", name);
  if (error == nb_png::SaveError::libpng)
    rb_raise(rb_eRuntimeError, "LibPNG error when saving \"%s\".", name);
  return Qnil;
}

static VALUE rbnb_getScreen(VALUE) {
  require_open_screen("get_screen");
  std::size_t bytes = 0;
  if (!nb_png::packed_size(NB_SCREEN_W, NB_SCREEN_H, 4, &bytes)) rb_memerror();
  VALUE data = rb_str_new(nullptr, static_cast<long>(bytes));
  std::memset(RSTRING_PTR(data), 0, bytes);
  nb_png::read_screen(reinterpret_cast<unsigned char *>(RSTRING_PTR(data)), NB_SCREEN_W,
                      NB_SCREEN_H, GL_RGBA);
  return data;
}

void Init_NBimage() {
  rbnb_image = rb_eval_string("NB::Image");
  rb_global_variable(&rbnb_image);
  using Entry = VALUE (*)(VALUE, VALUE);
  static const Entry entries[] = {rbnb_loadPNG_RGBA, rbnb_loadPNG_RGBA_pre, rbnb_loadPNG_RGB,
                                  rbnb_loadPNG_LUM,  rbnb_loadPNG_LUM_AS_ALPHA,
                                  rbnb_loadPNG_LUMA, rbnb_loadPNG_LUMA_pre};
  for (std::size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
    rb_define_module_function(rbnb_image, LOADERS[i].script_name, entries[i], 1);
  rb_define_module_function(rbnb_image, "screen_shot", rbnb_screen_shot, 1);
  rb_define_module_function(rbnb_image, "get_screen", rbnb_getScreen, 0);
}
