// The browser's side of the engine: the file system the page fills, the SDL fixes
// web_compat.h names, the frame pacing and a sleep that gives the browser its turn.
#include "platform.h"

#include <emscripten.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <set>

#include <ruby.h>

#include "web_compat.h"

#include <GL/gl.h>
#include "web_keys.h"

// The page unpacks the game into this folder, with the engine's name beside it.
static const char kGameExecutable[] = "/game/nimbrel";

std::string nb_executable_path() { return kGameExecutable; }

// The files themselves are POSIX's, in emscripten's file system: platform.cpp serves them.

// --- timers --------------------------------------------------------------------------------

struct nb_web_timer {
  nb_web_timer_callback callback;
  void *param;
  Uint32 interval;
  int pending;  // the browser's timeout id, 0 when none
};

// Defined in web/nimbrel.js: the browser's setTimeout and clearTimeout, calling
// nb_web_fire_timer. (Emscripten's own timeouts keep the runtime alive once cleared, so that a
// game that ends with music playing would never report its end.)
extern "C" int nb_web_set_timeout(double milliseconds, void *timer);
extern "C" void nb_web_clear_timeout(int id);

static std::set<nb_web_timer *> &live_timers() {
  static std::set<nb_web_timer *> timers;
  return timers;
}

extern "C" EMSCRIPTEN_KEEPALIVE void nb_web_fire_timer(void *data) {
  auto *timer = static_cast<nb_web_timer *>(data);
  if (!live_timers().count(timer)) return;
  timer->pending = 0;
  Uint32 next = timer->callback(timer->interval, timer->param);
  // The callback may have removed its own timer, or every timer.
  if (!live_timers().count(timer)) return;
  if (next == 0) {
    live_timers().erase(timer);
    delete timer;
    return;
  }
  timer->interval = next;
  timer->pending = nb_web_set_timeout(next, timer);
}

extern "C" nb_web_timer_id nb_web_add_timer(Uint32 interval, nb_web_timer_callback callback, void *param) {
  auto *timer = new nb_web_timer{callback, param, interval, 0};
  live_timers().insert(timer);
  timer->pending = nb_web_set_timeout(interval, timer);
  return timer;
}

extern "C" SDL_bool nb_web_remove_timer(nb_web_timer_id timer) {
  if (!live_timers().erase(timer)) return SDL_FALSE;
  if (timer->pending) nb_web_clear_timeout(timer->pending);
  delete timer;
  return SDL_TRUE;
}

extern "C" int nb_web_set_timer(Uint32 interval, void *callback) {
  if (interval != 0 || callback != nullptr) return -1;  // the single SDL 1.2 timer is not used
  for (nb_web_timer *timer : live_timers()) {
    if (timer->pending) nb_web_clear_timeout(timer->pending);
    delete timer;
  }
  live_timers().clear();
  return 0;
}

// --- events, video, frames -----------------------------------------------------------------

extern "C" int nb_web_poll_event(SDL_Event *event) {
#undef SDL_PollEvent
  static bool left_meta = false, right_meta = false;
  if (!SDL_PollEvent(event)) return 0;
  if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
    int key = nb_web::sdl12_key(static_cast<int>(event->key.keysym.sym));
    bool down = event->type == SDL_KEYDOWN;
    if (key == 311) left_meta = down;
    if (key == 312) right_meta = down;
    event->key.keysym.sym = static_cast<SDL_Keycode>(key);
    event->key.keysym.mod = static_cast<Uint16>(
        nb_web::sdl12_modifiers(event->key.keysym.mod, key, left_meta, right_meta));
  }
  return 1;
}

EM_JS(int, nb_web_window_width, (), { return window.innerWidth | 0; });
EM_JS(int, nb_web_window_height, (), { return window.innerHeight | 0; });

extern "C" SDL_Rect **nb_web_list_modes(SDL_PixelFormat *, Uint32) {
  static SDL_Rect window;
  static SDL_Rect *modes[] = {&window, nullptr};
  window.w = static_cast<Uint16>(nb_web_window_width());
  window.h = static_cast<Uint16>(nb_web_window_height());
  return modes;
}

extern "C" const SDL_VideoInfo *nb_web_video_info(void) {
  static SDL_PixelFormat format;
  static SDL_VideoInfo info;
  format.BitsPerPixel = 32;
  format.BytesPerPixel = 4;
  format.Rmask = 0x000000ff;
  format.Gmask = 0x0000ff00;
  format.Bmask = 0x00ff0000;
  format.Amask = 0xff000000;
  format.Gshift = 8;
  format.Bshift = 16;
  format.Ashift = 24;
  info.vfmt = &format;
  info.current_w = nb_web_window_width();
  info.current_h = nb_web_window_height();
  return &info;
}

