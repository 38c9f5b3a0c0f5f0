// A window of the test's own with an OpenGL context, for unit tests that draw through the
// script modules and read the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <GL/gl.h>

#include <array>

class GLTestWindow : public testing::Environment {
 public:
  // `register_modules` registers the script modules the tests use, once the context exists.
  GLTestWindow(int size, void (*register_modules)()) : size_(size), register_(register_modules) {}
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ASSERT_NE(SDL_SetVideoMode(size_, size_, 0, SDL_OPENGL), nullptr) << SDL_GetError();
    register_();
  }
  // The window stays open until the process ends: SDL_Quit would unload the OpenGL driver,
  // whose per-process allocations would then be reported as leaks of an unknown module.

 private:
  int size_;
  void (*register_)();
};

using RGB = std::array<int, 3>;

// The colour of one pixel of the window.
inline RGB window_pixel(int x, int y) {
  GLubyte rgba[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return {rgba[0], rgba[1], rgba[2]};
}
