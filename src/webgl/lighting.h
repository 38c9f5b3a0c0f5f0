// OpenGL 1.1's fixed-function lighting, computed per vertex on the CPU (the browser's GL
// emulation draws lit geometry black). No OpenGL calls.
#pragma once

#include <GL/gl.h>

namespace nbgl {

struct Light {
  bool enabled = false;
  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {0, 0, 0, 1};  // light 0: white
  float specular[4] = {0, 0, 0, 1};  // light 0: white
  float position[4] = {0, 0, 1, 0};  // eye coordinates, as Light(POSITION) left it
  float spot_direction[3] = {0, 0, -1};  // eye coordinates
  float spot_exponent = 0;
  float spot_cutoff = 180;
  float attenuation[3] = {1, 0, 0};  // constant, linear, quadratic
};

struct Material {
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  float specular[4] = {0, 0, 0, 1};
  float emission[4] = {0, 0, 0, 1};
  float shininess = 0;
};

struct Lighting {
  static constexpr int kLights = 8;
  bool enabled = false;
  Light lights[kLights];
  float model_ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  bool local_viewer = false;
  bool two_side = false;
  Material front, back;
  bool color_material = false;
  GLenum color_material_face = GL_FRONT_AND_BACK;
  GLenum color_material_mode = GL_AMBIENT_AND_DIFFUSE;
  bool normalize = false;
  Lighting();
};

// Sets a material parameter on the faces `face` names; false for a bad face or name.
bool set_material(Lighting &state, GLenum face, GLenum pname, const float *params);
// Reads one; false for a bad face (FRONT or BACK only) or name.
bool get_material(const Lighting &state, GLenum face, GLenum pname, float *params);
// Sets a light parameter; position and spot direction must already be in eye coordinates.
bool set_light(Light &light, GLenum pname, const float *params);
bool get_light(const Light &light, GLenum pname, float *params);

// The colour of a vertex at `eye` (eye coordinates) with `normal` (eye coordinates, normalised
// if NORMALIZE is on) whose current colour is `color` (what COLOR_MATERIAL tracks).
void light_vertex(const Lighting &state, const float eye[4], const float normal[3], const float color[4],
                  bool back_face, float out[4]);

// Column-major 4x4 matrices as OpenGL keeps them.
void transform_point(const float m[16], const float in[4], float out[4]);
// The normal matrix (inverse transpose of the upper 3x3) applied to `in`.
void transform_normal(const float m[16], const float in[3], float out[3]);
void transform_direction(const float m[16], const float in[3], float out[3]);

}  // namespace nbgl
