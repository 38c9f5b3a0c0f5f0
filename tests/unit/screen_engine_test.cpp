// The screen and display functions as the engine runs them: a game directory whose
// "ruby/execute.rb" opens a screen is started through Start_Nimbrel, then OpenGL and SDL state
// is read back directly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "NB_screen.h"
#include "ruby_eval.h"
#include "screen_engine_start.h"

// Runs scripts against one live engine and checks the results through OpenGL and SDL calls. The
// engine is started once for the whole suite, because the start registers constants and can't be
// repeated in a process. Every test therefore shares the same window, OpenGL state, gamma ramp and
// Ruby globals; each begins by opening a 64 by 48 screen, but state that reopening leaves alone
// carries over, so a test that changes it puts it back.
class ScreenEngine : public testing::Test {
 protected:
  static void SetUpTestSuite() { game_dir_ = start_engine_with("NB.open_screen(64, 48, :depth => 24)\n"); }

  // The start made the game directory the working directory, so the process steps out of it before
  // it is deleted.
  static void TearDownTestSuite() {
    fs::current_path("/");
    fs::remove_all(game_dir_);
  }

  // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
  // on.
  static void run(const std::string &code) { ASSERT_EQ(ruby_error_of(code.c_str()), "") << code; }

  static void open_screen(int w, int h) {
    run("NB.open_screen(" + std::to_string(w) + ", " + std::to_string(h) + ")");
    ASSERT_EQ(NB_SCREEN_W, w);
    ASSERT_EQ(NB_SCREEN_H, h);
  }

  static std::vector<double> matrix(GLenum which) {
    std::vector<double> m(16);
    glGetDoublev(which, m.data());
    return m;
  }

  // gluOrtho2D(0, w, 0, h) in OpenGL's column order.
  static std::vector<double> ortho(double w, double h) {
    // For a width of 64 the scale is 2/64 = 0.03125 and the shift -1, so x = 0 maps to -1 and x =
    // 64 to 1. The shifts are elements 12 and 13, since columns are stored one after another.
    return {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  }

  // OpenGL counts y from the bottom row, so (0, 0) is the bottom-left pixel.
  static std::vector<unsigned char> pixel(int x, int y) {
    std::vector<unsigned char> rgba(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  static fs::path game_dir_;
};
fs::path ScreenEngine::game_dir_;

// OpenGL keeps its matrices in single precision.
static void expect_matrix(const std::vector<double> &actual, const std::vector<double> &expected) {
  // Values such as 2/60 have no exact single-precision form, hence a tolerance and not equality.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "element " << i;
}

TEST_F(ScreenEngine, ProjectionIsOnePixelPerUnitFromTheBottomLeft) {
  open_screen(64, 48);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  expect_matrix(matrix(GL_PROJECTION_MATRIX), ortho(64, 48));
  expect_matrix(matrix(GL_MODELVIEW_MATRIX), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST_F(ScreenEngine, CornerPointsLandOnCornerPixels) {
  open_screen(64, 48);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 0, 0);
  glBegin(GL_POINTS);
  glVertex2i(0, 0);
  glVertex2i(63, 47);
  glEnd();
  std::vector<unsigned char> rgba(64 * 48 * 4);
  glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (rgba[(y * 64 + x) * 4] == 255) lit.emplace_back(x, y);
  // Rows are scanned from the bottom up, so (0, 0) is found first. Pixel (63, 47) is the last one,
  // at byte (47 * 64 + 63) * 4 = 12284. A projection off by one pixel would move a point or push
  // it out of the window.
  std::vector<std::pair<int, int>> corners{{0, 0}, {63, 47}};
  EXPECT_EQ(lit, corners);
}

TEST_F(ScreenEngine, ReopeningSetsOnlyTheProjection) {
  open_screen(64, 48);
  // Three marks are left for the reopening to meet: a shift in the modelview matrix, an odd
  // viewport and the texture matrix mode. The first two must survive; the mode must come back as
  // modelview.
  glTranslated(5, 6, 0);
  glViewport(1, 2, 30, 20);
  glMatrixMode(GL_TEXTURE);
  open_screen(80, 60);
  GLint mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(mode, GL_MODELVIEW);
  expect_matrix(matrix(GL_PROJECTION_MATRIX), ortho(80, 60));
  expect_matrix(matrix(GL_MODELVIEW_MATRIX), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1});
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 20}));
  // Reopening resets neither the modelview matrix nor the viewport, so the test does it. The
  // matrix mode was just checked to be modelview, which is the matrix this call clears.
  glLoadIdentity();
  glViewport(0, 0, 80, 60);
}

