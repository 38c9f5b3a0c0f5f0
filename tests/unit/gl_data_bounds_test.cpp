// The size, row and bounds rules behind the GL bulk-data functions, checked directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl_bounds.h"

using namespace gl_bounds;

struct PixelCase {
  const char *what;
  int width, height, components, bits;
  PixelStore store;
  int64_t bytes;
};

TEST(GlDataBounds, PixelDataBytesFollowsRowPaddingAndSkips) {
  const PixelCase cases[] = {
      {"tight RGBA 2x2", 2, 2, 4, 8, kTightRows, 16},
      {"tight RGBA float 2x2", 2, 2, 4, 32, kTightRows, 64},
      {"tight RGB 3x3", 3, 3, 3, 8, kTightRows, 27},
      // Rows of 9 bytes padded to 12; the last row is not padded.
      {"RGB 3x3 at alignment 4", 3, 3, 3, 8, {4, 0, 0, 0}, 12 * 2 + 9},
      {"RGB 3x3 at alignment 8", 3, 3, 3, 8, {8, 0, 0, 0}, 16 * 2 + 9},
      {"luminance 5x2 at alignment 2", 5, 2, 1, 8, {2, 0, 0, 0}, 6 + 5},
      {"shorts are padded too", 3, 2, 1, 16, {4, 0, 0, 0}, 8 + 6},
      {"floats need no padding at alignment 4", 3, 2, 1, 32, {4, 0, 0, 0}, 12 + 12},
      {"floats are padded at alignment 8", 3, 2, 1, 32, {8, 0, 0, 0}, 16 + 12},
      {"row length wider than the image", 2, 3, 4, 8, {4, 10, 0, 0}, 40 * 2 + 8},
      {"skipped pixels and rows", 2, 2, 1, 8, {1, 8, 3, 2}, 2 * 8 + 3 + 8 + 2},
      {"an empty image", 0, 7, 4, 8, kTightRows, 0},
      {"one negative side keeps the plain (negative) product", -2, 3, 4, 8, kTightRows, -24},
      {"two negative sides", -2, -3, 1, 8, kTightRows, 6},
      // Bitmaps count bits; each row rounds up to whole bytes (and to the alignment).
      {"bitmap 1x1", 1, 1, 1, 1, kTightRows, 1},
      {"bitmap 9x2", 9, 2, 1, 1, kTightRows, 4},
      {"bitmap 17x3 at alignment 4", 17, 3, 1, 1, {4, 0, 0, 0}, 4 * 2 + 3},
      {"bitmap with skipped pixels mid-byte", 4, 1, 1, 1, {1, 0, 6, 0}, 2},
      {"bitmap with skipped rows", 8, 2, 1, 1, {1, 0, 0, 3}, 3 + 2},
      {"unsupported bits", 2, 2, 4, -1, kTightRows, -1},
      {"unsupported components", 2, 2, -1, 8, kTightRows, -1},
  };
  for (const PixelCase &c : cases)
    EXPECT_EQ(pixel_data_bytes(c.width, c.height, c.components, c.bits, c.store), c.bytes) << c.what;
}

TEST(GlDataBounds, PixelDataBytesDoesNotOverflow) {
  EXPECT_EQ(pixel_data_bytes(65536, 65536, 4, 32), int64_t{1} << 36);
}

TEST(GlDataBounds, RowStride) {
  EXPECT_EQ(pixel_row_stride(3, 3, 8, 4), 12);
  EXPECT_EQ(pixel_row_stride(3, 3, 8, 1), 9);
  EXPECT_EQ(pixel_row_stride(33, 1, 1, 1), 5);
  EXPECT_EQ(pixel_row_stride(33, 1, 1, 8), 8);
  EXPECT_EQ(pixel_row_stride(3, 3, 8, 3), 9) << "an alignment OpenGL refuses counts as 1";
}

