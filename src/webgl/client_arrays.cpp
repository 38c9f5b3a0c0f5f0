/*
 * Reads vertices out of the script's client-side arrays, whatever their component type and stride,
 * into the layer's own vertex formats. Each fetch starts from the current vertex and overwrites
 * the attributes whose array is enabled and has a pointer, filling components the array does not
 * give with OpenGL's defaults. fetch_element, fetch_range and fetch_range_packed repeat these
 * rules at different speeds, so a change to one belongs in all three. The index functions widen
 * indices to 32 bits, then narrow them to 16, splitting quads if needed. No fetch reads the
 * colour-index or edge-flag arrays.
 */
#include "client_arrays.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace nbgl {

// OpenGL's pointer calls for normals, indices and edge flags take no size, so it is fixed here;
// the default of 4 would give a wrong stride to a tightly packed array.
ClientArrays::ClientArrays() {
  arrays[kNormalArray].size = 3;
  arrays[kIndexArray].size = 1;
  arrays[kEdgeFlagArray].size = 1;
  arrays[kEdgeFlagArray].type = GL_UNSIGNED_BYTE;
}

int array_kind_for_cap(GLenum cap) {
  switch (cap) {
    case GL_VERTEX_ARRAY: return kVertexArray;
    case GL_NORMAL_ARRAY: return kNormalArray;
    case GL_COLOR_ARRAY: return kColorArray;
    case GL_INDEX_ARRAY: return kIndexArray;
    case GL_TEXTURE_COORD_ARRAY: return kTexCoordArray;
    case GL_EDGE_FLAG_ARRAY: return kEdgeFlagArray;
    default: return -1;
  }
}

int component_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 2;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 4;
    case GL_DOUBLE: return 8;
    default: return 0;
  }
}

GLsizei element_stride(const ArrayPointer &array) {
  // Stride 0 means tightly packed: three floats give 12 bytes. A type component_bytes does not
  // know then gives 0.
  return array.stride ? array.stride : array.size * component_bytes(array.type);
}

namespace {

// Component i of an element, as OpenGL reads it: `normalized` maps integer types to [-1, 1] or
// [0, 1] (colours and normals), otherwise integers are taken as they are.
float component(const unsigned char *at, GLenum type, int i, bool normalized) {
  // The argument's type sets how many bytes are read and its value is ignored. memcpy, because the
  // script's data need not be aligned for the type.
  auto read = [&](auto sample) {
    std::memcpy(&sample, at + i * sizeof sample, sizeof sample);
    return sample;
  };
  switch (type) {
    case GL_BYTE: {
      const float v = read(int8_t{});
      // Maps the ends exactly: -128 gives -255/255 = -1 and 127 gives 255/255 = 1, while 0 becomes
      // 1/255 rather than 0. The wider signed types follow the same formula.
      return normalized ? (2 * v + 1) / 255.0f : v;
    }
    case GL_UNSIGNED_BYTE: {
      const float v = read(uint8_t{});
      return normalized ? v / 255.0f : v;
    }
    case GL_SHORT: {
      const float v = read(int16_t{});
      return normalized ? (2 * v + 1) / 65535.0f : v;
    }
    case GL_UNSIGNED_SHORT: {
      const float v = read(uint16_t{});
      return normalized ? v / 65535.0f : v;
    }
    case GL_INT: {
      // A double holds every 32-bit integer exactly, which a float does not, so rounding waits
      // until the result.
      const double v = read(int32_t{});
      return static_cast<float>(normalized ? (2 * v + 1) / 4294967295.0 : v);
    }
    case GL_UNSIGNED_INT: {
      const double v = read(uint32_t{});
      return static_cast<float>(normalized ? v / 4294967295.0 : v);
    }
    case GL_FLOAT: return read(float{});
    case GL_DOUBLE: return static_cast<float>(read(double{}));
    default: return 0;
  }
}

const unsigned char *element_at(const ArrayPointer &array, GLint index) {
  // The product is taken in 64 bits: index 50,000,000 at stride 48 is 2,400,000,000, beyond a
  // 32-bit int.
  return static_cast<const unsigned char *>(array.pointer) + static_cast<int64_t>(index) * element_stride(array);
}

}  // namespace

