// The size, row and bounds rules behind the GL bulk-data functions, checked directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "gl_bounds.h"

using namespace gl_bounds;

TEST(GlDataBounds, ArrayElementBytes) {
  // The size is components times bytes per component: four doubles take 32. GL_BGRA may stand in
  // for the component count and means 4. Type 0x8368 takes 4 bytes for all four components
  // together. Counts outside 1 to 4 and types that arrays cannot use give -1.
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

// The result is stride * largest index + element size, since the last element needs no padding
// after it. A stride of 0 means packed, so the element size serves as the stride, and a negative
// stride gives -1. The largest 32-bit index with 8-byte elements reaches 2**35 bytes, which is why
// the sum must be done in 64 bits.
TEST(GlDataBounds, ArrayBytesForAnIndexRange) {
  EXPECT_EQ(array_bytes_for(8, 0, 2), 24) << "three packed 2-float vertices";
  EXPECT_EQ(array_bytes_for(8, 12, 2), 32) << "a stride of 12: the last element ends at 24 + 8";
  EXPECT_EQ(array_bytes_for(4, 0, 0), 4);
  EXPECT_EQ(array_bytes_for(8, -4, 2), -1);
  EXPECT_EQ(array_bytes_for(8, 0, int64_t{0xFFFFFFFF}), int64_t{0xFFFFFFFF} * 8 + 8);
}

// Arguments are offset, length and size. An empty range may start exactly at the end, 24, but not
// beyond it at 25.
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
  // A type that cannot hold indices reports 0 bytes.
  EXPECT_EQ(index_type_bytes(GL_FLOAT), 0);
  const uint8_t bytes[] = {0, 7, 2};
  EXPECT_EQ(largest_index(bytes, 3, GL_UNSIGNED_BYTE), 7u);
  const uint16_t shorts[] = {3, 65535, 1};
  EXPECT_EQ(largest_index(shorts, 3, GL_UNSIGNED_SHORT), 65535u);
  // Only the given count of entries is looked at, so the 65535 in second place does not matter
  // here.
  EXPECT_EQ(largest_index(shorts, 1, GL_UNSIGNED_SHORT), 3u);
  // The top bit is set, so reading the indices as signed would make 5 the largest.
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
  // Stride 12 times order 3 gives 36 and stride 3 times order 4 gives 12. The last point ends at
  // 24 + 9 + 3 = 36 too, so nothing is added.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 12, 3, 3, 4), 36);
  // Overlapping strides make OpenGL read past both products: the array grows to cover it.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 3, 2, 3, 2), 9);
  // The products are 30 and 12, but the last point starts at 2 * 10 + 3 * 3 = 29 and has 3
  // components, so 32 values are read.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, 10, 3, 3, 4), 32);
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, -3, 2, 3, 2), 6);
  // With both strides negative the result stays the product, -6; it is not raised to the last
  // point's end, -3 - 3 + 3 = -3.
  EXPECT_EQ(map2_points_needed(GL_MAP2_VERTEX_3, -3, 2, -3, 2), -6);
}

