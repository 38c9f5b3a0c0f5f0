/*
 * Keeps a flag set from a buffer change until an empty clear has been issued, so refused attempts
 * are retried.
 */
#include "gl_window.h"

#include "gl_api.h"

namespace {
bool g_buffers_changed = false;
}

void gl_window_buffers_changed() {
  g_buffers_changed = true;
  gl_window_buffers_ready();
}

bool gl_window_buffers_ready() {
  if (!g_buffers_changed) return true;
  // A query refused between Begin and End leaves the -1, which counts as not ready.
  GLint list_mode = -1, render_mode = 0;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  if (list_mode != 0) return false;
  glGetIntegerv(GL_RENDER_MODE, &render_mode);
  if (render_mode != GL_RENDER) return false;
  glClear(0);
  g_buffers_changed = false;
  return true;
}
