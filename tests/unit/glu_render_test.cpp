// GLU against a real OpenGL context: quadrics and tessellated polygons drawn on a window of
// the test's own and read back, viewing transforms, picking in selection mode, projection
// round trips and mipmap building.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gl_window.h"
#include "rbogl.h"
#include "ruby_eval.h"

namespace {

testing::Environment *const window =
    testing::AddGlobalTestEnvironment(new GLTestWindow(64, Init_opengl));

std::string run(const std::string &code) { return ruby_inspect_of(code); }
RGB pixel(int x, int y) { return window_pixel(x, y); }

const RGB kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

// Every test starts from a black screen, a pixel-exact projection and default state.
class GLURender : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run(R"(
      GL.Viewport(0, 0, 64, 64)
      GL.MatrixMode(GL::PROJECTION); GL.LoadIdentity; GL.Ortho(0, 64, 0, 64, -100, 100)
      GL.MatrixMode(GL::MODELVIEW); GL.LoadIdentity
      GL.ClearColor(0, 0, 0, 1); GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
      GL.Color3f(1, 1, 1)
      GL.GetError)"), "0");
  }
};

// ---------------------------------------------------------------------------------------
// Drawing

struct DrawCase {
  const char *draw;
  std::vector<std::array<int, 2>> lit, dark;
};

const DrawCase kDrawCases[] = {
    {"GL.Translate(32, 32, 0); GLU.Disk($q, 0, 20, 32, 1)", {{32, 32}, {45, 32}}, {{2, 2}, {60, 60}}},
    {"GL.Translate(32, 32, 0); GLU.Disk($q, 10, 20, 32, 1)", {{47, 32}, {32, 17}}, {{32, 32}, {2, 2}}},
    // A quarter ring from 12 o'clock clockwise to 3 o'clock (GLU's angles run from +y to +x).
    {"GL.Translate(32, 32, 0); GLU.PartialDisk($q, 0, 20, 32, 1, 0, 90)", {{40, 40}}, {{24, 24}, {24, 40}}},
    {"GL.Translate(32, 32, 0); GLU.Sphere($q, 15, 16, 16)", {{32, 32}, {32, 44}}, {{32, 50}, {5, 5}}},
    // A cylinder along z seen from the side (rotated onto the x axis): a band from x 10 to 50.
    {"GL.Translate(10, 32, 0); GL.Rotate(90, 0, 1, 0); GLU.Cylinder($q, 6, 6, 40, 16, 1)",
     {{20, 32}, {45, 34}}, {{5, 32}, {55, 32}, {30, 45}}},
    // Four slices: a diamond outline through pixel centres, with spokes along the axes for
    // lines and without them for the silhouette.
    {"GL.Translate(32.5, 32.5, 0); GLU.QuadricDrawStyle($q, GLU::LINE); GLU.Disk($q, 0, 20, 4, 1)",
     {{42, 42}, {32, 42}}, {{37, 37}}},
    {"GL.Translate(32.5, 32.5, 0); GLU.QuadricDrawStyle($q, GLU::SILHOUETTE); GLU.Disk($q, 0, 20, 4, 1)",
     {{42, 42}}, {{37, 37}, {32, 42}}},
};

TEST_F(GLURender, QuadricsDrawWhereTheirShapesAre) {
  for (const DrawCase &c : kDrawCases) {
    SCOPED_TRACE(c.draw);
    ASSERT_EQ(run(std::string("$q = GLU.NewQuadric; GL.PushMatrix; GL.Clear(GL::COLOR_BUFFER_BIT); ") + c.draw +
                  "; GL.PopMatrix; GLU.DeleteQuadric($q); GL.GetError"),
              "0");
    for (auto [x, y] : c.lit) EXPECT_EQ(pixel(x, y), kWhite) << x << "," << y;
    for (auto [x, y] : c.dark) EXPECT_EQ(pixel(x, y), kBlack) << x << "," << y;
  }
}

