// TrueType and OpenType faces rendered to alpha bitmaps at a pixel size, through FreeType: the
// native core of the kit's outline fonts. Plain C++, no interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace truetype {

// A glyph's coverage bitmap and where it sits. Rows go bottom row first (as the engine's images
// do), one byte of coverage (alpha) a pixel. `left` is the bitmap's left edge and `top` its top
// row, in pixels from the pen position on the baseline, y upwards; `advance` moves the pen.
struct Glyph {
  std::vector<unsigned char> alpha;
  int width = 0, height = 0;
  int left = 0, top = 0;
  int advance = 0;
  bool found = false;  // false: the face has no glyph for the character (this is its "missing" glyph)
};

// Lines of a face at its pixel size, in whole pixels: the ascender above the baseline, the
// descender below it (a positive number), and the distance from one baseline to the next.
struct LineMetrics {
  int ascender = 0, descender = 0, line_height = 0;
};

class Face {
 public:
  // The largest font file open_file reads (the largest fonts, whole CJK collections, are
  // about a third of it).
  static constexpr size_t kLargestFile = size_t{64} << 20;

  // Opens the face in a file, or in `size` bytes at `data` (which must outlive the Face), at
  // `pixel_size` pixels (the em square, 1 to 1024). Null, with `*error` saying why, for a
  // file that cannot be read or is not a font FreeType reads, or a size out of range. A file
  // is read whole into memory the face owns, so that the face never depends on the file again
  // (a file cut short or rewritten while FreeType maps it would be read past its end); only a
  // regular file of at most kLargestFile bytes is read (a named pipe or a device is refused at
  // once instead of blocking).
  static std::unique_ptr<Face> open_file(const std::string &path, int pixel_size, std::string *error);
  static std::unique_ptr<Face> open_memory(const unsigned char *data, size_t size, int pixel_size,
                                           std::string *error);
  // Another face of the same font at the same size, sharing its bytes; null with `*error` set
  // when FreeType cannot open it again.
  std::unique_ptr<Face> copy(std::string *error) const;
  ~Face();
  Face(const Face &) = delete;
  Face &operator=(const Face &) = delete;

  LineMetrics metrics() const { return metrics_; }
  // The glyph of a Unicode code point, rendered; false only when FreeType fails to render it.
  bool glyph(uint32_t code_point, Glyph *out) const;
  // The horizontal kerning between two characters, in whole pixels (0 when the face has none).
  int kerning(uint32_t left, uint32_t right) const;

 private:
  struct Impl;
  explicit Face(std::unique_ptr<Impl> impl);
  static std::unique_ptr<Face> finish(std::unique_ptr<Impl> impl, int error_code, std::string *error);
  // A face on `size` bytes at `data`, kept alive by `owner` when not null.
  static std::unique_ptr<Face> open_bytes(std::shared_ptr<const std::vector<unsigned char>> owner,
                                          const unsigned char *data, size_t size, int pixel_size, std::string *error);
  std::unique_ptr<Impl> impl_;
  LineMetrics metrics_;
};

// The engine's built-in face (DejaVu Sans), compiled into the executable.
const unsigned char *default_font_data();
size_t default_font_size();

}  // namespace truetype
