// The browser build's SDL 1.2 and OpenAL: emscripten's SDL is SDL-1.3-era and its SDL and
// OpenAL differ from the real ones where the engine relies on them. The build includes this
// header before every engine source, so the shared files keep calling the libraries' names and
// get the fixes below (platform_web.cpp):
// - timers repeat while the callback returns an interval (emscripten's fire once), and
//   SDL_SetTimer(0, NULL) ends them all (emscripten has none); a timer id is a pointer;
// - key events carry SDL 1.2's key numbers and meta modifiers (web_keys.h);
// - SDL_GetVideoInfo is filled in whole (emscripten's leaves the pixel format out);
// - swapping buffers gives the frame to the browser and waits for its next one;
// - SDL_GL_SWAP_CONTROL exists (the slot SDL 1.3 renamed), and the colour, depth and stencil
//   sizes are the WebGL context's (emscripten reports its defaults);
// - the one full-screen mode is the window's size (emscripten answers "any size");
// - SDL_Quit ends what SDL_WasInit reports (emscripten ignores it, and prints so);
// - ALC's devices and contexts are checked before emscripten's OpenAL sees them, and behave as
//   OpenAL Soft's (src/openal/browser/alc_browser.cpp).
#pragma once

#include <AL/alc.h>
#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nb_web_timer *nb_web_timer_id;
typedef Uint32 (*nb_web_timer_callback)(Uint32 interval, void *param);

nb_web_timer_id nb_web_add_timer(Uint32 interval, nb_web_timer_callback callback, void *param);
SDL_bool nb_web_remove_timer(nb_web_timer_id id);
int nb_web_set_timer(Uint32 interval, void *callback);
int nb_web_poll_event(SDL_Event *event);
const SDL_VideoInfo *nb_web_video_info(void);
void nb_web_swap_buffers(void);
int nb_web_set_gamma_ramp(const Uint16 *red, const Uint16 *green, const Uint16 *blue);
int nb_web_gl_get_attribute(SDL_GLattr attribute, int *value);
void nb_web_sdl_quit(void);
SDL_Rect **nb_web_list_modes(SDL_PixelFormat *format, Uint32 flags);
Uint32 nb_web_sdl_was_init(Uint32 flags);
ALCdevice *nb_web_alc_open_device(const ALCchar *name);
ALCboolean nb_web_alc_close_device(ALCdevice *device);
ALCcontext *nb_web_alc_create_context(ALCdevice *device, const ALCint *attributes);
void nb_web_alc_destroy_context(ALCcontext *context);
ALCboolean nb_web_alc_make_context_current(ALCcontext *context);
ALCdevice *nb_web_alc_get_contexts_device(ALCcontext *context);
void nb_web_alc_get_integerv(ALCdevice *device, ALCenum param, ALCsizei size, ALCint *values);
const ALCchar *nb_web_alc_get_string(ALCdevice *device, ALCenum param);
ALCenum nb_web_alc_get_error(ALCdevice *device);

#ifdef __cplusplus
}
#endif

#define SDL_TimerID nb_web_timer_id
#define SDL_AddTimer nb_web_add_timer
#define SDL_RemoveTimer nb_web_remove_timer
#define SDL_SetTimer nb_web_set_timer
#define SDL_PollEvent nb_web_poll_event
#define SDL_GetVideoInfo nb_web_video_info
#define SDL_GL_SwapBuffers nb_web_swap_buffers
#define SDL_SetGammaRamp nb_web_set_gamma_ramp
#define SDL_GL_SWAP_CONTROL SDL_GL_RETAINED_BACKING
#define SDL_GL_GetAttribute nb_web_gl_get_attribute
#define SDL_Quit nb_web_sdl_quit
#define SDL_WasInit nb_web_sdl_was_init
#define alcOpenDevice nb_web_alc_open_device
#define alcCloseDevice nb_web_alc_close_device
#define alcCreateContext nb_web_alc_create_context
#define alcDestroyContext nb_web_alc_destroy_context
#define alcMakeContextCurrent nb_web_alc_make_context_current
#define alcGetContextsDevice nb_web_alc_get_contexts_device
#define alcGetIntegerv nb_web_alc_get_integerv
#define alcGetString nb_web_alc_get_string
#define alcGetError nb_web_alc_get_error
#define SDL_ListModes nb_web_list_modes
