// PNG decoding and writing through libpng, and the screen read-back (see png_core.h).
#include "png_core.h"

#include "gl_api.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "gl_window.h"

namespace nb_png {

namespace {

// Everything a load acquires, released on every path by the destructor. The decoding step
// keeps its state here rather than in its own locals so that nothing it needs after a libpng
// error return (longjmp) lives in the frame that called setjmp.
struct ReadSession {
  std::FILE *file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop end_info = nullptr;
  png_bytepp rows = nullptr;

  ~ReadSession() {
    std::free(rows);
    if (png) png_destroy_read_struct(&png, &info, &end_info);
    if (file) std::fclose(file);
  }
};

// The libpng part of a load: from the header to the last row. Returns to the caller (who
// releases the session) on any libpng error. Holds no object with a destructor, since a
// libpng error leaves this frame by longjmp.
LoadError decode(ReadSession &s, LoadFlags flags, PixelAllocator allocate, void *context,
                 DecodedImage *image) {
  if (setjmp(png_jmpbuf(s.png))) return LoadError::libpng;

  png_init_io(s.png, s.file);
  png_set_sig_bytes(s.png, 8);
  // Metadata chunks play no part in the pixels; skipping them unread keeps a tiny file that
  // declares a huge text chunk from costing a gigabyte buffer and seconds of work.
  static const png_byte ignored_chunks[] =
      "tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0sPLT\0hIST\0pHYs\0oFFs\0tIME\0sTER\0eXIf\0bKGD";
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks,
                              static_cast<int>(sizeof ignored_chunks / 5));
  png_read_info(s.png, s.info);

  image->width = png_get_image_width(s.png, s.info);
  image->height = png_get_image_height(s.png, s.info);
  const int bit_depth = png_get_bit_depth(s.png, s.info);
  const int color_type = png_get_color_type(s.png, s.info);
  const bool has_trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;

  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
  if (bit_depth == 16) png_set_strip_16(s.png);

  if (flags.rgb) {
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(s.png);
  } else {
    if (color_type == PNG_COLOR_TYPE_PALETTE) return LoadError::palette_to_grey;
    if (color_type & PNG_COLOR_MASK_COLOR)
      png_set_rgb_to_gray_fixed(s.png, 1, -1, -1);  // silently, libpng's default weights
  }

  if (flags.alpha) {
    if (has_trns)
      png_set_tRNS_to_alpha(s.png);
    else
      png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
  } else if ((color_type & PNG_COLOR_MASK_ALPHA) || has_trns) {
    // The palette expansion turns a tRNS chunk into alpha by itself; strip that too so the
    // data always has the channels of the layout the caller reports.
    png_set_strip_alpha(s.png);
  }

  if (flags.premultiply && flags.alpha) png_set_read_user_transform_fn(s.png, premultiply);
  // libpng 1.6 still de-interlaces by itself in png_read_image, but warns on standard error
  // for every interlaced file unless asked beforehand.
  png_set_interlace_handling(s.png);

  png_read_update_info(s.png, s.info);
  const std::size_t row_bytes = png_get_rowbytes(s.png, s.info);
  const std::size_t channels = static_cast<std::size_t>(layout_channels(flags));

  // Whatever the file, the buffer must hold exactly the layout's bytes; a transform result
  // that differs would make the pixel data disagree with the format handed to OpenGL.
  if (png_get_bit_depth(s.png, s.info) != 8 || png_get_channels(s.png, s.info) != channels ||
      row_bytes != image->width * channels)
    return LoadError::libpng;
  if (image->height != 0 && row_bytes > static_cast<std::size_t>(LONG_MAX) / image->height)
    return LoadError::no_memory;
  image->bytes = row_bytes * image->height;

  s.rows = static_cast<png_bytepp>(std::malloc(image->height * sizeof(png_bytep)));
  if (!s.rows) return LoadError::no_memory;
  image->pixels = allocate(context, image->bytes);
  if (!image->pixels) return LoadError::no_memory;

  // The file's top row goes to the end of the buffer: OpenGL wants the bottom row first.
  for (std::uint32_t i = 0; i < image->height; ++i)
    s.rows[i] = image->pixels + static_cast<std::size_t>(image->height - 1 - i) * row_bytes;
  png_read_image(s.png, s.rows);
  return LoadError::none;
}

struct WriteSession {
  std::FILE *file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytepp rows = nullptr;

