// The browser GL layer's plain C++ parts: primitive assembly, display lists, client-array
// reading and index narrowing, the attribute stack, lighting maths, evaluators and the table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "webgl/attrib_stack.h"
#include "webgl/client_arrays.h"
#include "webgl/display_lists.h"
#include "webgl/evaluators.h"
#include "webgl/gl_functions.h"
#include "webgl/lighting.h"
#include "webgl/pixel_rows.h"
#include "webgl/vertex_assembly.h"

using namespace nbgl;

namespace {

// Makes n vertices that carry their index twice, in pos[0] and, divided by ten, in color[0]:
// vertex 3 has x = 3 and red = 0.3. Flat shading may overwrite the colour but not the position, so
// the tests can tell which vertex was drawn from which one coloured it.
std::vector<Vertex> numbered(int n) {
  std::vector<Vertex> v(n);
  for (int i = 0; i < n; ++i) {
    v[i].pos[0] = static_cast<float>(i);
    v[i].color[0] = static_cast<float>(i) / 10;
  }
  return v;
}

// Reads back the indices numbered() put in the positions. Small whole numbers are exact in a
// float, so the plain cast is enough.
std::vector<int> order(const Batch &b) {
  std::vector<int> out;
  for (const Vertex &v : b.vertices) out.push_back(static_cast<int>(v.pos[0]));
  return out;
}

// Reads back which vertex gave each colour. Tenths are not exact in a float, so 0.5 is added to
// round: a product just under 3 would otherwise be cut to 2.
std::vector<int> colors(const Batch &b) {
  std::vector<int> out;
  for (const Vertex &v : b.vertices) out.push_back(static_cast<int>(v.color[0] * 10 + 0.5f));
  return out;
}

// ---------------------------------------------------------------------------------------
// Primitive assembly

struct AssemblyCase {
  // A draw of `count` numbered vertices in `mode`, and the vertices WebGL should be given in its
  // place.
  const char *name;
  GLenum mode;
  int count;
  bool flat;
  // Compared only when `order` has entries; the mode of a batch that draws nothing is left open.
  GLenum lower_mode;
  std::vector<int> order;
  std::vector<int> colors;  // empty: the vertices' own
};

// With four-cornered shapes each quad is split along the diagonal from its first corner: the
// strip's second quad runs 2, 3, 5, 4 and gives 2 3 5 and 2 5 4. Flat rows expect unshared
// vertices, since each primitive needs a colour of its own: the strip of four becomes 0 1 2 and 2
// 1 3, the second with its first two corners swapped so that it still faces the same way.
const AssemblyCase kAssembly[] = {
    {"quads drop the incomplete one", GL_QUADS, 6, false, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, {}},
    {"quad strip", GL_QUAD_STRIP, 6, false, GL_TRIANGLES, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}, {}},
    {"quad strip of an odd count", GL_QUAD_STRIP, 5, false, GL_TRIANGLES, {0, 1, 3, 0, 3, 2}, {}},
    {"polygon as a fan", GL_POLYGON, 5, false, GL_TRIANGLES, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {}},
    {"polygon of two vertices draws nothing", GL_POLYGON, 2, false, GL_TRIANGLES, {}, {}},
    {"triangles drop the rest", GL_TRIANGLES, 4, false, GL_TRIANGLES, {0, 1, 2}, {}},
    {"smooth strips pass as they are", GL_TRIANGLE_STRIP, 4, false, GL_TRIANGLE_STRIP, {0, 1, 2, 3}, {}},
    {"lines drop an odd vertex", GL_LINES, 3, false, GL_LINES, {0, 1}, {}},
    {"flat quads take the fourth vertex", GL_QUADS, 4, true, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, {3, 3, 3, 3, 3, 3}},
    {"flat polygon takes the first", GL_POLYGON, 4, true, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, {0, 0, 0, 0, 0, 0}},
    {"flat strip keeps its winding", GL_TRIANGLE_STRIP, 4, true, GL_TRIANGLES, {0, 1, 2, 2, 1, 3}, {2, 2, 2, 3, 3, 3}},
    {"flat fan", GL_TRIANGLE_FAN, 4, true, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, {2, 2, 2, 3, 3, 3}},
    {"flat line loop closes on the first", GL_LINE_LOOP, 3, true, GL_LINES, {0, 1, 1, 2, 2, 0}, {1, 1, 2, 2, 0, 0}},
    {"flat quad strip", GL_QUAD_STRIP, 4, true, GL_TRIANGLES, {0, 1, 3, 0, 3, 2}, {3, 3, 3, 3, 3, 3}},
};

