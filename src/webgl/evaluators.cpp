/*
 * Stores the control points of one- and two-dimensional polynomial maps and evaluates the curve or
 * surface they describe. define_map1 and define_map2 check the caller's arguments, then copy
 * strided points into a packed array inside the map. eval_map1 and eval_map2 turn the parameter
 * into t over the map's domain, take Bernstein weights from one shared helper and sum the weighted
 * points. A map must be defined before it is evaluated, with the component count of its own
 * target.
 */
#include "evaluators.h"

#include <cstddef>

namespace nbgl {

using std::size_t;

namespace {

const GLenum kMap1Targets[9] = {GL_MAP1_COLOR_4,         GL_MAP1_INDEX,           GL_MAP1_NORMAL,
                                GL_MAP1_TEXTURE_COORD_1, GL_MAP1_TEXTURE_COORD_2, GL_MAP1_TEXTURE_COORD_3,
                                GL_MAP1_TEXTURE_COORD_4, GL_MAP1_VERTEX_3,        GL_MAP1_VERTEX_4};
// Indexed by map_index, so the order follows the target numbering: GL_MAP1_NORMAL is index 2 and
// has 3 components.
const int kComponents[9] = {4, 1, 3, 1, 2, 3, 4, 3, 4};

// Bernstein weights of degree order-1 at t, in b[0..order).
void bernstein(int order, float t, float *b, float *db) {
  const int n = order - 1;
  // b_i^n via the triangle; db from the degree n-1 weights.
  float lower[kMaxEvalOrder + 1] = {1};
  for (int k = 1; k < order; ++k) {
    // lower still holds the degree n-1 weights here, which the derivative needs, so this comes
    // before the update. Order 3 at t = 0.5: lower is {0.5, 0.5}, db becomes {-1, 0, 1}, and b
    // ends as {0.25, 0.5, 0.25}.
    if (k == n && db) {
      db[0] = -n * lower[0];
      for (int i = 1; i < n; ++i) db[i] = n * (lower[i - 1] - lower[i]);
      db[n] = n * lower[n - 1];
    }
    float next[kMaxEvalOrder + 1];
    next[0] = (1 - t) * lower[0];
    for (int i = 1; i < k; ++i) next[i] = (1 - t) * lower[i] + t * lower[i - 1];
    next[k] = t * lower[k - 1];
    for (int i = 0; i <= k; ++i) lower[i] = next[i];
  }
  for (int i = 0; i < order; ++i) b[i] = lower[i];
  // A single point is a constant, and the loop above never ran to fill db.
  if (db && order == 1) db[0] = 0;
}

}  // namespace

int map_index(GLenum target) {
  if (target >= GL_MAP1_COLOR_4 && target <= GL_MAP1_VERTEX_4) return target - GL_MAP1_COLOR_4;
  if (target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4) return target - GL_MAP2_COLOR_4;
  return -1;
}

bool is_map1_target(GLenum target) { return target >= GL_MAP1_COLOR_4 && target <= GL_MAP1_VERTEX_4; }
bool is_map2_target(GLenum target) { return target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4; }

int map_components(GLenum target) {
  const int i = map_index(target);
  return i < 0 ? 0 : kComponents[i];
}

template <typename T>
GLenum define_map1(Map1 &map, GLenum target, T u1, T u2, GLint stride, GLint order, const T *points) {
  const int k = map_components(target);
  if (!is_map1_target(target)) return GL_INVALID_ENUM;
  // Refused before anything is written, so the map keeps its old contents; u1 == u2 would make
  // evaluation divide by zero.
  if (u1 == u2 || stride < k || order < 1 || order > kMaxEvalOrder) return GL_INVALID_VALUE;
  map.defined = true;
  map.u1 = static_cast<float>(u1);
  map.u2 = static_cast<float>(u2);
  map.order = order;
  map.points.resize(static_cast<size_t>(order) * k);
  // With 3 components and stride 5, value c = 2 of point 1 moves from points[7] to map.points[5].
  for (int i = 0; i < order; ++i)
    for (int c = 0; c < k; ++c) map.points[i * k + c] = static_cast<float>(points[i * stride + c]);
  return GL_NO_ERROR;
}

template <typename T>
GLenum define_map2(Map2 &map, GLenum target, T u1, T u2, GLint ustride, GLint uorder, T v1, T v2, GLint vstride,
                   GLint vorder, const T *points) {
  const int k = map_components(target);
  if (!is_map2_target(target)) return GL_INVALID_ENUM;
  if (u1 == u2 || v1 == v2 || ustride < k || vstride < k || uorder < 1 || uorder > kMaxEvalOrder || vorder < 1 ||
      vorder > kMaxEvalOrder)
    return GL_INVALID_VALUE;
  map.defined = true;
  map.u1 = static_cast<float>(u1);
  map.u2 = static_cast<float>(u2);
  map.v1 = static_cast<float>(v1);
  map.v2 = static_cast<float>(v2);
  map.uorder = uorder;
  map.vorder = vorder;
  map.points.resize(static_cast<size_t>(uorder) * vorder * k);
  for (int i = 0; i < uorder; ++i)
    for (int j = 0; j < vorder; ++j)
      for (int c = 0; c < k; ++c)
        map.points[(i * vorder + j) * k + c] = static_cast<float>(points[i * ustride + j * vstride + c]);
  return GL_NO_ERROR;
}

// The templates are defined here and not in the header, so other files can link only to the types
// instantiated below.
template GLenum define_map1<float>(Map1 &, GLenum, float, float, GLint, GLint, const float *);
template GLenum define_map1<double>(Map1 &, GLenum, double, double, GLint, GLint, const double *);
template GLenum define_map2<float>(Map2 &, GLenum, float, float, GLint, GLint, float, float, GLint, GLint,
                                   const float *);
template GLenum define_map2<double>(Map2 &, GLenum, double, double, GLint, GLint, double, double, GLint, GLint,
                                    const double *);

void eval_map1(const Map1 &map, int k, float u, float *out) {
  float b[kMaxEvalOrder + 1];
  bernstein(map.order, (u - map.u1) / (map.u2 - map.u1), b, nullptr);
  for (int c = 0; c < k; ++c) out[c] = 0;
  for (int i = 0; i < map.order; ++i)
    for (int c = 0; c < k; ++c) out[c] += b[i] * map.points[i * k + c];
}

void eval_map2(const Map2 &map, int k, float u, float v, float *out, float *du, float *dv) {
  float bu[kMaxEvalOrder + 1], bv[kMaxEvalOrder + 1], dbu[kMaxEvalOrder + 1], dbv[kMaxEvalOrder + 1];
  // su and sv also scale the derivatives: the weights are differentiated by t, and the chain rule
  // turns that into a rate per unit of u or v.
  const float su = 1 / (map.u2 - map.u1), sv = 1 / (map.v2 - map.v1);
  bernstein(map.uorder, (u - map.u1) * su, bu, dbu);
  bernstein(map.vorder, (v - map.v1) * sv, bv, dbv);
  for (int c = 0; c < k; ++c) {
    out[c] = 0;
    if (du) du[c] = 0;
    if (dv) dv[c] = 0;
  }
  for (int i = 0; i < map.uorder; ++i)
    for (int j = 0; j < map.vorder; ++j) {
      const float *p = &map.points[(i * map.vorder + j) * k];
      for (int c = 0; c < k; ++c) {
        out[c] += bu[i] * bv[j] * p[c];
        if (du) du[c] += dbu[i] * su * bv[j] * p[c];
        if (dv) dv[c] += bu[i] * dbv[j] * sv * p[c];
      }
    }
}

}  // namespace nbgl
