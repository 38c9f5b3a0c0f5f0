// The bulk-data functions against a real OpenGL context: an SDL window of the test's own, drawn
// with plain OpenGL calls, the binding's functions called directly.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <set>
#include <string>

#include "gl_bounds.h"
#include "ogl_data.h"
#include "ruby_eval.h"

namespace {

// Checks the binding's bulk-data functions against a live 64x64 OpenGL window. The environment
// object opens the window and sets up the GL module before the first test runs. The pixel tests
// then paint a known pattern and compare it with the String that gl_ReadPixels returns, while the
// array test hands vertex data to the binding and asks gl_ArrayElement which indices it accepts.
// The tests share one context, so pixel-store settings, enabled arrays and pending OpenGL errors
// carry over from one to the next unless they are put back.
class GlWindow : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(64, 64, 0, SDL_OPENGL), nullptr) << SDL_GetError();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with the origin at the bottom left, so painted positions and
    // glReadPixels coordinates agree.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Init_opengl();  // the GL module, and the slots registered with the collector
  }
  // SDL stays up until exit, as in the engine: quitting would unload the GL driver before the
  // leak check, whose suppressions name the driver's module.
};

// The initialiser runs before main, which puts the environment in place before the tests start.
// GoogleTest owns the object and deletes it.
testing::Environment *const window = testing::AddGlobalTestEnvironment(new GlWindow);

// The explicit length keeps zero bytes, which pixel data may hold anywhere.
std::string bytes_of(VALUE string) { return std::string(RSTRING_PTR(string), RSTRING_LEN(string)); }

// Paints pixel (x, y) with an RGB colour derived from its position.
void paint_pattern(int width, int height) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_POINTS);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixel (1, 0) gets 11, 2, 200. A channel fits its byte up to coordinate 25 (251 and 252);
      // beyond that the cast wraps.
      glColor3ub(static_cast<GLubyte>(10 * x + 1), static_cast<GLubyte>(10 * y + 2), 200);
      // The half-unit offset puts the point on the pixel's centre, so rounding cannot move it to a
      // neighbour.
      glVertex2f(x + 0.5f, y + 0.5f);
    }
  glEnd();
  glFinish();
}

// Builds the bytes in the order glReadPixels delivers them, bottom row first and three bytes a
// pixel, with no padding between rows. It must use the same colour formula as paint_pattern.
std::string expected_pattern(int width, int height) {
  std::string bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bytes += static_cast<char>(10 * x + 1);
      bytes += static_cast<char>(10 * y + 2);
      bytes += static_cast<char>(200);
    }
  return bytes;
}

// Calls the native function as Ruby would, with every argument boxed as a Fixnum; nil stands in
// for the receiver.
VALUE read_pixels(int x, int y, int width, int height, GLenum format, GLenum type) {
  return gl_ReadPixels(Qnil, INT2FIX(x), INT2FIX(y), INT2FIX(width), INT2FIX(height),
                       INT2FIX(format), INT2FIX(type));
}

