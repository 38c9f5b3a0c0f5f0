// OpenGL 1.1 evaluators (Map1, Map2, MapGrid, EvalCoord), computed on the CPU: the browser's
// GL emulation has none, and GLU's NURBS draws through them. No OpenGL calls.
#pragma once

#include <GL/gl.h>

#include <vector>

namespace nbgl {

struct Map1 {
  bool defined = false;
  float u1 = 0, u2 = 1;
  int order = 0;
  std::vector<float> points;  // order x components, packed
};

struct Map2 {
  bool defined = false;
  float u1 = 0, u2 = 1, v1 = 0, v2 = 1;
  int uorder = 0, vorder = 0;
  std::vector<float> points;  // uorder x vorder x components, u major
};

constexpr int kMaxEvalOrder = 30;  // GL_MAX_EVAL_ORDER this layer answers

// Components of a map target (MAP1_VERTEX_3 is 3 ...), 0 for no map target. Map1 and Map2
// targets use the same numbering within their ranges.
int map_components(GLenum target);
int map_index(GLenum target);  // 0..8 within its dimension, -1 for none
bool is_map1_target(GLenum target);
bool is_map2_target(GLenum target);

// Stores control points read with strides counted in values (as Map1d/Map2d take them).
template <typename T>
GLenum define_map1(Map1 &map, GLenum target, T u1, T u2, GLint stride, GLint order, const T *points);
template <typename T>
GLenum define_map2(Map2 &map, GLenum target, T u1, T u2, GLint ustride, GLint uorder, T v1, T v2, GLint vstride,
                   GLint vorder, const T *points);

// Evaluates into out[components]; eval_map2 also gives the partial derivatives when asked.
void eval_map1(const Map1 &map, int components, float u, float *out);
void eval_map2(const Map2 &map, int components, float u, float v, float *out, float *du = nullptr,
               float *dv = nullptr);

}  // namespace nbgl
