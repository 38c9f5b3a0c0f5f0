// The GL module against a real OpenGL context: an SDL window of the test's own with a
// pixel-exact projection, drawn through the script functions (evaluated by the embedded
// interpreter) and read back with glReadPixels.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <string>

#include "gl_window.h"
#include "rbogl.h"
#include "ruby_eval.h"

namespace {

// Edge of the square test window in pixels. The scripts repeat it as a literal 64 in the viewport,
// the projection and the full-window rectangles, so a change here must be made there too.
constexpr int kSize = 64;

// The initializer makes the registration run during static initialization, before RUN_ALL_TESTS,
// which is when gtest needs to know its environments. gtest takes ownership of the object, so
// nothing here deletes it.
testing::Environment *const window =
    testing::AddGlobalTestEnvironment(new GLTestWindow(kSize, InitializeGL));

// Gives the inspect text of the script's last value, so a string compare covers numbers, arrays
// and nil alike. An exception comes back as "<Class: message>", so a check against "nil" also
// proves that nothing was raised.
std::string run(const std::string &code) { return ruby_inspect_of(code); }

// The origin is the bottom left corner, as in the projection: pixel (4, 5) covers x 4..5 and y
// 5..6 in script units. A rectangle from 2 to 6 therefore lights pixels 2, 3, 4 and 5 along that
// axis.
RGB pixel(int x, int y) { return window_pixel(x, y); }

// Every test starts from a black screen, a pixel-exact projection and default state.
class GLRender : public testing::Test {
 protected:
  // The projection makes one script unit one pixel and maps z = 1 to depth 0 and z = -1 to depth
  // 1. Both matrices are reloaded for each test because the attribute stack saves the matrix mode
  // but not the matrices. Ending with GL.GetError makes an error raised by the setup fail at once
  // instead of surfacing later in the test body.
  void SetUp() override {
    ASSERT_EQ(run(R"(
      GL.Viewport(0, 0, 64, 64)
      GL.MatrixMode(GL::PROJECTION); GL.LoadIdentity; GL.Ortho(0, 64, 0, 64, -1, 1)
      GL.MatrixMode(GL::MODELVIEW); GL.LoadIdentity
      GL.ClearColor(0, 0, 0, 1); GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
      GL.GetError)"), "0");
    // Pushed only after the baseline is in place, so that the pop in TearDown returns to that
    // baseline. Client state such as the pixel-store settings is not covered by this push, so a
    // test that changes it has to put it back.
    ASSERT_EQ(run("GL.PushAttrib(GL::ALL_ATTRIB_BITS)"), "nil");
  }
  // OpenGL keeps an error flag until it is read, so an error still pending when the body ends
  // fails the test here. A script that provokes an error on purpose must read it with GL.GetError
  // itself.
  void TearDown() override {
    EXPECT_EQ(run("GL.PopAttrib; GL.GetError"), "0");
  }
};

// ---------------------------------------------------------------------------------------
// Colours through every variant: per-type conversion (low bits, -1 as all bits).

struct ColorCase {
  // Only sets the current colour. The test puts a clear before it and a full-window rectangle
  // after it.
  const char *call;
  // Red, green and blue as bytes read from the window. Alpha is not compared.
  RGB expected;
};

// Integers wider than the component type keep their low bits: 257 as an unsigned byte is 1, and
// 65536 as an unsigned short is 0. The largest value of each integer type stands for full
// intensity, so 32767, 65535 and 2**31 - 1 all read back as 255. The untyped GL.Color rows take
// three or four components, either as separate arguments or as one array.
const ColorCase kColorCases[] = {
    {"GL.Color3d(1, 0, 0)", {255, 0, 0}},
    {"GL.Color3f(0, 1, 0)", {0, 255, 0}},
    {"GL.Color3i(0, 0, 2**31 - 1)", {0, 0, 255}},
    {"GL.Color3s(32767, 0, 32767)", {255, 0, 255}},
    {"GL.Color3ub(255, 128, 0)", {255, 128, 0}},
    {"GL.Color3ub(256, 0, 0)", {0, 0, 0}},       // low 8 bits: red 0
    {"GL.Color3ub(-1, 257, 0)", {255, 1, 0}},
    {"GL.Color3ui(-1, 0, 0)", {255, 0, 0}},      // -1: all 32 bits
    {"GL.Color3us(65535, 65536, 0)", {255, 0, 0}},
    {"GL.Color4b(127, 255, 0, 127)", {255, 0, 0}},  // 255 is the signed byte -1: clamped to 0
    {"GL.Color4d(0, 1, 1, 1)", {0, 255, 255}},
    {"GL.Color4f(1, 1, 0, 1)", {255, 255, 0}},
    {"GL.Color4i(2**31 - 1, 0, 0, 2**31 - 1)", {255, 0, 0}},
    {"GL.Color4s(0, 32767, 0, 32767)", {0, 255, 0}},
    {"GL.Color4ub(10, 20, 30, 255)", {10, 20, 30}},
    {"GL.Color4ui(0, -1, 0, -1)", {0, 255, 0}},
    {"GL.Color4us(0, 0, 65535, 65535)", {0, 0, 255}},
    {"GL.Color(1, 0, 1)", {255, 0, 255}},
    {"GL.Color(0, 1, 1, 1)", {0, 255, 255}},
    {"GL.Color([1, 1, 0])", {255, 255, 0}},
    {"GL.Color([0, 0, 1, 1])", {0, 0, 255}},
};

TEST_F(GLRender, ColorVariantsConvertEachComponentByItsType) {
  for (const ColorCase &c : kColorCases) {
    // Adds the script text to a failure in this iteration, which would otherwise show only
    // numbers.
    SCOPED_TRACE(c.call);
    // The clear keeps a colour from the previous row from passing as this row's result. The final
    // value is that of GL.Rectd, hence "nil". ASSERT stops the whole loop at the first script that
    // raises, since its pixels would mean nothing.
    ASSERT_EQ(run(std::string("GL.Clear(GL::COLOR_BUFFER_BIT); ") + c.call + "; GL.Rectd(0, 0, 64, 64)"),
              "nil");
    // Signed types reach colour through (2c + 1) / (2^n - 1): allow one step.
    RGB actual = pixel(32, 32);
    // A signed zero is where the step shows: for a signed byte 0 the formula gives 1 / 255, which
    // reads back as 1 where the table says 0.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], c.expected[k], 1) << "component " << k;
  }
}

// ---------------------------------------------------------------------------------------
// Transforms, primitives and rectangles: a white square lands where the matrix puts it.

struct TransformCase {
  // Runs with an identity modelview matrix and white as the current colour, both set by the test,
  // so a row holds only its transform and its shape.
  const char *draw;
  int lit_x, lit_y;      // a pixel inside the transformed square
  int dark_x, dark_y;    // where the square would be without the transform
};

// The rotation rows turn (x, y) into (32 - y, 32 + x), so the rectangle 10..14 by 0..4 lands on x
// 28..32, y 42..46 and lights (30, 44). Matrices are given column by column, so the last four
// numbers are the translation. The MultMatrix row must add 10 and 20 to reach x 30..34. Its dark
// pixel (22, 32) would light up if the matrix replaced the current one instead of multiplying it.
const TransformCase kTransformCases[] = {
    {"GL.Rectd(2, 3, 6, 7)", 4, 5, 40, 40},
    {"GL.Recti(2, 3, 6, 7)", 4, 5, 40, 40},
    {"GL.Translate(20, 30, 0); GL.Rectd(0, 0, 4, 4)", 22, 32, 2, 2},
    {"GL.Translated(20, 30, 0); GL.Rectd(0, 0, 4, 4)", 22, 32, 2, 2},
    {"GL.Scale(2, 2, 1); GL.Rectd(10, 10, 12, 12)", 22, 22, 11, 11},
    {"GL.Scaled(2, 2, 1); GL.Rectd(10, 10, 12, 12)", 22, 22, 11, 11},
    {"GL.Translate(32, 32, 0); GL.Rotate(90, 0, 0, 1); GL.Rectd(10, 0, 14, 4)", 30, 44, 44, 34},
    {"GL.Translate(32, 32, 0); GL.Rotated(90, 0, 0, 1); GL.Rectd(10, 0, 14, 4)", 30, 44, 44, 34},
    {"GL.LoadMatrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [20, 30, 0, 1]]); GL.Rectd(0, 0, 4, 4)",
     22, 32, 2, 2},
    {"GL.LoadMatrix([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 30, 0, 1]); GL.Rectd(0, 0, 4, 4)", 22, 32,
     2, 2},
    {"GL.Translate(10, 0, 0); GL.MultMatrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [20, 30, 0, 1]]);"
     " GL.Rectd(0, 0, 4, 4)", 32, 32, 22, 32},
    {"GL.PushMatrix; GL.Translate(40, 40, 0); GL.PopMatrix; GL.Rectd(0, 0, 4, 4)", 2, 2, 42, 42},
    {"GL.Begin(GL::QUADS); GL.Vertex2f(8, 8); GL.Vertex2i(12, 8); GL.Vertex(12, 12); GL.Vertex([8, 12]);"
     " GL.End", 10, 10, 20, 20},
    {"GL.Begin(GL::TRIANGLES); GL.Vertex3d(40, 40, 0); GL.Vertex([60, 40, 0]); GL.Vertex4f(40, 60, 0, 1);"
     " GL.End", 44, 44, 58, 58},
};

// A lit and a dark pixel are checked together, because a shape that covered the whole window or
// ignored its transform would still pass one of the two.
TEST_F(GLRender, TransformsPlaceTheSquare) {
  for (const TransformCase &c : kTransformCases) {
    SCOPED_TRACE(c.draw);
    // GL.LoadIdentity comes before each row because the modelview matrix carries over between
    // scripts, and without it the translations of successive rows would add up.
    ASSERT_EQ(run(std::string("GL.Clear(GL::COLOR_BUFFER_BIT); GL.LoadIdentity; GL.Color3f(1, 1, 1); ") +
                  c.draw),
              "nil");
    EXPECT_EQ(pixel(c.lit_x, c.lit_y), (RGB{255, 255, 255}));
    // In the triangle row the edge opposite the right angle is x + y = 100: (44, 44) adds up to 88
    // and lies inside, while (58, 58) adds up to 116 and lies outside. A quad drawn in its place
    // would light the dark pixel.
    EXPECT_EQ(pixel(c.dark_x, c.dark_y), (RGB{0, 0, 0}));
  }
}

// Each typed variant of the vertex, texture-coordinate and raster-position families, with
// the components it leaves out taking OpenGL's defaults.
TEST_F(GLRender, EveryTypedVariantReachesItsOpenGLFunction) {
  // variant.to_i reads the leading digit, so "2d" adds no extra component, "3d" adds z = 0 and
  // "4d" adds z = 0 and w = 1. All nine variants then describe the same flat square. Square i
  // covers x from 6i to 6i + 4, and the last one ends at 52, inside the window.
  EXPECT_EQ(run(R"(
    GL.Clear(GL::COLOR_BUFFER_BIT); GL.Color3f(1, 1, 1)
    variants = %w[2d 2f 2i 3d 3f 3i 4d 4f 4i]
    variants.each_with_index do |variant, i|
      extra = [0, 1].first(variant.to_i - 2)
      GL.Begin(GL::QUADS)
      [[0, 0], [4, 0], [4, 4], [0, 4]].each { |x, y| GL.send("Vertex#{variant}", 6 * i + x, y, *extra) }
      GL.End
    end
    GL.Finish)"),
            "nil");
  // The bound must match the number of names in the script's variants list.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(pixel(6 * i + 2, 2), (RGB{255, 255, 255})) << "variant " << i;
    // The two pixels from 6i + 4 to 6i + 6 are a gap between squares. A wrong x or a wrong w in
    // one variant would spill into it or leave its own square dark.
    EXPECT_EQ(pixel(6 * i + 5, 2), (RGB{0, 0, 0})) << "variant " << i;
  }
  // Four types times four component counts give 16 results, and uniq reduces them to four rows
  // only if every type agrees with the others at each count. The components left out default to 0,
  // 0 and 1, so TexCoord2 with 1 and 2 gives [1, 2, 0, 1].
  EXPECT_EQ(run(R"(
    %w[d f i s].flat_map do |type|
      (1..4).map do |n|
        GL.send("TexCoord#{n}#{type}", *[1, 2, 3, 4].first(n))
        GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)
      end
    end.uniq)"),
            "[[1.0, 0.0, 0.0, 1.0], [1.0, 2.0, 0.0, 1.0], [1.0, 2.0, 3.0, 1.0], [1.0, 2.0, 3.0, 4.0]]");
  // Moving to (0, 0) first keeps a variant that does nothing from passing on the position left by
  // the one before: its [0, 0] would survive uniq as a second row. The query answers in window
  // coordinates, where z = 0 becomes depth 0.5.
  EXPECT_EQ(run(R"(
    %w[d i].flat_map do |type|
      (2..4).map do |n|
        GL.RasterPos2i(0, 0)
        GL.send("RasterPos#{n}#{type}", *[5, 6, 0, 1].first(n))
        GL.GetDoublev(GL::CURRENT_RASTER_POSITION)
      end
    end.uniq)"),
            "[[5.0, 6.0, 0.5, 1.0]]");
}