// Defined in web/nimbrel.js: waits for the browser's next animation frame (an Asyncify import).
extern "C" void nb_web_wait_frame(void);

extern "C" void nb_web_swap_buffers(void) { nb_web_wait_frame(); }

extern "C" int nb_web_gl_get_attribute(SDL_GLattr attribute, int *value) {
#undef SDL_GL_GetAttribute
  static const struct {
    SDL_GLattr attribute;
    GLenum query;
  } kFromContext[] = {
      {SDL_GL_RED_SIZE, GL_RED_BITS},     {SDL_GL_GREEN_SIZE, GL_GREEN_BITS},
      {SDL_GL_BLUE_SIZE, GL_BLUE_BITS},   {SDL_GL_ALPHA_SIZE, GL_ALPHA_BITS},
      {SDL_GL_DEPTH_SIZE, GL_DEPTH_BITS}, {SDL_GL_STENCIL_SIZE, GL_STENCIL_BITS},
  };
  if (SDL_GetVideoSurface() && value) {
    for (const auto &row : kFromContext) {
      if (row.attribute != attribute) continue;
      GLint bits = 0;
      glGetIntegerv(row.query, &bits);
      *value = bits;
      return 0;
    }
  }
  return SDL_GL_GetAttribute(attribute, value);
}

static bool sdl_ended = false;

// SDL 1.2's SDL_Quit also removes every timer.
extern "C" void nb_web_sdl_quit(void) {
  sdl_ended = true;
  nb_web_set_timer(0, nullptr);
}

extern "C" Uint32 nb_web_sdl_was_init(Uint32 flags) {
#undef SDL_WasInit
  return sdl_ended ? 0 : SDL_WasInit(flags);
}

extern "C" int nb_web_set_gamma_ramp(const Uint16 *, const Uint16 *, const Uint16 *) {
  return -1;  // a page cannot change the display's gamma: refused, as SDL refuses it
}

// --- the interpreter -----------------------------------------------------------------------

// Without flonums (wasm32 values are 4 bytes) every Float result is a new object, and the
// interpreter's small first heap then collects every few thousand of them: a 2-million-step
// Float loop took 1,218 collections and 110 times the native time; with 400,000 first slots
// (8 MB) it takes 10 collections and 7 times the native time. A setting the page gives wins.
//
// A deep recursion is stopped by the interpreter's C stack check (getrlimit below); plain
// Ruby calls, which take no C stack, by its frame stack at its own default size.
void nb_platform_prepare() {
  setenv("RUBY_GC_HEAP_INIT_SLOTS", "400000", 0);
}

// Kernel#sleep that lets the page run meanwhile (the interpreter's own spins in a browser).
static VALUE web_sleep(int argc, VALUE *argv, VALUE) {
  rb_check_arity(argc, 0, 1);
  // Whole seconds of the clock passed, as the interpreter's own sleep answers.
  time_t started = time(nullptr);
  if (argc == 0 || NIL_P(argv[0])) {
    for (;;) emscripten_sleep(1000);
  }
  double seconds = NUM2DBL(argv[0]);
  if (seconds < 0) rb_raise(rb_eArgError, "time interval must not be negative");
  emscripten_sleep(static_cast<unsigned>(seconds * 1000.0 + 0.5));
  return LONG2NUM(static_cast<long>(time(nullptr) - started));
}

void nb_platform_setup_interpreter() {
  rb_define_global_function("sleep", web_sleep, -1);
}

// Defined in web/nimbrel.js.
extern "C" void nb_web_report_error(const char *class_name, const char *message, const char *backtrace);

void nb_platform_report_error(const char *class_name, const char *message, const char *backtrace) {
  nb_web_report_error(class_name, message, backtrace);
}

// The interpreter's C stack check (in our build of it) takes RLIMIT_STACK, which emscripten
// reports as unlimited, as the most C stack any context may use. The wasm frames themselves
// live on the browser's stack (about 1 MB in Chromium), which wasm cannot measure and whose
// end kills the page ("Maximum call stack size exceeded"); it grows one to five times as fast
// as the C stack in linear memory (inspect of a nested Array the fastest), so the limit keeps
// the deepest C recursion within about two thirds of it.
extern "C" int getrlimit(int resource, struct rlimit *limit) {
  if (!limit) return -1;
  limit->rlim_cur = limit->rlim_max = RLIM_INFINITY;
  if (resource == RLIMIT_STACK) limit->rlim_cur = limit->rlim_max = NIMBREL_WEB_STACK_LIMIT;
  return 0;
}
