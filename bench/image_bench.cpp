// Plain C libpng baselines for the image benchmark (bench/image_bench.rb):
//   image_bench make FILE SIZE          writes a SIZE x SIZE RGBA test picture
//   image_bench decode FILE REPEATS     decodes it the plain way, prints the fastest in ms
//   image_bench shot FILE W H REPEATS   draws the benchmark scene in a W x H OpenGL window,
//                                       reads it back and writes it as a PNG, prints the fastest
#include <SDL/SDL.h>
#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

// Smooth gradients with some noise and varying alpha: compresses like a real sprite sheet
// rather than like a flat fill.
int make(const char *path, int size) {
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(size) * 4);
  std::uint32_t seed = 12345;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28);
      png_byte *p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = static_cast<png_byte>((x * 255 / size + noise) & 0xff);
      p[1] = static_cast<png_byte>((y * 255 / size + noise) & 0xff);
      p[2] = static_cast<png_byte>(((x + y) * 127 / size) & 0xff);
      p[3] = static_cast<png_byte>(((x / 64 + y / 64) % 2) ? 255 : (x * 7 + y) & 0xff);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return 0;
}

// The plain decode: one buffer, the transforms the RGBA loader requests for this file.
bool decode_once(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_bytep pixels = nullptr;
  png_bytepp rows = nullptr;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    pixels = static_cast<png_bytep>(std::malloc(row_bytes * height));
    rows = static_cast<png_bytepp>(std::malloc(height * sizeof(png_bytep)));
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = pixels + i * row_bytes;
    png_read_image(png, rows);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  std::free(pixels);
  std::fclose(f);
  return ok;
}

// The benchmark scene; bench/image_bench.rb draws the same one through the GL module.
void draw_scene(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  for (int i = 0; i < 8; ++i) {
    const float x = static_cast<float>(i * w / 8), y = static_cast<float>(i * h / 10);
    glColor3f(1.0f, i / 8.0f, 0.0f);
    glVertex2f(x, y);
    glColor3f(0.0f, 1.0f, i / 8.0f);
    glVertex2f(x + w / 4.0f, y);
    glColor3f(i / 8.0f, 0.0f, 1.0f);
    glVertex2f(x + w / 4.0f, y + h / 3.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2f(x, y + h / 3.0f);
  }
  glEnd();
}

bool shot_once(const char *path, int w, int h) {
  std::vector<png_byte> pixels(static_cast<std::size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(h);
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int i = 0; i < h; ++i) rows[i] = pixels.data() + static_cast<std::size_t>(h - 1 - i) * w * 3;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && !std::strcmp(argv[1], "make")) return make(argv[2], std::atoi(argv[3]));
  if (argc == 4 && !std::strcmp(argv[1], "decode")) {
    std::vector<double> times;
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
      const double start = now_ms();
      if (!decode_once(argv[2])) return 1;
      times.push_back(now_ms() - start);
    }
    std::printf("%.3f\n", fastest(times));
    return 0;
  }
  if (argc == 6 && !std::strcmp(argv[1], "shot")) {
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(w, h, 0, SDL_OPENGL)) {
      std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
      return 1;
    }
    SDL_GL_SwapBuffers();
    std::vector<double> times;
    for (int i = 0; i < std::atoi(argv[5]); ++i) {
      draw_scene(w, h);
      glFinish();
      const double start = now_ms();
      if (!shot_once(argv[2], w, h)) return 1;
      times.push_back(now_ms() - start);
    }
    SDL_Quit();
    std::printf("%.3f\n", fastest(times));
    return 0;
  }
  std::fprintf(stderr, "usage: image_bench make FILE SIZE | decode FILE N | shot FILE W H N\n");
  return 2;
}