// Texture coordinates and normals are emitted only when asked for; the texture switch takes
// the low 8 bits of its integer (256 is off).
TEST_F(GLURender, QuadricTextureAndNormalSwitches) {
  EXPECT_EQ(run(R"(
    q = GLU.NewQuadric
    draw_with = ->(texture) {
      GL.TexCoord2d(0.125, 0.25); GL.Normal3d(0, 0, 5)
      GLU.QuadricTexture(q, texture)
      GLU.Disk(q, 0, 4, 8, 1)
      [GL.GetDoublev(GL::CURRENT_TEXTURE_COORDS)[0, 2] != [0.125, 0.25]]
    }
    r = [draw_with.(GL::TRUE), draw_with.(256), draw_with.(0), draw_with.(257)]
    GLU.QuadricNormals(q, GLU::NONE); GLU.QuadricOrientation(q, GLU::INSIDE)
    GL.Normal3d(0, 0, 5); GLU.Disk(q, 0, 4, 8, 1)
    r << GL.GetDoublev(GL::CURRENT_NORMAL)
    GLU.QuadricNormals(q, GLU::FLAT); GLU.Disk(q, 0, 4, 8, 1)
    r << GL.GetDoublev(GL::CURRENT_NORMAL)
    r)"),
            "[[true], [false], [false], [true], [0.0, 0.0, 5.0], [0.0, 0.0, -1.0]]");
}

// A concave polygon (an L) tessellated through the scripts' procedures, which draw it.
TEST_F(GLURender, TessellatedPolygonIsDrawn) {
  ASSERT_EQ(run(R"(
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_BEGIN, proc { |type| GL.Begin(type) })
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| GL.Vertex(v) })
    GLU.TessCallback(t, GLU::TESS_END, proc { GL.End })
    GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| c })
    GLU.TessBeginPolygon(t, nil)
    GLU.TessBeginContour(t)
    [[8, 8], [56, 8], [56, 24], [24, 24], [24, 56], [8, 56]].each { |p| GLU.TessVertex(t, p, p) }
    GLU.TessEndContour(t)
    # A crossing second contour with the odd winding rule cuts a hole where they overlap.
    GLU.TessBeginContour(t)
    [[12, 12], [20, 12], [20, 20], [12, 20]].each { |p| GLU.TessVertex(t, p, p) }
    GLU.TessEndContour(t)
    GLU.TessEndPolygon(t)
    GL.GetError)"),
            "0");
  for (auto [x, y] : std::vector<std::array<int, 2>>{{40, 16}, {16, 40}, {10, 10}, {22, 22}})
    EXPECT_EQ(pixel(x, y), kWhite) << x << "," << y;
  for (auto [x, y] : std::vector<std::array<int, 2>>{{40, 40}, {16, 16}, {60, 4}})
    EXPECT_EQ(pixel(x, y), kBlack) << x << "," << y;
}

// The older polygon interface draws the same way.
TEST_F(GLURender, OlderPolygonInterfaceWithNextContour) {
  ASSERT_EQ(run(R"(
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::BEGIN, proc { |type| GL.Begin(type) })
    GLU.TessCallback(t, GLU::VERTEX, proc { |v| GL.Vertex(v) })
    GLU.TessCallback(t, GLU::END, proc { GL.End })
    GLU.BeginPolygon(t)
    [[8, 8], [56, 8], [56, 56], [8, 56]].each { |p| GLU.TessVertex(t, p, p) }
    GLU.NextContour(t, GLU::INTERIOR)
    [[24, 24], [40, 24], [40, 40], [24, 40]].each { |p| GLU.TessVertex(t, p, p) }
    GLU.EndPolygon(t)
    GL.GetError)"),
            "0");
  EXPECT_EQ(pixel(12, 12), kWhite);
  EXPECT_EQ(pixel(32, 32), kBlack);
}

// ---------------------------------------------------------------------------------------
// Viewing transforms: each GLU call gives the matrix its definition calls for.

struct MatrixCase {
  const char *glu, *equivalent;
};

const MatrixCase kMatrixCases[] = {
    {"GLU.Ortho2D(-2, 6, 1, 5)", "GL.Ortho(-2, 6, 1, 5, -1, 1)"},
    {"GLU.LookAt(1, 2, 8, 1, 2, 0, 0, 1, 0)", "GL.Translate(-1, -2, -8)"},
    {"GLU.LookAt(0, 0, 0, 1, 0, 0, 0, 0, 1)",
     "GL.LoadMatrix([[0, 0, -1, 0], [-1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 1]])"},
    {"GLU.Perspective(90, 2, 1, 3)", "GL.Frustum(-2, 2, -1, 1, 1, 3)"},
};

