// The bunnymark: each frame moves n sprites of 8 x 8 pixels in script (bouncing off the
// window's edges, their alpha fading), draws them and presents the frame (glFinish, then the
// buffer swap). The kit's ways of drawing them against the same arrays filled and drawn from C:
//   c, c_tinted      the vertex (and colour) arrays filled in C, one glDrawArrays
//   batch, tinted    Nimbrel::SpriteBatch, untinted and each sprite with its own colour
//   texture          Nimbrel::Texture#draw for each sprite
//   move, add, tinted_add   parts of a batch frame, for where its time goes: the moving alone,
//                    and moving plus adding without drawing
//   scene            200 turning sprites, 5,000 fading particles and a line of text
// Usage: kit_bench ROUNDS COUNT... [scene]; prints one line per measurement: "name_count" and
// the process's CPU milliseconds per frame of each round (all threads: the software
// renderer draws on threads of its own), then the JIT's code size and the peak memory.
// kit_bench.rb turns them into figures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int kWidth = 640, kHeight = 480, kSize = 8;

// The process's CPU time, all threads: on a shared machine wall time also counts the other
// processes' turns.
double now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int frames_for(int n) { return n <= 1000 ? 60 : n <= 10000 ? 20 : 8; }

void present() {
  glFinish();
  SDL_GL_SwapBuffers();
}

VALUE script_present(VALUE) {
  present();
  return Qnil;
}

struct Sprites {
  std::vector<float> x, y, dx, dy, alpha;
  explicit Sprites(int n) : x(n), y(n), dx(n), dy(n), alpha(n) {
    unsigned seed = 1;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 10000 / 10000.0f; };
    for (int i = 0; i < n; ++i) {
      x[i] = next() * (kWidth - kSize);
      y[i] = next() * (kHeight - kSize);
      dx[i] = next() * 4 - 2;
      dy[i] = next() * 4 - 2;
      alpha[i] = next();
    }
  }
};

double c_frame_ms(int n, GLuint texture, bool tinted) {
  static Sprites sprites(50000);
  std::vector<float> vertices(8 * n), coords(8 * n);
  std::vector<unsigned char> colors(16 * n);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (tinted) glEnableClientState(GL_COLOR_ARRAY);
  else glColor4ub(255, 255, 255, 255);
  const int frames = frames_for(n);
  double start = now();
  for (int frame = 0; frame < frames; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < n; ++i) {
      float &x = sprites.x[i], &y = sprites.y[i];
      if (x + sprites.dx[i] < 0 || x + sprites.dx[i] > kWidth - kSize) sprites.dx[i] = -sprites.dx[i];
      if (y + sprites.dy[i] < 0 || y + sprites.dy[i] > kHeight - kSize) sprites.dy[i] = -sprites.dy[i];
      x += sprites.dx[i];
      y += sprites.dy[i];
      sprites.alpha[i] -= 0.01f;
      if (sprites.alpha[i] < 0) sprites.alpha[i] = 1;
      const float quad[8] = {x, y, x + kSize, y, x + kSize, y + kSize, x, y + kSize};
      const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      for (int k = 0; k < 8; ++k) {
        vertices[8 * i + k] = quad[k];
        coords[8 * i + k] = uv[k];
      }
      if (tinted) {
        const float a = sprites.alpha[i];
        const unsigned char rgba[4] = {static_cast<unsigned char>(255 * a + 0.5f),
                                       static_cast<unsigned char>(204 * a + 0.5f),
                                       static_cast<unsigned char>(102 * a + 0.5f),
                                       static_cast<unsigned char>(255 * a + 0.5f)};
        for (int k = 0; k < 16; ++k) colors[16 * i + k] = rgba[k % 4];
      }
    }
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
    if (tinted) glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
    glDrawArrays(GL_QUADS, 0, 4 * n);
    present();
  }
  double ms = (now() - start) * 1000 / frames;
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  return ms;
}

