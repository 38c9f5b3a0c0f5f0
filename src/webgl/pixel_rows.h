// Pixels read back from WebGL, which gives RGBA bytes only, laid out as OpenGL's ReadPixels
// would write them for another format and type. No OpenGL calls.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace nbgl {

struct PackLayout {
  GLint alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
};

// True for the formats and types convert_rgba_rows writes.
bool can_convert_rgba(GLenum format, GLenum type);

// Writes width x height pixels from `rgba` (tight rows of 4 bytes per pixel, bottom row first)
// into `out` in `format` and `type` with the pack layout, as glReadPixels would; false (and
// nothing written) for what can_convert_rgba refuses.
bool convert_rgba_rows(const uint8_t *rgba, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       const PackLayout &pack, void *out);

}  // namespace nbgl
