// Shared helpers of the PNG unit tests: test data paths, a scratch directory, a vector-backed
// decode, an independent reference decode (ImageMagick) and a small fixture writer.
#pragma once

#include <dirent.h>
#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <string>
#include <vector>

#include <png.h>

#include "png_core.h"
#include "scratch_dir.h"

namespace png_test {

inline std::string testdata_dir() {
  const char *env = std::getenv("NIMBREL_TESTDATA");
  if (env && *env) return env;
  return std::string(NIMBREL_SOURCE_DIR) + "/tests/data";
}

inline std::vector<std::string> png_files_in(const std::string &dir) {
  std::vector<std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Open descriptors of this process: a load or save that leaves a file open changes it.
inline int open_descriptors() {
  int count = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

inline void write_bytes(const std::string &path, const std::string &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string read_bytes(const std::string &path) {
  std::string bytes;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// The damaged files of tests/data/png/malformed: every "crashers-" file but the one whose
// ancillary chunks are merely empty. The others (short palettes) decode.
inline bool png_must_be_refused(const std::string &path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.rfind("crashers-", 0) == 0 && name != "crashers-empty_ancillary_chunks.png";
}

struct Decoded {
  nb_png::LoadError error;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

inline unsigned char *vector_allocator(void *context, std::size_t bytes) {
  auto *pixels = static_cast<std::vector<std::uint8_t> *>(context);
  try {
    pixels->resize(bytes);
  } catch (...) {
    return nullptr;
  }
  return pixels->data();
}

inline Decoded decode(const std::string &path, nb_png::LoadFlags flags) {
  Decoded result;
  nb_png::DecodedImage image;
  result.error = nb_png::load_png(path.c_str(), flags, vector_allocator, &result.pixels, &image);
  result.width = image.width;
  result.height = image.height;
  if (result.error != nb_png::LoadError::none) result.pixels.clear();
  return result;
}

// ImageMagick's decode: 8-bit RGBA (high byte of its 16-bit samples), top row first.
struct Reference {
  bool ok = false;
  std::vector<std::uint8_t> rgba;
};

inline Reference reference_decode(const std::string &path, std::uint32_t width,
                                  std::uint32_t height) {
  Reference ref;
  std::string command = "/usr/bin/convert-im6.q16 '" + path + "' -set colorspace sRGB -endian MSB -depth 16 rgba:- 2>/dev/null";
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return ref;
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 8);
  // The interpreter's timer signals can interrupt the reads: retry those.
  std::size_t got = 0;
  while (got < samples.size()) {
    const std::size_t n = std::fread(samples.data() + got, 1, samples.size() - got, pipe);
    got += n;
    if (n == 0) {
      if (!std::ferror(pipe) || errno != EINTR) break;
      std::clearerr(pipe);
    }
  }
  pclose(pipe);
  if (got != samples.size()) return ref;
  ref.rgba.resize(samples.size() / 2);
  for (std::size_t i = 0; i < ref.rgba.size(); ++i) ref.rgba[i] = samples[2 * i];
  ref.ok = true;
  return ref;
}

// Bottom-up RGB or RGBA pixels as an opaque-or-not RGBA image top row first, the way
// reference_decode gives a file: to compare a whole saved image with what was saved.
inline std::vector<std::uint8_t> top_down_rgba(const std::vector<std::uint8_t> &bottom_up, std::uint32_t width,
                                               std::uint32_t height, int channels) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t row = height; row-- > 0;) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t *p = &bottom_up[(static_cast<std::size_t>(row) * width + x) * channels];
      rgba.insert(rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}});
    }
  }
  return rgba;
}

// Writes an 8-bit PNG of the given colour type from top-down rows of packed samples.
inline bool write_fixture(const std::string &path, std::uint32_t width, std::uint32_t height,
                          int color_type, const std::vector<std::uint8_t> &top_down,
                          bool interlaced = false) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(height);
  const int channels = color_type == PNG_COLOR_TYPE_GRAY         ? 1
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : color_type == PNG_COLOR_TYPE_RGB        ? 3
                                                                 : 4;
  for (std::uint32_t y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(top_down.data()) + static_cast<std::size_t>(y) * width * channels;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, color_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

}  // namespace png_test