// The separate scripts share the list names through the global $list. The first list draws a green
// corner at the bottom left, the second a blue one at the top right, so the pixels (4, 4) and (60,
// 60) tell which list ran.
TEST_F(GLRender, DisplayListsRecordAndReplay) {
  // GL.GenLists returns the first of a run of consecutive names, which is why $list + 1 can be
  // used without asking for it. GL::COMPILE records the commands without executing them.
  EXPECT_EQ(run(R"(
    $list = GL.GenLists(2)
    GL.NewList($list, GL::COMPILE)
    GL.Color3ub(0, 255, 0); GL.Rectd(0, 0, 8, 8)
    GL.EndList
    GL.NewList($list + 1, GL::COMPILE)
    GL.Color3ub(0, 0, 255); GL.Rectd(56, 56, 64, 64)
    GL.EndList
    [$list > 0, GL.IsList($list), GL.IsList($list + 1), GL.IsList($list + 100)])"),
            "[true, 1, 1, 0]");
  EXPECT_EQ(pixel(4, 4), (RGB{0, 0, 0})) << "compiling draws nothing";
  EXPECT_EQ(run("GL.CallList($list)"), "nil");
  EXPECT_EQ(pixel(4, 4), (RGB{0, 255, 0}));
  EXPECT_EQ(pixel(60, 60), (RGB{0, 0, 0}));
  // If the base were applied, this call would run $list + 1 and paint the blue corner. Since $list
  // is above 0, the plain name 1 can never be $list + 1, so the corner stays black whatever names
  // the driver handed out.
  EXPECT_EQ(run("GL.ListBase($list); GL.CallList(1)"), "nil");
  EXPECT_EQ(pixel(60, 60), (RGB{0, 0, 0})) << "ListBase applies to CallLists only";
  EXPECT_EQ(run("GL.ListBase(0); GL.CallList($list + 1)"), "nil");
  EXPECT_EQ(pixel(60, 60), (RGB{0, 0, 255}));
  // Display lists are not part of the attribute stack, so the pop in TearDown would not remove
  // them.
  EXPECT_EQ(run("GL.DeleteLists($list, 2); [GL.IsList($list), GL.IsList($list + 1)]"), "[0, 0]");
}

