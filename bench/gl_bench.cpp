// Cost of a GL (and an AL) binding call from a script loop, against a native no-op module
// function of the same arity called from the same loop, and against the same OpenGL (OpenAL)
// call made from C.
// Prints one line per measurement, "name" and the ns per call of each round; gl_bench.rb
// turns them into ratios.
#include <cstdio>
#include <ctime>

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL/SDL.h>

#include "interpreter.h"
#include "rboal.h"
#include "rbogl.h"

static VALUE noop2(VALUE, VALUE, VALUE) { return Qnil; }
static VALUE noop3(VALUE, VALUE, VALUE, VALUE) { return Qnil; }

static double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static const long kCalls = 1000000;
static const int kRounds = 11;

static double c_vertex2f_ns() {
  volatile GLfloat x = -5.5f, y = -6.5f;  // off screen: only the call and vertex path count
  double start = now();
  glBegin(GL_POINTS);
  for (long i = 0; i < kCalls; ++i) glVertex2f(x, y);
  glEnd();
  glFinish();
  return (now() - start) * 1e9 / kCalls;
}

static double c_color3ub_ns() {
  volatile GLubyte r = 255, g = 128, b = 0;
  double start = now();
  glBegin(GL_POINTS);
  for (long i = 0; i < kCalls; ++i) glColor3ub(r, g, b);
  glEnd();
  glFinish();
  return (now() - start) * 1e9 / kCalls;
}

static ALuint g_source;

static double c_sourcef_ns() {
  volatile ALfloat gain = 0.5f;
  double start = now();
  for (long i = 0; i < kCalls; ++i) alSourcef(g_source, AL_GAIN, gain);
  return (now() - start) * 1e9 / kCalls;
}

// The same loop shape for every script measurement; the block is the loop body.
static const char kScript[] = R"(
  def per_call_ns(calls)
    GL.Begin(GL::POINTS)
    start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    yield calls
    elapsed = Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
    GL.End
    GL.Finish
    elapsed * 1e9 / calls
  end
  $script_measures = {
    'script_vertex2f' => ->(n) { i = 0; while i < n; GL.Vertex2f(-5.5, -6.5); i += 1; end },
    'script_noop2' => ->(n) { i = 0; while i < n; Bench.noop2(-5.5, -6.5); i += 1; end },
    'script_color3ub' => ->(n) { i = 0; while i < n; GL.Color3ub(255, 128, 0); i += 1; end },
    'script_noop3' => ->(n) { i = 0; while i < n; Bench.noop3(255, 128, 0); i += 1; end },
    'script_sourcef' => ->(n) { s = $al_source; i = 0; while i < n; AL.Sourcef(s, AL::GAIN, 0.5); i += 1; end },
    'script_noop3f' => ->(n) { s = $al_source; i = 0; while i < n; Bench.noop3(s, AL::GAIN, 0.5); i += 1; end },
  }
)";

int main(int argc, char **argv) {
  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "gl_bench");

  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(64, 64, 0, SDL_OPENGL)) {
    fprintf(stderr, "gl_bench: no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  ALCdevice *device = alcOpenDevice(nullptr);
  if (!device || !alcMakeContextCurrent(alcCreateContext(device, nullptr))) {
    fprintf(stderr, "gl_bench: no OpenAL device (ALSOFT_DRIVERS=null gives one)\n");
    return 1;
  }
  alGenSources(1, &g_source);
  Init_opengl();
  Init_openal();
  rb_gv_set("$al_source", UINT2NUM(g_source));
  VALUE bench = rb_define_module("Bench");
  rb_define_module_function(bench, "noop2", noop2, 2);
  rb_define_module_function(bench, "noop3", noop3, 3);
  int state = 0;
  rb_eval_string_protect(kScript, &state);
  if (state) {
    fprintf(stderr, "gl_bench: script setup failed\n");
    return 1;
  }

  // Rounds interleave the measurements so that drifts of the shared machine hit all alike;
  // every round's figure is printed, for the script to pair and summarise.
  const char *names[] = {"script_vertex2f", "script_noop2", "script_color3ub", "script_noop3",
                         "script_sourcef", "script_noop3f", "c_vertex2f", "c_color3ub",
                         "c_sourcef"};
  const int kMeasures = sizeof names / sizeof names[0];
  double ns[kMeasures][kRounds];
  char code[160];
  for (int round = 0; round < kRounds; ++round) {
    for (int m = 0; m < kMeasures; ++m) {
      if (m == 6) ns[m][round] = c_vertex2f_ns();
      else if (m == 7) ns[m][round] = c_color3ub_ns();
      else if (m == 8) ns[m][round] = c_sourcef_ns();
      else {
        snprintf(code, sizeof code, "per_call_ns(%ld, &$script_measures['%s'])", kCalls, names[m]);
        VALUE result = rb_eval_string_protect(code, &state);
        if (state) {
          fprintf(stderr, "gl_bench: %s failed\n", names[m]);
          return 1;
        }
        ns[m][round] = NUM2DBL(result);
      }
    }
  }
  for (int m = 0; m < kMeasures; ++m) {
    printf("%s", names[m]);
    for (int round = 0; round < kRounds; ++round) printf(" %.2f", ns[m][round]);
    printf("\n");
  }
  fflush(stdout);
  ALCcontext *context = alcGetCurrentContext();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  ruby_cleanup(0);
  return 0;
}