TEST_F(GLURender, ViewingTransforms) {
  for (const MatrixCase &c : kMatrixCases) {
    SCOPED_TRACE(c.glu);
    EXPECT_EQ(run(std::string("GL.LoadIdentity; ") + c.glu + "; a = GL.GetDoublev(GL::MODELVIEW_MATRIX); "
                  "GL.LoadIdentity; " + c.equivalent + "; b = GL.GetDoublev(GL::MODELVIEW_MATRIX); "
                  "GL.LoadIdentity; a.flatten.zip(b.flatten).map { |x, y| (x - y).abs < 1e-9 }.uniq"),
              "[true]");
  }
}

// ---------------------------------------------------------------------------------------
// Picking: a pick region around a point, in selection mode, finds the disk drawn there.

TEST_F(GLURender, PickMatrixSelectsWhatIsUnderThePoint) {
  ASSERT_EQ(run(R"(
    $q = GLU.NewQuadric
    def pick(*args)
      buffer = GL.SelectBuffer(64)
      GL.RenderMode(GL::SELECT)
      GL.InitNames; GL.PushName(0)
      GL.MatrixMode(GL::PROJECTION); GL.PushMatrix; GL.LoadIdentity
      GLU.PickMatrix(*args)
      GLU.Ortho2D(0, 64, 0, 64)
      GL.MatrixMode(GL::MODELVIEW)
      GL.LoadName(7); GL.PushMatrix; GL.Translate(16, 16, 0); GLU.Disk($q, 0, 6, 16, 1); GL.PopMatrix
      GL.LoadName(9); GL.PushMatrix; GL.Translate(48, 40, 0); GLU.Disk($q, 0, 6, 16, 1); GL.PopMatrix
      GL.MatrixMode(GL::PROJECTION); GL.PopMatrix; GL.MatrixMode(GL::MODELVIEW)
      hits = GL.RenderMode(GL::RENDER)
      records = buffer.unpack('L*')
      names = []
      hits.times { n = records.shift; records.shift(2); names.concat(records.shift(n)) }
      names.sort
    end
    nil)"),
            "nil");
  struct Case {
    const char *args, *names;
  };
  const Case cases[] = {
      {"16, 16", "[7]"},
      {"48, 40", "[9]"},
      {"32, 60", "[]"},
      {"30, 28, 40, 30", "[7, 9]"},           // a region wide enough for both
      {"30, 28, 2, 2", "[]"},
      {"16, 16, 5, 5, [0, 0, 64, 64]", "[7]"},
      // A viewport given as half its size: the same window point lies twice as far out.
      {"8, 8, 2, 2, [0, 0, 32, 32]", "[7]"},
      {"8, 8, 2, 2, [0, 0, 32]", "[]"},       // missing height is 0: nothing can be hit
  };
  for (const Case &c : cases) EXPECT_EQ(run(std::string("pick(") + c.args + ")"), c.names) << c.args;
  EXPECT_EQ(run("GLU.DeleteQuadric($q); GL.GetError"), "0");
}

// ---------------------------------------------------------------------------------------
// Projection

