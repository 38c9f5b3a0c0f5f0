// The kit's SpriteBatch against the same work done in C: each frame moves n sprites of 8 x 8
// pixels (bouncing off the screen's edges), fills the vertex and texture-coordinate arrays of
// their quads and draws them with one glDrawArrays, then waits for OpenGL to finish.
// Prints one line per measurement, "name" and the milliseconds per frame of each round;
// kit_bench.rb turns them into ratios.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include <SDL/SDL.h>
#include <GL/gl.h>

#include "interpreter.h"
#include "kit_path.h"
#include "rbogl.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSize = 8;
constexpr int kFrames = 20;
constexpr int kRounds = 7;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Sprites {
  std::vector<float> x, y, dx, dy;
  explicit Sprites(int n) : x(n), y(n), dx(n), dy(n) {
    unsigned seed = 1;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 10000 / 10000.0f; };
    for (int i = 0; i < n; ++i) {
      x[i] = next() * (kWidth - kSize);
      y[i] = next() * (kHeight - kSize);
      dx[i] = next() * 4 - 2;
      dy[i] = next() * 4 - 2;
    }
  }
};

double c_frame_ms(int n, GLuint texture) {
  static Sprites sprites(10000);
  std::vector<float> vertices(8 * n), coords(8 * n);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  double start = now();
  for (int frame = 0; frame < kFrames; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < n; ++i) {
      float &x = sprites.x[i], &y = sprites.y[i];
      if (x + sprites.dx[i] < 0 || x + sprites.dx[i] > kWidth - kSize) sprites.dx[i] = -sprites.dx[i];
      if (y + sprites.dy[i] < 0 || y + sprites.dy[i] > kHeight - kSize) sprites.dy[i] = -sprites.dy[i];
      x += sprites.dx[i];
      y += sprites.dy[i];
      const float quad[8] = {x, y, x + kSize, y, x + kSize, y + kSize, x, y + kSize};
      const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      for (int k = 0; k < 8; ++k) {
        vertices[8 * i + k] = quad[k];
        coords[8 * i + k] = uv[k];
      }
    }
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
    glDrawArrays(GL_QUADS, 0, 4 * n);
    glFinish();
  }
  double ms = (now() - start) * 1000 / kFrames;
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  return ms;
}

// The same frames written with the kit, as a game would write them.
const char kScript[] = R"(
  require 'nimbrel'
  class BenchSprite
    attr_reader :x, :y
    def initialize(random)
      @x = random.rand * (640 - 8)
      @y = random.rand * (480 - 8)
      @dx = random.rand * 4 - 2
      @dy = random.rand * 4 - 2
    end
    def move
      @dx = -@dx if @x + @dx < 0 || @x + @dx > 640 - 8
      @dy = -@dy if @y + @dy < 0 || @y + @dy > 480 - 8
      @x += @dx
      @y += @dy
    end
  end
  random = Random.new(1)
  $sprites = Array.new(10_000) { BenchSprite.new(random) }
  $batch = Nimbrel::SpriteBatch.new(Nimbrel::Texture.from_pixels("\xFF".b * 256, 8, 8, smooth: false))
  def kit_frame_ms(n, frames)
    sprites = $sprites.first(n)
    batch = $batch
    start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    frames.times do
      GL.Clear(GL::COLOR_BUFFER_BIT)
      batch.clear
      sprites.each do |s|
        s.move
        batch.add(s.x, s.y)
      end
      batch.draw
      GL.Finish
    end
    (Process.clock_gettime(Process::CLOCK_MONOTONIC) - start) * 1000 / frames
  end
)";

}  // namespace

int main(int argc, char **argv) {
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "kit_bench");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(kWidth, kHeight, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "kit_bench: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  Init_opengl();
  nb_add_kit_to_load_path();
  int state = 0;
  rb_eval_string_protect(kScript, &state);
  if (state) {
    rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
    std::fprintf(stderr, "kit_bench: script setup failed\n");
    return 1;
  }

  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<unsigned char> white(8 * 8 * 4, 255);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());

  const int counts[] = {1000, 10000};
  double ms[4][kRounds];
  char code[96];
  for (int round = 0; round < kRounds; ++round) {
    for (int c = 0; c < 2; ++c) {
      snprintf(code, sizeof code, "kit_frame_ms(%d, %d)", counts[c], kFrames);
      VALUE result = rb_eval_string_protect(code, &state);
      if (state) {
        rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
        return 1;
      }
      ms[2 * c][round] = NUM2DBL(result);
      ms[2 * c + 1][round] = c_frame_ms(counts[c], texture);
    }
  }
  const char *names[] = {"kit_1000", "c_1000", "kit_10000", "c_10000"};
  for (int m = 0; m < 4; ++m) {
    std::printf("%s", names[m]);
    for (int round = 0; round < kRounds; ++round) std::printf(" %.3f", ms[m][round]);
    std::printf("\n");
  }
  std::fflush(stdout);
  ruby_cleanup(0);
  return 0;
}
