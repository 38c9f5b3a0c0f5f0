// Plain C libpng baselines for the image benchmark (bench/image_bench.rb):
//   image_bench make FILE SIZE          writes a SIZE x SIZE RGBA test picture
//   image_bench decode FILE REPEATS     decodes it the plain way, prints the fastest in ms
//   image_bench pattern FILE W H        writes the benchmark screen's picture as raw RGB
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

// The benchmark screen's picture, W x H RGB rows: gradients, tiles and a little texture, so
// that it compresses like a game screen rather than like a flat fill.
std::vector<png_byte> screen_pattern(int w, int h) {
  std::vector<png_byte> pixels(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int noise = ((x * 7 + y * 13) >> 4) & 3;
      png_byte *p = &pixels[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<png_byte>(x * 255 / w);
      p[1] = static_cast<png_byte>((y * 255 / h + noise) & 0xff);
      p[2] = static_cast<png_byte>(((x / 40 + y / 40) % 2) ? 200 : 40 + noise);
    }
  }
  return pixels;
}

// The benchmark scene: the pattern as a texture on a quad covering the screen, one texel per
// pixel. bench/image_bench.rb draws the same through the GL module, so both sides capture
// (and compress) exactly the same pixels.
void draw_scene(int w, int h, const std::vector<png_byte> &pattern) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, pattern.data());
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(static_cast<float>(w), 0);
  glTexCoord2f(1, 1);
  glVertex2f(static_cast<float>(w), static_cast<float>(h));
  glTexCoord2f(0, 1);
  glVertex2f(0, static_cast<float>(h));
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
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
  if (argc == 5 && !std::strcmp(argv[1], "pattern")) {
    const std::vector<png_byte> pattern = screen_pattern(std::atoi(argv[3]), std::atoi(argv[4]));
    std::FILE *f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(pattern.data(), 1, pattern.size(), f) != pattern.size()) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
  }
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
    const std::vector<png_byte> pattern = screen_pattern(w, h);
    std::vector<double> times;
    for (int i = 0; i < std::atoi(argv[5]); ++i) {
      draw_scene(w, h, pattern);
      glFinish();
      const double start = now_ms();
      if (!shot_once(argv[2], w, h)) return 1;
      times.push_back(now_ms() - start);
    }
    SDL_Quit();
    std::printf("%.3f\n", fastest(times));
    return 0;
  }
  std::fprintf(stderr, "usage: image_bench make FILE SIZE | pattern FILE W H | decode FILE N | shot FILE W H N\n");
  return 2;
}