  ~WriteSession() {
    std::free(rows);
    if (png) png_destroy_write_struct(&png, &info);
    if (file) std::fclose(file);
  }
};

SaveError encode(WriteSession &s, std::uint32_t width, std::uint32_t height) {
  if (setjmp(png_jmpbuf(s.png))) return SaveError::libpng;
  png_init_io(s.png, s.file);
  png_set_IHDR(s.png, s.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(s.png, s.info, s.rows);
  png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
  return SaveError::none;
}

}  // namespace

LoadError load_png(const char *path, LoadFlags flags, PixelAllocator allocate, void *context,
                   DecodedImage *image) {
  *image = DecodedImage();
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return LoadError::cannot_open;
  return load_png_file(file, flags, allocate, context, image);
}

LoadError load_png_file(std::FILE *file, LoadFlags flags, PixelAllocator allocate, void *context,
                        DecodedImage *image) {
  *image = DecodedImage();
  ReadSession s;
  s.file = file;

  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, s.file) != sizeof signature) {
    // A short file is not a PNG; one that cannot be read at all (a directory opens on POSIX
    // systems but refuses reads) was not really opened.
    return std::ferror(s.file) ? LoadError::cannot_open : LoadError::not_png;
  }
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) return LoadError::not_png;

  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!s.png) return LoadError::libpng;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return LoadError::libpng;
  s.end_info = png_create_info_struct(s.png);
  if (!s.end_info) return LoadError::libpng;

  LoadError error = decode(s, flags, allocate, context, image);
  if (error != LoadError::none) image->pixels = nullptr;
  return error;
}

void premultiply_row(unsigned char *row, std::size_t pixels, int channels) {
  if (channels == 4) {
    for (std::size_t i = 0; i < pixels; ++i, row += 4) {
      const unsigned a = row[3];
      if (a == 255) continue;  // opaque pixels keep their colour: most of a typical sprite
      row[0] = premultiply_channel(row[0], a);
      row[1] = premultiply_channel(row[1], a);
      row[2] = premultiply_channel(row[2], a);
    }
  } else if (channels == 2) {
    for (std::size_t i = 0; i < pixels; ++i, row += 2) row[0] = premultiply_channel(row[0], row[1]);
  }
}

void premultiply(png_structp, png_row_infop row_info, png_bytep data) {
  if (row_info->bit_depth != 8) return;
  premultiply_row(data, row_info->width, row_info->channels);
}

SaveError save_png_rgb(const char *path, const unsigned char *pixels, std::uint32_t width,
                       std::uint32_t height, std::size_t stride) {
  WriteSession s;
  s.file = std::fopen(path, "wb");
  if (!s.file) return SaveError::cannot_open;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!s.png) return SaveError::libpng;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return SaveError::libpng;
  s.rows = static_cast<png_bytepp>(std::malloc((height ? height : 1) * sizeof(png_bytep)));
  if (!s.rows) return SaveError::libpng;
  // The top screen row is the last one in the read-back: the flip costs no copy.
  for (std::uint32_t i = 0; i < height; ++i)
    s.rows[i] = const_cast<png_bytep>(pixels) + static_cast<std::size_t>(height - 1 - i) * stride;

  SaveError error = encode(s, width, height);
  // Buffered bytes reach the disk only now: a failed close is a failed write.
  const int closed = std::fclose(s.file);
  s.file = nullptr;
  if (error == SaveError::none && closed != 0) error = SaveError::libpng;
  return error;
}

bool packed_size(std::int32_t width, std::int32_t height, int channels, std::size_t *bytes) {
  if (width <= 0 || height <= 0 || channels <= 0) return false;
  const unsigned long long total = static_cast<unsigned long long>(width) *
                                   static_cast<unsigned long long>(height) *
                                   static_cast<unsigned long long>(channels);
  if (total > static_cast<unsigned long long>(LONG_MAX)) return false;
  *bytes = static_cast<std::size_t>(total);
  return true;
}

void read_screen(unsigned char *pixels, std::int32_t width, std::int32_t height,
                 unsigned format) {
  static const GLenum pack_state[] = {GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST,
                                      GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                      GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT};
  static const GLint tight[] = {GL_FALSE, GL_FALSE, 0, 0, 0, 1};
  constexpr int count = sizeof pack_state / sizeof pack_state[0];
  GLint saved[count];
  for (int i = 0; i < count; ++i) {
    saved[i] = tight[i];
    glGetIntegerv(pack_state[i], &saved[i]);
    glPixelStorei(pack_state[i], tight[i]);
  }
  if (gl_window_buffers_ready()) glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
  for (int i = 0; i < count; ++i) glPixelStorei(pack_state[i], saved[i]);
}

}  // namespace nb_png