// Checks the position order and the colours separately, because a flat batch can have the right
// corners and still take its colour from the wrong vertex.
TEST(WebGLAssembly, EveryModeBecomesWhatWebGLDraws) {
  for (const AssemblyCase &c : kAssembly) {
    const Batch b = assemble(c.mode, numbered(c.count), c.flat);
    EXPECT_EQ(order(b), c.order) << c.name;
    if (!c.order.empty()) {
      EXPECT_EQ(b.mode, c.lower_mode) << c.name;
    }
    // An empty list means the row makes no claim about colours, not that there are none.
    if (!c.colors.empty()) {
      EXPECT_EQ(colors(b), c.colors) << c.name;
    }
  }
}

// The polygons PolygonMode outlines: OpenGL's decomposition and winding, no diagonals.
TEST(WebGLAssembly, PolygonsOfEveryModeAsOpenGLDrawsThem) {
  // `corners` holds one index list for each polygon, and `provoking` the index, at the same place,
  // of the vertex whose colour a flat polygon takes.
  struct Case {
    GLenum mode;
    size_t count;
    std::vector<std::vector<size_t>> corners;
    std::vector<size_t> provoking;
  };
  // Left-over vertices make no polygon: 7 vertices in GL_TRIANGLES give two and drop index 6, and
  // 7 in a quad strip give (7 - 2) / 2 = 2 quads. The provoking vertex is the last one of each
  // shape, except for GL_POLYGON, which uses its first. Line modes have no polygons at all.
  const Case cases[] = {
      {GL_TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}, {2, 5}},
      {GL_TRIANGLE_STRIP, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {2, 3, 4}},
      {GL_TRIANGLE_FAN, 4, {{0, 1, 2}, {0, 2, 3}}, {2, 3}},
      {GL_QUADS, 9, {{0, 1, 2, 3}, {4, 5, 6, 7}}, {3, 7}},
      {GL_QUAD_STRIP, 7, {{0, 1, 3, 2}, {2, 3, 5, 4}}, {3, 5}},
      {GL_POLYGON, 5, {{0, 1, 2, 3, 4}}, {0}},
      {GL_POLYGON, 2, {}, {}},
      {GL_LINE_LOOP, 4, {}, {}},
  };
  for (const Case &c : cases) {
    // Polygon is taken apart into plain vectors, which the test library can compare and print.
    std::vector<std::vector<size_t>> corners;
    std::vector<size_t> provoking;
    for (const Polygon &p : polygons_of(c.mode, c.count)) {
      corners.push_back(p.corners);
      provoking.push_back(p.provoking);
    }
    EXPECT_EQ(corners, c.corners) << "mode " << c.mode << ", " << c.count << " vertices";
    EXPECT_EQ(provoking, c.provoking) << "mode " << c.mode << ", " << c.count << " vertices";
  }
}

// ---------------------------------------------------------------------------------------
// Display lists

