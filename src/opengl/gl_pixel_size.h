// The pixel size tables and the byte extent of a pixel block: plain C++, no interpreter and no
// OpenGL calls, so that the rules every pixel transfer relies on can be tested and fuzzed alone.
#pragma once

#include "gl_api.h"

// Components per pixel of a format, bits per component of a type; -1 when unsupported.
int glformat_size(GLenum format);
int gltype_size(GLenum type);

// Pixel-store state that decides where OpenGL reads or writes pixel rows (the pack or unpack
// half of glPixelStore). The defaults are OpenGL's.
struct GLPixelStore {
  int alignment = 4;    // 1, 2, 4 or 8
  int row_length = 0;   // 0: rows are width pixels long
  int skip_rows = 0;
  int skip_pixels = 0;
};

// Bytes from the start of a pixel buffer up to the last one OpenGL touches for a width x height
// block under the given store state: rows are padded to the alignment, row length and skips
// honoured. Components of BITMAP data are bits, so its rows are rounded up to whole bytes.
// Returns -1 for a format or type the size tables do not know, a negative or overflowing size.
long gl_pixel_data_size(long width, long height, GLenum format, GLenum type,
                        const GLPixelStore &store = GLPixelStore());

// Whether a read back from OpenGL may be made with this format and type: both tables know
// them, and Mesa handles the pair. ReadPixels of stencil values as bitmaps never returns (Mesa
// loops on the type it cannot pack). GetTexImage, which OpenGL defines for neither index
// formats nor bitmaps, crashes on colour indices of a depth texture and writes bitmaps past
// the size the tables give.
bool gl_read_pixels_supported(GLenum format, GLenum type);
bool gl_get_tex_image_supported(GLenum format, GLenum type);
