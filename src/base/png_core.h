// PNG decoding into OpenGL-ready pixel layouts, PNG writing of RGB screen pictures and the
// screen read-back, free of the interpreter so that they can be tested and fuzzed alone.
// Nothing here raises: every function reports failure through its result after releasing
// everything it acquired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <png.h>

namespace nb_png {

// What a loader asks for: colour or grey, an alpha channel, alpha premultiplied into colour.
struct LoadFlags {
  bool rgb;
  bool alpha;
  bool premultiply;
};

// Channels per pixel of the layout the flags describe (the decoded data always has these).
inline int layout_channels(LoadFlags flags) { return (flags.rgb ? 3 : 1) + (flags.alpha ? 1 : 0); }

enum class LoadError {
  none,
  cannot_open,      // fopen failed (missing file, no permission)
  not_png,          // the first 8 bytes are not the PNG signature (or the file is shorter)
  libpng,           // libpng could not start or reported an error (header, transforms, data)
  palette_to_grey,  // grey layout asked of a palette image
  no_memory,        // the pixel allocator gave no buffer
};

// Hands out the one buffer the image is decoded into, once its size is known. Returns null
// when it cannot (the load then fails with LoadError::no_memory after releasing everything).
using PixelAllocator = unsigned char *(*)(void *context, std::size_t bytes);

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytes = 0;          // width × channels × height
  unsigned char *pixels = nullptr;  // from the allocator; rows bottom-up
};

// Decodes the PNG file at `path` into the layout `flags` describe: 8 bits per channel, rows
// bottom-up and unpadded. The pixels are written straight into the allocator's buffer.
LoadError load_png(const char *path, LoadFlags flags, PixelAllocator allocate, void *context,
                   DecodedImage *image);
// The same from a file opened for reading, which it closes on every path.
LoadError load_png_file(std::FILE *file, LoadFlags flags, PixelAllocator allocate, void *context,
                        DecodedImage *image);

// The premultiplication rule: floor(c × a / 255).
inline unsigned char premultiply_channel(unsigned c, unsigned a) {
  return static_cast<unsigned char>(c * a / 255u);
}

// Premultiplies `pixels` pixels of an 8-bit row with 4 (RGBA) or 2 (grey, alpha) channels
// in place; any other channel count is left untouched.
void premultiply_row(unsigned char *row, std::size_t pixels, int channels);

// libpng read user transform running premultiply_row on every decoded row.
void premultiply(png_structp png, png_row_infop row_info, png_bytep data);

enum class SaveError {
  none,
  cannot_open,  // the file cannot be opened for writing
  libpng,       // libpng could not start, reported an error, or the file could not be completed
};

// Writes an 8-bit RGB, non-interlaced PNG of width × height pixels taken from `pixels`, whose
// rows are `stride` bytes apart and stored bottom-up (OpenGL's order); the file's first row
// is the picture's top row.
SaveError save_png_rgb(const char *path, const unsigned char *pixels, std::uint32_t width,
                       std::uint32_t height, std::size_t stride);

// Byte size of a tightly packed width × height × channels picture; false when a side is not
// positive or the size does not fit in a long (the interpreter's string limit).
bool packed_size(std::int32_t width, std::int32_t height, int channels, std::size_t *bytes);

// Reads the current read buffer's width × height pixels at (0, 0) into `pixels` as 8-bit
// `format` (GL_RGB or GL_RGBA) rows of exactly width × channels bytes, bottom row first.
// The pack state is set to tight, unskipped rows for the read and restored afterwards, so
// whatever the scripts selected with PixelStorei cannot pad rows or move them past the end.
void read_screen(unsigned char *pixels, std::int32_t width, std::int32_t height,
                 unsigned format);

}  // namespace nb_png