TEST_F(ScreenEngine, OnlyFalseHidesTheCursorOrReleasesTheInput) {
  open_screen(64, 48);
  struct Case {
    const char *value;
    int shown;
    SDL_GrabMode grab;
  };
  // nil counts as false in a Ruby condition, yet here it shows the cursor and grabs the input like
  // 0 and true. The false cases in between switch both off again, so nil and 0 each have to cause
  // a real change.
  for (const Case &c : {Case{"false", 0, SDL_GRAB_OFF}, Case{"nil", 1, SDL_GRAB_ON},
                        Case{"false", 0, SDL_GRAB_OFF}, Case{"0", 1, SDL_GRAB_ON},
                        Case{"true", 1, SDL_GRAB_ON}, Case{"false", 0, SDL_GRAB_OFF}}) {
    VALUE result = Qtrue;
    std::string code = std::string("NB.show_mouse = ") + c.value + "; NB.grab_mouse = " + c.value;
    ASSERT_EQ(ruby_error_of(code.c_str(), &result), "");
    // The query values read the state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.shown) << c.value;
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), c.grab) << c.value;
  }
  // The last case left the cursor hidden.
  run("NB.show_mouse = true");
  VALUE result = Qtrue;
  ASSERT_EQ(ruby_error_of("NB.send(:swap_buffers)", &result), "");
  EXPECT_EQ(result, Qnil);
}

TEST_F(ScreenEngine, GammaRampsReachSdlChannelByChannel) {
  open_screen(64, 48);
  // Three different ramps, each entry packed in the machine's order; the green one is read
  // from an odd offset of a longer string.
  run("$ramps = [0, 1, 2].map { |c| (0...256).map { |i| i * 256 + c }.pack('S*') }");
  VALUE result = Qnil;
  ASSERT_EQ(ruby_error_of("NB.set_gamma($ramps[0], ('x' + $ramps[1] + 'tail')[1, 512], $ramps[2] + 'more')",
                          &result),
            "");
  // The answer of an accepted call is false, not nil or true.
  EXPECT_EQ(result, Qfalse);
  Uint16 ramps[3][256];
  ASSERT_EQ(SDL_GetGammaRamp(ramps[0], ramps[1], ramps[2]), 0);
  // The high byte holds the entry and the low byte the channel, so swapped bytes and swapped
  // channels both show: entry 3 of the third ramp is 3 * 256 + 2 = 770.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ramps[c][i], i * 256 + c) << "channel " << c << " entry " << i;

  struct Case {
    const char *call;
    const char *error;
  };
  // A ramp needs 256 entries of 2 bytes, so 511 bytes is one short. The fault sits in the last
  // argument here, after two good ramps, to show that nothing is applied until all three are
  // accepted.
  for (const Case &c : {Case{"NB.set_gamma($ramps[0], $ramps[1], $ramps[2][0, 511])", "ArgumentError"},
                        Case{"NB.set_gamma('', $ramps[1], $ramps[2])", "ArgumentError"},
                        Case{"NB.set_gamma($ramps[0], nil, $ramps[2])", "TypeError"},
                        Case{"NB.set_gamma($ramps[0], $ramps[1], 512)", "TypeError"},
                        Case{"NB.set_gamma($ramps[0], $ramps[1])", "ArgumentError"}}) {
    EXPECT_EQ(ruby_error_of(c.call), c.error) << c.call;
  }
  // A refused ramp leaves the applied one in place.
  ASSERT_EQ(SDL_GetGammaRamp(ramps[0], ramps[1], ramps[2]), 0);
  EXPECT_EQ(ramps[2][255], 255 * 256 + 2);
  // Puts an even ramp back, from 0 up to 255 * 257 = 65535, since the ramp outlasts this test.
  run("linear = (0...256).map { |i| i * 257 }.pack('S*'); NB.set_gamma(linear, linear, linear)");
}

TEST_F(ScreenEngine, ClearScreenClearsOnlyTheColourBuffer) {
  open_screen(64, 48);
  // Fills the depth buffer with 0.25, then sets the clear value to 1.0. If clear_screen touched
  // depth as well, the read below would give 1.0.
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  run("NB.clear_color(1, 0.5, 0, 1.0); NB.clear_screen");
  std::vector<unsigned char> rgba = pixel(10, 10);
  EXPECT_EQ(rgba[0], 255);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(rgba[1], 128, 1);
  EXPECT_EQ(rgba[2], 0);
  GLfloat depth = 0;
  glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25, 1e-3);
}

TEST_F(ScreenEngine, BadClearColourLeavesTheColourUnchanged) {
  open_screen(64, 48);
  run("NB.clear_color(0.25, 0.5, 0.75, 1)");
  struct Case {
    const char *call;
    const char *error;
  };
  // The '1' comes after three good numbers, so the colour stays whole only if every argument is
  // converted before OpenGL is called.
  for (const Case &c : {Case{"NB.clear_color(nil, 0, 0, 0)", "TypeError"},
                        Case{"NB.clear_color(0, 0, 0, '1')", "TypeError"},
                        Case{"NB.clear_color(0, 0, 0)", "ArgumentError"}}) {
    EXPECT_EQ(ruby_error_of(c.call), c.error) << c.call;
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    // These fractions are exact in binary, so they can be compared for equality.
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
  }
  // Values that convert to Float are accepted, and the result is nil.
  VALUE result = Qtrue;
  ASSERT_EQ(ruby_error_of("NB.clear_color(Rational(1, 4), 2**70, -1, 0.5)", &result), "");
  EXPECT_EQ(result, Qnil);
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  // Only red is compared, because 2**70 and -1 lie outside 0 to 1 and OpenGL may clamp them.
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
}
