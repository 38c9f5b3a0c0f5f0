// The kit's native sprite core: quad corners, packed colours, the batch's arrays, and its draw
// on a real OpenGL context (pixels, and the client-array state it must hand back untouched).
// Also the engine's JIT switch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl_window.h"
#include "interpreter.h"
#include "sprite_quads.h"

namespace {

// Checks the sprite core in layers, from plain arithmetic up to pixels read back from a window.
// The lower tests run tables of inputs and expected numbers through the geometry, colour and byte
// helpers, and the batch test then confirms that those results land in its arrays. The drawing
// tests share one GL context, so their fixture sets up projection, background and texture afresh
// each time, and a test that changes other GL state must undo it. The last test needs no window
// and only compares a decision table.
constexpr int kSize = 32;

void no_modules() {}

// GoogleTest owns the environment once it is registered, so nothing here may delete it.
// Registering during static initialisation puts it in place before the tests are run.
testing::Environment *const window = testing::AddGlobalTestEnvironment(new GLTestWindow(kSize, no_modules));

// Corner order matches quad_corners: the origin corner, then along the width, the opposite corner,
// and along the height.
const float kUnitCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};

TEST(QuadCorners, PlaceScaleAndTurnAboutTheOrigin) {
  struct Case {
    kit::QuadPlace place;
    float corners[8];
  };
  // The last two place values are the origin as a fraction of the size. In the second case half of
  // 4 by 2 moves the first corner from (10, 20) to (8, 19). In the last, the origin at the full
  // width puts the first corner at (-2, 0) from the pivot; turning by -90 makes that (0, 2), and
  // adding the place (1, 1) gives (1, 3).
  const Case cases[] = {
      {{10, 20, 4, 2, 0, 0, 0}, {10, 20, 14, 20, 14, 22, 10, 22}},
      {{10, 20, 4, 2, 0, 0.5, 0.5}, {8, 19, 12, 19, 12, 21, 8, 21}},
      {{0, 0, 2, 2, 90, 0, 0}, {0, 0, 0, 2, -2, 2, -2, 0}},
      {{5, 5, 2, 2, 180, 0.5, 0.5}, {6, 6, 4, 6, 4, 4, 6, 4}},
      {{1, 1, 2, 4, -90, 1, 0}, {1, 3, 1, 1, 5, 1, 5, 3}},
  };
  for (const Case &c : cases) {
    float out[8];
    kit::quad_corners(c.place, out);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], c.corners[i], 1e-5) << "angle " << c.place.angle_degrees << " corner value " << i;
  }
}

TEST(PackColor, ChannelsRoundAndPremultiplyAndOthersAreRefused) {
  struct Case {
    std::vector<double> channels;
    bool premultiplied;
    uint32_t packed;
  };
  // Red sits in the lowest byte and alpha in the highest, and three channels mean full alpha. Half
  // alpha on white gives 0x80 in the top byte alone, or in all four bytes when premultiplied.
  const Case cases[] = {
      {{1, 0, 0}, false, 0xFF0000FFu},
      {{0, 1, 0, 1}, true, 0xFF00FF00u},
      {{1, 1, 1, 0.5}, false, 0x80FFFFFFu},
      {{1, 1, 1, 0.5}, true, 0x80808080u},  // 127.5 rounds away from zero
      {{0.2, 0, 1, 0}, true, 0x00000000u},  // no alpha: nothing left
      {{1.0000000000000002, -1e-9, 0.3 - 0.1 * 3, 1.001}, false, 0xFF0000FFu},  // arithmetic's slack, clamped
      {{1.4, -0.3, 2, -1}, false, 0x00FF00FFu},                              // up to a unit outside, clamped
  };
  for (const Case &c : cases) {
    uint32_t packed = 0;
    ASSERT_EQ(kit::pack_color(c.channels.data(), static_cast<int>(c.channels.size()), c.premultiplied, &packed),
              kit::ColorCheck::ok);
    EXPECT_EQ(packed, c.packed) << c.channels[0] << " " << c.channels[1] << " " << c.channels[2];
  }
  struct Refused {
    std::vector<double> channels;
    kit::ColorCheck check;
  };
  // The accepted range runs one unit past each end, so -1 and 2 are clamped above while -1.01 and
  // 2.5 are refused here. NAN needs its own case because comparisons with it are false, so a plain
  // "too small or too large" test would let it through.
  const Refused refused[] = {
      {{1, 1}, kit::ColorCheck::wrong_count},          {{1, 1, 1, 1, 1}, kit::ColorCheck::wrong_count},
      {{1, 1, 1, NAN}, kit::ColorCheck::out_of_range}, {{255, 0, 0}, kit::ColorCheck::out_of_range},
      {{0, -1.01, 0}, kit::ColorCheck::out_of_range},  {{0, 0, 0, 2.5}, kit::ColorCheck::out_of_range},
      {{INFINITY, 0, 0}, kit::ColorCheck::out_of_range},
  };
  for (const Refused &r : refused) {
    // A marker value, to show that a refused colour leaves the caller's output unwritten.
    uint32_t untouched = 7;
    EXPECT_EQ(kit::pack_color(r.channels.data(), static_cast<int>(r.channels.size()), false, &untouched), r.check);
    EXPECT_EQ(untouched, 7u);
  }
}

