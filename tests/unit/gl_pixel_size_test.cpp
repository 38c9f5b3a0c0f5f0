// Which format and type pairs the read-backs hand to OpenGL.
#include <gtest/gtest.h>

#include "gl_pixel_size.h"

// Runs a table of format and type pairs through the two predicates that decide what ReadPixels and
// GetTexImage may pass to OpenGL. The answers differ for stencil indices, colour indices and
// luminance bitmaps, which are accepted from the framebuffer but not from a texture.
TEST(GlPixelSize, ReadBackPairs) {
  struct Case {
    GLenum format, type;
    bool read_pixels, get_tex_image;
  } cases[] = {
      {GL_RGBA, GL_UNSIGNED_BYTE, true, true},
      {GL_DEPTH_COMPONENT, GL_FLOAT, true, true},
      {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, true, false},
      {GL_STENCIL_INDEX, GL_BITMAP, false, false},
      {GL_COLOR_INDEX, GL_BITMAP, true, false},
      {GL_COLOR_INDEX, GL_UNSIGNED_SHORT, true, false},
      {GL_LUMINANCE, GL_BITMAP, true, false},
      {0x80E1 /* BGRA */, GL_UNSIGNED_BYTE, false, false},
      {GL_RGB, GL_DOUBLE, false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gl_read_pixels_supported(c.format, c.type), c.read_pixels)
        << std::hex << c.format << " " << c.type;
    EXPECT_EQ(gl_get_tex_image_supported(c.format, c.type), c.get_tex_image)
        << std::hex << c.format << " " << c.type;
  }
}