TEST(WebGLLists, RecordReplayAndErrors) {
  DisplayLists lists;
  std::vector<std::string> log;
  // Name 0 is reserved in OpenGL, so it can't be recorded into.
  EXPECT_EQ(lists.new_list(0, GL_COMPILE), static_cast<GLenum>(GL_INVALID_VALUE));
  // GL_RENDER is a real constant but not a list mode; the enum check has to look at the meaning,
  // not just at whether the number is known.
  EXPECT_EQ(lists.new_list(1, GL_RENDER), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(lists.end_list(), static_cast<GLenum>(GL_INVALID_OPERATION));
  ASSERT_EQ(lists.new_list(1, GL_COMPILE), static_cast<GLenum>(GL_NO_ERROR));
  // The refused call must leave list 1 open, as the two records below still go into it.
  EXPECT_EQ(lists.new_list(2, GL_COMPILE), static_cast<GLenum>(GL_INVALID_OPERATION)) << "nested";
  EXPECT_FALSE(lists.is_list(1)) << "a list exists once it has ended";
  // Recording under GL_COMPILE only stores the closure. Had it run as well, the log would hold "a"
  // and "b" twice after the single call below. The closures hold references, so whatever they
  // capture must live as long as the list can be called.
  lists.record([&] { log.push_back("a"); });
  lists.record([&] { log.push_back("b"); });
  ASSERT_EQ(lists.end_list(), static_cast<GLenum>(GL_NO_ERROR));
  lists.call(1);
  lists.call(99);  // missing: nothing
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(WebGLLists, NewListKeepsTheOldContentsUntilEndList) {
  DisplayLists lists;
  int old_calls = 0, new_calls = 0;
  lists.new_list(5, GL_COMPILE);
  lists.record([&] { ++old_calls; });
  lists.end_list();
  lists.new_list(5, GL_COMPILE);
  lists.record([&] { ++new_calls; });
  // Called while 5 is being recorded again, so the finished contents must still be there: the new
  // ones replace them at end_list, not at new_list.
  lists.call(5);
  EXPECT_EQ(old_calls, 1);
  lists.end_list();
  lists.call(5);
  EXPECT_EQ(new_calls, 1);
}

// Covers two ways in which a list can act on itself while it is being replayed: calling itself and
// deleting itself.
TEST(WebGLLists, SelfCallStopsAtTheNestingLimitAndDeletionDuringReplayIsSafe) {
  DisplayLists lists;
  int runs = 0;
  lists.new_list(7, GL_COMPILE);
  // Each run counts itself and then goes one level deeper. The call beyond the limit does nothing,
  // so the count ends at exactly kMaxNesting and not one more.
  lists.record([&] {
    ++runs;
    lists.call(7);
  });
  lists.end_list();
  lists.call(7);
  EXPECT_EQ(runs, DisplayLists::kMaxNesting);

  lists.new_list(8, GL_COMPILE);
  // The list removes its own name as its first command, yet the second command still has to run.
  // The replay must therefore keep the commands alive by itself instead of reading them through
  // the table entry that was just deleted.
  lists.record([&] { lists.delete_lists(8, 1); });
  lists.record([&] { ++runs; });
  lists.end_list();
  lists.call(8);
  EXPECT_EQ(runs, DisplayLists::kMaxNesting + 1);
  EXPECT_FALSE(lists.is_list(8));
}

// A list that calls itself twice runs a bounded number of lists (2^64 within the nesting
// limit), and the next outermost call gets the whole allowance again.
TEST(WebGLLists, BranchingSelfCallsStop) {
  DisplayLists lists;
  long runs = 0;
  lists.new_list(3, GL_COMPILE);
  // The nesting limit alone does not bound this list, because every level doubles the number of
  // calls. A second limit counts all the runs under one outermost call, that first run included.
  lists.record([&] {
    ++runs;
    lists.call(3);
    lists.call(3);
  });
  lists.end_list();
  lists.call(3);
  EXPECT_EQ(runs, DisplayLists::kMaxRunsPerCall);
  // The total doubles only if the allowance is reset when the outermost call ends; a counter
  // carried over would leave this call with nothing.
  lists.call(3);
  EXPECT_EQ(runs, 2 * DisplayLists::kMaxRunsPerCall);
}

// The steps build on one another: lists 1 to 3 are reserved, 2 is freed and taken again, then 4
// and 5 follow.
TEST(WebGLLists, GenListsFindsAFreeRange) {
  DisplayLists lists;
  GLenum error;
  // Names start at 1, since 0 is what gen_lists returns when it reserves nothing.
  EXPECT_EQ(lists.gen_lists(3, &error), 1u);
  EXPECT_EQ(lists.gen_lists(0, &error), 0u);
  EXPECT_EQ(lists.gen_lists(-1, &error), 0u);
  EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_VALUE));
  lists.delete_lists(2, 1);
  EXPECT_EQ(lists.gen_lists(1, &error), 2u) << "the hole";
  // Two names in a row are needed. With 1, 2 and 3 in use the first such pair is 4 and 5.
  EXPECT_EQ(lists.gen_lists(2, &error), 4u);
  // A reserved name counts as a list even though nothing was ever recorded into it.
  EXPECT_TRUE(lists.is_list(5));
  EXPECT_EQ(lists.delete_lists(1, -1), static_cast<GLenum>(GL_INVALID_VALUE));
  // In 32 bits 0xfffffffe + 10 wraps round to 8, and a range treated that way would take the low
  // lists with it. The range must end at the highest name; the check on list 2 at the end would
  // notice.
  EXPECT_EQ(lists.delete_lists(0xfffffffeu, 10), static_cast<GLenum>(GL_NO_ERROR)) << "no wrap";
  // The widest count there is, starting at 3: it removes 3, 4 and 5 and leaves the lists below its
  // start alone.
  EXPECT_EQ(lists.delete_lists(3, INT32_MAX), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(lists.is_list(4)) << "a wide range deletes what it covers";
  EXPECT_TRUE(lists.is_list(2));
}

// ---------------------------------------------------------------------------------------
// Client arrays and indices

TEST(WebGLArrays, ElementsOfEveryLayoutReadAsOpenGLReadsThem) {
  ClientArrays arrays;
  // Stride 0 means tightly packed: with three shorts to an element, element 1 starts at the fourth
  // value, 4.
  const short positions[] = {1, 2, 3, 4, 5, 6};
  // Element 1 starts at byte 6 and reads 0, 255, 0. The nines are never part of an element, so a
  // reader that ignored the stride would pick them up.
  const unsigned char colors[] = {255, 0, 51, 9, 9, 9, 0, 255, 0, 9, 9, 9};  // stride 6: padding
  const double tex[] = {0.25, 0.75, 0.5, 1.0};
  arrays.arrays[kVertexArray] = {true, 3, GL_SHORT, 0, positions};
  arrays.arrays[kColorArray] = {true, 3, GL_UNSIGNED_BYTE, 6, colors};
  arrays.arrays[kTexCoordArray] = {true, 2, GL_DOUBLE, 0, tex};
  // Supplies the attributes whose array is switched off, as OpenGL's current values do.
  Vertex current;
  current.normal[0] = 7;
  const Vertex v = fetch_element(arrays, 1, current);
  EXPECT_FLOAT_EQ(v.pos[0], 4);
  EXPECT_FLOAT_EQ(v.pos[2], 6);
  // Three components were given, so the fourth takes OpenGL's default of 1.
  EXPECT_FLOAT_EQ(v.pos[3], 1);
  EXPECT_FLOAT_EQ(v.color[1], 1);
  EXPECT_FLOAT_EQ(v.color[3], 1) << "size 3: alpha 1";
  EXPECT_FLOAT_EQ(v.tex[0], 0.5);
  EXPECT_FLOAT_EQ(v.normal[0], 7) << "no normal array: the current normal";
  const Vertex first = fetch_element(arrays, 0, current);
  // Unsigned bytes are scaled by 255: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(first.color[2], 0.2f);
}

// The one-pass packing the kit's batches take reads what the general path reads.
TEST(WebGLArrays, PackedElementsMatchTheGeneralPath) {
  const float positions[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const short short_positions[] = {1, 2, 3, 4, 5, 6};
  const unsigned char bytes[] = {255, 0, 51, 128, 9, 9, 9, 9};
  const float float_colors[] = {0.5f, 0.25f, 1, 0.1f, 0.2f, 0.3f};
  const double tex[] = {0.25, 0.75, 0.5, 1.0};
  // One combination of arrays to read in both ways; an empty ArrayPointer leaves that attribute to
  // the current vertex.
  struct Layout {
    const char *name;
    ArrayPointer vertex, color, tex;
  };
  // The rows mix component types, sizes and strides, as each combination may take a different
  // route through the packing. The last has no coordinate array, so both paths must fall back on
  // current.tex, whose first value is 0.75.
  const Layout layouts[] = {
      {"the kit's: float corners, byte colours, float coordinates", {true, 2, GL_FLOAT, 0, positions},
       {true, 4, GL_UNSIGNED_BYTE, 0, bytes}, {true, 2, GL_FLOAT, 0, positions}},
      {"short corners, float RGB colours, double coordinates", {true, 3, GL_SHORT, 0, short_positions},
       {true, 3, GL_FLOAT, 0, float_colors}, {true, 2, GL_DOUBLE, 0, tex}},
      {"byte RGB colours with a stride, no coordinates", {true, 4, GL_FLOAT, 0, positions},
       {true, 3, GL_UNSIGNED_BYTE, 4, bytes}, {}},
  };
  Vertex current;
  current.color[1] = 0.5f;
  current.tex[0] = 0.75f;
  for (const Layout &l : layouts) {
    ClientArrays arrays;
    arrays.arrays[kVertexArray] = l.vertex;
    arrays.arrays[kColorArray] = l.color;
    arrays.arrays[kTexCoordArray] = l.tex;
    std::vector<Vertex> general;
    fetch_range(arrays, 0, 2, current, &general);
    PackedVertex expected[2], packed[2];
    // The reference result takes the long way: whole vertices first, then packed in a second step.
    pack_vertices(general.data(), 2, expected);
    fetch_range_packed(arrays, 0, 2, current, packed);
    // Compares bytes, not values within a tolerance: both paths must round colours and convert
    // numbers in exactly the same way.
    EXPECT_EQ(std::memcmp(expected, packed, sizeof packed), 0) << l.name;
  }
}

// `read` and `narrow` are reused on purpose: each call has to replace what the vector held, or the
// comparisons would see the earlier indices too.
TEST(WebGLArrays, IndicesOfEveryTypeAndNarrowing) {
  const unsigned char b[] = {0, 255};
  const unsigned short s[] = {1, 65535};
  const unsigned int i[] = {2, 65535, 65536};
  std::vector<uint32_t> read;
  std::vector<uint16_t> narrow;
  ASSERT_TRUE(read_indices(GL_UNSIGNED_BYTE, b, 2, &read));
  EXPECT_EQ(read, (std::vector<uint32_t>{0, 255}));
  ASSERT_TRUE(read_indices(GL_UNSIGNED_SHORT, s, 2, &read));
  EXPECT_EQ(read, (std::vector<uint32_t>{1, 65535}));
  ASSERT_TRUE(read_indices(GL_UNSIGNED_INT, i, 2, &read));
  // 65535 is the largest index 16 bits can hold, so it still narrows; the three-element read below
  // adds 65536, which must be refused, not cut to 0.
  EXPECT_TRUE(narrow_indices(read, &narrow));
  EXPECT_EQ(narrow, (std::vector<uint16_t>{2, 65535}));
  ASSERT_TRUE(read_indices(GL_UNSIGNED_INT, i, 3, &read));
  EXPECT_FALSE(narrow_indices(read, &narrow)) << "65536 does not fit";
  EXPECT_FALSE(read_indices(GL_FLOAT, i, 1, &read));
  // Nine indices hold two quads. 4 5 6 7 becomes 4 5 6 and 4 6 7, and index 8 is dropped.
  EXPECT_TRUE(quads_as_triangles({0, 1, 2, 3, 4, 5, 6, 7, 8}, &narrow));
  EXPECT_EQ(narrow, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})) << "the incomplete quad dropped";
  // A complete quad, but 70000 does not fit 16 bits, so the whole conversion fails.
  EXPECT_FALSE(quads_as_triangles({0, 1, 70000, 3}, &narrow));
}

