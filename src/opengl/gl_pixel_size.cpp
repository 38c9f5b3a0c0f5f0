/*
 * Computes how many bytes of a buffer a pixel transfer spans, using two lookup switches and
 * overflow-checked arithmetic. The extent is the skipped rows, plus all rows but the last at full
 * stride, plus the skipped pixels and the last row without its padding. A -1 from either switch
 * becomes -1 in the size and false in the two support checks, which then rule out further pairs.
 */
#include "gl_pixel_size.h"

#include <cstdint>

int glformat_size(GLenum format) {
  switch (format) {
    // The numbers 1 to 4, OpenGL's old way of naming a format by its component count, stand for
    // themselves.
    case 1: case 2: case 3: case 4: return static_cast<int>(format);
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT:
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE:
      return 1;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return -1;
  }
}

int gltype_size(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 8;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 16;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 32;
    case GL_BITMAP: return 1;
    default: return -1;
  }
}

long gl_pixel_data_size(long width, long height, GLenum format, GLenum type,
                        const GLPixelStore &store) {
  int components = glformat_size(format);
  int bits = gltype_size(type);
  if (components < 0 || bits < 0 || width < 0 || height < 0) return -1;
  if (store.row_length < 0 || store.skip_rows < 0 || store.skip_pixels < 0) return -1;
  long alignment = store.alignment;
  if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) return -1;
  // Returning here also keeps height - 1 below from going negative.
  if (width == 0 || height == 0) return 0;
  long row_pixels = store.row_length > 0 ? store.row_length : width;
  long stride, first, last_row;
  bool overflow = false;
  if (type == GL_BITMAP) {
    // One bit per component; rows start on alignment boundaries, skipped pixels are bits.
    long row_bits, row_bytes, skip_bits, last_bits;
    overflow |= __builtin_mul_overflow(row_pixels, static_cast<long>(components), &row_bits);
    row_bytes = (row_bits + 7) / 8;
    stride = (row_bytes + alignment - 1) / alignment * alignment;
    overflow |= __builtin_mul_overflow(static_cast<long>(store.skip_pixels), static_cast<long>(components), &skip_bits);
    overflow |= __builtin_mul_overflow(width, static_cast<long>(components), &last_bits);
    overflow |= __builtin_add_overflow(last_bits, skip_bits, &last_bits);
    // Skipped pixels may end inside a byte, so they are added to the last row's bits instead: 3
    // skipped and 10 wide at one component is 13 bits, 2 bytes.
    first = 0;
    last_row = (last_bits + 7) / 8;
  } else {
    long element = bits / 8;
    long pixel = element * components;
    long row_bytes;
    overflow |= __builtin_mul_overflow(row_pixels, pixel, &row_bytes);
    // An element at least as large as the alignment already leaves rows on a boundary, both being
    // powers of two. Otherwise 3 RGB byte pixels, 9 bytes, step by 12 at alignment 4; two such
    // rows need 12 + 9 = 21 bytes.
    stride = element >= alignment ? row_bytes : (row_bytes + alignment - 1) / alignment * alignment;
    overflow |= __builtin_mul_overflow(static_cast<long>(store.skip_pixels), pixel, &first);
    overflow |= __builtin_mul_overflow(width, pixel, &last_row);
  }
  long rows_before, skipped_rows, total;
  overflow |= __builtin_mul_overflow(static_cast<long>(store.skip_rows), stride, &skipped_rows);
  overflow |= __builtin_mul_overflow(height - 1, stride, &rows_before);
  overflow |= __builtin_add_overflow(skipped_rows, rows_before, &total);
  overflow |= __builtin_add_overflow(total, first, &total);
  overflow |= __builtin_add_overflow(total, last_row, &total);
  // Sizes above INT32_MAX are refused even where long is wider.
  if (overflow || total > INT32_MAX) return -1;
  return total;
}

namespace {

bool in_tables(GLenum format, GLenum type) {
  return glformat_size(format) >= 0 && gltype_size(type) >= 0;
}

}  // namespace

bool gl_read_pixels_supported(GLenum format, GLenum type) {
  return in_tables(format, type) && !(format == GL_STENCIL_INDEX && type == GL_BITMAP);
}

bool gl_get_tex_image_supported(GLenum format, GLenum type) {
  return in_tables(format, type) && format != GL_COLOR_INDEX && format != GL_STENCIL_INDEX &&
         type != GL_BITMAP;
}