TEST_F(GLURender, ProjectAndUnProject) {
  struct Case {
    const char *code, *expected;
  };
  const Case cases[] = {
      {"I = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]; GLU.Project(0, 0, 0, I, I, [0, 0, 800, 600])",
       "[400.0, 300.0, 0.5]"},
      {"GLU.UnProject(400, 300, 0.5, I, I, [0, 0, 800, 600])", "[0.0, 0.0, 0.0]"},
      // The current matrices and viewport: the pixel-exact projection of the test.
      {"GLU.Project(10, 20, 0)", "[10.0, 20.0, 0.5]"},
      {"GLU.UnProject(10, 20, 0.5)", "[10.0, 20.0, 0.0]"},
      // Round trip through a perspective view.
      {"GL.MatrixMode(GL::PROJECTION); GL.PushMatrix; GL.LoadIdentity; GLU.Perspective(60, 1, 1, 100)\n"
       "GL.MatrixMode(GL::MODELVIEW); GL.PushMatrix; GLU.LookAt(3, 4, 10, 0, 0, 0, 0, 1, 0)\n"
       "w = GLU.Project(1.5, -2, 0.25); o = GLU.UnProject(*w)\n"
       "explicit = GLU.Project(1.5, -2, 0.25, GL.GetDoublev(GL::MODELVIEW_MATRIX),\n"
       "  GL.GetDoublev(GL::PROJECTION_MATRIX), [0, 0, 64, 64])\n"
       "GL.PopMatrix; GL.MatrixMode(GL::PROJECTION); GL.PopMatrix; GL.MatrixMode(GL::MODELVIEW)\n"
       "[o.zip([1.5, -2, 0.25]).all? { |a, b| (a - b).abs < 1e-6 }, explicit == w]",
       "[true, true]"},
      // Short viewport Arrays: missing values are 0.
      {"GLU.Project(1, 1, 0, I, I, [10, 20])", "[10.0, 20.0, 0.5]"},
      {"GLU.Project(1, 1, 0, I, I, [])", "[0.0, 0.0, 0.5]"},
      {"GLU.UnProject(1, 1, 0, [], I, [0, 0, 10, 10])", "nil"},  // singular model-view matrix
      {"GLU.Project(1, 1, 0, I, [[1], [0, 1], [0, 0, 1], [0, 0, 0, 0]], [0, 0, 10, 10])", "nil"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(GLURender, ArgumentCountsOfTheVariableFunctions) {
  struct Case {
    const char *code, *expected;
  };
  const Case cases[] = {
      {"GLU.PickMatrix(100, 200, 3)", "<ArgumentError: GLU.PickMatrix args len:3>"},
      {"GLU.PickMatrix(1)", "<ArgumentError: wrong number of arguments (given 1, expected 2..5)>"},
      {"GLU.PickMatrix(1, 2, 3, 4, [0, 0, 1, 1], 6)",
       "<ArgumentError: wrong number of arguments (given 6, expected 2..5)>"},
      {"GLU.Project(1, 2, 3, 4)", "<ArgumentError: GLU.Project args len:4>"},
      {"GLU.Project(1, 2, 3, 4, 5)", "<ArgumentError: GLU.Project args len:5>"},
      {"GLU.UnProject(1, 2, 3, 4)", "<ArgumentError: GLU.UnProject args len:4>"},
      {"GLU.UnProject(1, 2, 3, 4, 5)", "<ArgumentError: GLU.UnProject args len:5>"},
      {"GLU.Project(1, 2)", "<ArgumentError: wrong number of arguments (given 2, expected 3..6)>"},
      {"GLU.UnProject(1, 2, 3, 4, 5, 6, 7)",
       "<ArgumentError: wrong number of arguments (given 7, expected 3..6)>"},
      {"GLU.Project('a', 2, 3)", "<TypeError: no implicit conversion to float from string>"},
      {"GLU.PickMatrix(1, 2, 3, 4, ['x'])", "<TypeError: no implicit conversion of String into Integer>"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  // A refused call leaves the projection as it was.
  EXPECT_EQ(run("GL.MatrixMode(GL::PROJECTION); a = GL.GetDoublev(GL::PROJECTION_MATRIX);"
                "GLU.PickMatrix(1, 2, 3) rescue nil; GL.MatrixMode(GL::MODELVIEW);"
                "a == GL.GetDoublev(GL::PROJECTION_MATRIX)"),
            "true");
}

// ---------------------------------------------------------------------------------------
// Mipmaps

TEST_F(GLURender, Build2DMipmapsChecksItsData) {
  struct Case {
    const char *code, *expected;
  };
  const Case cases[] = {
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, GL::RGBA, GL::UNSIGNED_BYTE, 'x' * 16383)",
       "<ArgumentError: string length:16383>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, GL::RGBA, GL::UNSIGNED_BYTE, 'x' * 16384)", "0"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, 0x1234, GL::UNSIGNED_BYTE, 'x' * 16384)", "nil"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, GL::RGBA, GL::DOUBLE, 'x' * 16384)", "nil"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, GL::RGBA, GL::UNSIGNED_BYTE, [0] * 16384)",
       "<TypeError: type mismatch:Array>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 64, 64, GL::RGBA, GL::UNSIGNED_BYTE, nil)",
       "<TypeError: type mismatch:NilClass>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 2, 2, GL::RGB, GL::FLOAT, 'x' * 47)",
       "<ArgumentError: string length:47>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 2, 2, GL::RGB, GL::FLOAT, 'x' * 48)", "0"},
      // Rows of three-byte pixels are read tightly packed, whatever the unpack alignment.
      {"GL.PixelStorei(GL::UNPACK_ALIGNMENT, 8); GL.PixelStorei(GL::UNPACK_ROW_LENGTH, 9)\n"
       "r = GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 1, 3, GL::RGB, GL::UNSIGNED_BYTE, 'abcdefghi')\n"
       "r2 = GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 1, 3, GL::RGB, GL::UNSIGNED_BYTE, 'abcdefgh') rescue $!.message\n"
       "GL.PixelStorei(GL::UNPACK_ALIGNMENT, 4); GL.PixelStorei(GL::UNPACK_ROW_LENGTH, 0)\n"
       "[r, r2]",
       "[0, \"string length:8\"]"},
      // Bitmap data counted in bits, each row rounded up to whole bytes: 9 pixels take 2 bytes.
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 1, 9, 2, GL::COLOR_INDEX, GL::BITMAP, 'xxx')",
       "<ArgumentError: string length:3>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 1, 9, 2, GL::COLOR_INDEX, GL::BITMAP, 'xxxx')", "0"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 1, 8, 1, GL::COLOR_INDEX, GL::BITMAP, '')",
       "<ArgumentError: string length:0>"},
      // Sides below 1: GLU refuses them without reading.
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 0, 64, GL::RGBA, GL::UNSIGNED_BYTE, '') == GLU::INVALID_VALUE",
       "true"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, -4, 4, GL::RGBA, GL::UNSIGNED_BYTE, '') == GLU::INVALID_VALUE",
       "true"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 2**31 - 1, 2**31 - 1, GL::RGBA, GL::UNSIGNED_BYTE, 'x')",
       "<ArgumentError: string length:1>"},
      {"GLU.Build2DMipmaps(GL::TEXTURE_2D, 4, 'a', 1, GL::RGBA, GL::UNSIGNED_BYTE, 'x')",
       "<TypeError: no implicit conversion of String into Integer>"},
      // Between Begin and End OpenGL answers none of GLU's queries (GLU crashed on what its
      // variables held).
      {"GL.Begin(GL::POINTS)\n"
       "r = GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 5, 68, GL::LUMINANCE, GL::BITMAP, 'x' * 68)\n"
       "GL.End\n"
       "[r, GLU.ErrorString(r)]",
       "[100904, \"invalid operation\"]"},
      // Nor in the primitive of a COMPILE_AND_EXECUTE list, where some queries still answer.
      {"GL.NewList(2, GL::COMPILE_AND_EXECUTE); GL.Rectd(-0.9, 0.1, 0.7, -0.5); GL.Begin(GL::QUADS)\n"
       "GL.TexCoord3f(0.3, 64.0, -0.3)\n"
       "r = GLU.Build2DMipmaps(GL::TEXTURE_2D, 3, 5, 68, GL::LUMINANCE, GL::BITMAP, 'x' * 68)\n"
       "GL.End; GL.EndList; GL.DeleteLists(2, 1)\n"
       "r",
       "100904"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the scripts' unpack state is restored";
  glGetError();
}

