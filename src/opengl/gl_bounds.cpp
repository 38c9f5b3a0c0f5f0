/*
 * Works out how much memory OpenGL calls will touch, and which arguments must be refused or
 * altered before they reach it. Sizes are computed in 64 bits from the script's 32-bit values, so
 * that a large stride or order cannot wrap into a small, harmless-looking number. For client
 * arrays, array_element_bytes feeds array_bytes_for, whose result range_inside can compare with a
 * buffer. The functions keep no state.
 */
#include "gl_bounds.h"

#include <algorithm>
#include <cstring>

namespace gl_bounds {

int64_t array_element_bytes(int size, GLenum type) {
  // GL_BGRA is passed in place of a count and means four components; it must be translated before
  // the range test, which would refuse it.
  if (size == GL_BGRA) size = 4;
  if (size < 1 || size > 4) return -1;
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return size;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case 0x140B /* HALF_FLOAT */: return 2 * size;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: case 0x140C /* FIXED */: return 4 * size;
    case GL_DOUBLE: return 8 * size;
    // Packed types hold a whole element in one 32-bit word.
    case 0x8D9F /* INT_2_10_10_10_REV */: case 0x8368 /* UNSIGNED_INT_2_10_10_10_REV */:
    case 0x8C3B /* UNSIGNED_INT_10F_11F_11F_REV */:
      // The component count does not matter here: even three components take the whole word.
      return 4;
    default: return -1;
  }
}

int64_t array_bytes_for(int64_t element_bytes, int stride, int64_t last_index) {
  if (element_bytes < 0 || stride < 0 || last_index < 0) return -1;
  const int64_t step = stride ? stride : element_bytes;
  // The last element adds its own bytes, not a full stride: 12-byte elements at stride 16 up to
  // index 9 need 9 * 16 + 12 = 156 bytes.
  return last_index * step + element_bytes;
}

bool range_inside(int64_t offset, int64_t needed, int64_t length) {
  // Subtracting from length cannot overflow once offset is known to lie within it, whereas offset
  // + needed could.
  return offset >= 0 && needed >= 0 && length >= 0 && offset <= length && needed <= length - offset;
}

int index_type_bytes(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
  }
}

uint32_t largest_index(const void *data, int64_t count, GLenum type) {
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  uint32_t largest = 0;
  for (int64_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    if (type == GL_UNSIGNED_BYTE) {
      index = bytes[i];
    } else if (type == GL_UNSIGNED_SHORT) {
      uint16_t value;
      // Copied rather than read through a pointer, since the indices may start at an unaligned
      // address.
      std::memcpy(&value, bytes + 2 * i, 2);
      index = value;
    } else {
      // Any type other than the two above is read as 4 bytes, so callers must have ruled out
      // unknown types.
      std::memcpy(&index, bytes + 4 * i, 4);
    }
    largest = std::max(largest, index);
  }
  return largest;
}

int evaluator_components(GLenum target) {
  switch (target) {
    case GL_MAP1_INDEX: case GL_MAP2_INDEX:
    case GL_MAP1_TEXTURE_COORD_1: case GL_MAP2_TEXTURE_COORD_1: return 1;
    case GL_MAP1_TEXTURE_COORD_2: case GL_MAP2_TEXTURE_COORD_2: return 2;
    case GL_MAP1_VERTEX_3: case GL_MAP2_VERTEX_3: case GL_MAP1_NORMAL: case GL_MAP2_NORMAL:
    case GL_MAP1_TEXTURE_COORD_3: case GL_MAP2_TEXTURE_COORD_3: return 3;
    case GL_MAP1_VERTEX_4: case GL_MAP2_VERTEX_4: case GL_MAP1_COLOR_4: case GL_MAP2_COLOR_4:
    case GL_MAP1_TEXTURE_COORD_4: case GL_MAP2_TEXTURE_COORD_4: return 4;
    default: return 0;
  }
}

namespace {

// Values per point to reserve: an unknown target is refused by OpenGL, but reserving the
// widest point keeps even a driver that knows more targets inside the array.
int64_t reserved_components(GLenum target) {
  const int k = evaluator_components(target);
  return k ? k : 4;
}

}  // namespace

int64_t map1_points_needed(GLenum target, int stride, int order) {
  const int64_t product = static_cast<int64_t>(order) * stride;
  if (order < 1 || stride < 0) return product;
  // When points overlap, the last one reaches past order * stride: GL_MAP1_VERTEX_3 with stride 1
  // and order 4 gives max(4, 3 * 1 + 3) = 6.
  return std::max(product, static_cast<int64_t>(order - 1) * stride + reserved_components(target));
}

