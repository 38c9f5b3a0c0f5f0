// The guarded start function, the screen and the display controls.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "window_identity.h"
#include "NB_screen.h"
#include "alc_handles.h"
#include "gl_window.h"

#include "gl_api.h"
#include <GL/glu.h>

VALUE rbnb_mNB = Qnil;
int32_t NB_SCREEN_W = -1, NB_SCREEN_H = -1;
int32_t NB_NATIVE_W = 0, NB_NATIVE_H = 0;

// SDL 1.2 dereferences its video device in several calls (the GL swap and attribute calls,
// the gamma ramp) without checking that video is running; after NB.exit it is not.
static bool video_running() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

static VALUE rbnb_swapBuffers(VALUE) {
  if (video_running()) {
    SDL_GL_SwapBuffers();
    gl_window_buffers_changed();
  }
  return Qnil;
}

static VALUE rbnb_show_mouse(VALUE, VALUE show) {
  if (video_running()) SDL_ShowCursor(show == Qfalse ? 0 : 1);
  return Qnil;
}

static VALUE rbnb_grab_mouse(VALUE, VALUE grab) {
  if (video_running()) SDL_WM_GrabInput(grab == Qfalse ? SDL_GRAB_OFF : SDL_GRAB_ON);
  return Qnil;
}

// The attribute as a settings table gives it: nil and false mean 0, anything else converts
// with the interpreter's integer conversion.
static int integer_setting(VALUE settings, const char *key) {
  VALUE value = rb_hash_aref(settings, ID2SYM(rb_intern(key)));
  return RTEST(value) ? NUM2INT(value) : 0;
}

static bool flag_setting(VALUE settings, const char *key) {
  return RTEST(rb_hash_aref(settings, ID2SYM(rb_intern(key))));
}

// Attributes a driver cannot report read as 0.
static int granted(SDL_GLattr attribute) {
  int value = 0;
  if (SDL_GL_GetAttribute(attribute, &value) != 0) value = 0;
  return value;
}

static void print_video_report() {
  int red = granted(SDL_GL_RED_SIZE), green = granted(SDL_GL_GREEN_SIZE);
  int blue = granted(SDL_GL_BLUE_SIZE), alpha = granted(SDL_GL_ALPHA_SIZE);
  int depth = granted(SDL_GL_DEPTH_SIZE), stencil = granted(SDL_GL_STENCIL_SIZE);
  int double_buffered = granted(SDL_GL_DOUBLEBUFFER);
  int samples = granted(SDL_GL_MULTISAMPLESAMPLES);
  int swap_control = granted(SDL_GL_SWAP_CONTROL);
  const SDL_Surface *surface = SDL_GetVideoSurface();
  std::printf("Video info:\n");
  std::printf("\t%dx%d resolution.\n", surface->w, surface->h);
  std::printf("\tR%d G%d B%d A%d color buffer.\n", red, green, blue, alpha);
  std::printf("\t%d bit depth buffer.\n", depth);
  std::printf("\t%d bit stencil buffer.\n", stencil);
  std::printf("\t%s buffered.\n", double_buffered ? "Double" : "Single");
  std::printf("\t%d multisamples.\n", samples);
  std::printf("\tVBL sync %s.\n", swap_control ? "on" : "off");
}

Uint32 apply_screen_settings(VALUE settings, const ScreenSetup &setup) {
  setup.set_attribute(SDL_GL_DEPTH_SIZE, integer_setting(settings, "depth"));
  setup.set_attribute(SDL_GL_STENCIL_SIZE, integer_setting(settings, "stencil"));
  setup.set_attribute(SDL_GL_SWAP_CONTROL, flag_setting(settings, "vbl_sync") ? 1 : 0);
  Uint32 flags = SDL_OPENGL;
  if (flag_setting(settings, "fullscreen")) flags |= SDL_FULLSCREEN;
  VALUE name = rb_hash_aref(settings, ID2SYM(rb_intern("name")));
  setup.set_caption(NIL_P(name) ? nb_default_caption() : StringValueCStr(name), nullptr);
  return flags;
}

