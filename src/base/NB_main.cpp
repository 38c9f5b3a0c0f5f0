// The guarded start function, the screen and the display controls.
#include <SDL/SDL.h>

#include <cstdio>

#include "NB.h"

VALUE rbnb_mNB = Qnil;
int32_t NB_SCREEN_W = -1, NB_SCREEN_H = -1;
int32_t NB_NATIVE_W = 0, NB_NATIVE_H = 0;

static VALUE not_yet(const char *name) {
  rb_raise(rb_eNotImpError, "NB.%s is not available in this build", name);
  return Qnil;
}

static VALUE rbnb_swapBuffers(VALUE) { return not_yet("swap_buffers"); }
static VALUE rbnb_show_mouse(VALUE, VALUE) { return not_yet("show_mouse="); }
static VALUE rbnb_grab_mouse(VALUE, VALUE) { return not_yet("grab_mouse="); }
static VALUE rbnb_open_screen(int, VALUE *, VALUE) { return not_yet("open_screen"); }
static VALUE rbnb_screen_w(VALUE) { return INT2NUM(NB_SCREEN_W); }
static VALUE rbnb_screen_h(VALUE) { return INT2NUM(NB_SCREEN_H); }
static VALUE rbnb_native_w(VALUE) { return INT2NUM(NB_NATIVE_W); }
static VALUE rbnb_native_h(VALUE) { return INT2NUM(NB_NATIVE_H); }
static VALUE rbnb_set_gamma(VALUE, VALUE, VALUE, VALUE) { return not_yet("set_gamma"); }
static VALUE rbnb_exit(VALUE) { return not_yet("exit"); }

void build_resolution_list() {
  VALUE list = rb_ary_new();
  SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL);
  // No list (null) or "any size will do" (-1) leave the list empty.
  if (modes != nullptr && modes != reinterpret_cast<SDL_Rect **>(-1)) {
    for (int i = 0; modes[i]; ++i)
      rb_ary_push(list, rb_ary_new_from_args(2, INT2FIX(modes[i]->w), INT2FIX(modes[i]->h)));
  }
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
