// The kit's sprites on the native side: the corners of a placed, scaled and turned quad, colours
// packed to bytes, and a batch of textured quads kept in the arrays OpenGL draws from, so that a
// sprite costs the script one call and a frame one draw. Plain C++ and OpenGL, no interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// A w x h quad placed so that its point (ox * w, oy * h) lies at (x, y), turned by
// angle_degrees counter-clockwise about that point.
struct QuadPlace {
  double x = 0, y = 0, w = 0, h = 0;
  double angle_degrees = 0;
  double ox = 0, oy = 0;
};

// The x, y pairs of the four corners, counter-clockwise from the quad's bottom left.
void quad_corners(const QuadPlace &place, float out[8]);

// Opaque white as packed by pack_color: R in the low byte, A in the high one.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

enum class ColorCheck { ok, wrong_count, out_of_range };

// A colour of `count` (3 or 4) channels from 0 to 1 (alpha 1 when there are three) as four
// bytes R, G, B, A in one value, R in the low byte, the colour channels multiplied by alpha when
// `premultiplied`. `out` is left alone for a count other than 3 or 4 (wrong_count) or a channel
// outside 0..1, NaN among them (out_of_range); a channel less than half a byte's step outside
// (as arithmetic leaves it) is clamped.
ColorCheck pack_color(const double *channels, int count, bool premultiplied, uint32_t *out);

// How a quad's colour meets what is drawn already, for colours premultiplied by their alpha
// (every texture and tint the kit draws is): over it (alpha), added to it (add), or scaling it
// (multiply: white leaves it, black darkens it fully, transparency leaves it). keep leaves
// OpenGL's blending as the caller set it.
enum class Blend { alpha, add, multiply, keep };

// Sets OpenGL's blending for `blend`.
void use_blend(Blend blend);

// Draws one quad at once (glBegin / glEnd) with the drawing state the kit uses: blending as
// `blend` says, the colour, and the texture with its eight texture coordinates (in corner
// order), or no texture when `texture` is 0.
void draw_quad(unsigned texture, Blend blend, const float coords[8], const float corners[8], uint32_t color);

// Pixel bytes as the kit's textures keep them, colour premultiplied by alpha:
// `pixels` pixels of `channels` 4 (RGBA) or 2 (luminance, alpha) premultiplied in place.
void premultiply_pixels(unsigned char *data, size_t pixels, int channels);
// `pixels` alpha bytes as white luminance-alpha pixels, premultiplied (luminance = alpha), into
// `out` of 2 * pixels bytes: tinted, such a mask draws the tint's colour where it is opaque.
void alpha_to_white(const unsigned char *alpha, size_t pixels, unsigned char *out);

enum class QuadDrawResult { drawn, empty, stack_full, refused, no_memory };

// Draws `quads` quads from client arrays (two triangles a quad): four x, y corners a quad in
// `vertices`, as many texture coordinates in `coords` and R, G, B, A colours in `colors`
// (null: all untinted white), textured with `texture`; with `coords` null nothing is textured.
// The client-array state the caller had (which arrays are enabled, their pointers) is restored
// afterwards, and arrays other than these are off during the draw. Nothing is drawn, and
// nothing changed, when OpenGL's client attribute stack has no room to keep that state
// (stack_full) or OpenGL does not answer (refused: no context, between Begin and End, or where
// it will not tell its version before a first draw has learnt it), or
// the triangles' index list could not grow (no_memory).
QuadDrawResult draw_quad_arrays(const float *vertices, const float *coords, const uint32_t *colors, size_t quads,
                                unsigned texture, Blend blend);

// Quads of one texture, drawn with one glDrawElements (two triangles a quad) in the order added.
class QuadBatch {
 public:
  // Far more than a frame draws; keeps every size OpenGL is given inside its int.
  static constexpr size_t kMaxQuads = size_t{1} << 24;

  // Adds a quad with its texture coordinates (in corner order) and colour (kWhite for an
  // untinted one). False, adding nothing, when the batch holds kMaxQuads already. May throw
  // std::bad_alloc, adding nothing.
  bool add(const QuadPlace &place, const float coords[8], uint32_t color);
  // The same for a quad that is neither turned nor placed by an origin: (x, y) is its bottom
  // left corner. The common case, kept short.
  bool add_upright(double x, double y, double w, double h, const float coords[8], uint32_t color);
  void clear();
  size_t size() const { return vertices_.size() / 8; }
  bool tinted() const { return tinted_; }

  const std::vector<float> &vertices() const { return vertices_; }
  const std::vector<float> &coords() const { return coords_; }
  const std::vector<uint32_t> &colors() const { return colors_; }

  using DrawResult = QuadDrawResult;

  // Draws every quad with `texture`, blended as `blend` says, as draw_quad_arrays does.
  DrawResult draw(unsigned texture, Blend blend) const;

 private:
  bool room_for_one() const { return size() < kMaxQuads; }
  void push(const float corners[8], const float coords[8], uint32_t color);

  std::vector<float> vertices_, coords_;
  std::vector<uint32_t> colors_;
  bool tinted_ = false;
};

}  // namespace kit