// The same frames written with the kit, as a game would write them.
const char kScript[] = R"(
  require 'nimbrel'
  class BenchSprite
    attr_reader :x, :y, :alpha
    def initialize(random)
      @x = random.rand * (640 - 8)
      @y = random.rand * (480 - 8)
      @dx = random.rand * 4 - 2
      @dy = random.rand * 4 - 2
      @alpha = random.rand
    end
    def move
      @dx = -@dx if @x + @dx < 0 || @x + @dx > 640 - 8
      @dy = -@dy if @y + @dy < 0 || @y + @dy > 480 - 8
      @x += @dx
      @y += @dy
      @alpha -= 0.01
      @alpha = 1.0 if @alpha < 0
    end
  end
  random = Random.new(1)
  $sprites = Array.new(50_000) { BenchSprite.new(random) }
  $texture = Nimbrel::Texture.from_pixels("\xFF".b * 256, 8, 8, smooth: false)
  $batch = Nimbrel::SpriteBatch.new($texture)
  FRAMES = {
    'move' => ->(sprites, batch, texture) { sprites.each { |s| s.move } },
    'add' => lambda do |sprites, batch, texture|
      batch.clear
      sprites.each { |s| s.move; batch.add(s.x, s.y) }
    end,
    'tinted_add' => lambda do |sprites, batch, texture|
      batch.clear
      sprites.each { |s| s.move; batch.add(s.x, s.y, color: [1.0, 0.8, 0.4, s.alpha]) }
    end,
    'batch' => lambda do |sprites, batch, texture|
      GL.Clear(GL::COLOR_BUFFER_BIT)
      batch.clear
      sprites.each { |s| s.move; batch.add(s.x, s.y) }
      batch.draw
      bench_present
    end,
    'tinted' => lambda do |sprites, batch, texture|
      GL.Clear(GL::COLOR_BUFFER_BIT)
      batch.clear
      sprites.each { |s| s.move; batch.add(s.x, s.y, color: [1.0, 0.8, 0.4, s.alpha]) }
      batch.draw
      bench_present
    end,
    'texture' => lambda do |sprites, batch, texture|
      GL.Clear(GL::COLOR_BUFFER_BIT)
      sprites.each { |s| s.move; texture.draw(s.x, s.y) }
      bench_present
    end,
  }
  def kit_frame_ms(name, n, frames)
    sprites = $sprites.first(n)
    frame = FRAMES.fetch(name)
    start = Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID)
    frames.times { frame.call(sprites, $batch, $texture) }
    (Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID) - start) * 1000 / frames
  end

  # A game's frame: 200 turning ships, 5,000 fading particles, a line of text.
  class Scene
    def initialize
      random = Random.new(2)
      @ship = Nimbrel::Texture.from_pixels("\xFF".b * (32 * 32 * 4), 32, 32)
      @spark = Nimbrel::Texture.from_pixels("\xFF".b * (8 * 8 * 4), 8, 8)
      @ships = Array.new(200) { [random.rand(640.0), random.rand(480.0), random.rand(360.0)] }
      @particles = Array.new(5000) { BenchSprite.new(random) }
      @batch = Nimbrel::SpriteBatch.new(@spark)
      @frame = 0
    end

    def frame
      GL.Clear(GL::COLOR_BUFFER_BIT)
      @ships.each do |ship|
        ship[2] += 1.5
        @ship.draw(ship[0], ship[1], angle: ship[2], origin: [0.5, 0.5])
      end
      @batch.clear
      @particles.each do |p|
        p.move
        @batch.add(p.x, p.y, color: [1.0, 0.6, 0.2, p.alpha])
      end
      @batch.draw
      @frame += 1
      Nimbrel::Font.default.draw("frame #{@frame} particles #{@particles.size}", 10, 460, scale: 2)
      bench_present
    end
  end
  def scene_cpu_ms(frames)
    $scene ||= Scene.new
    start = Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID)
    frames.times { $scene.frame }
    (Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID) - start) * 1000 / frames
  end
)";

}  // namespace

int main(int argc, char **argv) {
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "kit_bench", nb_jit_wanted_here());
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_bench ROUNDS COUNT... [scene]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<int> counts;
  bool scene = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "scene") == 0) scene = true;
    else counts.push_back(std::atoi(argv[i]));
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(kWidth, kHeight, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "kit_bench: no OpenGL window: %s\n", SDL_GetError());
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

  const char *kit_frames[] = {"move", "add", "tinted_add", "batch", "tinted", "texture"};
  std::map<std::string, std::vector<double>> ms;
  char code[128];
  for (int round = 0; round < rounds; ++round) {
    for (int n : counts) {
      const std::string suffix = "_" + std::to_string(n);
      ms["c" + suffix].push_back(c_frame_ms(n, texture, false));
      ms["c_tinted" + suffix].push_back(c_frame_ms(n, texture, true));
      for (const char *name : kit_frames) {
        snprintf(code, sizeof code, "kit_frame_ms('%s', %d, %d)", name, n, frames_for(n));
        ms[name + suffix].push_back(bench_script_number(code));
      }
    }
    if (scene) ms["scene"].push_back(bench_script_number("scene_cpu_ms(30)"));
  }
  for (const auto &[name, values] : ms) {
    std::printf("%s", name.c_str());
    for (double value : values) std::printf(" %.3f", value);
    std::printf("\n");
  }
  // The JIT's machine code so far, and the process's peak memory (run with and without the JIT).
  bench_script_number("stats = defined?(RubyVM::YJIT) && RubyVM::YJIT.enabled? && RubyVM::YJIT.runtime_stats; "
            "printf(\"jit_code_kb %.1f\\n\", stats ? (stats[:inline_code_size] + stats[:outlined_code_size]) / 1024.0 : 0); 0.0");
  if (FILE *status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld", &kilobytes) == 1) std::printf("peak_rss_mb %.1f\n", kilobytes / 1024.0);
    std::fclose(status);
  }
  std::fflush(stdout);
  ruby_cleanup(0);
  return 0;
}
