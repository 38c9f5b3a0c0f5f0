/*
 * Evaluates OpenGL's lighting equation for one vertex at a time and stores the light and material
 * parameters it reads. The setters check names and ranges before storing, so a false result leaves
 * the state as it was. Light positions and spot directions are kept exactly as given, so they go
 * through transform_point or transform_direction before set_light, and vertices and normals are
 * likewise transformed before light_vertex. That function does not read the enabled, two_side or
 * normalize flags of Lighting; acting on them is up to its caller.
 */
#include "lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nbgl {

// Runs after the member defaults have made all lights black, so only light 0 is changed; its
// ambient stays black.
Lighting::Lighting() {
  const float white[4] = {1, 1, 1, 1};
  std::memcpy(lights[0].diffuse, white, sizeof white);
  std::memcpy(lights[0].specular, white, sizeof white);
}

namespace {

void copy4(float *to, const float *from) { std::memcpy(to, from, 4 * sizeof(float)); }

// Shared by set_material and the colour tracking in light_vertex. Colours read four floats from p,
// shininess one.
bool set_one(Material &m, GLenum pname, const float *p) {
  switch (pname) {
    case GL_AMBIENT: copy4(m.ambient, p); return true;
    case GL_DIFFUSE: copy4(m.diffuse, p); return true;
    case GL_SPECULAR: copy4(m.specular, p); return true;
    case GL_EMISSION: copy4(m.emission, p); return true;
    case GL_AMBIENT_AND_DIFFUSE: copy4(m.ambient, p); copy4(m.diffuse, p); return true;
    case GL_SHININESS:
      if (p[0] < 0 || p[0] > 128) return false;
      m.shininess = p[0];
      return true;
    default: return false;
  }
}

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of being divided by 0; a light exactly at the vertex then adds
// no diffuse or specular.
void normalize3(float *v) {
  const float length = std::sqrt(dot3(v, v));
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

}  // namespace

bool set_material(Lighting &state, GLenum face, GLenum pname, const float *params) {
  if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) return false;
  // Trying the parameter on a scratch material settles the result once, so the two calls below
  // cannot fail and their results can be ignored.
  Material probe;
  if (!set_one(probe, pname, params)) return false;
  if (face != GL_BACK) set_one(state.front, pname, params);
  if (face != GL_FRONT) set_one(state.back, pname, params);
  return true;
}

bool get_material(const Lighting &state, GLenum face, GLenum pname, float *params) {
  if (face != GL_FRONT && face != GL_BACK) return false;
  const Material &m = face == GL_FRONT ? state.front : state.back;
  // AMBIENT_AND_DIFFUSE can be set but not read, since it names two colours.
  switch (pname) {
    case GL_AMBIENT: copy4(params, m.ambient); return true;
    case GL_DIFFUSE: copy4(params, m.diffuse); return true;
    case GL_SPECULAR: copy4(params, m.specular); return true;
    case GL_EMISSION: copy4(params, m.emission); return true;
    case GL_SHININESS: params[0] = m.shininess; return true;
    default: return false;
  }
}

bool set_light(Light &light, GLenum pname, const float *p) {
  switch (pname) {
    case GL_AMBIENT: copy4(light.ambient, p); return true;
    case GL_DIFFUSE: copy4(light.diffuse, p); return true;
    case GL_SPECULAR: copy4(light.specular, p); return true;
    case GL_POSITION: copy4(light.position, p); return true;
    case GL_SPOT_DIRECTION: std::memcpy(light.spot_direction, p, 3 * sizeof(float)); return true;
    case GL_SPOT_EXPONENT:
      if (p[0] < 0 || p[0] > 128) return false;
      light.spot_exponent = p[0];
      return true;
    case GL_SPOT_CUTOFF:
      // A half angle in degrees, or exactly 180 for no cone: 90 passes, 91 is refused.
      if ((p[0] < 0 || p[0] > 90) && p[0] != 180) return false;
      light.spot_cutoff = p[0];
      return true;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
      if (p[0] < 0) return false;
      // The three names have consecutive values, so LINEAR_ATTENUATION, for example, gives index
      // 1.
      light.attenuation[pname - GL_CONSTANT_ATTENUATION] = p[0];
      return true;
    default: return false;
  }
}

bool get_light(const Light &light, GLenum pname, float *p) {
  switch (pname) {
    case GL_AMBIENT: copy4(p, light.ambient); return true;
    case GL_DIFFUSE: copy4(p, light.diffuse); return true;
    case GL_SPECULAR: copy4(p, light.specular); return true;
    case GL_POSITION: copy4(p, light.position); return true;
    case GL_SPOT_DIRECTION: std::memcpy(p, light.spot_direction, 3 * sizeof(float)); return true;
    case GL_SPOT_EXPONENT: p[0] = light.spot_exponent; return true;
    case GL_SPOT_CUTOFF: p[0] = light.spot_cutoff; return true;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION: p[0] = light.attenuation[pname - GL_CONSTANT_ATTENUATION]; return true;
    default: return false;
  }
}