TEST_F(GLRender, ScissorBlendingAndDepthTest) {
  // The scissor test is switched off again in the same script because it also limits GL.Clear.
  // Left on, the clear to blue below would fill only the 16 by 16 corner and miss the pixel (32,
  // 32).
  EXPECT_EQ(run("GL.Enable(GL::SCISSOR_TEST); GL.Scissor(0, 0, 16, 16); GL.Color3f(1, 0, 0);"
                " GL.Rectd(0, 0, 64, 64); GL.Disable(GL::SCISSOR_TEST)"),
            "nil");
  EXPECT_EQ(pixel(8, 8), (RGB{255, 0, 0}));
  EXPECT_EQ(pixel(20, 20), (RGB{0, 0, 0}));

  EXPECT_EQ(run("GL.ClearColor(0, 0, 1, 1); GL.Clear(GL::COLOR_BUFFER_BIT); GL.Enable(GL::BLEND);"
                " GL.BlendFunc(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA); GL.Color4f(1, 0, 0, 0.5);"
                " GL.Rectd(0, 0, 64, 64); GL.Disable(GL::BLEND)"),
            "nil");
  RGB blended = pixel(32, 32);
  // Half of full red plus half of full blue gives 127.5 in each channel, which a driver may round
  // either way, so both are allowed one step. Green is 0 in both colours and must stay exactly 0.
  EXPECT_NEAR(blended[0], 128, 1);
  EXPECT_EQ(blended[1], 0);
  EXPECT_NEAR(blended[2], 127, 1);

  // Nearer (z 0.5, depth 0.25) red first, then farther green: the red stays where they overlap.
  EXPECT_EQ(run(R"(
    GL.ClearColor(0, 0, 0, 1); GL.ClearDepth(1); GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
    GL.Enable(GL::DEPTH_TEST); GL.DepthFunc(GL::LESS); GL.DepthMask(GL::TRUE)
    GL.Color3f(1, 0, 0)
    GL.Begin(GL::QUADS); [[0, 0], [40, 0], [40, 40], [0, 40]].each { |x, y| GL.Vertex3d(x, y, 0.5) }; GL.End
    GL.Color3f(0, 1, 0)
    GL.Begin(GL::QUADS); [[20, 20], [60, 20], [60, 60], [20, 60]].each { |x, y| GL.Vertex3d(x, y, -0.5) }; GL.End
    GL.Disable(GL::DEPTH_TEST))"),
            "nil");
  // The squares overlap from 20 to 40 on both axes. Green at z = -0.5 has depth 0.75, which is not
  // less than the stored 0.25, so it is rejected here even though it is drawn last.
  EXPECT_EQ(pixel(30, 30), (RGB{255, 0, 0}));
  // Covered by green alone, where 0.75 passes against the cleared depth of 1. This shows that the
  // depth test did not simply discard the whole second square.
  EXPECT_EQ(pixel(50, 50), (RGB{0, 255, 0}));
  EXPECT_EQ(pixel(10, 10), (RGB{255, 0, 0}));
}