// The settings table's lookups and the conversions of its values and of the sizes can run
// script code (a default block, to_int, to_str), and that code may have called NB.exit: video
// is checked right before each SDL call, after everything that could run script code.
static void require_video() {
  if (!video_running()) rb_raise(rb_eRuntimeError, "SDL_error: %s\n", "Video subsystem has been shut down");
}

static int set_attribute_while_video_runs(SDL_GLattr attribute, int value) {
  require_video();
  return SDL_GL_SetAttribute(attribute, value);
}

static void set_caption_while_video_runs(const char *title, const char *icon) {
  require_video();
  SDL_WM_SetCaption(title, icon);
}

// The largest window side an X server makes.
constexpr int kLargestScreenSide = 32767;

static VALUE rbnb_open_screen(int argc, VALUE *argv, VALUE) {
  VALUE width, height, settings;
  rb_scan_args(argc, argv, "21", &width, &height, &settings);
  if (NIL_P(settings)) settings = rb_hash_new();
  Check_Type(settings, T_HASH);
  require_video();

  static const ScreenSetup sdl_setup = {set_attribute_while_video_runs, set_caption_while_video_runs};
  Uint32 flags = apply_screen_settings(settings, sdl_setup);

  int w = NUM2INT(width), h = NUM2INT(height);
  if (w == 0) w = NB_NATIVE_W;
  if (h == 0) h = NB_NATIVE_H;
  // X11 takes window sides in 16 bits: SDL would pass 65536 as 0, and the X error ends the
  // process. Larger sides are refused as SDL refuses sizes it cannot make.
  if (w > kLargestScreenSide || h > kLargestScreenSide)
    rb_raise(rb_eRuntimeError, "SDL_error: %s\n", "Invalid width or height");
  const SDL_VideoInfo *video = SDL_GetVideoInfo();
  if (video && video->vfmt && screen_scanline_too_wide(w, video->vfmt->BytesPerPixel))
    rb_raise(rb_eRuntimeError, "SDL_error: %s\n", "A scanline is too wide");
  require_video();
  if (!SDL_SetVideoMode(w, h, 0, flags)) rb_raise(rb_eRuntimeError, "SDL_error: %s\n", SDL_GetError());

  print_video_report();
  const SDL_Surface *surface = SDL_GetVideoSurface();
  NB_SCREEN_W = surface->w;
  NB_SCREEN_H = surface->h;
  // One unit per pixel, origin at the bottom-left corner. The modelview matrix and the
  // viewport are the scripts' own.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, NB_SCREEN_W, 0, NB_SCREEN_H);
  glMatrixMode(GL_MODELVIEW);
  gl_window_buffers_changed();
  return Qnil;
}

static VALUE rbnb_screen_w(VALUE) { return INT2NUM(NB_SCREEN_W); }
static VALUE rbnb_screen_h(VALUE) { return INT2NUM(NB_SCREEN_H); }
static VALUE rbnb_native_w(VALUE) { return INT2NUM(NB_NATIVE_W); }
static VALUE rbnb_native_h(VALUE) { return INT2NUM(NB_NATIVE_H); }

bool screen_scanline_too_wide(int width, int bytes_per_pixel) {
  return ((int64_t{width} * bytes_per_pixel + 3) & ~int64_t{3}) > 65535;
}

bool gamma_ramp_from_bytes(const char *bytes, std::size_t length, std::uint16_t *ramp) {
  if (length < GAMMA_RAMP_BYTES) return false;
  memcpy(ramp, bytes, GAMMA_RAMP_BYTES);
  return true;
}

