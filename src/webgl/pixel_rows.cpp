/*
 * Rewrites tight RGBA bytes in another channel order, component type and row layout. Both public
 * functions ask channels which source channel feeds each component, so the check and the
 * conversion accept the same formats. The conversion works out the row stride first, then copies
 * component by component.
 */
#include "pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace nbgl {

namespace {

constexpr GLenum kBGR = 0x80E0, kBGRA = 0x80E1;

// The RGBA channels (0..3, 4 for luminance) of each component of `format`; 0 for none.
int channels(GLenum format, int *map) {
  switch (format) {
    case GL_RGBA: map[0] = 0, map[1] = 1, map[2] = 2, map[3] = 3; return 4;
    case GL_RGB: map[0] = 0, map[1] = 1, map[2] = 2; return 3;
    case kBGRA: map[0] = 2, map[1] = 1, map[2] = 0, map[3] = 3; return 4;
    case kBGR: map[0] = 2, map[1] = 1, map[2] = 0; return 3;
    case GL_RED: map[0] = 0; return 1;
    case GL_GREEN: map[0] = 1; return 1;
    case GL_BLUE: map[0] = 2; return 1;
    case GL_ALPHA: map[0] = 3; return 1;
    case GL_LUMINANCE: map[0] = 4; return 1;
    case GL_LUMINANCE_ALPHA: map[0] = 4, map[1] = 3; return 2;
    default: return 0;
  }
}

}  // namespace

bool can_convert_rgba(GLenum format, GLenum type) {
  int map[4];
  return channels(format, map) > 0 && (type == GL_UNSIGNED_BYTE || type == GL_FLOAT);
}

bool convert_rgba_rows(const uint8_t *rgba, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       const PackLayout &pack, void *out) {
  int map[4];
  const int n = channels(format, map);
  if (!n || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT)) return false;
  const int size = type == GL_FLOAT ? 4 : 1;
  const int64_t pixel = static_cast<int64_t>(n) * size;
  // row_length changes only the stride; width pixels are still written per row.
  const int64_t row_pixels = pack.row_length > 0 ? pack.row_length : width;
  int64_t row = row_pixels * pixel;
  const int alignment = std::max(1, pack.alignment);
  // Rows are padded only when a component is smaller than the alignment: three RGB byte pixels
  // take 9 bytes, padded to 12 at alignment 4, while floats stay unpadded there.
  if (size < alignment) row = (row + alignment - 1) / alignment * alignment;
  // Skipped rows count with their padding, so this needs the final stride.
  unsigned char *base = static_cast<unsigned char *>(out) + pack.skip_rows * row + pack.skip_pixels * pixel;
  for (GLsizei y = 0; y < height; ++y) {
    unsigned char *to = base + y * row;
    for (GLsizei x = 0; x < width; ++x) {
      const uint8_t *from = rgba + (static_cast<int64_t>(y) * width + x) * 4;
      for (int c = 0; c < n; ++c) {
        // Luminance is the sum of red, green and blue, clamped, as OpenGL packs it.
        const int value = map[c] == 4 ? std::min(255, from[0] + from[1] + from[2]) : from[map[c]];
        if (type == GL_FLOAT) {
          const float f = value / 255.0f;
          // Copied bytewise because the caller's buffer need not be aligned for float.
          std::memcpy(to, &f, 4);
          to += 4;
        } else {
          *to++ = static_cast<unsigned char>(value);
        }
      }
    }
  }
  return true;
}

}  // namespace nbgl
