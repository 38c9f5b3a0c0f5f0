// The browser GL layer compiled natively, drawing over the system's OpenGL (Mesa here): every
// coverage scene must leave the same pixels through the layer as through OpenGL itself. The
// same scenes run in a real browser through tests/webgl/coverage_page.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl_window.h"
#include "webgl/gl_functions.h"
#include "webgl/layer.h"

namespace system_gl {
#define GLF(name) gl##name
#include "../webgl/gl_coverage_scenes.inc"
#include "../webgl/glu_coverage_scenes.inc"
#undef GLF
}  // namespace system_gl

namespace layer_gl {
#define GLF(name) nbgl::name
#include "../webgl/gl_coverage_scenes.inc"
#undef GLF
}  // namespace layer_gl

namespace {

testing::Environment *const window = testing::AddGlobalTestEnvironment(new GLTestWindow(128, [] {}));

constexpr int kTolerance = 4;
constexpr GLfloat kWhite[4] = {1, 1, 1, 1};

std::string probe_failures(const char *through, const std::vector<system_gl::CoverageProbe> &probes) {
  std::string failures;
  for (const auto &p : probes) {
    const RGB got = window_pixel(p.x, p.y);
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - p.rgb[c]) > kTolerance) {
        failures += std::string(through) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): got " +
                    std::to_string(got[0]) + "," + std::to_string(got[1]) + "," + std::to_string(got[2]) +
                    " expected " + std::to_string(p.rgb[0]) + "," + std::to_string(p.rgb[1]) + "," +
                    std::to_string(p.rgb[2]) + "\n";
        break;
      }
  }
  return failures;
}

TEST(WebGLCoverage, EverySceneDrawsTheSameThroughTheLayerAsThroughOpenGL) {
  const auto &system_scenes = system_gl::coverage_scenes();
  const auto &layer_scenes = layer_gl::coverage_scenes();
  ASSERT_EQ(system_scenes.size(), layer_scenes.size());
  for (size_t i = 0; i < system_scenes.size(); ++i) {
    SCOPED_TRACE(system_scenes[i].name);
    system_gl::coverage_setup();
    EXPECT_EQ(system_scenes[i].draw(), "") << "through OpenGL";
    EXPECT_EQ(probe_failures("OpenGL", system_scenes[i].probes), "");

    nbgl::reset_layer();
    layer_gl::coverage_setup();
    EXPECT_EQ(layer_scenes[i].draw(), "") << "through the layer";
    // The probes are the same table in both copies of the scenes.
    EXPECT_EQ(probe_failures("the layer", system_scenes[i].probes), "");
  }
}

// GLU's NURBS scenes through the system's GLU and OpenGL: the pixels the browser's GLU must
// leave through the layer (tests/web/web_gl_test.rb runs them in the page).
TEST(WebGLCoverage, GLUScenesDrawTheirPixelsThroughOpenGL) {
  for (const auto &scene : system_gl::glu_coverage_scenes()) {
    SCOPED_TRACE(scene.name);
    system_gl::coverage_setup();
    EXPECT_EQ(scene.draw(), "");
    EXPECT_EQ(probe_failures("OpenGL", scene.probes), "");
  }
}