Vertex fetch_element(const ClientArrays &arrays, GLint index, const Vertex &current) {
  // Attributes without a usable array keep these current values.
  Vertex v = current;
  const ArrayPointer &color = arrays.arrays[kColorArray];
  if (color.enabled && color.pointer) {
    const unsigned char *at = element_at(color, index);
    // A three-component colour is opaque.
    for (int i = 0; i < 4; ++i) v.color[i] = i < color.size ? component(at, color.type, i, true) : 1.0f;
  }
  const ArrayPointer &normal = arrays.arrays[kNormalArray];
  if (normal.enabled && normal.pointer) {
    const unsigned char *at = element_at(normal, index);
    // Three components whatever `size` says, since a normal has no other form.
    for (int i = 0; i < 3; ++i) v.normal[i] = component(at, normal.type, i, true);
  }
  const ArrayPointer &tex = arrays.arrays[kTexCoordArray];
  if (tex.enabled && tex.pointer) {
    const unsigned char *at = element_at(tex, index);
    // Missing coordinates become 0, except the last, which is 1: (s, t) reads as (s, t, 0, 1).
    for (int i = 0; i < 4; ++i) v.tex[i] = i < tex.size ? component(at, tex.type, i, false) : (i == 3 ? 1.0f : 0.0f);
  }
  const ArrayPointer &vertex = arrays.arrays[kVertexArray];
  if (vertex.enabled && vertex.pointer) {
    const unsigned char *at = element_at(vertex, index);
    for (int i = 0; i < 4; ++i) v.pos[i] = i < vertex.size ? component(at, vertex.type, i, false) : (i == 3 ? 1.0f : 0.0f);
  }
  return v;
}

void fetch_range(const ClientArrays &arrays, GLint first, GLsizei count, const Vertex &current,
                 std::vector<Vertex> *out) {
  // Gives each vertex the current attributes first, so the loop below can skip arrays that are
  // off. A negative count gives an empty result.
  out->assign(count > 0 ? count : 0, current);
  // One array at a time; float arrays and byte colours, the common layouts, without a
  // conversion per component.
  struct Target { ArrayKind kind; size_t offset; int components; bool normalized; float fill[4]; };
  // For each array: where its floats sit in Vertex, how many there are, whether integers are
  // normalized, and the values for components the array lacks.
  const Target targets[] = {
      {kVertexArray, offsetof(Vertex, pos), 4, false, {0, 0, 0, 1}},
      {kColorArray, offsetof(Vertex, color), 4, true, {0, 0, 0, 1}},
      {kNormalArray, offsetof(Vertex, normal), 3, true, {0, 0, 0, 0}},
      {kTexCoordArray, offsetof(Vertex, tex), 4, false, {0, 0, 0, 1}},
  };
  for (const Target &t : targets) {
    const ArrayPointer &a = arrays.arrays[t.kind];
    if (!a.enabled || !a.pointer) continue;
    // Keeps an array with more components than the vertex has from writing into the next
    // attribute.
    const int size = std::min<int>(a.size, t.components);
    for (GLsizei i = 0; i < count; ++i) {
      // Finds the attribute by its byte offset, so one loop serves all four targets.
      float *to = reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(&(*out)[i]) + t.offset);
      const unsigned char *at = element_at(a, first + i);
      if (a.type == GL_FLOAT) {
        // Gives what component would, as floats are never normalized.
        std::memcpy(to, at, size * sizeof(float));
      } else if (a.type == GL_UNSIGNED_BYTE && t.normalized) {
        for (int c = 0; c < size; ++c) to[c] = at[c] / 255.0f;
      } else {
        for (int c = 0; c < size; ++c) to[c] = component(at, a.type, c, t.normalized);
      }
      // A two-component position (x, y) ends as (x, y, 0, 1).
      for (int c = size; c < t.components; ++c) to[c] = t.fill[c];
    }
  }
}