int64_t map2_points_needed(GLenum target, int ustride, int uorder, int vstride, int vorder) {
  const int64_t product = std::max(static_cast<int64_t>(ustride) * uorder,
                                   static_cast<int64_t>(vstride) * vorder);
  if (uorder < 1 || vorder < 1 || ustride < 0 || vstride < 0) return product;
  // Index of the last point's first value plus its width. With three components, both strides 3
  // and both orders 2, that is 3 + 3 + 3 = 9, while each product is 6.
  const int64_t last_value = static_cast<int64_t>(uorder - 1) * ustride +
                             static_cast<int64_t>(vorder - 1) * vstride + reserved_components(target);
  return std::max(product, last_value);
}

MapLayout map_layout(GLenum target, int dims, int uorder, int ustride, int vorder, int vstride,
                     int max_order) {
  const int k = static_cast<int>(reserved_components(target));
  // Refused orders keep the script's strides: no points are handed over to be read with them.
  MapLayout layout{false, false, ustride, dims == 2 ? vstride : 0, k, 0};
  // A one-dimensional map counts as a single row, so the v terms below vanish.
  if (dims == 1) vorder = 1;
  // A max_order of 0 ends here for any order.
  if (uorder < 1 || uorder > max_order || vorder < 1 || vorder > max_order) return layout;
  layout.pass_points = true;
  layout.strides_valid = ustride >= k && (dims == 1 || vstride >= k);
  // Points in u-major order (v varies fastest), as OpenGL's own copies keep them.
  layout.vstride = dims == 2 && vstride >= k ? k : 0;
  // One step in u skips a whole packed row of v points. For three components and orders 4 by 5 the
  // strides are 15 and 3, and doubles is 3 * 15 + 4 * 3 + 3 = 60, which is 4 * 5 * 3.
  layout.ustride = ustride >= k ? vorder * k : 0;
  layout.doubles = static_cast<int64_t>(uorder - 1) * layout.ustride +
                   static_cast<int64_t>(vorder - 1) * layout.vstride + k;
  return layout;
}

bool pixel_store_parameter_refused(GLenum pname) {
  switch (pname) {
    case 0x806B: case 0x806C:  // PACK_SKIP_IMAGES, PACK_IMAGE_HEIGHT
    case 0x806D: case 0x806E:  // UNPACK_SKIP_IMAGES, UNPACK_IMAGE_HEIGHT
    case 0x8758:               // PACK_INVERT_MESA
    case 0x85B2:               // UNPACK_CLIENT_STORAGE_APPLE
    case 0x9127: case 0x9128: case 0x9129: case 0x912A:  // UNPACK_COMPRESSED_BLOCK_*
    case 0x912B: case 0x912C: case 0x912D: case 0x912E:  // PACK_COMPRESSED_BLOCK_*
    case 0x93A4:               // PACK_REVERSE_ROW_ORDER_ANGLE
      return true;
    default:
      return false;
  }
}

bool region_edge_overflows(GLint x, GLint y, GLsizei width, GLsizei height) {
  // Widened before adding: x = 2147483000 with width 1000 gives 2147484000, above INT32_MAX,
  // instead of wrapping negative.
  return int64_t{x} + width > INT32_MAX || int64_t{y} + height > INT32_MAX;
}

namespace {
GLint known_max_texture_size(GLint max_texture_size) {
  return max_texture_size > 0 ? max_texture_size : 16384;
}
}  // namespace

GLsizei texture_side_for_opengl(GLsizei side, GLint max_texture_size) {
  const int64_t smallest_refused = int64_t{known_max_texture_size(max_texture_size)} + 3;
  // With a limit of 16384, a side of 16386 passes unchanged and 40000 becomes 16387. The cast
  // cannot lose anything, as the value is no larger than side.
  return side >= smallest_refused ? static_cast<GLsizei>(smallest_refused) : side;
}

bool mipmap_image_too_large(GLsizei width, GLsizei height, GLint max_texture_size) {
  // Twice the limit itself still passes: for 16384, a side of 32768 is accepted and 32769 refused.
  const int64_t largest = int64_t{known_max_texture_size(max_texture_size)} * 2;
  return width > largest || height > largest;
}

}  // namespace gl_bounds
