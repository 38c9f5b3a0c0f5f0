// Immediate-mode vertices as the layer records them, and how a recorded primitive becomes
// one WebGL can draw. No OpenGL calls: plain data in, plain data out.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

namespace nbgl {

// Every vertex carries every attribute, the current values where the script set none: the
// colour set once before the first Vertex belongs to all of them.
struct Vertex {
  float pos[4] = {0, 0, 0, 1};
  float color[4] = {1, 1, 1, 1};
  float normal[3] = {0, 0, 1};
  float tex[4] = {0, 0, 0, 1};
};

// A vertex as the layer hands it to the browser's GL: 28 bytes, colour in bytes.
struct PackedVertex {
  float pos[4];
  GLubyte color[4];
  float tex[2];
};

void pack_vertices(const Vertex *from, size_t count, PackedVertex *out);
GLubyte color_byte(float c);  // [0, 1] to 0..255, rounded

// A primitive ready for a lower draw: POINTS, LINES, LINE_STRIP, LINE_LOOP, TRIANGLES,
// TRIANGLE_STRIP or TRIANGLE_FAN.
struct Batch {
  GLenum mode = GL_POINTS;
  std::vector<Vertex> vertices;
};

// True for the ten primitive modes of Begin.
bool is_primitive_mode(GLenum mode);

// Turns the vertices recorded between Begin(mode) and End into a batch. QUADS, QUAD_STRIP and
// POLYGON become TRIANGLES; an incomplete last primitive is dropped, as OpenGL drops it. With
// flat shading every primitive takes its provoking vertex's colour (the last one, the first for
// POLYGON), so the result is drawn as independent triangles, lines or points; `independent`
// asks for that without flat shading (a batch too large for one draw is then split).
Batch assemble(GLenum mode, const std::vector<Vertex> &in, bool flat, bool independent = false);

// The polygons of a primitive that draws polygons (TRIANGLES to POLYGON), as indices into its
// vertices in OpenGL's order and winding, each with its provoking vertex: what PolygonMode
// outlines or dots. Other modes, and an incomplete last polygon, give none.
struct Polygon {
  std::vector<size_t> corners;
  size_t provoking = 0;
};
bool draws_polygons(GLenum mode);
std::vector<Polygon> polygons_of(GLenum mode, size_t count);

// Vertices per primitive of an independent batch (TRIANGLES 3, LINES 2, POINTS 1), 0 for a
// strip, fan or loop.
int independent_size(GLenum mode);

}  // namespace nbgl