// ---------------------------------------------------------------------------------------
// State written through the setters and read back through the queries.

struct StateCase {
  // The last expression is the value compared, so a row that has to restore state saves its
  // reading in a variable first and names that variable at the end.
  const char *code;
  const char *expected;  // inspect of the result
};

// The rows share one context and run in order, since state is restored only at the end of the
// test. Rows that read a default, such as the colour mask, depth range or polygon mode, must come
// before the row that changes it. The raster-position rows expect depth 0.5 and so must stay above
// the one that sets DepthRange(0.25, 0.5), which would make it 0.375. The viewport row puts 64 by
// 64 back for the same reason.
const StateCase kStateCases[] = {
    {"GL.Viewport(1, 2, 30, 40); v = GL.GetDoublev(GL::VIEWPORT); GL.Viewport(0, 0, 64, 64); v",
     "[1.0, 2.0, 30.0, 40.0]"},
    {"GL.LoadIdentity; GL.GetDoublev(GL::MODELVIEW_MATRIX)",
     "[[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]]"},
    {"GL.LoadIdentity; GL.Translate(1, 2, 3); GL.GetDoublev(GL::MODELVIEW_MATRIX)[3]",
     "[1.0, 2.0, 3.0, 1.0]"},
    {"GL.GetDoublev(GL::PROJECTION_MATRIX).map { |c| c.map { |x| (x * 64).round } }",
     "[[2, 0, 0, 0], [0, 2, 0, 0], [0, 0, -64, 0], [-64, -64, 0, 64]]"},
    {"GL.GetDoublev(GL::TEXTURE_MATRIX).flatten.sum", "4.0"},
    {"GL.Color4f(0.25, 0.5, 0.75, 1); GL.GetDoublev(GL::CURRENT_COLOR)", "[0.25, 0.5, 0.75, 1.0]"},
    {"GL.Color([0.5, 0.25, 1]); GL.GetDoublev(GL::CURRENT_COLOR)", "[0.5, 0.25, 1.0, 1.0]"},
    {"GL.Normal(0, 0, 1); GL.GetDoublev(GL::CURRENT_NORMAL)", "[0.0, 0.0, 1.0]"},
    {"GL.Normal([1, 0, 0]); GL.GetDoublev(GL::CURRENT_NORMAL)", "[1.0, 0.0, 0.0]"},
    {"GL.Normal3i(0, 2**31 - 1, 0); GL.GetDoublev(GL::CURRENT_NORMAL).map(&:round)", "[0, 1, 0]"},
    {"GL.Normal3d(0, -1, 0); GL.GetDoublev(GL::CURRENT_NORMAL)", "[0.0, -1.0, 0.0]"},
    {"GL.TexCoord(0.5, 0.25); GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)", "[0.5, 0.25, 0.0, 1.0]"},
    {"GL.TexCoord([1, 2, 3, 4]); GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)", "[1.0, 2.0, 3.0, 4.0]"},
    {"GL.TexCoord1s(65537); GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)", "[1.0, 0.0, 0.0, 1.0]"},
    {"GL.TexCoord3i(1, 2, 3); GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)", "[1.0, 2.0, 3.0, 1.0]"},
    {"GL.TexCoord4f(1, 2, 3, 4); GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)", "[1.0, 2.0, 3.0, 4.0]"},
    {"GL.RasterPos(10, 20); GL.GetDoublev(GL::CURRENT_RASTER_POSITION)", "[10.0, 20.0, 0.5, 1.0]"},
    {"GL.RasterPos([5, 6, 0]); GL.GetDoublev(GL::CURRENT_RASTER_POSITION)", "[5.0, 6.0, 0.5, 1.0]"},
    {"GL.RasterPos2i(7, 8); GL.GetDoublev(GL::CURRENT_RASTER_POSITION)[0, 2]", "[7.0, 8.0]"},
    {"GL.Enable(GL::LIGHTING); a = [GL.GetDoublev(GL::LIGHTING), GL.IsEnabled(GL::LIGHTING)];"
     " GL.Disable(GL::LIGHTING); a + [GL.GetDoublev(GL::LIGHTING), GL.IsEnabled(GL::LIGHTING)]",
     "[1.0, 1, 0.0, 0]"},
    {"GL.IsEnabled(GL::BLEND)", "0"},
    {"GL.GetDoublev(GL::COLOR_WRITEMASK)", "[1.0, 1.0, 1.0, 1.0]"},
    {"GL.ColorMask(GL::TRUE, 0, 256, 1); GL.GetDoublev(GL::COLOR_WRITEMASK)", "[1.0, 0.0, 0.0, 1.0]"},
    {"GL.GetDoublev(GL::DEPTH_RANGE)", "[0.0, 1.0]"},
    {"GL.DepthRange(0.25, 0.5); GL.GetDoublev(GL::DEPTH_RANGE)", "[0.25, 0.5]"},
    {"GL.GetDoublev(GL::POLYGON_MODE)", "[6914.0, 6914.0]"},
    {"GL.PolygonMode(GL::FRONT_AND_BACK, GL::LINE); GL.GetDoublev(GL::POLYGON_MODE)", "[6913.0, 6913.0]"},
    {"GL.GetDoublev(GL::MAX_VIEWPORT_DIMS).size", "2"},
    {"GL.GetDoublev(GL::DEPTH_BITS) >= 16.0", "true"},
    {"GL.GetDoublev(GL::MATRIX_MODE)", "5888.0"},
    {"GL.ClearColor(0.25, 0.5, 0.75, 1); GL.GetDoublev(GL::COLOR_CLEAR_VALUE)", "[0.25, 0.5, 0.75, 1.0]"},
    {"GL.ClearAccum(0.5, 0, 0, 1); GL.GetDoublev(GL::ACCUM_CLEAR_VALUE)", "[0.5, 0.0, 0.0, 1.0]"},
    {"GL.Scissor(1, 2, 3, 4); GL.GetDoublev(GL::SCISSOR_BOX)", "[1.0, 2.0, 3.0, 4.0]"},
    {"GL.ClearDepth(0.5); GL.GetDoublev(GL::DEPTH_CLEAR_VALUE)", "0.5"},
    {"GL.ClearStencil(3); GL.GetDoublev(GL::STENCIL_CLEAR_VALUE)", "3.0"},
    {"GL.ClearIndex(2); GL.GetDoublev(GL::INDEX_CLEAR_VALUE)", "2.0"},
    {"GL.PointSize(3); GL.LineWidth(2); [GL.GetDoublev(GL::POINT_SIZE), GL.GetDoublev(GL::LINE_WIDTH)]",
     "[3.0, 2.0]"},
    {"GL.LineStipple(2, 0x1FFFF); [GL.GetDoublev(GL::LINE_STIPPLE_REPEAT), GL.GetDoublev(GL::LINE_STIPPLE_PATTERN)]",
     "[2.0, 65535.0]"},
    {"GL.PolygonOffset(1.5, 2); [GL.GetDoublev(GL::POLYGON_OFFSET_FACTOR), GL.GetDoublev(GL::POLYGON_OFFSET_UNITS)]",
     "[1.5, 2.0]"},
    {"GL.AlphaFunc(GL::GREATER, 0.5); [GL.GetDoublev(GL::ALPHA_TEST_FUNC), GL.GetDoublev(GL::ALPHA_TEST_REF)]",
     "[516.0, 0.5]"},
    {"GL.BlendFunc(GL::ONE, GL::ZERO); [GL.GetDoublev(GL::BLEND_SRC), GL.GetDoublev(GL::BLEND_DST)]", "[1.0, 0.0]"},
    {"GL.LogicOp(GL::XOR); GL.GetDoublev(GL::LOGIC_OP_MODE)", "5382.0"},
    {"GL.CullFace(GL::FRONT); GL.FrontFace(GL::CW); [GL.GetDoublev(GL::CULL_FACE_MODE), GL.GetDoublev(GL::FRONT_FACE)]",
     "[1028.0, 2304.0]"},
    {"GL.ShadeModel(GL::FLAT); GL.GetDoublev(GL::SHADE_MODEL)", "7424.0"},
    {"GL.Hint(GL::FOG_HINT, GL::NICEST); GL.GetDoublev(GL::FOG_HINT)", "4354.0"},
    // -1 reaches OpenGL as all 32 mask bits.
    {"GL.StencilFunc(GL::EQUAL, 0, -1); [GL.GetDoublev(GL::STENCIL_FUNC), GL.GetDoublev(GL::STENCIL_VALUE_MASK)]",
     "[514.0, 4294967295.0]"},
    {"GL.StencilOp(GL::KEEP, GL::INCR, GL::REPLACE); GL.StencilMask(0); "
     "[GL.GetDoublev(GL::STENCIL_PASS_DEPTH_FAIL), GL.GetDoublev(GL::STENCIL_WRITEMASK)]",
     "[7682.0, 0.0]"},
    {"GL.IndexMask(5); GL.GetDoublev(GL::INDEX_WRITEMASK)", "5.0"},
    {"GL.DepthFunc(GL::ALWAYS); GL.DepthMask(0); [GL.GetDoublev(GL::DEPTH_FUNC), GL.GetDoublev(GL::DEPTH_WRITEMASK)]",
     "[519.0, 0.0]"},
    {"GL.Index(3); a = GL.GetDoublev(GL::CURRENT_INDEX); GL.Indexd(4.5); [a, GL.GetDoublev(GL::CURRENT_INDEX)]",
     "[3.0, 4.5]"},
    {"GL.EdgeFlag(GL::FALSE); GL.GetDoublev(GL::EDGE_FLAG)", "0.0"},
    {"GL.PixelZoom(2, 3); [GL.GetDoublev(GL::ZOOM_X), GL.GetDoublev(GL::ZOOM_Y)]", "[2.0, 3.0]"},
    {"GL.PixelStore(GL::UNPACK_ALIGNMENT, 1); a = GL.GetDoublev(GL::UNPACK_ALIGNMENT);"
     " GL.PixelStorei(GL::UNPACK_ALIGNMENT, 2); b = GL.GetDoublev(GL::UNPACK_ALIGNMENT);"
     " GL.PixelStoref(GL::UNPACK_ALIGNMENT, 4); [a, b, GL.GetDoublev(GL::UNPACK_ALIGNMENT)]",
     "[1.0, 2.0, 4.0]"},
    {"GL.PixelTransfer(GL::RED_SCALE, 0.5); a = GL.GetDoublev(GL::RED_SCALE); GL.PixelTransferi(GL::RED_SCALE, 2);"
     " b = GL.GetDoublev(GL::RED_SCALE); GL.PixelTransferf(GL::RED_SCALE, 1); [a, b]",
     "[0.5, 2.0]"},
    {"GL.LightModel(GL::LIGHT_MODEL_AMBIENT, [0.25, 0.5]); GL.GetDoublev(GL::LIGHT_MODEL_AMBIENT)",
     "[0.25, 0.5, 0.0, 0.0]"},
    {"GL.LightModel(GL::LIGHT_MODEL_TWO_SIDE, 1); a = GL.GetDoublev(GL::LIGHT_MODEL_TWO_SIDE);"
     " GL.LightModeli(GL::LIGHT_MODEL_TWO_SIDE, 0); b = GL.GetDoublev(GL::LIGHT_MODEL_TWO_SIDE);"
     " GL.LightModelf(GL::LIGHT_MODEL_LOCAL_VIEWER, 1); [a, b, GL.GetDoublev(GL::LIGHT_MODEL_LOCAL_VIEWER)]",
     "[1.0, 0.0, 1.0]"},
    {"GL.Fog(GL::FOG_DENSITY, 0.5); GL.GetDoublev(GL::FOG_DENSITY)", "0.5"},
    {"GL.Fog(GL::FOG_MODE, GL::LINEAR); GL.GetDoublev(GL::FOG_MODE)", "9729.0"},
    {"GL.Fog(GL::FOG_COLOR, [0.25, 0.5, 0.75, 1, 9]); GL.GetDoublev(GL::FOG_COLOR)", "[0.25, 0.5, 0.75, 1.0]"},
    {"GL.Fogf(GL::FOG_START, 2); GL.Fogi(GL::FOG_END, 5); [GL.GetDoublev(GL::FOG_START), GL.GetDoublev(GL::FOG_END)]",
     "[2.0, 5.0]"},
    // Names OpenGL answers only through other queries still come back in their shape.
    {"[GL.GetDoublev(GL::TEXTURE_ENV_COLOR).size, GL.GetDoublev(0x8005).size, GL.GetDoublev(GL::MAP1_GRID_DOMAIN).size,"
     " GL.GetDoublev(GL::MAP2_GRID_DOMAIN).size, GL.GetDoublev(GL::MAP2_GRID_SEGMENTS).size]",
     "[4, 4, 2, 4, 2]"},
    {"GL.ColorMaterial(GL::FRONT, GL::DIFFUSE); [GL.GetDoublev(GL::COLOR_MATERIAL_FACE), "
     "GL.GetDoublev(GL::COLOR_MATERIAL_PARAMETER)]",
     "[1028.0, 4609.0]"},
    // Not a matrix, vector or colour name: OpenGL reports only the enable state.
    {"GL.Enable(GL::POLYGON_STIPPLE); a = GL.GetDoublev(GL::POLYGON_STIPPLE); GL.Disable(GL::POLYGON_STIPPLE);"
     " [a, GL.GetDoublev(GL::POLYGON_STIPPLE)]",
     "[1.0, 0.0]"},
    // Lists whose length the driver decides (compressed formats) give their first value; names
    // OpenGL refuses leave the zeroed result, never stale memory.
    {"[GL.GetDoublev(0x86A3).class, GL.GetDoublev(0x7FFF), GL.GetError]", "[Float, 0.0, 1280]"},
    {"GL.Material(GL::FRONT, GL::SHININESS, 20); GL.GetMaterial(GL::FRONT, GL::SHININESS)", "[20.0]"},
    {"GL.Materiali(GL::FRONT, GL::SHININESS, 7); GL.GetMaterial(GL::FRONT, GL::SHININESS)", "[7.0]"},
    {"GL.Materialf(GL::BACK, GL::SHININESS, 3); GL.GetMaterial(GL::BACK, GL::SHININESS)", "[3.0]"},
    {"GL.Material(GL::FRONT, GL::DIFFUSE, [0.5, 0.25, 1, 1]); GL.GetMaterial(GL::FRONT, GL::DIFFUSE)",
     "[0.5, 0.25, 1.0, 1.0]"},
    {"GL.Material(GL::FRONT, GL::AMBIENT, [0.5]); GL.GetMaterial(GL::FRONT, GL::AMBIENT)", "[0.5, 0.0, 0.0, 0.0]"},
    {"GL.Material(GL::FRONT, GL::COLOR_INDEXES, [1, 2, 3]); GL.GetMaterial(GL::FRONT, GL::COLOR_INDEXES)",
     "[1.0, 2.0, 3.0, 0.0]"},
    {"s = GL.GetString(GL::VENDOR); [s.class, s.empty?]", "[String, false]"},
    {"GL.GetString(GL::VERSION) =~ /\\A\\d+\\.\\d+/ ? :version : :other", ":version"},
    {"GL.GetString(0x1234)", "<ArgumentError: NULL pointer given>"},
    {"GL.Enable(0x7FFF); [GL.GetError, GL.GetError]", "[1280, 0]"},
    // -1 reaches OpenGL as all 32 mask bits, which it refuses as an invalid value.
    {"GL.Clear(-1); GL.GetError", "1281"},
    {"GL.PushClientAttrib(GL::ALL_CLIENT_ATTRIB_BITS); GL.PopClientAttrib; GL.GetError", "0"},
    {"GL.GenLists(0)", "0"},
    {"GL.Finish; GL.Flush", "nil"},
    {"GL.MatrixMode(GL::PROJECTION); GL.PushMatrix; GL.LoadIdentity; GL.Frustum(-1, 1, -1, 1, 1, 10);"
     " m = GL.GetDoublev(GL::PROJECTION_MATRIX); GL.PopMatrix; GL.MatrixMode(GL::MODELVIEW);"
     " [m[0][0], (m[3][2] * 1000).round, m[2][3]]",
     "[1.0, -2222, -1.0]"},
};

