// The kit's outline-font core: faces opened from files and from the built-in font, their line
// metrics, glyphs rendered bottom row first with their placement, kerning, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "font_face.h"

namespace {

std::unique_ptr<truetype::Face> builtin(int size) {
  std::string error;
  auto face = truetype::Face::open_memory(truetype::default_font_data(), truetype::default_font_size(), size, &error);
  EXPECT_TRUE(face) << error;
  return face;
}

int lit(const truetype::Glyph &glyph, int row) {
  return static_cast<int>(std::count_if(glyph.alpha.begin() + row * glyph.width,
                                        glyph.alpha.begin() + (row + 1) * glyph.width, [](unsigned char a) { return a > 128; }));
}

TEST(TrueTypeFace, TheBuiltInFaceScalesItsLinesWithTheSize) {
  ASSERT_GT(truetype::default_font_size(), 100000u);
  for (int size : {12, 24, 64}) {
    auto face = builtin(size);
    ASSERT_TRUE(face);
    const truetype::LineMetrics m = face->metrics();
    EXPECT_NEAR(m.ascender, 0.93 * size, 1.5) << size;
    EXPECT_NEAR(m.descender, 0.24 * size, 1.5) << size;
    EXPECT_GE(m.line_height, m.ascender + m.descender - 1) << size;
  }
}

TEST(TrueTypeFace, GlyphsComeBottomRowFirstWithTheirPlace) {
  auto face = builtin(32);
  truetype::Glyph t, dot, space, g, missing;
  ASSERT_TRUE(face->glyph('T', &t));
  EXPECT_TRUE(t.found);
  ASSERT_EQ(t.alpha.size(), static_cast<size_t>(t.width * t.height));
  // The bar of the T is its top row, stored last; the stem alone is the bottom one.
  EXPECT_GT(lit(t, t.height - 1), 3 * lit(t, 0));
  EXPECT_NEAR(t.top, 23, 2);  // a capital's height above the baseline
  EXPECT_EQ(t.top - t.height, 0);
  ASSERT_TRUE(face->glyph('g', &g));
  EXPECT_LT(g.top - g.height, -4);  // a descender reaches below the baseline
  ASSERT_TRUE(face->glyph('.', &dot));
  EXPECT_LT(dot.top, 6);
  ASSERT_TRUE(face->glyph(' ', &space));
  EXPECT_EQ(space.width * space.height, 0);
  EXPECT_GT(space.advance, 5);
  EXPECT_GT(t.advance, space.advance);
  ASSERT_TRUE(face->glyph(0xFFFF, &missing));  // a non-character: the face's missing glyph
  EXPECT_FALSE(missing.found);
  EXPECT_GT(std::accumulate(missing.alpha.begin(), missing.alpha.end(), 0), 0);
  EXPECT_LT(face->kerning('A', 'V'), 0);
  EXPECT_EQ(face->kerning('l', 'l'), 0);
}

TEST(TrueTypeFace, FilesAndRefusals) {
  std::string error;
  auto face = truetype::Face::open_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 20, &error);
  ASSERT_TRUE(face) << error;
  truetype::Glyph a;
  EXPECT_TRUE(face->glyph('a', &a));
  EXPECT_GT(a.width, 5);
  struct Case {
    const char *path;
    int size;
    const char *error;
  };
  const Case cases[] = {
      {"/nonexistent/font.ttf", 20, "cannot be opened"},
      {"/etc/hostname", 20, "is not a font FreeType can read"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "size must be 1 to 1024 pixels"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1025, "size must be 1 to 1024 pixels"},
  };
  for (const Case &c : cases) {
    error.clear();
    EXPECT_FALSE(truetype::Face::open_file(c.path, c.size, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  const unsigned char junk[64] = {0, 1, 0, 0};
  EXPECT_FALSE(truetype::Face::open_memory(junk, sizeof junk, 12, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