TEST(PixelBytes, PremultipliedAndAlphaMasksAsWhite) {
  unsigned char rgba[8] = {255, 128, 0, 128, 10, 20, 30, 255};
  // The last argument is the bytes per pixel, with alpha as the final byte. 128 * 128 / 255 is
  // 64.25, stored as 64; the second pixel has alpha 255 and stays as it was.
  kit::premultiply_pixels(rgba, 2, 4);
  EXPECT_EQ(std::vector<unsigned char>(rgba, rgba + 8), (std::vector<unsigned char>{128, 64, 0, 128, 10, 20, 30, 255}));
  unsigned char la[4] = {200, 0, 200, 51};
  kit::premultiply_pixels(la, 2, 2);
  EXPECT_EQ(std::vector<unsigned char>(la, la + 4), (std::vector<unsigned char>{0, 0, 40, 51}));
  const unsigned char alpha[3] = {0, 128, 255};
  unsigned char white[6] = {};
  // Each alpha value is written twice, as luminance and as alpha, which is what white becomes once
  // premultiplied.
  kit::alpha_to_white(alpha, 3, white);
  EXPECT_EQ(std::vector<unsigned char>(white, white + 6), (std::vector<unsigned char>{0, 0, 128, 128, 255, 255}));
}

TEST(QuadBatch, KeepsCornersCoordsAndColoursInOrder) {
  kit::QuadBatch batch;
  const float region[8] = {0.5f, 0, 1, 0, 1, 0.25f, 0.5f, 0.25f};
  ASSERT_TRUE(batch.add_upright(1, 2, 3, 4, kUnitCoords, kit::kWhite));
  EXPECT_FALSE(batch.tinted());
  // One quad that is not kWhite is enough to make the whole batch tinted, though the first quad
  // keeps its white entries in the colour array.
  ASSERT_TRUE(batch.add({0, 0, 2, 2, 90, 0, 0}, region, 0x80402010u));
  EXPECT_TRUE(batch.tinted());
  ASSERT_EQ(batch.size(), 2u);
  const std::vector<float> vertices = {1, 2, 4, 2, 4, 6, 1, 6, 0, 0, 0, 2, -2, 2, -2, 0};
  for (size_t i = 0; i < vertices.size(); ++i) EXPECT_NEAR(batch.vertices()[i], vertices[i], 1e-6) << i;
  // A quad takes eight floats, two for each corner, so the second quad's coordinates start at
  // index 8.
  EXPECT_EQ(std::vector<float>(batch.coords().begin() + 8, batch.coords().end()), std::vector<float>(region, region + 8));
  EXPECT_EQ(batch.colors(), (std::vector<uint32_t>{kit::kWhite, kit::kWhite, kit::kWhite, kit::kWhite, 0x80402010u,
                                                   0x80402010u, 0x80402010u, 0x80402010u}));
  batch.clear();
  EXPECT_EQ(batch.size(), 0u);
  EXPECT_FALSE(batch.tinted());
  EXPECT_TRUE(batch.colors().empty() && batch.coords().empty());
}