// Queries answer in floats even for enums and flags, so GL::FILL appears as 6914.0. Integers are
// cut to the type of the parameter: 65537 as a short is 1, the stipple pattern 0x1FFFF becomes
// 65535, and 256 as a colour-mask flag is 0 and turns that channel off. In the frustum row, with
// near 1 and far 10, m[3][2] is -2 * 10 * 1 / 9, or -2.222, which gives -2222 after scaling and
// rounding.
TEST_F(GLRender, SettersAndQueries) {
  // Each row starts from an identity modelview matrix, as several rows translate or set raster
  // positions that the matrix would move. EXPECT lets the remaining rows run after a failure.
  for (const StateCase &c : kStateCases)
    EXPECT_EQ(run(std::string("GL.LoadIdentity; ") + c.code), c.expected) << c.code;
}

// Generic setters whose state has no double query: read back with OpenGL's own queries.
TEST_F(GLRender, GenericSettersPickTheVectorOrScalarForm) {
  // Four elements hold the longest answer asked for below. Queries for a scalar write one element,
  // so offsets such as f + 1 and i + 2 collect several answers in one array.
  GLfloat f[4];
  GLdouble d[4];
  GLint i[4];
  ASSERT_EQ(run("GL.Light(GL::LIGHT0, GL::POSITION, [0, 0, 1])"), "nil");
  glGetLightfv(GL_LIGHT0, GL_POSITION, f);
  // The missing fourth component was filled with 0. OpenGL transforms a light position by the
  // modelview matrix when it is set, and the identity from SetUp is what lets the numbers come
  // back unchanged.
  EXPECT_EQ((std::array<float, 4>{f[0], f[1], f[2], f[3]}), (std::array<float, 4>{0, 0, 1, 0}));
  // A plain number in place of an array is the scalar case of the same generic call.
  ASSERT_EQ(run("GL.Light(GL::LIGHT0, GL::SPOT_CUTOFF, 45)"), "nil");
  glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, f);
  EXPECT_EQ(f[0], 45.0f);
  // The fifth value, 9, must be dropped: the comparison below expects just the first four.
  ASSERT_EQ(run("GL.Lightfv(GL::LIGHT1, GL::DIFFUSE, [0.5, 0.25, 1, 0.75, 9])"), "nil");
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, f);
  EXPECT_EQ((std::array<float, 4>{f[0], f[1], f[2], f[3]}), (std::array<float, 4>{0.5, 0.25, 1, 0.75}));
  ASSERT_EQ(run("GL.Lightf(GL::LIGHT1, GL::SPOT_EXPONENT, 3); GL.Lighti(GL::LIGHT1, GL::SPOT_CUTOFF, 30)"), "nil");
  glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, f);
  glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, f + 1);
  EXPECT_EQ(f[0], 3.0f);
  EXPECT_EQ(f[1], 30.0f);

  ASSERT_EQ(run("GL.ClipPlane(GL::CLIP_PLANE0, [0, 1])"), "nil");
  glGetClipPlane(GL_CLIP_PLANE0, d);
  // Two coefficients were given and the other two read back as 0. A plane is transformed by the
  // inverse of the modelview matrix when it is set, so this too depends on the identity.
  EXPECT_EQ((std::array<double, 4>{d[0], d[1], d[2], d[3]}), (std::array<double, 4>{0, 1, 0, 0}));

  ASSERT_EQ(run("GL.TexGen(GL::S, GL::TEXTURE_GEN_MODE, GL::SPHERE_MAP)"), "nil");
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, i);
  EXPECT_EQ(i[0], GL_SPHERE_MAP);
  ASSERT_EQ(run("GL.TexGen(GL::T, GL::OBJECT_PLANE, [1, 2])"), "nil");
  glGetTexGendv(GL_T, GL_OBJECT_PLANE, d);
  EXPECT_EQ((std::array<double, 4>{d[0], d[1], d[2], d[3]}), (std::array<double, 4>{1, 2, 0, 0}));
  // The two typed variants write to different coordinates, so neither can hide a failure of the
  // other. S held GL_SPHERE_MAP from the step above, so its new value must come from this call.
  ASSERT_EQ(run("GL.TexGend(GL::S, GL::TEXTURE_GEN_MODE, GL::EYE_LINEAR); GL.TexGeni(GL::T, GL::TEXTURE_GEN_MODE, GL::OBJECT_LINEAR)"),
            "nil");
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, i);
  glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, i + 1);
  EXPECT_EQ(i[0], GL_EYE_LINEAR);
  EXPECT_EQ(i[1], GL_OBJECT_LINEAR);

  // The three variants each set a different parameter of the same texture target, so all three can
  // be read back after a single script.
  ASSERT_EQ(run("GL.TexParameter(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::LINEAR);"
                " GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, GL::CLAMP);"
                " GL.TexParameterf(GL::TEXTURE_2D, GL::TEXTURE_WRAP_T, GL::REPEAT)"),
            "nil");
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, i);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, i + 1);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, i + 2);
  EXPECT_EQ(i[0], GL_LINEAR);
  EXPECT_EQ(i[1], GL_CLAMP);
  EXPECT_EQ(i[2], GL_REPEAT);
  // Puts OpenGL's initial minifying filter back and checks that no error is pending after it.
  EXPECT_EQ(run("GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::NEAREST_MIPMAP_LINEAR); GL.GetError"), "0");

  ASSERT_EQ(run("GL.TexEnv(GL::TEXTURE_ENV, GL::TEXTURE_ENV_COLOR, [0.25, 0.5, 0.75, 1, 9])"), "nil");
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f);
  EXPECT_EQ((std::array<float, 4>{f[0], f[1], f[2], f[3]}), (std::array<float, 4>{0.25, 0.5, 0.75, 1}));
  // The three TEXTURE_ENV_MODE setters overwrite one another, so each is read into its own slot
  // before the next runs. All three are compared at the end.
  ASSERT_EQ(run("GL.TexEnv(GL::TEXTURE_ENV, GL::TEXTURE_ENV_MODE, GL::DECAL)"), "nil");
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, i);
  ASSERT_EQ(run("GL.TexEnvi(GL::TEXTURE_ENV, GL::TEXTURE_ENV_MODE, GL::BLEND)"), "nil");
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, i + 1);
  ASSERT_EQ(run("GL.TexEnvf(GL::TEXTURE_ENV, GL::TEXTURE_ENV_MODE, GL::MODULATE)"), "nil");
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, i + 2);
  EXPECT_EQ(i[0], GL_DECAL);
  EXPECT_EQ(i[1], GL_BLEND);
  EXPECT_EQ(i[2], GL_MODULATE);
}

