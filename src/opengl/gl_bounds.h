// Bounds arithmetic for the GL client arrays, draw calls and evaluators (pixel sizes are
// gl_pixel_data_size in gl_pixel_size.h). Plain C++: no interpreter, no OpenGL calls, so every
// rule here is checked directly by unit tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include <GL/gl.h>

namespace gl_bounds {

// Bytes of one element of a client array: `size` components of `type`, or -1 when the
// combination is not one OpenGL can read from a client array.
int64_t array_element_bytes(int size, GLenum type);

// Bytes OpenGL reads from an array's pointer for elements 0..last_index, given the element
// size and the stride (0: tightly packed). -1 for a negative stride or element size.
int64_t array_bytes_for(int64_t element_bytes, int stride, int64_t last_index);

// True when `needed` bytes starting `offset` bytes into a buffer of `length` bytes stay inside it.
bool range_inside(int64_t offset, int64_t needed, int64_t length);

// Bytes per index of a DrawElements index type, or 0 for a type OpenGL does not take.
int index_type_bytes(GLenum type);

// Largest index among the first `count` indices of `type` in `data`. The caller guarantees
// count * index_type_bytes(type) bytes are present and count > 0.
uint32_t largest_index(const void *data, int64_t count, GLenum type);

// Values per control point of an evaluator target (MAP1_VERTEX_3 -> 3, ...), 0 when unknown.
int evaluator_components(GLenum target);

// Doubles a control-point array must hold for glMap2d: the larger of the two stride x order
// products, grown to what OpenGL reads when the strides overlap the points. Negative when an
// order or stride is negative and the product comes out below zero.
int64_t map2_points_needed(GLenum target, int ustride, int uorder, int vstride, int vorder);

// The same for glMap1d (order x stride, grown to what OpenGL reads).
int64_t map1_points_needed(GLenum target, int stride, int order);

}  // namespace gl_bounds
