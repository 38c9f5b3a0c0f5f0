#include "sprite_quads.h"

#include "png_core.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include <GL/gl.h>

namespace kit {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// Fog coordinate and secondary colour arrays (OpenGL 1.4), which a game can enable by their
// numbers although the GL module does not name them.
constexpr GLenum kLaterArrays[] = {0x8457, 0x845E};
constexpr GLenum kOtherArrays[] = {GL_NORMAL_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY};

// A channel computed a little outside 0..1 (a fade's last step, a lerp, 1 - 0.1 * 10) is a
// cosmetic slip: up to one whole unit outside it is clamped. Further out (255, a byte colour) is
// a mistake, refused, as are NaN and the infinities.
constexpr double kColorReach = 1.0;

// NaN would pass through both comparisons unchanged, so pack_color turns it away first.
double clamp_unit(double value) { return value < 0 ? 0.0 : (value > 1 ? 1.0 : value); }

// Rounds to the nearest byte: 0.5 gives 127.5 and so 128.
uint32_t channel_byte(double value) { return static_cast<uint32_t>(std::round(clamp_unit(value) * 255)); }

enum class LaterArrays { unknown, absent, present };

// Whether the context has kLaterArrays, asked until OpenGL answers. It does not answer
// everywhere its other queries do (Mesa gives no version string once an evaluator call ran
// inside the Begin of a list compiled with COMPILE_AND_EXECUTE), and an unanswered question is
// no "absent": the game may have enabled those arrays, with no data behind them.
LaterArrays later_arrays() {
  static LaterArrays answer = LaterArrays::unknown;
  if (answer == LaterArrays::unknown) {
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // A version that names no OpenGL number ("WebGL 1.0 ...", the browser's) has none of them.
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2)
      answer = major > 1 || (major == 1 && minor >= 4) ? LaterArrays::present : LaterArrays::absent;
    else if (version)
      answer = LaterArrays::absent;
  }
  return answer;
}