// ---------------------------------------------------------------------------------------
// Dispatcher and generic-setter errors: class and message, and nothing reaches OpenGL.

struct ErrorCase {
  // Run with no prefix, so each row must bring on its error by its arguments alone.
  const char *call;
  const char *error_class;
  // Compared in full, including the parts worded by Ruby itself, such as the argument counts.
  const char *message;
};

// An argument count outside the accepted range is refused first. After that, a lone value that is
// not an array gives "type mismatch", a wrong number of values "arg length" and an array of the
// wrong size "array length", while GL.Vertex has its own RuntimeError for the last. Fog and
// texture-environment colours refuse three elements, unlike the light position in the test above,
// which is filled up with 0. GL.Clear refuses 0xFFFFFFFF as too big for an int, although -1, with
// the same 32 bits, is accepted.
const ErrorCase kErrorCases[] = {
    {"GL.Vertex(5)", "TypeError", "type mismatch:Integer"},
    {"GL.Vertex(nil)", "TypeError", "type mismatch:NilClass"},
    {"GL.Vertex([1])", "RuntimeError", "glVertex vertex num error!:1"},
    {"GL.Vertex([])", "RuntimeError", "glVertex vertex num error!:0"},
    {"GL.Vertex([1, 2, 3, 4, 5])", "RuntimeError", "glVertex vertex num error!:5"},
    {"GL.Vertex()", "ArgumentError", "wrong number of arguments (given 0, expected 1..4)"},
    {"GL.Vertex(1, 2, 3, 4, 5)", "ArgumentError", "wrong number of arguments (given 5, expected 1..4)"},
    {"GL.Vertex([1, :y])", "TypeError", "can't convert Symbol into Float"},
    {"GL.Normal([0, 0, 1, 0])", "ArgumentError", "array length:4"},
    {"GL.Normal(0, 1)", "ArgumentError", "arg length:2"},
    {"GL.Normal(1.0)", "TypeError", "type mismatch:Float"},
    {"GL.Normal(1, 2, 3, 4)", "ArgumentError", "wrong number of arguments (given 4, expected 1..3)"},
    {"GL.Color(1, 0)", "ArgumentError", "arg length:2"},
    {"GL.Color([1, 0])", "ArgumentError", "array length:2"},
    {"GL.Color([1, 0, 0, 1, 1])", "ArgumentError", "array length:5"},
    {"GL.Color('red')", "TypeError", "type mismatch:String"},
    {"GL.TexCoord([0.5, 0.5, 0.0, 1.0, 2.0])", "ArgumentError", "array length:5"},
    {"GL.TexCoord([0.5])", "ArgumentError", "array length:1"},
    {"GL.TexCoord(0.5)", "TypeError", "type mismatch:Float"},
    {"GL.RasterPos([1])", "ArgumentError", "array length:1"},
    {"GL.RasterPos(:x)", "TypeError", "type mismatch:Symbol"},
    {"GL.RasterPos(1.5)", "TypeError", "type mismatch:Float"},
    {"GL.TexEnv(GL::TEXTURE_ENV, GL::TEXTURE_ENV_COLOR, [1, 1, 1])", "ArgumentError", "array length:3"},
    {"GL.Fog(GL::FOG_COLOR, [0.5, 0.5, 0.5])", "ArgumentError", "array length:3"},
    {"GL.Fog(GL::FOG_COLOR, [])", "ArgumentError", "array length:0"},
    {"GL.ClipPlane(GL::CLIP_PLANE0, 1)", "TypeError", "type mismatch:Integer"},
    {"GL.ClipPlane(GL::CLIP_PLANE0, nil)", "TypeError", "type mismatch:NilClass"},
    {"GL.Light(GL::LIGHT0, GL::POSITION, 'x')", "TypeError", "no implicit conversion to float from string"},
    {"GL.Light(nil, GL::POSITION, [1])", "TypeError", "no implicit conversion from nil to integer"},
    {"GL.Material(GL::FRONT, GL::SHININESS, nil)", "TypeError", "no implicit conversion to float from nil"},
    {"GL.Color3ub(true, 0, 0)", "TypeError", "no implicit conversion of true into Integer"},
    {"GL.Clear(0xFFFFFFFF)", "RangeError", "integer 4294967295 too big to convert to `int'"},
    {"GL.Begin", "ArgumentError", "wrong number of arguments (given 0, expected 1)"},
};