void light_vertex(const Lighting &state, const float eye[4], const float normal_in[3], const float color[4],
                  bool back_face, float out[4]) {
  // A copy, because colour tracking replaces parts of it for this vertex only.
  Material m = back_face ? state.back : state.front;
  if (state.color_material) {
    const GLenum face = state.color_material_face;
    // The second test holds when the tracked face is the one being lit: FRONT with back_face false
    // compares false with false.
    if (face == GL_FRONT_AND_BACK || (face == GL_BACK) == back_face) set_one(m, state.color_material_mode, color);
  }
  float n[3] = {normal_in[0], normal_in[1], normal_in[2]};
  if (back_face)
    for (float &c : n) c = -c;
  float v[3] = {eye[0], eye[1], eye[2]};
  // A w of 0 cannot be divided by, so x, y and z are then used unchanged; (2, 4, 6, 2) becomes (1,
  // 2, 3).
  if (eye[3] != 0 && eye[3] != 1)
    for (float &c : v) c /= eye[3];

  float rgb[3];
  for (int c = 0; c < 3; ++c) rgb[c] = m.emission[c] + m.ambient[c] * state.model_ambient[c];
  for (const Light &light : state.lights) {
    if (!light.enabled) continue;
    float l[3];
    float attenuation = 1;
    // With w 0 the position is a direction towards the light: there is no distance, so no
    // attenuation, and the spot test below is skipped too.
    if (light.position[3] == 0) {
      std::memcpy(l, light.position, sizeof l);
    } else {
      for (int c = 0; c < 3; ++c) l[c] = light.position[c] / light.position[3] - v[c];
      const float d = std::sqrt(dot3(l, l));
      // Distance has to be taken before l is normalised. Factors {1, 0.5, 0} at distance 2 give k
      // = 2 and halve the light; a k of 0 leaves it undimmed.
      const float k = light.attenuation[0] + light.attenuation[1] * d + light.attenuation[2] * d * d;
      attenuation = k > 0 ? 1 / k : 1;
    }
    normalize3(l);
    if (light.spot_cutoff != 180 && light.position[3] != 0) {
      float dir[3] = {light.spot_direction[0], light.spot_direction[1], light.spot_direction[2]};
      normalize3(dir);
      // l points to the light and dir away from it, hence the minus. Cosines shrink as angles
      // grow: with cutoff 60 the limit is 0.5, so a vertex 45 degrees off the axis (0.71) is lit.
      // At cutoff 90 the limit can round to just below 0, so the base of pow is clamped.
      const float cos_angle = -dot3(l, dir);
      if (cos_angle < std::cos(light.spot_cutoff * static_cast<float>(M_PI) / 180))
        attenuation = 0;
      else
        attenuation *= std::pow(std::max(cos_angle, 0.0f), light.spot_exponent);
    }
    // Outside the cone the light's ambient share is dropped as well.
    if (attenuation == 0) continue;
    const float diffuse = std::max(dot3(n, l), 0.0f);
    float specular = 0;
    // A surface turned away from the light gets no highlight, even where the half vector would
    // yield one.
    if (diffuse > 0) {
      float h[3];
      if (state.local_viewer) {
        float to_eye[3] = {-v[0], -v[1], -v[2]};
        normalize3(to_eye);
        for (int c = 0; c < 3; ++c) h[c] = l[c] + to_eye[c];
      } else {
        // Without a local viewer the eye counts as infinitely far along +z, so (0, 0, 1) is added
        // for each vertex.
        h[0] = l[0];
        h[1] = l[1];
        h[2] = l[2] + 1;
      }
      normalize3(h);
      const float nh = std::max(dot3(n, h), 0.0f);
      // pow(0, 0) is 1, which would put a full highlight where nh is 0, so shininess 0 is handled
      // apart.
      specular = m.shininess == 0 ? (nh > 0 ? 1.0f : 0.0f) : std::pow(nh, m.shininess);
    }
    for (int c = 0; c < 3; ++c)
      rgb[c] += attenuation * (m.ambient[c] * light.ambient[c] + diffuse * m.diffuse[c] * light.diffuse[c] +
                               specular * m.specular[c] * light.specular[c]);
  }
  for (int c = 0; c < 3; ++c) out[c] = std::clamp(rgb[c], 0.0f, 1.0f);
  // Alpha comes from the material's diffuse colour alone; lights do not add to it.
  out[3] = std::clamp(m.diffuse[3], 0.0f, 1.0f);
}

// Row r of column c is m[4 * c + r]. in and out must not overlap, since out[0] is written while
// in[0] is still needed.
void transform_point(const float m[16], const float in[4], float out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// Leaves out the translation in m[12] to m[14], which must not move a direction.
void transform_direction(const float m[16], const float in[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
}

void transform_normal(const float m[16], const float in[3], float out[3]) {
  // Inverse transpose of the upper 3x3 through its cofactors (the determinant only scales,
  // which NORMALIZE or a rotation's unit determinant takes care of; a uniform scale s still
  // scales normals by 1/s, as OpenGL does).
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const float cof[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g, -(b * i - c * h), a * i - c * g,
                        -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};
  // Expansion along the first row. A uniform scale of 2 has cofactors 4 and determinant 8, so
  // normals scale by 0.5; a singular matrix yields a zero normal.
  const float det = a * cof[0] + b * cof[1] + c * cof[2];
  const float s = det != 0 ? 1 / det : 0;
  // (M^-1)^T = cofactor matrix / det; row r of it times `in`.
  for (int r = 0; r < 3; ++r) out[r] = s * (cof[3 * r] * in[0] + cof[3 * r + 1] * in[1] + cof[3 * r + 2] * in[2]);
}

}  // namespace nbgl
