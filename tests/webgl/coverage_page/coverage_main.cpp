// The GL coverage scenes in a browser: built with emscripten against the layer (which owns the
// gl* names there) and the browser's GL emulation, run in headless Chromium by
// run_coverage_page.js. Prints one line per scene, then the number of failures. Built with
// NIMBREL_COVERAGE_GLU and the GLU built for the browser, it draws GLU's scenes too.
#include <GL/gl.h>
#include <SDL/SDL.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "webgl/gl_functions.h"

#define GLF(name) gl##name
#include "../gl_coverage_scenes.inc"
#ifdef NIMBREL_COVERAGE_GLU
#include "../glu_coverage_scenes.inc"
#endif
#undef GLF

namespace {

std::string probe_failures(const std::vector<CoverageProbe> &probes) {
  std::string failures;
  for (const CoverageProbe &p : probes) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int c = 0; c < 3; ++c)
      if (std::abs(rgba[c] - p.rgb[c]) > 4) {
        failures += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + "): got " + std::to_string(rgba[0]) +
                    "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) + " expected " +
                    std::to_string(p.rgb[0]) + "," + std::to_string(p.rgb[1]) + "," + std::to_string(p.rgb[2]);
        break;
      }
  }
  return failures;
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(128, 128, 0, SDL_OPENGL)) {
    std::printf("gl-coverage: no window: %s\n", SDL_GetError());
    return 1;
  }
  int failed = 0;
  std::vector<CoverageScene> scenes = coverage_scenes();
#ifdef NIMBREL_COVERAGE_GLU
  scenes.insert(scenes.end(), glu_coverage_scenes().begin(), glu_coverage_scenes().end());
#endif
  for (const CoverageScene &scene : scenes) {
    coverage_setup();
    std::string failures = scene.draw();
    failures += probe_failures(scene.probes);
    if (!failures.empty()) ++failed;
    std::printf("gl-coverage: %s: %s\n", scene.name, failures.empty() ? "ok" : failures.c_str());
  }
  // What a browser cannot do reaches the handler (the engine's raises RuntimeError) and the
  // page goes on.
  nbgl::set_unavailable_handler([](const char *message) { throw std::runtime_error(message); });
  try {
    glAccum(GL_ACCUM, 1);
    std::printf("gl-coverage: Accum: no error\n");
    ++failed;
  } catch (const std::runtime_error &e) {
    std::printf("gl-coverage: Accum: ok (%s)\n", e.what());
  }
  std::printf("gl-coverage: done, %d failed\n", failed);
  return 0;
}