// Each quad as two triangles, for `quads` quads: the software renderer draws triangles from
// indices with less work than quads. One list serves every batch (only the script thread
// draws); it grows to the largest batch drawn. Null when memory runs out.
const GLuint *quad_triangle_indices(size_t quads) {
  static std::vector<GLuint> indices;
  if (indices.size() < 6 * quads) {
    try {
      // Quad q uses vertices 4q to 4q + 3 in any batch, so entries already written stay right and
      // only new ones are filled in. Quad 2 gives 8, 9, 10, 8, 10, 11.
      const size_t first = indices.size() / 6;
      indices.resize(6 * quads);
      for (size_t q = first; q < quads; ++q) {
        const GLuint v = static_cast<GLuint>(4 * q);
        const GLuint triangles[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(triangles, triangles + 6, indices.begin() + 6 * q);
      }
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  return indices.data();
}

void set_color(uint32_t color) {
  glColor4ub(color & 255, (color >> 8) & 255, (color >> 16) & 255, color >> 24);
}

}  // namespace

void quad_corners(const QuadPlace &p, float out[8]) {
  // Offsets are taken from the origin point, which is also the pivot: w 10, ox 0.5 and x 100 give
  // -5 and 5, so 95 and 105 unturned.
  const double left = -p.ox * p.w, bottom = -p.oy * p.h;
  const double right = left + p.w, top = bottom + p.h;
  if (p.angle_degrees == 0) {
    const double xs[4] = {left, right, right, left}, ys[4] = {bottom, bottom, top, top};
    for (int i = 0; i < 4; ++i) {
      out[2 * i] = static_cast<float>(p.x + xs[i]);
      out[2 * i + 1] = static_cast<float>(p.y + ys[i]);
    }
    return;
  }
  const double c = std::cos(p.angle_degrees * kRadiansPerDegree), s = std::sin(p.angle_degrees * kRadiansPerDegree);
  const double xs[4] = {left, right, right, left}, ys[4] = {bottom, bottom, top, top};
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<float>(p.x + xs[i] * c - ys[i] * s);
    out[2 * i + 1] = static_cast<float>(p.y + xs[i] * s + ys[i] * c);
  }
}

ColorCheck pack_color(const double *channels, int count, bool premultiplied, uint32_t *out) {
  if (count != 3 && count != 4) return ColorCheck::wrong_count;
  for (int i = 0; i < count; ++i)
    if (!(channels[i] >= -kColorReach && channels[i] <= 1 + kColorReach)) return ColorCheck::out_of_range;
  const double alpha = count == 4 ? channels[3] : 1.0;
  const double scale = premultiplied ? alpha : 1.0;
  *out = channel_byte(channels[0] * scale) | channel_byte(channels[1] * scale) << 8 |
         channel_byte(channels[2] * scale) << 16 | channel_byte(alpha) << 24;
  return ColorCheck::ok;
}

void use_blend(Blend blend) {
  switch (blend) {
    case Blend::alpha:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case Blend::add:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case Blend::multiply:
      // destination × (colour × alpha + 1 − alpha): the premultiplied colour is colour × alpha.
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case Blend::keep:
      break;
  }
}

void premultiply_pixels(unsigned char *data, size_t pixels, int channels) {
  nb_png::premultiply_row(data, pixels, channels);
}

void alpha_to_white(const unsigned char *alpha, size_t pixels, unsigned char *out) {
  for (size_t i = 0; i < pixels; ++i) out[2 * i] = out[2 * i + 1] = alpha[i];
}

void draw_quad(unsigned texture, Blend blend, const float coords[8], const float corners[8], uint32_t color) {
  if (texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  use_blend(blend);
  set_color(color);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    if (texture) glTexCoord2f(coords[2 * i], coords[2 * i + 1]);
    glVertex2f(corners[2 * i], corners[2 * i + 1]);
  }
  glEnd();
}

void QuadBatch::push(const float corners[8], const float coords[8], uint32_t color) {
  // Room first in all three, so that a failed allocation leaves them the same length.
  if (vertices_.size() + 8 > vertices_.capacity()) {
    // Room starts at 64 quads and doubles when full, so adding many quads seldom copies the
    // arrays.
    const size_t quads = size() < 64 ? 64 : 2 * size();
    vertices_.reserve(8 * quads);
    coords_.reserve(8 * quads);
    colors_.reserve(4 * quads);
  }
  vertices_.insert(vertices_.end(), corners, corners + 8);
  coords_.insert(coords_.end(), coords, coords + 8);
  // OpenGL reads one colour per vertex, so a quad stores its colour four times.
  colors_.insert(colors_.end(), 4, color);
  if (color != kWhite) tinted_ = true;
}

bool QuadBatch::add(const QuadPlace &place, const float coords[8], uint32_t color) {
  if (!room_for_one()) return false;
  float corners[8];
  quad_corners(place, corners);
  push(corners, coords, color);
  return true;
}

// Sums in double before narrowing to float, as quad_corners does.
bool QuadBatch::add_upright(double x, double y, double w, double h, const float coords[8], uint32_t color) {
  if (!room_for_one()) return false;
  const float right = static_cast<float>(x + w), top = static_cast<float>(y + h);
  const float left = static_cast<float>(x), bottom = static_cast<float>(y);
  const float corners[8] = {left, bottom, right, bottom, right, top, left, top};
  push(corners, coords, color);
  return true;
}

// The vectors keep their capacity, so refilling the batch to the same size allocates nothing.
void QuadBatch::clear() {
  vertices_.clear();
  coords_.clear();
  colors_.clear();
  tinted_ = false;
}

QuadDrawResult draw_quad_arrays(const float *vertices, const float *coords, const uint32_t *colors, size_t quads,
                                unsigned texture, Blend blend) {
  if (quads == 0) return QuadDrawResult::empty;
  const GLuint *indices = quad_triangle_indices(quads);
  if (!indices) return QuadDrawResult::no_memory;
  // Unanswered queries (no context, or between Begin and End) leave these at -1.
  GLint depth = -1, max_depth = -1;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &max_depth);
  if (depth < 0 || max_depth < 0) return QuadDrawResult::refused;
  const LaterArrays later = later_arrays();
  if (later == LaterArrays::unknown) return QuadDrawResult::refused;
  if (depth >= max_depth) return QuadDrawResult::stack_full;
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  GLint pushed = -1;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &pushed);
  if (pushed != depth + 1) return QuadDrawResult::refused;
  if (coords) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  use_blend(blend);
  // OpenGL would read every enabled array for each vertex, the game's among them.
  for (GLenum array : kOtherArrays) glDisableClientState(array);
  if (later == LaterArrays::present)
    for (GLenum array : kLaterArrays) glDisableClientState(array);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  if (coords) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
  }
  if (colors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    set_color(kWhite);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * quads), GL_UNSIGNED_INT, indices);
  glPopClientAttrib();
  return QuadDrawResult::drawn;
}

QuadBatch::DrawResult QuadBatch::draw(unsigned texture, Blend blend) const {
  return draw_quad_arrays(vertices_.data(), coords_.data(), tinted_ ? colors_.data() : nullptr, size(),
                          texture, blend);
}

}  // namespace kit