// Errors the layer reports as OpenGL would, where the layer keeps the state itself.
TEST(WebGLCoverage, LayerErrorsMatchOpenGL) {
  struct ErrorCase {
    const char *name;
    void (*system)();
    void (*layer)();
  };
  const ErrorCase cases[] = {
      {"End without Begin", [] { glEnd(); }, [] { nbgl::End(); }},
      {"PopAttrib on an empty stack", [] { glPopAttrib(); }, [] { nbgl::PopAttrib(); }},
      {"PopClientAttrib on an empty stack", [] { glPopClientAttrib(); }, [] { nbgl::PopClientAttrib(); }},
      {"EndList with no list", [] { glEndList(); }, [] { nbgl::EndList(); }},
      {"NewList of list 0", [] { glNewList(0, GL_COMPILE); }, [] { nbgl::NewList(0, GL_COMPILE); }},
      {"Begin of no mode", [] { glBegin(0x20); }, [] { nbgl::Begin(0x20); }},
      {"a query between Begin and End",
       [] {
         GLint v;
         glBegin(GL_POINTS);
         glGetIntegerv(GL_LIST_MODE, &v);
         glEnd();
       },
       [] {
         GLint v;
         nbgl::Begin(GL_POINTS);
         nbgl::GetIntegerv(GL_LIST_MODE, &v);
         nbgl::End();
       }},
      {"Enable of no capability", [] { glEnable(GL_TRIANGLES); }, [] { nbgl::Enable(GL_TRIANGLES); }},
      {"Lightfv of no light", [] { glLightfv(GL_LIGHT0 + 8, GL_DIFFUSE, kWhite); },
       [] { nbgl::Lightfv(GL_LIGHT0 + 8, GL_DIFFUSE, kWhite); }},
      {"MapGrid1f of no segments", [] { glMapGrid1f(0, 0, 1); }, [] { nbgl::MapGrid1f(0, 0, 1); }},
      // The browser's GL would end the page over these two; the layer refuses them as OpenGL does.
      {"MatrixMode of no mode", [] { glMatrixMode(GL_TEXTURE_2D); }, [] { nbgl::MatrixMode(GL_TEXTURE_2D); }},
      {"TexEnvi of no mode", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_LINE); },
       [] { nbgl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_LINE); }},
  };
  for (const ErrorCase &c : cases) {
    while (glGetError() != GL_NO_ERROR) {
    }
    nbgl::reset_layer();
    c.system();
    const GLenum expected = glGetError();
    c.layer();
    EXPECT_EQ(nbgl::GetError(), expected) << c.name;
    EXPECT_NE(expected, static_cast<GLenum>(GL_NO_ERROR)) << c.name;
  }
}

// What a browser cannot do reaches the installed handler with the function's name and why; the
// browser engine's handler raises RuntimeError with this message.
TEST(WebGLCoverage, UnavailableFunctionsReachTheHandler) {
  nbgl::set_unavailable_handler([](const char *message) { throw std::runtime_error(message); });
  struct Case {
    void (*call)();
    const char *message;
  };
  const Case cases[] = {
      {[] { nbgl::Accum(GL_ACCUM, 1); }, "GL.Accum: not available in a browser (WebGL has no accumulation buffer)"},
      {[] { nbgl::RenderMode(GL_SELECT); },
       "GL.RenderMode: not available in a browser (WebGL has no selection or feedback mode)"},
      {[] { nbgl::CopyPixels(0, 0, 1, 1, GL_DEPTH); },
       "GL.CopyPixels: not available in a browser (WebGL cannot copy depth or stencil pixels)"},
      {[] { nbgl::LineStipple(1, 0xF0F0); }, "GL.LineStipple: not available in a browser (WebGL has no line stipple)"},
  };
  for (const Case &c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no raise for " << c.message;
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A raise while a list compiles leaves the list compiling, and recording afterwards.
  const GLuint list = nbgl::GenLists(1);
  nbgl::NewList(list, GL_COMPILE);
  EXPECT_THROW(nbgl::BindTexture(GL_TEXTURE_1D, 1), std::runtime_error);
  nbgl::Color3f(0, 1, 0);
  nbgl::EndList();
  nbgl::Color3f(1, 0, 0);
  nbgl::CallList(list);
  GLfloat color[4];
  nbgl::GetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_EQ(color[1], 1.0f) << "the Color3f after the raise was recorded";
  nbgl::DeleteLists(list, 1);
  // What still works of those functions goes on working.
  EXPECT_EQ(nbgl::RenderMode(GL_RENDER), 0);
  nbgl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  EXPECT_EQ(nbgl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
  nbgl::set_unavailable_handler(nullptr);
}

}  // namespace