// `out` must already have room for `count` vertices; unlike fetch_range, this does not size it.
// The normal array is not read here.
void fetch_range_packed(const ClientArrays &arrays, GLint first, GLsizei count, const Vertex &current,
                        PackedVertex *out) {
  if (count <= 0) return;
  PackedVertex base;
  // The current vertex is converted once by pack_vertices and then copied, so attributes without
  // an array match what the two-step path gives.
  pack_vertices(&current, 1, &base);
  for (GLsizei i = 0; i < count; ++i) out[i] = base;
  const ArrayPointer &v = arrays.arrays[kVertexArray];
  if (v.enabled && v.pointer) {
    const int size = std::min<int>(v.size, 4);
    for (GLsizei i = 0; i < count; ++i) {
      const unsigned char *at = element_at(v, first + i);
      float *to = out[i].pos;
      if (v.type == GL_FLOAT)
        std::memcpy(to, at, size * sizeof(float));
      else
        for (int c = 0; c < size; ++c) to[c] = component(at, v.type, c, false);
      for (int c = size; c < 4; ++c) to[c] = c == 3 ? 1.0f : 0.0f;
    }
  }
  const ArrayPointer &t = arrays.arrays[kTexCoordArray];
  if (t.enabled && t.pointer) {
    // Two texture coordinates are stored here, so a third and fourth in the array are dropped.
    const int size = std::min<int>(t.size, 2);
    for (GLsizei i = 0; i < count; ++i) {
      const unsigned char *at = element_at(t, first + i);
      float *to = out[i].tex;
      if (t.type == GL_FLOAT)
        std::memcpy(to, at, size * sizeof(float));
      else
        for (int c = 0; c < size; ++c) to[c] = component(at, t.type, c, false);
      // An array with s alone gets t = 0, not the current t.
      if (size < 2) to[1] = 0;
    }
  }
  const ArrayPointer &c = arrays.arrays[kColorArray];
  if (c.enabled && c.pointer) {
    for (GLsizei i = 0; i < count; ++i) {
      const unsigned char *at = element_at(c, first + i);
      GLubyte *to = out[i].color;
      if (c.type == GL_UNSIGNED_BYTE) {
        // Byte colours are already in the packed form and need no trip through floats. This relies
        // on a size of 3 or 4: the packed colour is filled to four bytes, and `rgba` below has
        // four places.
        std::memcpy(to, at, c.size);
      } else {
        float rgba[4];
        for (int k = 0; k < c.size; ++k) rgba[k] = component(at, c.type, k, true);
        for (int k = 0; k < c.size; ++k) to[k] = color_byte(rgba[k]);
      }
      // Sets alpha to opaque in place of the current colour's alpha, which the base vertex left
      // there.
      if (c.size == 3) to[3] = 255;
    }
  }
}

bool read_indices(GLenum type, const void *indices, GLsizei count, std::vector<uint32_t> *out) {
  // 0 marks a type that indices cannot have; the function then returns before touching `out`.
  const int bytes = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
  if (!bytes) return false;
  out->resize(count > 0 ? count : 0);
  const unsigned char *at = static_cast<const unsigned char *>(indices);
  for (GLsizei i = 0; i < count; ++i) {
    if (bytes == 1) {
      (*out)[i] = at[i];
    } else if (bytes == 2) {
      uint16_t v;
      // Copied bytewise, since the index data may start at an odd address.
      std::memcpy(&v, at + 2 * i, 2);
      (*out)[i] = v;
    } else {
      uint32_t v;
      std::memcpy(&v, at + 4 * i, 4);
      (*out)[i] = v;
    }
  }
  return true;
}

bool narrow_indices(const std::vector<uint32_t> &in, std::vector<uint16_t> *out) {
  out->resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // On false `out` is already resized and partly filled, so its contents are not to be used.
    if (in[i] > 0xffff) return false;
    (*out)[i] = static_cast<uint16_t>(in[i]);
  }
  return true;
}

