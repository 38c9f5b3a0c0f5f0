// The script's client-side arrays as the layer keeps them, and reading one element of them
// into a recorded vertex. No OpenGL calls.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "vertex_assembly.h"

namespace nbgl {

struct ArrayPointer {
  bool enabled = false;
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  const void *pointer = nullptr;
};

enum ArrayKind { kVertexArray, kNormalArray, kColorArray, kIndexArray, kTexCoordArray, kEdgeFlagArray, kArrayKinds };

struct ClientArrays {
  ArrayPointer arrays[kArrayKinds];
  ClientArrays();
};

// The kind an array capability names (GL_VERTEX_ARRAY ...), or -1.
int array_kind_for_cap(GLenum cap);
// Bytes of one component of `type`, 0 for a type arrays do not take.
int component_bytes(GLenum type);
// Bytes from one element to the next.
GLsizei element_stride(const ArrayPointer &array);

// Element `index` of the enabled arrays over `current` (the attributes no array gives).
Vertex fetch_element(const ClientArrays &arrays, GLint index, const Vertex &current);

// Elements first .. first + count - 1 into out (resized), faster than fetch_element one by one.
void fetch_range(const ClientArrays &arrays, GLint first, GLsizei count, const Vertex &current, std::vector<Vertex> *out);

// The same elements packed for the browser's GL (what fetch_range then pack_vertices give),
// in one pass: the kit's batches take this path every frame.
void fetch_range_packed(const ClientArrays &arrays, GLint first, GLsizei count, const Vertex &current,
                        PackedVertex *out);

// Reads `count` indices of `type` (UNSIGNED_BYTE, UNSIGNED_SHORT, UNSIGNED_INT). False for
// any other type.
bool read_indices(GLenum type, const void *indices, GLsizei count, std::vector<uint32_t> *out);

// The indices as UNSIGNED_SHORT, which WebGL 1 draws; false when one is above 65535.
bool narrow_indices(const std::vector<uint32_t> &in, std::vector<uint16_t> *out);

// QUADS indices as TRIANGLES ones, narrowed (the browser's DrawElements takes no QUADS); an
// incomplete last quad is dropped. False when an index is above 65535.
bool quads_as_triangles(const std::vector<uint32_t> &in, std::vector<uint16_t> *out);

// What InterleavedArrays sets: returns false for an unknown format.
bool interleaved_layout(GLenum format, GLsizei stride, const void *pointer, ClientArrays *arrays);

}  // namespace nbgl