// Returns false when the ramps were applied, true when they were refused.
static VALUE rbnb_set_gamma(VALUE, VALUE red, VALUE green, VALUE blue) {
  StringValue(red);
  StringValue(green);
  StringValue(blue);
  std::uint16_t ramps[3][GAMMA_RAMP_ENTRIES];
  const VALUE channels[3] = {red, green, blue};
  static const char *const channel_names[3] = {"red", "green", "blue"};
  for (int i = 0; i < 3; ++i) {
    if (!gamma_ramp_from_bytes(RSTRING_PTR(channels[i]), RSTRING_LEN(channels[i]), ramps[i]))
      rb_raise(rb_eArgError, "%s gamma ramp holds %ld bytes, needs %d", channel_names[i],
               RSTRING_LEN(channels[i]), static_cast<int>(GAMMA_RAMP_BYTES));
  }
  if (!video_running()) return Qtrue;
  return SDL_SetGammaRamp(ramps[0], ramps[1], ramps[2]) == 0 ? Qfalse : Qtrue;
}

// Releases SDL, then the start-up audio context and device, unless a script destroyed or
// closed them already: nothing is released twice, by a second call or after ALC did it.
static VALUE rbnb_exit(VALUE) {
  SDL_Quit();
  ALCcontext *current = alcGetCurrentContext();
  if (!current) std::printf("Null context\n");
  ALCdevice *device = alcGetContextsDevice(current);
  if (!device) std::printf("Null device\n");
  ALCboolean released = ALC_FALSE;
  alc_handles::make_current(nullptr, &released);
  if (released != ALC_TRUE) std::printf("alcMakeContextCurrent() returned false\n");
  alc_handles::release_startup();
  AL_context = nullptr;
  AL_device = nullptr;
  return Qnil;
}

std::vector<std::pair<int, int>> mode_sizes(SDL_Rect **modes) {
  std::vector<std::pair<int, int>> sizes;
  if (modes == nullptr || modes == reinterpret_cast<SDL_Rect **>(-1)) return sizes;
  for (int i = 0; modes[i]; ++i) sizes.emplace_back(modes[i]->w, modes[i]->h);
  return sizes;
}

void build_resolution_list() {
  VALUE list = rb_ary_new();
  for (const auto &size : mode_sizes(SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL)))
    rb_ary_push(list, rb_ary_new_from_args(2, INT2FIX(size.first), INT2FIX(size.second)));
  rb_define_const(rbnb_mNB, "Resolutions", list);
}

static void require_script(const char *path) {
  rb_funcall(rb_cObject, rb_intern("require"), 1, rb_str_new_cstr(path));
}

VALUE Start_Nimbrel(VALUE) {
  rb_define_module_function(rbnb_mNB, "swap_buffers", rbnb_swapBuffers, 0);
  rb_define_module_function(rbnb_mNB, "show_mouse=", rbnb_show_mouse, 1);
  rb_define_module_function(rbnb_mNB, "grab_mouse=", rbnb_grab_mouse, 1);
  rb_define_module_function(rbnb_mNB, "open_screen", rbnb_open_screen, -1);
  rb_define_singleton_method(rbnb_mNB, "screen_w", rbnb_screen_w, 0);
  rb_define_singleton_method(rbnb_mNB, "screen_h", rbnb_screen_h, 0);
  rb_define_singleton_method(rbnb_mNB, "native_w", rbnb_native_w, 0);
  rb_define_singleton_method(rbnb_mNB, "native_h", rbnb_native_h, 0);
  rb_define_module_function(rbnb_mNB, "set_gamma", rbnb_set_gamma, 3);
  rb_define_module_function(rbnb_mNB, "exit", rbnb_exit, 0);

  const SDL_VideoInfo *info = SDL_GetVideoInfo();
  NB_NATIVE_W = info->current_w;
  NB_NATIVE_H = info->current_h;
  std::printf("Detecting native resolution as: %dx%d\n", NB_NATIVE_W, NB_NATIVE_H);

  build_resolution_list();
  require_script("ruby/load.rb");

  Init_NBmusic();
  Init_NBgl();
  Init_NBimage();
  Init_NBevents();

  std::printf("Nimbrel loaded, starting game code.\n");
  require_script("ruby/execute.rb");
  return Qnil;
}
