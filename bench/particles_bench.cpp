// The particle bench: an emitter of n particles at most, n / 2 thrown a second for 2 seconds
// each (so n live once it is full), moved, aged and drawn by Nimbrel::Particles each frame,
// then the frame presented (glFinish, then the buffer swap), with the settings of LÖVE's side
// (bench/love_particles): an 8 x 8 white texture, speeds 20 to 100 every way, gravity 30
// downwards, three colours and two sizes over a life, alpha blending. Filled for 2.5 seconds
// of updates before it is measured.
//   particles_N         update, draw and present
//   particles_update_N  the update alone
//   particles_alive_N   the particles alive when measured
// Usage: particles_bench ROUNDS COUNT...; prints one line per measurement with the process's CPU
// milliseconds per frame of each round (all threads: the software renderer draws on threads of
// its own). particles_bench.rb turns them into figures.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <GL/gl.h>

#include "interpreter.h"
#include "kit.h"
#include "kit_path.h"
#include "rbogl.h"
#include "bench_script.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void present() {
  glFinish();
  SDL_GL_SwapBuffers();
}

VALUE script_present(VALUE) {
  present();
  return Qnil;
}

const char kScript[] = R"(
  require 'nimbrel'
  $texture = Nimbrel::Texture.from_pixels("\xFF".b * 256, 8, 8)
  $systems = {}
  DT = 1.0 / 60

  def system_of(n)
    $systems[n] ||= Nimbrel::Particles.new($texture, max: n, x: 320, y: 240, rate: n / 2.0, lifetime: 2,
                                           speed: 20..100, spread: 360, gravity: [0, -30],
                                           colors: [[1, 0.8, 0.3, 1], [1, 0.4, 0.1, 0.7], [0.5, 0.1, 0.1, 0]],
                                           sizes: [1, 0.5]).tap { |p| 150.times { p.update(DT) } }
  end

  def frames_for(n) = n <= 1000 ? 60 : 30

  def particles_ms(n, draw)
    particles = system_of(n)
    frames = frames_for(n)
    start = Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID)
    frames.times do
      particles.update(DT)
      next unless draw
      GL.Clear(GL::COLOR_BUFFER_BIT)
      particles.draw
      bench_present
    end
    (Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID) - start) * 1000 / frames
  end
)";

}  // namespace

int main(int argc, char **argv) {
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "particles_bench", nb_jit_wanted_here());
  if (argc < 3) {
    std::fprintf(stderr, "usage: particles_bench ROUNDS COUNT...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(kWidth, kHeight, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "particles_bench: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  Init_opengl();
  Init_kit();
  rb_define_global_function("bench_present", RUBY_METHOD_FUNC(script_present), 0);
  nb_add_kit_to_load_path();
  int state = 0;
  rb_eval_string_protect(kScript, &state);
  if (state) {
    rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
    std::fprintf(stderr, "particles_bench: script setup failed\n");
    return 1;
  }

  std::map<std::string, std::vector<double>> ms;
  char code[96];
  for (int round = 0; round < rounds; ++round) {
    for (int n : counts) {
      const std::string suffix = "_" + std::to_string(n);
      snprintf(code, sizeof code, "particles_ms(%d, true)", n);
      ms["particles" + suffix].push_back(bench_script_number(code));
      snprintf(code, sizeof code, "particles_ms(%d, false)", n);
      ms["particles_update" + suffix].push_back(bench_script_number(code));
      snprintf(code, sizeof code, "system_of(%d).count.to_f", n);
      ms["particles_alive" + suffix].push_back(bench_script_number(code));
    }
  }
  for (const auto &[name, values] : ms) {
    std::printf("%s", name.c_str());
    for (double value : values) std::printf(" %.3f", value);
    std::printf("\n");
  }
  std::fflush(stdout);
  ruby_cleanup(0);
  return 0;
}
