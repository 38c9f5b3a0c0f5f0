/*
 * Turns recorded vertices into batches of points, lines and triangles, and packs vertices into the
 * compact form used for drawing. In assemble, strips, loops and fans pass through whole unless
 * flat shading or the caller demands independent primitives, in which case shared vertices are
 * duplicated. polygons_of walks the same primitives but returns indices and keeps quads and
 * polygons whole. The two must agree on corner order and provoking vertices.
 */
#include "vertex_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nbgl {

// GLenum is unsigned and the modes run from POINTS, which is 0, to POLYGON, so one comparison is
// enough.
bool is_primitive_mode(GLenum mode) { return mode <= GL_POLYGON; }

// Clamping first keeps the result within a byte; 0.5 becomes 127.5 and rounds to 128.
GLubyte color_byte(float c) { return static_cast<GLubyte>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); }

// Normals and the last two texture coordinates are dropped, without dividing by the fourth. out
// needs room for count entries.
void pack_vertices(const Vertex *from, size_t count, PackedVertex *out) {
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(out[i].pos, from[i].pos, sizeof out[i].pos);
    for (int c = 0; c < 4; ++c) out[i].color[c] = color_byte(from[i].color[c]);
    out[i].tex[0] = from[i].tex[0];
    out[i].tex[1] = from[i].tex[1];
  }
}

int independent_size(GLenum mode) {
  return mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : mode == GL_POINTS ? 1 : 0;
}

namespace {

void set_color(Vertex &v, const float *color) { std::memcpy(v.color, color, sizeof v.color); }

// Appends triangle (a, b, c); under flat shading all three take `provoking`'s colour.
void triangle(Batch &out, const Vertex &a, const Vertex &b, const Vertex &c, const Vertex *provoking) {
  for (const Vertex *v : {&a, &b, &c}) {
    out.vertices.push_back(*v);
    if (provoking) set_color(out.vertices.back(), provoking->color);
  }
}

// Copies its vertices as triangle does, so recolouring never touches the recorded input.
void line(Batch &out, const Vertex &a, const Vertex &b, const Vertex *provoking) {
  for (const Vertex *v : {&a, &b}) {
    out.vertices.push_back(*v);
    if (provoking) set_color(out.vertices.back(), provoking->color);
  }
}

}  // namespace