// A white 2 x 2 texture and a pixel-exact projection over the window.
class BatchDraw : public testing::Test {
 protected:
  void SetUp() override {
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel, so a quad at 2 with size 4 covers pixels 2 to 5 and leaves pixel
    // 6 black.
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this line
    // the texture would be incomplete and would not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  }
  void TearDown() override {
    glDeleteTextures(1, &texture_);
    // Catches GL errors left by the test body, so a test that provokes one on purpose has to clear
    // it first.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  GLuint texture_ = 0;
};

TEST_F(BatchDraw, DrawsUntintedAndTintedQuadsWhereTheyWereAdded) {
  kit::QuadBatch batch;
  batch.add_upright(2, 2, 4, 4, kUnitCoords, kit::kWhite);
  EXPECT_EQ(batch.draw(texture_, kit::Blend::alpha), kit::QuadBatch::DrawResult::drawn);
  EXPECT_EQ(window_pixel(2, 2), (RGB{255, 255, 255}));
  EXPECT_EQ(window_pixel(5, 5), (RGB{255, 255, 255}));
  EXPECT_EQ(window_pixel(6, 6), (RGB{0, 0, 0}));
  batch.clear();
  uint32_t red = 0;
  const double half_red[4] = {1, 0, 0, 0.5};
  ASSERT_EQ(kit::pack_color(half_red, 4, true, &red), kit::ColorCheck::ok);
  // Centred on (20, 20), this covers pixels 18 to 21. The colour is already premultiplied to 128,
  // so over black it must read back as 128; multiplying by alpha a second time would give about
  // 64.
  batch.add({20, 20, 4, 4, 0, 0.5, 0.5}, kUnitCoords, red);
  batch.add_upright(10, 2, 2, 2, kUnitCoords, kit::kWhite);
  EXPECT_EQ(batch.draw(texture_, kit::Blend::alpha), kit::QuadBatch::DrawResult::drawn);
  EXPECT_EQ(window_pixel(18, 18), (RGB{128, 0, 0}));
  EXPECT_EQ(window_pixel(21, 21), (RGB{128, 0, 0}));
  EXPECT_EQ(window_pixel(22, 22), (RGB{0, 0, 0}));
  EXPECT_EQ(window_pixel(11, 3), (RGB{255, 255, 255}));
  EXPECT_EQ(kit::QuadBatch().draw(texture_, kit::Blend::alpha), kit::QuadBatch::DrawResult::empty);
}

TEST_F(BatchDraw, HandsBackTheCallersClientArraysAndIgnoresTheirs) {
  // The caller's arrays: a normal array far shorter than the batch, which the draw must not
  // read, and a vertex array of its own.
  const float normals[3] = {0, 0, 1}, own_vertices[2] = {0, 0};
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, normals);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, own_vertices);
  kit::QuadBatch batch;
  // These quads make 4000 vertices against a single normal, so a normal array left enabled during
  // the draw would be read far past its end. Pixel 29 is covered whenever i % 30 is 29.
  for (int i = 0; i < 1000; ++i) batch.add_upright(i % 30, 0, 1, 1, kUnitCoords, 0xFF00FF00u);
  EXPECT_EQ(batch.draw(texture_, kit::Blend::alpha), kit::QuadBatch::DrawResult::drawn);
  EXPECT_EQ(window_pixel(29, 0), (RGB{0, 255, 0}));
  GLvoid *pointer = nullptr;
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, own_vertices);
  glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, normals);
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  GLint depth = -1;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 0);
  // The arrays are locals of this test and the context outlives it, so leaving them enabled would
  // hand later draws dangling pointers.
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(BatchDraw, AFullClientStackOrAnOpenPrimitiveDrawsNothing) {
  kit::QuadBatch batch;
  batch.add_upright(0, 0, 8, 8, kUnitCoords, kit::kWhite);
  GLint max_depth = 0;
  glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &max_depth);
  // Fills the stack to its limit, so the draw has no room to save the caller's arrays and must
  // report that instead of drawing.
  for (int i = 0; i < max_depth; ++i) glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  EXPECT_EQ(batch.draw(texture_, kit::Blend::alpha), kit::QuadBatch::DrawResult::stack_full);
  for (int i = 0; i < max_depth; ++i) glPopClientAttrib();
  glBegin(GL_QUADS);
  // The result is kept and checked after glEnd, because glGetError and other queries are not
  // allowed inside an open primitive.
  const kit::QuadBatch::DrawResult inside = batch.draw(texture_, kit::Blend::alpha);
  glEnd();
  glGetError();  // whatever Mesa reported for calls made between Begin and End
  // The stack was emptied again before glBegin, so a failure here must not be blamed on it; which
  // other result comes back is left open.
  EXPECT_NE(inside, kit::QuadBatch::DrawResult::stack_full);
  GLint depth = -1;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 0);
  // The quad would have covered this pixel, so black shows that neither attempt drew.
  EXPECT_EQ(window_pixel(1, 1), (RGB{0, 0, 0}));
}

TEST(JitSwitch, OnUnlessThePlayerOrTheGameTurnsItOff) {
  struct Case {
    const char *environment;
    bool game_opts_out;
    bool wanted;
  };
  // An unset or empty variable leaves the choice to the game. Otherwise the variable wins: "1"
  // turns the JIT on even when the game opts out, and "0", "off", "no" and "false" turn it off.
  const Case cases[] = {
      {nullptr, false, true}, {"", false, true},    {nullptr, true, false}, {"0", false, false},
      {"off", false, false},  {"no", true, false},  {"false", false, false}, {"1", true, true},
      {"yes", false, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(nb_jit_wanted(c.environment, c.game_opts_out), c.wanted)
        << (c.environment ? c.environment : "(unset)") << " " << c.game_opts_out;
}

}  // namespace
