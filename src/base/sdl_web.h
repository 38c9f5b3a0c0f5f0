// The browser build's SDL 1.2: emscripten's SDL is SDL-1.3-era and differs from SDL 1.2 where
// the engine relies on it. The build includes this header before every engine source, so the
// shared files keep calling SDL's names and get the fixes below:
// - timers repeat while the callback returns an interval (emscripten's fire once), and
//   SDL_SetTimer(0, NULL) ends them all (emscripten has none); a timer id is a pointer;
// - key events carry SDL 1.2's key numbers and meta modifiers (web_keys.h);
// - SDL_GetVideoInfo is filled in whole (emscripten's leaves the pixel format out);
// - swapping buffers gives the frame to the browser and waits for its next one;
// - SDL_GL_SWAP_CONTROL exists (the slot SDL 1.3 renamed).
#pragma once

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