// Control points are repacked at the smallest strides OpenGL accepts; orders OpenGL refuses get
// no points, strides it refuses become 0 (refused just the same, and never read backwards).
TEST(GlDataBounds, MapLayout) {
  // Valid strides shrink to the packed ones: v steps by the component count and u by that times
  // the v order. The number of doubles is (uorder - 1) * ustride + (vorder - 1) * vstride +
  // components, so orders 2 and 3 with 3 components give 9 + 6 + 3 = 18, however large the
  // caller's strides were. A refused stride counts as 0 in that sum. With a refused order the
  // strides stay as given and no doubles are needed.
  struct Case {
    GLenum target;
    int dims, uorder, ustride, vorder, vstride;
    MapLayout expected;
  } cases[] = {
      {GL_MAP1_VERTEX_3, 1, 4, 3, 0, 0, {true, true, 3, 0, 3, 12}},
      {GL_MAP1_VERTEX_3, 1, 4, 1 << 28, 0, 0, {true, true, 3, 0, 3, 12}},
      {GL_MAP1_COLOR_4, 1, 2, 2, 0, 0, {true, false, 0, 0, 4, 4}},
      {GL_MAP1_VERTEX_3, 1, -4, -3, 0, 0, {false, false, -3, 0, 3, 0}},
      {GL_MAP1_VERTEX_3, 1, 31, 3, 0, 0, {false, false, 3, 0, 3, 0}},
      {GL_MAP1_VERTEX_3, 1, 1 << 30, 3, 0, 0, {false, false, 3, 0, 3, 0}},
      {GL_MAP2_VERTEX_3, 2, 2, 6, 2, 3, {true, true, 6, 3, 3, 12}},
      {GL_MAP2_VERTEX_3, 2, 2, 3, 3, 1 << 27, {true, true, 9, 3, 3, 18}},
      {GL_MAP2_VERTEX_3, 2, 2, -3, 2, 6, {true, false, 0, 3, 3, 6}},
      {GL_MAP2_TEXTURE_COORD_1, 2, 30, 1, 30, 30, {true, true, 30, 1, 1, 900}},
      {GL_MAP2_VERTEX_3, 2, 2, 3, 0, 3, {false, false, 3, 3, 3, 0}},
      {0x1234, 1, 2, 4, 0, 0, {true, true, 4, 0, 4, 8}},
  };
  for (const Case &c : cases) {
    // The final 30 is the largest order allowed: order 30 still passes its points, order 31 does
    // not.
    const MapLayout layout = map_layout(c.target, c.dims, c.uorder, c.ustride, c.vorder, c.vstride, 30);
    const MapLayout &e = c.expected;
    EXPECT_EQ(std::make_tuple(layout.pass_points, layout.strides_valid, layout.ustride, layout.vstride,
                              layout.components, layout.doubles),
              std::make_tuple(e.pass_points, e.strides_valid, e.ustride, e.vstride, e.components, e.doubles))
        << "0x" << std::hex << c.target << std::dec << " orders " << c.uorder << "/" << c.vorder
        << " strides " << c.ustride << "/" << c.vstride;
  }
  EXPECT_FALSE(map_layout(GL_MAP1_VERTEX_3, 1, 1, 3, 0, 0, 0).pass_points)
      << "no maximum order read: nothing is handed over";
}

TEST(GlDataBounds, RegionEdgeOverflow) {
  // The edge is position plus extent. INT32_MAX - 15 + 15 just fits, and one further right does
  // not. Either axis alone is enough to overflow, while INT32_MIN + INT32_MAX is -1 and fits.
  struct Case {
    GLint x, y;
    GLsizei width, height;
    bool overflows;
  } cases[] = {
      {0, 0, 64, 64, false},
      {INT32_MAX - 15, 0, 15, 1, false},
      {INT32_MAX - 14, 0, 15, 1, true},
      {INT32_MAX, 36, 15, 56, true},
      {3, INT32_MAX, 15, 56, true},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false},
      {INT32_MAX, INT32_MAX, 0, 0, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(region_edge_overflows(c.x, c.y, c.width, c.height), c.overflows) << c.x << "," << c.y;
}

TEST(GlDataBounds, TextureSidesBeyondOpenGL) {
  // Sides up to the limit plus 2, the room a border takes, pass unchanged, as do negative ones.
  // Larger sides become the limit plus 3, which OpenGL still refuses: 1 << 25 turns into 16387. A
  // limit of 0 or -1 acts as 16384.
  struct Case {
    GLsizei side;
    GLint max_texture_size;
    GLsizei handed_over;
  } cases[] = {
      {64, 16384, 64},          {16386, 16384, 16386},     {16387, 16384, 16387},
      {1 << 25, 16384, 16387},  {INT32_MAX, 16384, 16387}, {-5, 16384, -5},
      {32768, 32768, 32768},    {16386, 0, 16386},         {1 << 20, -1, 16387},
  };
  for (const Case &c : cases)
    EXPECT_EQ(texture_side_for_opengl(c.side, c.max_texture_size), c.handed_over)
        << c.side << " with a limit of " << c.max_texture_size;

  // Either side may be up to twice the limit: 32768 passes with 16384, and 32769 does not. A limit
  // of 0 again acts as 16384, and a negative side is not reported as too large.
  struct MipmapCase {
    GLsizei width, height;
    GLint max_texture_size;
    bool too_large;
  } mipmap_cases[] = {
      {32768, 32768, 16384, false}, {32769, 1, 16384, true}, {1, 32769, 16384, true},
      {1 << 26, 1, 16384, true},    {65536, 1, 32768, false}, {32769, 1, 0, true},
      {-1, 0, 16384, false},
  };
  for (const MipmapCase &c : mipmap_cases)
    EXPECT_EQ(mipmap_image_too_large(c.width, c.height, c.max_texture_size), c.too_large)
        << c.width << "x" << c.height << " with a limit of " << c.max_texture_size;
}