Batch assemble(GLenum mode, const std::vector<Vertex> &in, bool flat, bool independent) {
  Batch out;
  const size_t n = in.size();
  // Null under smooth shading, which tells line and triangle to keep each vertex's own colour.
  auto pv = [&](size_t i) { return flat ? &in[i] : nullptr; };
  switch (mode) {
    case GL_POINTS:
      out.mode = GL_POINTS;
      out.vertices = in;
      return out;
    case GL_LINES:
      out.mode = GL_LINES;
      // Clearing the lowest bit drops an unpaired last vertex: 5 becomes 4.
      out.vertices.assign(in.begin(), in.begin() + (n & ~size_t(1)));
      if (flat)
        for (size_t i = 0; i + 1 < out.vertices.size(); i += 2) set_color(out.vertices[i], out.vertices[i + 1].color);
      return out;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      if (n < 2) return out;
      // Under flat shading a shared vertex would need a different colour in each neighbouring
      // primitive, so the strip can stay whole only without it.
      if (!flat && !independent) {
        out.mode = mode;
        out.vertices = in;
        return out;
      }
      out.mode = GL_LINES;
      for (size_t i = 0; i + 1 < n; ++i) line(out, in[i], in[i + 1], pv(i + 1));
      // The closing segment's provoking vertex is its last one, the first vertex.
      if (mode == GL_LINE_LOOP) line(out, in[n - 1], in[0], pv(0));
      return out;
    case GL_TRIANGLES:
      out.mode = GL_TRIANGLES;
      // Bounds are written as i + 2 < n because n - 2 would wrap around for fewer than two
      // vertices.
      for (size_t i = 0; i + 2 < n; i += 3) triangle(out, in[i], in[i + 1], in[i + 2], pv(i + 2));
      return out;
    case GL_TRIANGLE_STRIP:
      if (n < 3) return out;
      if (!flat && !independent) {
        out.mode = mode;
        out.vertices = in;
        return out;
      }
      out.mode = GL_TRIANGLES;
      // Five vertices give (0, 1, 2), (2, 1, 3) and (2, 3, 4).
      for (size_t i = 0; i + 2 < n; ++i) {
        // Every other triangle is turned so that all keep the strip's winding.
        if (i % 2 == 0)
          triangle(out, in[i], in[i + 1], in[i + 2], pv(i + 2));
        else
          triangle(out, in[i + 1], in[i], in[i + 2], pv(i + 2));
      }
      return out;
    case GL_TRIANGLE_FAN:
      if (n < 3) return out;
      if (!flat && !independent) {
        out.mode = mode;
        out.vertices = in;
        return out;
      }
      out.mode = GL_TRIANGLES;
      for (size_t i = 1; i + 1 < n; ++i) triangle(out, in[0], in[i], in[i + 1], pv(i + 1));
      return out;
    case GL_QUADS:
      out.mode = GL_TRIANGLES;
      for (size_t i = 0; i + 3 < n; i += 4) {
        // The quad is cut along its first and third corners. Both halves take the fourth corner's
        // colour, though this first one does not contain it.
        triangle(out, in[i], in[i + 1], in[i + 2], pv(i + 3));
        triangle(out, in[i], in[i + 2], in[i + 3], pv(i + 3));
      }
      return out;
    case GL_QUAD_STRIP:
      // Quad i is vertices 2i, 2i+1, 2i+3, 2i+2 in drawing order; its provoking vertex is 2i+3.
      out.mode = GL_TRIANGLES;
      // Steps by two because neighbouring quads share an edge: six vertices give quads 0, 1, 3, 2
      // and 2, 3, 5, 4.
      for (size_t i = 0; i + 3 < n; i += 2) {
        triangle(out, in[i], in[i + 1], in[i + 3], pv(i + 3));
        triangle(out, in[i], in[i + 3], in[i + 2], pv(i + 3));
      }
      return out;
    case GL_POLYGON:
      out.mode = GL_TRIANGLES;
      if (n < 3) return out;
      // A fan around the first vertex, which suits the convex polygons OpenGL requires; five
      // vertices give three triangles.
      for (size_t i = 1; i + 1 < n; ++i) triangle(out, in[0], in[i], in[i + 1], pv(0));
      return out;
    default:
      return out;
  }
}

bool draws_polygons(GLenum mode) { return mode >= GL_TRIANGLES && mode <= GL_POLYGON; }

// Quads and polygons are not cut into triangles here, so an outline drawn from the corners shows
// no inner diagonals.
std::vector<Polygon> polygons_of(GLenum mode, size_t n) {
  std::vector<Polygon> out;
  auto add = [&out](std::vector<size_t> corners, size_t provoking) { out.push_back({std::move(corners), provoking}); };
  switch (mode) {
    case GL_TRIANGLES:
      for (size_t i = 0; i + 2 < n; i += 3) add({i, i + 1, i + 2}, i + 2);
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i) add(i % 2 == 0 ? std::vector<size_t>{i, i + 1, i + 2} : std::vector<size_t>{i + 1, i, i + 2}, i + 2);
      break;
    case GL_TRIANGLE_FAN:
      for (size_t i = 1; i + 1 < n; ++i) add({0, i, i + 1}, i + 1);
      break;
    case GL_QUADS:
      for (size_t i = 0; i + 3 < n; i += 4) add({i, i + 1, i + 2, i + 3}, i + 3);
      break;
    case GL_QUAD_STRIP:
      for (size_t i = 0; i + 3 < n; i += 2) add({i, i + 1, i + 3, i + 2}, i + 3);
      break;
    case GL_POLYGON:
      // The whole primitive is a single polygon, so its corners are simply all indices in order.
      if (n >= 3) {
        std::vector<size_t> all(n);
        for (size_t i = 0; i < n; ++i) all[i] = i;
        add(std::move(all), 0);
      }
      break;
    default:
      break;
  }
  return out;
}

}  // namespace nbgl