TEST_F(GLRender, DispatcherAndSetterErrors) {
  // Rebuilds the "<Class: message>" form in which run reports an exception. GL.Begin without a
  // mode has to fail before glBegin is reached, because an open primitive would make the calls in
  // TearDown invalid.
  for (const ErrorCase &c : kErrorCases)
    EXPECT_EQ(run(c.call), std::string("<") + c.error_class + ": " + c.message + ">") << c.call;
}

// Each script sets a known state, makes a bad call whose exception is swallowed by rescue nil, and
// reads the state back. The unusable value comes last in the conversion rows, so the earlier
// arguments are good. An unchanged result then shows that every argument is converted before
// OpenGL is called.
TEST_F(GLRender, AFailedConversionCallsNothing) {
  const StateCase cases[] = {
      {"GL.Color3d(0, 0, 1); GL.Color3d(1, 0, 'x') rescue nil; GL.GetDoublev(GL::CURRENT_COLOR)",
       "[0.0, 0.0, 1.0, 1.0]"},
      {"GL.Color(0, 1, 0); GL.Color([1, 0, :z]) rescue nil; GL.GetDoublev(GL::CURRENT_COLOR)",
       "[0.0, 1.0, 0.0, 1.0]"},
      {"GL.Fog(GL::FOG_COLOR, [0.5, 0.5, 0.5, 1]); GL.Fog(GL::FOG_COLOR, [1, 1, 1]) rescue nil;"
       " GL.GetDoublev(GL::FOG_COLOR)", "[0.5, 0.5, 0.5, 1.0]"},
      {"GL.Viewport(0, 0, 64, 64); GL.Viewport(1, 1, 2, nil) rescue nil; GL.GetDoublev(GL::VIEWPORT)",
       "[0.0, 0.0, 64.0, 64.0]"},
  };
  // Run without the GL.LoadIdentity prefix used for the other state table, since none of these
  // values depends on the modelview matrix.
  for (const StateCase &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

// The stipple mask is 128 bytes whatever the script's pack settings, which are left as set.
TEST_F(GLRender, PolygonStippleIgnoresThePackLayoutAndKeepsIt) {
  // The mask is 32 by 32 bits, which makes 128 bytes, all ones by default. With these settings
  // honoured, a row of 100 bits would take 13 bytes, aligned to 16, and skipping 50 rows would
  // start the output 800 bytes in, far past the mask's size. The layout is read before the
  // defaults are put back, and putting them back matters because the attribute pop in TearDown
  // does not cover pack settings, which later pixel reads would use.
  EXPECT_EQ(run(R"(
    GL.PixelStorei(GL::PACK_ROW_LENGTH, 100); GL.PixelStorei(GL::PACK_SKIP_ROWS, 50)
    GL.PixelStorei(GL::PACK_SKIP_PIXELS, 70); GL.PixelStorei(GL::PACK_ALIGNMENT, 8)
    mask = GL.GetPolygonStipple
    layout = [GL::PACK_ROW_LENGTH, GL::PACK_SKIP_ROWS, GL::PACK_SKIP_PIXELS, GL::PACK_ALIGNMENT].map { |n| GL.GetDoublev(n) }
    GL.PixelStorei(GL::PACK_ROW_LENGTH, 0); GL.PixelStorei(GL::PACK_SKIP_ROWS, 0)
    GL.PixelStorei(GL::PACK_SKIP_PIXELS, 0); GL.PixelStorei(GL::PACK_ALIGNMENT, 4)
    [mask.bytesize, mask == "\xFF".b * 128, layout])"),
            "[128, true, [100.0, 50.0, 70.0, 8.0]]");
}

}  // namespace
