// Input events: drains SDL's queue into records of the scripts' own classes.
#include <SDL/SDL.h>

#include "NB_screen.h"
#include "records.h"

static VALUE rbnb_mEvent = Qnil;
static VALUE rbnb_cKeyboardEvent = Qnil;
static VALUE rbnb_cMouseMotionEvent = Qnil;
static VALUE rbnb_cMouseButtonEvent = Qnil;

const ModifierName MODIFIER_NAMES[MODIFIER_NAME_COUNT] = {
    {"LSHIFT", KMOD_LSHIFT}, {"RSHIFT", KMOD_RSHIFT}, {"LCTRL", KMOD_LCTRL},
    {"RCTRL", KMOD_RCTRL},   {"LALT", KMOD_LALT},     {"RALT", KMOD_RALT},
    {"LMETA", KMOD_LMETA},   {"RMETA", KMOD_RMETA},   {"NUM", KMOD_NUM},
    {"CAPS", KMOD_CAPS},     {"MODE", KMOD_MODE},     {"CRTL", KMOD_CTRL},
    {"SHIFT", KMOD_SHIFT},   {"ALT", KMOD_ALT},       {"META", KMOD_META},
};

std::size_t modifier_names_for(unsigned mask, const char *names[MODIFIER_NAME_COUNT]) {
  std::size_t count = 0;
  for (const ModifierName &row : MODIFIER_NAMES)
    if (mask & row.bits) names[count++] = row.name;
  return count;
}

static VALUE modifier_symbols(unsigned mask) {
  const char *names[MODIFIER_NAME_COUNT];
  std::size_t count = modifier_names_for(mask, names);
  VALUE symbols = rb_ary_new_capa(static_cast<long>(count));
  for (std::size_t i = 0; i < count; ++i) rb_ary_push(symbols, ID2SYM(rb_intern(names[i])));
  return symbols;
}

static VALUE window_position(Uint16 x, Uint16 y) {
  return rb_ary_new_from_args(2, INT2NUM(x), INT2NUM(gl_window_y(NB_SCREEN_H, y)));
}

// The record for an event the scripts see, or nil for one they don't. A quit event ends the
// scripts through the interpreter's exit and does not return.
static VALUE record_of(const SDL_Event &event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      VALUE modifiers = modifier_symbols(event.key.keysym.mod);
      VALUE args[3] = {event.key.state ? Qtrue : Qfalse, INT2NUM(event.key.keysym.sym), modifiers};
      return nb_new_record(rbnb_cKeyboardEvent, "NB::Event::KeyboardEvent", 3, args);
    }
    case SDL_MOUSEMOTION: {
      VALUE position = window_position(event.motion.x, event.motion.y);
      VALUE motion = rb_ary_new_from_args(2, INT2NUM(event.motion.xrel), INT2NUM(-event.motion.yrel));
      VALUE args[2] = {position, motion};
      return nb_new_record(rbnb_cMouseMotionEvent, "NB::Event::MouseMotionEvent", 2, args);
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      VALUE args[3] = {event.button.state ? Qtrue : Qfalse, INT2NUM(event.button.button),
                       window_position(event.button.x, event.button.y)};
      return nb_new_record(rbnb_cMouseButtonEvent, "NB::Event::MouseButtonEvent", 3, args);
    }
    case SDL_QUIT:
      std::printf("SDL_QUIT event caught.");
      rb_exit(0);
    default:
      return Qnil;
  }
}

// Yields one record per keyboard and mouse event until SDL's queue is empty. Without a block
// the call is refused before polling, so no event is taken and lost.
static VALUE rbnb_getEvents(VALUE) {
  rb_need_block();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    VALUE record = record_of(event);
    if (!NIL_P(record)) rb_yield(record);
  }
  return Qnil;
}

void Init_NBevents() {
  rbnb_mEvent = rb_define_module_under(rbnb_mNB, "Event");
  rb_global_variable(&rbnb_mEvent);
  rb_define_module_function(rbnb_mEvent, "each", rbnb_getEvents, 0);
  rb_define_module_function(rbnb_mEvent, "dequeue_events", rbnb_getEvents, 0);
  // Captured once: the scripts redefining these constants later does not change the records.
  rbnb_cKeyboardEvent = rb_eval_string("NB::Event::KeyboardEvent");
  rb_global_variable(&rbnb_cKeyboardEvent);
  rbnb_cMouseMotionEvent = rb_eval_string("NB::Event::MouseMotionEvent");
  rb_global_variable(&rbnb_cMouseMotionEvent);
  rbnb_cMouseButtonEvent = rb_eval_string("NB::Event::MouseButtonEvent");
  rb_global_variable(&rbnb_cMouseButtonEvent);
}