bool quads_as_triangles(const std::vector<uint32_t> &in, std::vector<uint16_t> *out) {
  out->clear();
  // Four indices become six; the integer division leaves out an incomplete quad.
  out->reserve(in.size() / 4 * 6);
  // Written as q + 3 rather than size - 3, which would wrap around for an empty list. With six
  // indices the loop runs once, as 4 + 3 is not below 6.
  for (size_t q = 0; q + 3 < in.size(); q += 4) {
    // Splits along the diagonal from corner 0 and keeps the winding: 10, 11, 12, 13 becomes 10,
    // 11, 12 and 10, 12, 13.
    for (size_t corner : {0, 1, 2, 0, 2, 3}) {
      const uint32_t index = in[q + corner];
      if (index > 0xffff) return false;
      out->push_back(static_cast<uint16_t>(index));
    }
  }
  return true;
}

bool interleaved_layout(GLenum format, GLsizei stride, const void *pointer, ClientArrays *arrays) {
  // Per format: texture coordinate size, colour size and type, normal, vertex size.
  struct Layout { GLenum format; int tex, color; GLenum color_type; bool normal; int vertex; };
  // A size of 0 means that the format lacks the attribute.
  static const Layout kLayouts[] = {
      {GL_V2F, 0, 0, 0, false, 2},
      {GL_V3F, 0, 0, 0, false, 3},
      {GL_C4UB_V2F, 0, 4, GL_UNSIGNED_BYTE, false, 2},
      {GL_C4UB_V3F, 0, 4, GL_UNSIGNED_BYTE, false, 3},
      {GL_C3F_V3F, 0, 3, GL_FLOAT, false, 3},
      {GL_N3F_V3F, 0, 0, 0, true, 3},
      {GL_C4F_N3F_V3F, 0, 4, GL_FLOAT, true, 3},
      {GL_T2F_V3F, 2, 0, 0, false, 3},
      {GL_T4F_V4F, 4, 0, 0, false, 4},
      {GL_T2F_C4UB_V3F, 2, 4, GL_UNSIGNED_BYTE, false, 3},
      {GL_T2F_C3F_V3F, 2, 3, GL_FLOAT, false, 3},
      {GL_T2F_N3F_V3F, 2, 0, 0, true, 3},
      {GL_T2F_C4F_N3F_V3F, 2, 4, GL_FLOAT, true, 3},
      {GL_T4F_C4F_N3F_V4F, 4, 4, GL_FLOAT, true, 4},
  };
  const Layout *layout = nullptr;
  for (const Layout &l : kLayouts)
    if (l.format == format) layout = &l;
  // Returns before any array is changed.
  if (!layout) return false;
  // Byte colours take four bytes together, float colours four bytes a component.
  const int color_bytes = layout->color == 0 ? 0 : layout->color_type == GL_UNSIGNED_BYTE ? 4 : 4 * layout->color;
  // For GL_T2F_C4UB_V3F: 8 + 4 + 0 + 12 = 24 bytes, the stride used when the caller passes 0.
  const int total = 4 * layout->tex + color_bytes + (layout->normal ? 12 : 0) + 4 * layout->vertex;
  if (stride == 0) stride = total;
  const unsigned char *base = static_cast<const unsigned char *>(pointer);
  int offset = 0;
  // Places an attribute at the running offset and moves past it, so the calls below must follow
  // the order in memory: texture, colour, normal, vertex. In GL_T2F_C4UB_V3F they land at 0, 8 and
  // 12.
  auto set = [&](ArrayKind kind, bool on, GLint size, GLenum type, int bytes) {
    ArrayPointer &a = arrays->arrays[kind];
    a.enabled = on;
    // An absent attribute takes no space, and its array keeps its old size, type and pointer while
    // disabled.
    if (!on) return;
    a.size = size;
    a.type = type;
    a.stride = stride;
    a.pointer = base + offset;
    offset += bytes;
  };
  set(kTexCoordArray, layout->tex != 0, layout->tex, GL_FLOAT, 4 * layout->tex);
  set(kColorArray, layout->color != 0, layout->color, layout->color_type, color_bytes);
  set(kNormalArray, layout->normal, 3, GL_FLOAT, 12);
  set(kVertexArray, true, layout->vertex, GL_FLOAT, 4 * layout->vertex);
  // None of the interleaved formats carries indices or edge flags, so arrays enabled earlier are
  // switched off.
  arrays->arrays[kIndexArray].enabled = false;
  arrays->arrays[kEdgeFlagArray].enabled = false;
  return true;
}

}  // namespace nbgl