TEST(WebGLArrays, InterleavedFormatsSetOffsetsAndStride) {
  ClientArrays arrays;
  const float data[32] = {};
  // Stride 0 asks for the packed size. Two floats put the colour at 8, its four bytes put the
  // position at 12, and three more floats end the element at 24.
  ASSERT_TRUE(interleaved_layout(GL_T2F_C4UB_V3F, 0, data, &arrays));
  const char *base = reinterpret_cast<const char *>(data);
  EXPECT_EQ(arrays.arrays[kTexCoordArray].pointer, base);
  EXPECT_EQ(arrays.arrays[kColorArray].pointer, base + 8);
  EXPECT_EQ(arrays.arrays[kColorArray].type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
  EXPECT_EQ(arrays.arrays[kVertexArray].pointer, base + 12);
  EXPECT_EQ(arrays.arrays[kVertexArray].stride, 24);
  EXPECT_FALSE(arrays.arrays[kNormalArray].enabled);
  // The packed element would be 16 + 12 + 12 = 40 bytes; a stride given by the caller, here 64, is
  // used as it is and does not move the offsets.
  ASSERT_TRUE(interleaved_layout(GL_C4F_N3F_V3F, 64, data, &arrays));
  EXPECT_EQ(arrays.arrays[kNormalArray].pointer, base + 16);
  EXPECT_EQ(arrays.arrays[kVertexArray].pointer, base + 28);
  EXPECT_EQ(arrays.arrays[kVertexArray].stride, 64);
  // GL_RGBA names a pixel format, not an interleaved vertex layout.
  EXPECT_FALSE(interleaved_layout(GL_RGBA, 0, data, &arrays));
}

// ---------------------------------------------------------------------------------------
// Attribute stack

TEST(WebGLAttribStack, OverflowAndUnderflowLeaveTheStackAsItWas) {
  AttribStack<int> stack;
  GLbitfield mask;
  int saved = 0;
  EXPECT_EQ(stack.pop(&mask, &saved), static_cast<GLenum>(GL_STACK_UNDERFLOW));
  // Each level stores its own number as the mask and ten times that as the state, so a pop shows
  // which level it came from.
  for (int i = 0; i < AttribStack<int>::kMaxDepth; ++i) ASSERT_EQ(stack.push(i, i * 10), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(stack.push(99, 990), static_cast<GLenum>(GL_STACK_OVERFLOW));
  EXPECT_EQ(stack.depth(), AttribStack<int>::kMaxDepth);
  ASSERT_EQ(stack.pop(&mask, &saved), static_cast<GLenum>(GL_NO_ERROR));
  // The top entry is that of the last accepted push, number 15, which also fixes the depth at 16.
  // The refused 99 / 990 must not have replaced it.
  EXPECT_EQ(mask, 15u);
  EXPECT_EQ(saved, 150);
}

// ---------------------------------------------------------------------------------------
// Lighting

struct LightCase {
  const char *name;
  float normal[3];
  float expected[3];
};

// Builds on OpenGL's defaults: light 0 is white and shines from +z, and the global ambient and the
// material's ambient are 0.2 each. The state carries over from one section to the next.
TEST(WebGLLighting, DiffuseAmbientAndSpecularAsOpenGLComputesThem) {
  Lighting state;
  state.lights[0].enabled = true;
  const float red[4] = {1, 0, 0, 1};
  ASSERT_TRUE(set_material(state, GL_FRONT, GL_DIFFUSE, red));
  const float eye[4] = {0, 0, -5, 1};
  const float white[4] = {1, 1, 1, 1};
  // Only red has a diffuse part, scaled by the cosine between normal and light. Facing it, 0.04 +
  // 1 is clamped to 1; at 60 degrees the cosine is 0.5 and gives 0.54; facing away, the negative
  // cosine counts as 0 and the ambient 0.04 is left.
  const LightCase cases[] = {
      {"facing the light", {0, 0, 1}, {1, 0.04f, 0.04f}},  // 0.2 * 0.2 global ambient + diffuse
      {"at 60 degrees", {0, 0.8660254f, 0.5f}, {0.54f, 0.04f, 0.04f}},
      {"facing away", {0, 0, -1}, {0.04f, 0.04f, 0.04f}},
  };
  for (const LightCase &c : cases) {
    float out[4];
    light_vertex(state, eye, c.normal, white, false, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-4) << c.name << " channel " << i;
    EXPECT_FLOAT_EQ(out[3], 1) << c.name;
  }
  // Colour material follows the current colour in place of the diffuse material.
  state.color_material = true;
  const float green[4] = {0, 1, 0, 0.5f};
  const float n[3] = {0, 0, 1};
  float out[4];
  // Red is expected to be 0, not 0.04, so the ambient colour follows the current colour too. Green
  // is 0.2 + 1, clamped to 1.
  light_vertex(state, eye, n, green, false, out);
  EXPECT_NEAR(out[0], 0, 1e-4);
  EXPECT_NEAR(out[1], 1, 1e-4);
  EXPECT_NEAR(out[3], 0.5, 1e-4) << "alpha is the diffuse material's";
  // A specular highlight straight on, and attenuation of a positional light.
  state.color_material = false;
  const float highlight[4] = {0, 0, 1, 1};
  set_material(state, GL_FRONT, GL_SPECULAR, highlight);
  // The default shininess is 0, and anything raised to 0 is 1, so the blue highlight is at full
  // strength: 0.04 + 1, clamped.
  light_vertex(state, eye, n, white, false, out);
  EXPECT_NEAR(out[2], 1, 1e-4);
  // A fourth component of 1 makes this a position and not a direction: the light sits at the
  // origin, 5 units from the vertex and straight along its normal.
  const float at_eye[4] = {0, 0, 0, 1};
  ASSERT_TRUE(set_light(state.lights[0], GL_POSITION, at_eye));
  const float half[1] = {0.2f};
  ASSERT_TRUE(set_light(state.lights[0], GL_LINEAR_ATTENUATION, half));  // 1 / (1 + 0.2 * 5) = 0.5
  light_vertex(state, eye, n, white, false, out);
  // Attenuation halves the light's diffuse part but not the global ambient. The red of 1 also
  // shows that the colour material did not overwrite the stored diffuse colour.
  EXPECT_NEAR(out[0], 0.04f + 0.5f, 1e-4);
}

TEST(WebGLLighting, RefusedParameters) {
  Lighting state;
  // 200 is out of range in both uses: shininess ends at 128, and a spot cutoff is 0 to 90 degrees
  // or exactly 180.
  const float bad[4] = {200, 0, 0, 0};
  EXPECT_FALSE(set_material(state, GL_FRONT, GL_SHININESS, bad));
  EXPECT_FALSE(set_material(state, GL_LEFT, GL_DIFFUSE, bad));
  EXPECT_FALSE(set_light(state.lights[1], GL_SPOT_CUTOFF, bad));
  float out[4];
  // A query has to name one face, as front and back may differ; setting accepts both together.
  EXPECT_FALSE(get_material(state, GL_FRONT_AND_BACK, GL_DIFFUSE, out));
}

TEST(WebGLLighting, NormalsFollowTheInverseTranspose) {
  // Scale x by 2: a normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
  const float m[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float n[3] = {1, 1, 0};
  float out[3];
  transform_normal(m, n, out);
  // The ratio does not depend on the length of the result. Multiplying by the matrix itself would
  // give 2 here instead of 0.5.
  EXPECT_NEAR(out[0] / out[1], 0.5, 1e-5);
  EXPECT_NEAR(out[2], 0, 1e-6);
}

// ---------------------------------------------------------------------------------------
// Evaluators

TEST(WebGLEvaluators, BezierCurveAndPatchWithDerivatives) {
  // A quadratic curve through control points 0, 2, 0 (in x): 1 at the middle.
  Map1 curve;
  // Three points of x, y, z. The y values 0, 1, 2 are evenly spaced, so y is simply twice the
  // parameter, while x rises and falls.
  const double points[] = {0, 0, 0, 2, 1, 0, 0, 2, 0};
  // The stride counts values, not bytes: 3 from one control point to the next, then an order of 3
  // for the three points.
  ASSERT_EQ(define_map1(curve, GL_MAP1_VERTEX_3, 0.0, 1.0, 3, 3, points), static_cast<GLenum>(GL_NO_ERROR));
  float out[3];
  eval_map1(curve, 3, 0.5f, out);
  EXPECT_NEAR(out[0], 1, 1e-6);
  EXPECT_NEAR(out[1], 1, 1e-6);
  // At the end of the domain the curve meets its last control point, where y is 2.
  eval_map1(curve, 3, 1, out);
  EXPECT_NEAR(out[1], 2, 1e-6);

  // A bilinear patch on [0,1]x[0,1] over a domain [2, 4] x [0, 1]: x = 10 * s.
  Map2 patch;
  // The first direction has stride 6 and the second stride 3, so the points run (0,0), (0,1),
  // (10,0), (10,1) in x and y, the second parameter changing fastest.
  const float corners[] = {0, 0, 0, 0, 1, 0, 10, 0, 0, 10, 1, 0};
  ASSERT_EQ(define_map2(patch, GL_MAP2_VERTEX_3, 2.0f, 4.0f, 6, 2, 0.0f, 1.0f, 3, 2, corners),
            static_cast<GLenum>(GL_NO_ERROR));
  float p[3], du[3], dv[3];
  // 3 is halfway through the domain from 2 to 4, so s = (3 - 2) / 2 = 0.5 and x = 5. The
  // derivative is taken by the caller's parameter, not by s, hence 10 / 2.
  eval_map2(patch, 3, 3, 0.5f, p, du, dv);
  EXPECT_NEAR(p[0], 5, 1e-5);
  EXPECT_NEAR(p[1], 0.5, 1e-5);
  EXPECT_NEAR(du[0], 5, 1e-5) << "10 over a domain 2 wide";
  EXPECT_NEAR(dv[1], 1, 1e-5);

  EXPECT_EQ(define_map1(curve, GL_MAP2_VERTEX_3, 0.0, 1.0, 3, 3, points), static_cast<GLenum>(GL_INVALID_ENUM));
  // A domain of no width would make the mapping to 0..1 divide by zero.
  EXPECT_EQ(define_map1(curve, GL_MAP1_VERTEX_3, 1.0, 1.0, 3, 3, points), static_cast<GLenum>(GL_INVALID_VALUE));
  EXPECT_EQ(define_map1(curve, GL_MAP1_VERTEX_3, 0.0, 1.0, 2, 3, points), static_cast<GLenum>(GL_INVALID_VALUE))
      << "stride below the components";
  // `points` holds just three control points, so the order must be refused before any of them is
  // copied.
  EXPECT_EQ(define_map1(curve, GL_MAP1_VERTEX_3, 0.0, 1.0, 3, kMaxEvalOrder + 1, points),
            static_cast<GLenum>(GL_INVALID_VALUE));
}

// ---------------------------------------------------------------------------------------
// Pixels read back

struct PixelCase {
  const char *name;
  GLenum format;
  PackLayout pack;
  // One entry for each byte of the 16-byte output.
  std::vector<int> bytes;  // -1: untouched
};

TEST(WebGLPixels, RGBARowsLaidOutAsReadPixelsWritesThem) {
  // Two pixels by two rows: (10, 20, 30, 40) (50, 60, 70, 80) / (200, 100, 0, 255) (1, 2, 3, 4)
  const uint8_t rgba[16] = {10, 20, 30, 40, 50, 60, 70, 80, 200, 100, 0, 255, 1, 2, 3, 4};
  // Padded RGB rows take 6 bytes and start 8 apart. Luminance is the sum of the three colours: 200
  // + 100 + 0 is clamped to 255. In the alpha row a row length of 3 with one row and one pixel
  // skipped puts the first byte at 3 + 1 = 4 and the second row at 7.
  const PixelCase cases[] = {
      {"RGB, rows padded to 4", GL_RGB, {4, 0, 0, 0}, {10, 20, 30, 50, 60, 70, -1, -1, 200, 100, 0, 1, 2, 3, -1, -1}},
      {"RGB, tight", GL_RGB, {1, 0, 0, 0}, {10, 20, 30, 50, 60, 70, 200, 100, 0, 1, 2, 3, -1, -1, -1, -1}},
      {"BGRA", 0x80E1, {4, 0, 0, 0}, {30, 20, 10, 40, 70, 60, 50, 80, 0, 100, 200, 255, 3, 2, 1, 4}},
      {"luminance sums and clamps", GL_LUMINANCE, {1, 0, 0, 0}, {60, 180, 255, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"alpha with a row length and skips", GL_ALPHA, {1, 3, 1, 1}, {-1, -1, -1, -1, 40, 80, -1, 255, 4, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const PixelCase &c : cases) {
    unsigned char out[16];
    // The filler shows which bytes were written; none of the expected values is 0xEE, so padding
    // and skipped bytes can't be mistaken for output.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(convert_rgba_rows(rgba, 2, 2, c.format, GL_UNSIGNED_BYTE, c.pack, out)) << c.name;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], c.bytes[i] < 0 ? 0xEE : c.bytes[i]) << c.name << " byte " << i;
  }
  float f[4];
  ASSERT_TRUE(convert_rgba_rows(rgba, 1, 1, GL_LUMINANCE_ALPHA, GL_FLOAT, PackLayout{}, f));
  // Float output is scaled to 0..1 after summing: 10 + 20 + 30 = 60, over 255.
  EXPECT_FLOAT_EQ(f[0], 60 / 255.0f);
  EXPECT_FLOAT_EQ(f[1], 40 / 255.0f);
  // Depth cannot be worked out from colour, and RGB is not offered as unsigned shorts.
  EXPECT_FALSE(can_convert_rgba(GL_DEPTH_COMPONENT, GL_FLOAT));
  EXPECT_FALSE(can_convert_rgba(GL_RGB, GL_UNSIGNED_SHORT));
}

// ---------------------------------------------------------------------------------------
// The table

TEST(WebGLTable, EveryRowIsNamedOnceAndSaysWhy) {
  std::set<std::string> names;
  for (const FunctionRow &row : function_rows()) {
    // insert reports false in `second` when the name is already in the set, which is how a
    // duplicate row is found.
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    if (row.support != Support::native) {
      EXPECT_STRNE(row.note, "") << row.name << " needs its reason";
    }
  }
  // Without a second argument the reason is the row's own note; the call below replaces it with
  // one for a particular case.
  EXPECT_EQ(unavailable_message("Accum"), "GL.Accum: not available in a browser (WebGL has no accumulation buffer)");
  EXPECT_EQ(unavailable_message("CopyPixels", "WebGL cannot copy depth or stencil pixels"),
            "GL.CopyPixels: not available in a browser (WebGL cannot copy depth or stencil pixels)");
}

// The guide's page on GL in a browser shows the table as it is.
TEST(WebGLTable, TheGuideShowsTheTable) {
  // Rebuilds the guide's table in the order of the rows, so the page must match in order, wording
  // and spacing alike.
  std::string expected = "| OpenGL function | In a browser |\n|---|---|\n";
  for (const FunctionRow &row : function_rows()) {
    // Native rows share one fixed text because their note may be empty; the other kinds print
    // theirs.
    const std::string cell = row.support == Support::native ? "works: the browser's GL"
                             : row.support == Support::ours ? std::string("works: ") + row.note
                                                            : std::string("raises: ") + row.note;
    expected += std::string("| `gl") + row.name + "` | " + cell + " |\n";
  }
  std::ifstream file(NIMBREL_SOURCE_DIR "/docs/browser-gl.md");
  std::stringstream text;
  // A file that can't be opened leaves the page empty, and the first check below then reports the
  // missing marker.
  text << file.rdbuf();
  const std::string page = text.str();
  const std::string open = "<!-- gl-table -->\n", close = "<!-- /gl-table -->";
  const size_t start = page.find(open), end = page.find(close);
  // ASSERT, because the subtraction below would make no sense with npos in it.
  ASSERT_NE(start, std::string::npos) << "docs/browser-gl.md has no " << open;
  ASSERT_NE(end, std::string::npos);
  // Takes the text strictly between the markers. The opening one is 18 characters with its line
  // break, so found at 100 it makes the table start at 118.
  EXPECT_EQ(page.substr(start + open.size(), end - start - open.size()), expected)
      << "docs/browser-gl.md is not the table: run tools/webgl-table.rb";
}

}  // namespace