TEST(GlDataPixels, OddWidthRgbRowsArriveTightlyPackedAtAnyPackAlignment) {
  paint_pattern(3, 3);
  // A row of three RGB pixels is 9 bytes, which alignment 4 would pad to 12 and alignment 8 to 16.
  // The result must be the same 27 bytes each time.
  for (GLint alignment : {4, 1, 8}) {
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    VALUE pixels = read_pixels(0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(RB_TYPE_P(pixels, T_STRING));
    EXPECT_EQ(bytes_of(pixels), expected_pattern(3, 3)) << "alignment " << alignment;
    GLint after = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &after);
    EXPECT_EQ(after, alignment) << "the script's own setting is restored";
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

TEST(GlDataPixels, RowLengthAndSkipsOfTheScriptDoNotMoveTheWrites) {
  paint_pattern(3, 3);
  // At alignment 4 a 50-pixel RGB row takes 152 bytes, so if these settings applied, the first
  // byte would land at 9 * 152 + 7 * 3 = 1389, far past a 27-byte String.
  glPixelStorei(GL_PACK_ROW_LENGTH, 50);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 7);
  glPixelStorei(GL_PACK_SKIP_ROWS, 9);
  VALUE pixels = read_pixels(0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE);
  EXPECT_EQ(bytes_of(pixels), expected_pattern(3, 3));
  GLint row_length = 0, skip_pixels = 0, skip_rows = 0;
  glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
  EXPECT_EQ(row_length, 50);
  EXPECT_EQ(skip_pixels, 7);
  EXPECT_EQ(skip_rows, 9);
  // Zero is the default of all three; later tests in this context rely on it.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
}

TEST(GlDataPixels, ResultSizesByFormatAndType) {
  paint_pattern(2, 2);
  struct Case {
    int width, height;
    GLenum format, type;
    // Pixels times components times component size: 2x2 RGBA floats make 4 * 4 * 4 = 64. Bitmap
    // rows round up to whole bytes, so 9 pixels take 2 bytes and two rows take 4.
    long bytes;
  } cases[] = {
      {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 16}, {2, 2, GL_RGBA, GL_FLOAT, 64},
      {3, 3, GL_RGB, GL_UNSIGNED_BYTE, 27},  {5, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, 5},
      {3, 2, GL_RED, GL_UNSIGNED_SHORT, 12}, {9, 2, GL_COLOR_INDEX, GL_BITMAP, 4},
      {0, 4, GL_RGBA, GL_UNSIGNED_BYTE, 0},
  };
  for (const Case &c : cases) {
    VALUE pixels = read_pixels(0, 0, c.width, c.height, c.format, c.type);
    ASSERT_TRUE(RB_TYPE_P(pixels, T_STRING));
    EXPECT_EQ(RSTRING_LEN(pixels), c.bytes) << c.width << "x" << c.height << " 0x" << std::hex
                                            << c.format << " 0x" << c.type;
  }
  const std::string rgba = bytes_of(read_pixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE));
  EXPECT_EQ(rgba.substr(0, 4), std::string("\x01\x02\xC8\xFF", 4)) << "bottom-left pixel first";
  // Bytes 4 to 7 are pixel (1, 0) and bytes 8 to 11 are pixel (0, 1), which shows that x advances
  // before y. Alpha is 255 because glColor3ub sets it to full.
  EXPECT_EQ(rgba.substr(4, 4), std::string("\x0B\x02\xC8\xFF", 4));
  EXPECT_EQ(rgba.substr(8, 4), std::string("\x01\x0C\xC8\xFF", 4));
  // Colour-index reads are an error in an RGBA window; the loop empties the error flags so that a
  // later test does not pick them up.
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST(GlDataPixels, UnsupportedFormatOrTypeGivesNil) {
  EXPECT_EQ(read_pixels(0, 0, 2, 2, 0x80E1, GL_UNSIGNED_BYTE), Qnil);
  EXPECT_EQ(read_pixels(0, 0, 2, 2, GL_RGBA, GL_DOUBLE), Qnil);
}

TEST(GlDataPixels, PixelsOutsideTheWindowReadAsZeroNotOldMemory) {
  paint_pattern(2, 2);
  // Only columns 62 and 63 lie inside the window, so the last two pixels, bytes 6 to 11, have no
  // source.
  VALUE pixels = read_pixels(62, 0, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
  const std::string bytes = bytes_of(pixels);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(6), std::string(6, '\0'));
}

TEST(GlDataPixels, NegativeSizes) {
  std::string message;
  // One negative side makes the byte count negative: -2 * 2 * 4 = -16.
  EXPECT_EQ(ruby_raise_of([] { read_pixels(0, 0, -2, 2, GL_RGBA, GL_UNSIGNED_BYTE); }, &message),
            "ArgumentError");
  EXPECT_NE(message.find("negative string size"), std::string::npos) << message;
  // Both sides negative: OpenGL refuses the call and writes nothing into the String.
  VALUE pixels = read_pixels(0, 0, -1, -1, GL_RGBA, GL_UNSIGNED_BYTE);
  // The two signs cancel, -1 * -1 * 4 = 4, so a String is made and the refusal comes from OpenGL
  // instead.
  EXPECT_EQ(RSTRING_LEN(pixels), 4);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
  // This asks for 2^36 bytes, a product that would wrap to 0 in 32-bit arithmetic.
  EXPECT_EQ(ruby_raise_of([] { read_pixels(0, 0, 65536, 65536, GL_RGBA, GL_FLOAT); }, &message),
            "ArgumentError")
      << "a size beyond what a String can hold";
}

TEST(GlDataPixels, ArgumentsConvertInOrder) {
  std::string message;
  // Both x and y are of the wrong type, so the class named in the message tells which was
  // converted first.
  EXPECT_EQ(ruby_raise_of(
                [] {
                  gl_ReadPixels(Qnil, rb_str_new_cstr("x"), Qnil, INT2FIX(1), INT2FIX(1),
                                INT2FIX(GL_RGBA), INT2FIX(GL_UNSIGNED_BYTE));
                },
                &message),
            "TypeError");
  EXPECT_NE(message.find("String"), std::string::npos) << "the first argument is reported: " << message;
}

VALUE str(const std::string &bytes) { return rb_str_new(bytes.data(), static_cast<long>(bytes.size())); }

// Returns an empty string if the call is accepted, otherwise the exception's class and message.
// The exception is caught before glEnd, so the Begin is closed either way.
std::string array_element_error(GLint index) {
  std::string message;
  glBegin(GL_POINTS);
  const std::string error = ruby_raise_of([index] { gl_ArrayElement(Qnil, INT2FIX(index)); }, &message);
  glEnd();
  return error.empty() ? "" : error + ": " + message;
}

// Client-array changes made outside the array functions (an array enabled through glEnable, a
// popped client attribute) reach ArrayElement's check once gl_client_arrays_changed is told.
TEST(GlDataArrays, ArrayElementChecksStateChangedElsewhereOnceTold) {
  // Three vertices of two floats fill 24 bytes. Index 2 uses bytes 16 to 23, while index 3 would
  // need bytes up to 31.
  const float triangle[] = {0, 0, 40, 0, 0, 40};
  gl_VertexPointer(Qnil, INT2FIX(2), INT2FIX(GL_FLOAT), INT2FIX(0),
                   str(std::string(reinterpret_cast<const char *>(triangle), sizeof triangle)));
  gl_EnableClientState(Qnil, INT2FIX(GL_VERTEX_ARRAY));
  EXPECT_EQ(array_element_error(2), "");
  EXPECT_EQ(array_element_error(3), "ArgumentError: vertex array too short for index 3");

  glEnable(GL_COLOR_ARRAY);
  gl_client_cap_changed(GL_COLOR_ARRAY);
  EXPECT_EQ(array_element_error(0), "ArgumentError: color array holds no String");
  glDisable(GL_COLOR_ARRAY);
  gl_client_cap_changed(GL_COLOR_ARRAY);
  glEnable(0x8457);  // fog coordinates: no script function gives them data
  gl_client_cap_changed(0x8457);
  EXPECT_EQ(array_element_error(0), "ArgumentError: fog coordinate array holds no String");
  glDisable(0x8457);
  gl_client_cap_changed(0x8457);
  EXPECT_EQ(array_element_error(0), "");

  // The push saves the pointer into the triangle's String, the next call replaces that String in
  // the binding, and the pop brings back the old pointer alone.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  gl_VertexPointer(Qnil, INT2FIX(2), INT2FIX(GL_FLOAT), INT2FIX(0), str(std::string(64, '\0')));
  glPopClientAttrib();
  gl_client_arrays_changed();
  EXPECT_EQ(array_element_error(0), "ArgumentError: vertex array holds no String")
      << "the restored pointer is into a String the binding no longer holds";
  gl_DisableClientState(Qnil, INT2FIX(GL_VERTEX_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// Every pixel-store parameter this OpenGL takes is one of OpenGL 1.1's twelve, which every
// transfer of the module sets for itself, or one PixelStore refuses.
TEST(GlDataPixels, EveryPixelStoreParameterTheDriverTakesIsCoveredOrRefused) {
  const std::set<GLenum> opengl_1_1 = {
      GL_PACK_SWAP_BYTES,   GL_PACK_LSB_FIRST,   GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,
      GL_PACK_SKIP_PIXELS,  GL_PACK_ALIGNMENT,   GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
      GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
  // Errors left from before would be blamed on the first parameters of the sweep.
  while (glGetError() != GL_NO_ERROR) {
  }
  int taken = 0;
  for (GLenum pname = 0; pname < 0x10000; ++pname) {
    // 0 is the default of every parameter but the alignments, which refuse it.
    glPixelStorei(pname, 0);
    // Only this error means that the parameter is unknown. An alignment answers 0 with
    // GL_INVALID_VALUE and so still counts as taken.
    if (glGetError() == GL_INVALID_ENUM) continue;
    ++taken;
    EXPECT_TRUE(opengl_1_1.count(pname) || gl_bounds::pixel_store_parameter_refused(pname))
        << "pixel-store parameter 0x" << std::hex << pname;
  }
  // Without a minimum, a sweep that recognised nothing would pass.
  EXPECT_GE(taken, 12);
  std::string message;
  EXPECT_EQ(ruby_raise_of([] { rb_eval_string("GL.PixelStorei(0x806E, 10_000_000)"); }, &message),
            "ArgumentError");
  EXPECT_EQ(message, "pixel-store parameter 0x806E is not supported");
}

}  // namespace
