// Bounds arithmetic for the GL client arrays, draw calls and evaluators (pixel sizes are
// gl_pixel_data_size in gl_pixel_size.h). Plain C++: no interpreter, no OpenGL calls, so every
// rule here is checked directly by unit tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gl_api.h"

namespace gl_bounds {

// Bytes of one element of a client array: `size` components of `type`, or -1 when the
// combination is not one OpenGL can read from a client array.
int64_t array_element_bytes(int size, GLenum type);

// Bytes OpenGL reads from an array's pointer for elements 0..last_index, given the element
// size and the stride (0: tightly packed). -1 for a negative stride or element size.
int64_t array_bytes_for(int64_t element_bytes, int stride, int64_t last_index);

// Largest array stride the pointer functions hand to OpenGL. Mesa answers a stride query with
// the low 16 bits of the stride (signed) but draws with the whole value, so a draw checked
// against a larger stride would read far past its String.
constexpr int kMaxArrayStride = 32767;

// True when `needed` bytes starting `offset` bytes into a buffer of `length` bytes stay inside it.
bool range_inside(int64_t offset, int64_t needed, int64_t length);

// True when a window region's far edge (x + width or y + height) lies beyond what a GLint
// holds: Mesa clips read-backs with that sum in a GLint, and the overflow sent it reading far
// outside the window. Such a region is wholly outside any window.
bool region_edge_overflows(GLint x, GLint y, GLsizei width, GLsizei height);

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

// How control points reach glMap1d / glMap2d. OpenGL reads, for each of the order (u x v)
// points, k values at i * ustride + j * vstride; a display list copies them before it checks
// anything, so the array handed over must hold every value read even for a call OpenGL then
// refuses. The points are therefore repacked at the smallest strides OpenGL accepts, which
// stores the same map, and calls OpenGL is sure to refuse get no points at all.
struct MapLayout {
  bool pass_points;    // false: an order outside 1..max_order, OpenGL refuses; hand over null
  bool strides_valid;  // every stride of the script holds a whole point: OpenGL accepts them
  int ustride;         // strides to hand OpenGL: the packed ones where the script's are valid,
  int vstride;         //   0 (refused just the same) where they are below the point size, the
                       //   script's own when no points are handed over
  int components;      // values per point in the packed array
  int64_t doubles;     // size of the packed array
};
// dims is 1 (Map1d: uorder and ustride) or 2. max_order is OpenGL's MAX_EVAL_ORDER (0 when it
// could not be read: nothing is handed over then).
MapLayout map_layout(GLenum target, int dims, int uorder, int ustride, int vorder, int vstride,
                     int max_order);

// Mesa's software renderers size a texture's whole mipmap chain from its largest side before
// they check the sides against the limit, and note each level in arrays that hold 15 levels
// (a side of 32768 or more writes past them, on the stack). A side larger than any texture
// OpenGL accepts (its MAX_TEXTURE_SIZE plus two border texels) is therefore handed over as the
// smallest side it refuses, which it refuses just the same (INVALID_VALUE, or an empty proxy
// image). A max_texture_size of 0 or less means OpenGL could not be asked; 16384 is assumed.
GLsizei texture_side_for_opengl(GLsizei side, GLint max_texture_size);

// GLU tries an image's mipmap chain in proxy images from about half its sides, rounded to a
// power of two, until one fits: safe for the same arrays only while no side exceeds twice
// MAX_TEXTURE_SIZE (same convention for 0). Build2DMipmaps refuses larger images.
bool mipmap_image_too_large(GLsizei width, GLsizei height, GLint max_texture_size);

// Most texture or display-list names made in one call. OpenGL makes an object for every name it
// hands out; billions of them take minutes and more memory than the machine has.
constexpr int kMostNamesAtOnce = 1 << 24;

// Pixel-store parameters that move where pixel transfers read or write but that no function
// of the GL module needs: three-dimensional image height and skips, MESA_pack_invert's
// reversed rows, compressed block sizes, client storage. PixelStore refuses them.
bool pixel_store_parameter_refused(GLenum pname);

}  // namespace gl_bounds