// The uploaded levels hold the String's pixels: base level as given, the next one averaged.
TEST_F(GLURender, Build2DMipmapsUploadsEveryLevel) {
  ASSERT_EQ(run(R"(
    GL.BindTexture(GL::TEXTURE_2D, GL.GenTextures(1)[0])
    GLU.Build2DMipmaps(GL::TEXTURE_2D, GL::RGB, 3, 2, GL::RGB, GL::UNSIGNED_BYTE,
                       ([10, 20, 30] * 3 + [50, 60, 70] * 3).pack('C*')))"),
            "0");
  std::vector<GLubyte> level(64, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, level.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GLU scales a 3 x 2 image to the power of two below or above; every level is a mix of
  // the two row colours.
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_TRUE(width == 2 || width == 4) << width;
  EXPECT_GE(level[0], 10);
  EXPECT_LE(level[0], 50);
  GLint last_width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &last_width);
  EXPECT_EQ(last_width, width == 4 ? 1 : 0);
  EXPECT_EQ(run("GL.GetError"), "0");
}

TEST_F(GLURender, Strings) {
  EXPECT_EQ(run("GLU.GetString(GLU::VERSION)"), "\"1.3\"");
  EXPECT_EQ(run("GLU.GetString(GLU::EXTENSIONS).class"), "String");
  EXPECT_EQ(run("GLU.GetString(12345)"), "nil");
  EXPECT_EQ(run("GLU.ErrorString(GLU::INVALID_ENUM)"), "\"invalid enumerant\"");
  EXPECT_EQ(run("GLU.ErrorString(GLU::TESS_ERROR1)"), "\"gluTessBeginPolygon() must precede a gluTessEndPolygon()\"");
  EXPECT_EQ(run("GLU.ErrorString(12345)"), "nil");
}

}  // namespace