TEST(GlDataBounds, ArrayElementBytes) {
  struct Case {
    int size;
    GLenum type;
    int64_t bytes;
  } cases[] = {
      {2, GL_FLOAT, 8},         {3, GL_SHORT, 6},          {4, GL_DOUBLE, 32},
      {4, GL_UNSIGNED_BYTE, 4}, {1, GL_INT, 4},            {GL_BGRA, GL_UNSIGNED_BYTE, 4},
      {4, 0x8368, 4},           {3, 0x140B, 6},            {0, GL_FLOAT, -1},
      {5, GL_FLOAT, -1},        {2, GL_BITMAP, -1},        {2, 0x1234, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(array_element_bytes(c.size, c.type), c.bytes) << c.size << " 0x" << std::hex << c.type;
}

TEST(GlDataBounds, ArrayBytesForAnIndexRange) {
  EXPECT_EQ(array_bytes_for(8, 0, 2), 24) << "three packed 2-float vertices";
  EXPECT_EQ(array_bytes_for(8, 12, 2), 32) << "a stride of 12: the last element ends at 24 + 8";
  EXPECT_EQ(array_bytes_for(4, 0, 0), 4);
  EXPECT_EQ(array_bytes_for(8, -4, 2), -1);
  EXPECT_EQ(array_bytes_for(8, 0, int64_t{0xFFFFFFFF}), int64_t{0xFFFFFFFF} * 8 + 8);
}

TEST(GlDataBounds, RangeInside) {
  EXPECT_TRUE(range_inside(0, 24, 24));
  EXPECT_FALSE(range_inside(0, 25, 24));
  EXPECT_TRUE(range_inside(4, 20, 24));
  EXPECT_FALSE(range_inside(4, 21, 24));
  EXPECT_FALSE(range_inside(-1, 1, 24));
  EXPECT_FALSE(range_inside(25, 0, 24));
  EXPECT_TRUE(range_inside(24, 0, 24));
  EXPECT_FALSE(range_inside(0, INT64_MAX, 24));
}

TEST(GlDataBounds, IndexTypesAndLargestIndex) {
  EXPECT_EQ(index_type_bytes(GL_UNSIGNED_BYTE), 1);
  EXPECT_EQ(index_type_bytes(GL_UNSIGNED_SHORT), 2);
  EXPECT_EQ(index_type_bytes(GL_UNSIGNED_INT), 4);
  EXPECT_EQ(index_type_bytes(GL_FLOAT), 0);
  const uint8_t bytes[] = {0, 7, 2};
  EXPECT_EQ(largest_index(bytes, 3, GL_UNSIGNED_BYTE), 7u);
  const uint16_t shorts[] = {3, 65535, 1};
  EXPECT_EQ(largest_index(shorts, 3, GL_UNSIGNED_SHORT), 65535u);
  EXPECT_EQ(largest_index(shorts, 1, GL_UNSIGNED_SHORT), 3u);
  const uint32_t ints[] = {5, 0xFFFFFFFFu};
  EXPECT_EQ(largest_index(ints, 2, GL_UNSIGNED_INT), 0xFFFFFFFFu);
}

TEST(GlDataBounds, EvaluatorPointCounts) {
  EXPECT_EQ(evaluator_components(GL_MAP1_VERTEX_3), 3);
  EXPECT_EQ(evaluator_components(GL_MAP2_COLOR_4), 4);
  EXPECT_EQ(evaluator_components(GL_MAP1_INDEX), 1);
  EXPECT_EQ(evaluator_components(0x1234), 0);
  // order x stride when the points do not overlap.
  EXPECT_EQ(map1_points_needed(GL_MAP1_VERTEX_3, 3, 4), 12);
  EXPECT_EQ(map1_points_needed(GL_MAP1_VERTEX_3, 3, 0), 0);
  EXPECT_EQ(map1_points_needed(GL_MAP1_VERTEX_3, -3, 4), -12);
  // Larger of the two products, as for the row-major and column-major nets.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 6, 2, 3, 2), 12);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 3, 2, 6, 2), 12);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 12, 3, 3, 4), 36);
  // Overlapping strides make OpenGL read past both products: the array grows to cover it.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 3, 2, 3, 2), 9);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 10, 3, 3, 4), 32);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, -3, 2, 3, 2), 6);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, -3, 2, -3, 2), -6);
}
