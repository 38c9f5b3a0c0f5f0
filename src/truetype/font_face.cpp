/*
 * Turns font bytes, from a file or from memory, into a FreeType face at one pixel size, then
 * renders glyphs and measures kerning with it. Every way in ends in open_bytes, which checks size
 * and data, starts a FreeType library and passes the result to finish; finish builds a Face only
 * once the font has proved usable. Failures come back as null plus a phrase without a subject,
 * which the caller completes with a name. The bytes must outlive the FreeType face reading them,
 * so Impl holds a share of them and copies add their own share.
 */
#include "font_face.h"

#include <cstring>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform.h"

namespace truetype {

// Members go in reverse order of their end: the face, then its library, then the bytes FreeType
// reads the face from.
struct Face::Impl {
  std::shared_ptr<const std::vector<unsigned char>> bytes;  // null for bytes that live on (the built-in font)
  const unsigned char *data = nullptr;
  size_t size = 0;
  int pixel_size = 0;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Opening can stop part way, so either handle may still be null. The face goes first because
  // ending a library also ends the faces it made.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// face_initialize in truetype.cpp tests the same 1 to 1024 to choose its exception class, so the
// two change together.
constexpr int kLargestPixelSize = 1024;

// 26.6 fixed point to whole pixels, rounded.
int whole_pixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// Why a file was not read, as the rest of a sentence that starts with its name.
std::string refusal_reason(NbFileRefusal refusal, int system_error) {
  switch (refusal) {
    // Leaves the switch for the general wording at the end; open_file asks for a reason only after
    // a refusal.
    case NbFileRefusal::none: break;
    case NbFileRefusal::cannot_open: return std::string("cannot be opened (") + std::strerror(system_error) + ")";
    case NbFileRefusal::directory: return "is a directory, not a font file";
    case NbFileRefusal::fifo: return "is a named pipe, not a font file";
    case NbFileRefusal::device: return "is a device, not a font file";
    case NbFileRefusal::socket: return "is a socket, not a font file";
    case NbFileRefusal::not_regular: return "is not a regular file";
    case NbFileRefusal::too_large:
      return "is larger than " + std::to_string(Face::kLargestFile >> 20) + " MiB, more than a font file holds";
    case NbFileRefusal::cannot_read: return std::string("cannot be read (") + std::strerror(system_error) + ")";
  }
  return "cannot be read";
}

}  // namespace

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::~Face() = default;

// Takes the result code of FT_New_Memory_Face. Returning null destroys `impl`, which releases the
// library and whatever face was opened.
std::unique_ptr<Face> Face::finish(std::unique_ptr<Impl> impl, int error_code, std::string *error) {
  if (error_code) {
    // Data too short for any font's header ends in a read past its end.
    const bool not_a_font = error_code == FT_Err_Unknown_File_Format || error_code == FT_Err_Invalid_Stream_Operation ||
                            error_code == FT_Err_Invalid_Stream_Read || error_code == FT_Err_Invalid_Stream_Seek;
    *error = not_a_font ? "is not a font FreeType can read" : "cannot be read as a font";
    return nullptr;
  }
  // A bitmap-only font has fixed sizes, while the caller may ask for any in the range.
  if (!FT_IS_SCALABLE(impl->face)) {
    *error = "is not a scalable (TrueType or OpenType) font";
    return nullptr;
  }
  // glyph and kerning pass Unicode code points to FT_Get_Char_Index, which looks them up in the
  // selected map.
  if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0) {
    *error = "has no Unicode character map";
    return nullptr;
  }
  // A width of 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(impl->pixel_size)) != 0) {
    *error = "cannot be set to that size";
    return nullptr;
  }
  std::unique_ptr<Face> face(new Face(std::move(impl)));
  const FT_Size_Metrics &m = face->impl_->face->size->metrics;
  face->metrics_.ascender = whole_pixels(m.ascender);
  // FreeType counts the descender as negative below the baseline: -480 in 26.6 units (-7.5 pixels)
  // rounds to -7 and is stored as 7.
  face->metrics_.descender = -whole_pixels(m.descender);
  face->metrics_.line_height = whole_pixels(m.height);
  return face;
}

std::unique_ptr<Face> Face::open_bytes(std::shared_ptr<const std::vector<unsigned char>> owner,
                                       const unsigned char *data, size_t size, int pixel_size, std::string *error) {
  // Comes before anything looks at `data`, because open_file passes null data to get this message.
  // It also keeps a negative size from the unsigned cast in finish.
  if (pixel_size < 1 || pixel_size > kLargestPixelSize) {
    *error = "size must be 1 to " + std::to_string(kLargestPixelSize) + " pixels";
    return nullptr;
  }
  if (size == 0) {
    *error = "is empty, not a font";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(owner);
  impl->data = data;
  impl->size = size;
  impl->pixel_size = pixel_size;
  // A library for each face: copies share font bytes but no FreeType library.
  if (FT_Init_FreeType(&impl->library) != 0) {
    *error = "FreeType could not start";
    return nullptr;
  }
  // FreeType reads from `data` in place, without copying it. Index 0 picks the first face of a
  // collection.
  const int code = FT_New_Memory_Face(impl->library, data, static_cast<FT_Long>(size), 0, &impl->face);
  return finish(std::move(impl), code, error);
}

std::unique_ptr<Face> Face::open_file(const std::string &path, int pixel_size, std::string *error) {
  // A bad size is refused before the file is read; open_bytes gives the message and never reaches
  // the null data.
  if (pixel_size < 1 || pixel_size > kLargestPixelSize) return open_bytes(nullptr, nullptr, 0, pixel_size, error);
  std::shared_ptr<std::vector<unsigned char>> bytes;
  int system_error = 0;
  NbFileRefusal refusal = NbFileRefusal::none;
  try {
    bytes = std::make_shared<std::vector<unsigned char>>();
    refusal = nb_read_regular_file(path, kLargestFile, bytes.get(), &system_error);
  } catch (const std::bad_alloc &) {
    *error = "is too large to read into memory";
    return nullptr;
  }
  if (refusal != NbFileRefusal::none) {
    *error = refusal_reason(refusal, system_error);
    return nullptr;
  }
  // Both are taken before the move, since `bytes` may be emptied before the other arguments are
  // evaluated. Moving the shared pointer leaves the vector where it is, so `data` stays valid.
  const unsigned char *data = bytes->data();
  const size_t size = bytes->size();
  return open_bytes(std::move(bytes), data, size, pixel_size, error);
}

std::unique_ptr<Face> Face::open_memory(const unsigned char *data, size_t size, int pixel_size, std::string *error) {
  return open_bytes(nullptr, data, size, pixel_size, error);
}

std::unique_ptr<Face> Face::copy(std::string *error) const {
  return open_bytes(impl_->bytes, impl_->data, impl_->size, impl_->pixel_size, error);
}

// `out` is written only after the last check, so a false result leaves it as it was.
bool Face::glyph(uint32_t code_point, Glyph *out) const {
  FT_Face face = impl_->face;
  // Index 0 is the font's "missing" glyph; it is rendered like any other and reported through
  // `found`.
  const FT_UInt index = FT_Get_Char_Index(face, code_point);
  // Light hinting: outlines snap to the pixel grid vertically only, keeping their shapes.
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap &bitmap = slot->bitmap;
  // The copy below takes one byte a pixel. A glyph without rows, such as a space, has nothing to
  // copy and passes whatever its mode.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
  out->found = index != 0;
  out->width = static_cast<int>(bitmap.width);
  out->height = static_cast<int>(bitmap.rows);
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->advance = whole_pixels(slot->advance.x);
  out->alpha.assign(static_cast<size_t>(out->width) * out->height, 0);
  for (int row = 0; row < out->height; ++row) {
    // Rows are copied one by one because `pitch`, the step between them, can be larger than the
    // width. FreeType's top row goes last: with height 3, row 0 lands in row 2.
    const unsigned char *from = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    std::copy(from, from + out->width, out->alpha.begin() + static_cast<ptrdiff_t>(out->height - 1 - row) * out->width);
  }
  return true;
}

int Face::kerning(uint32_t left, uint32_t right) const {
  FT_Face face = impl_->face;
  if (!FT_HAS_KERNING(face)) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                     &delta) != 0)
    return 0;
  // Negative when the pair moves closer together.
  return whole_pixels(delta.x);
}

}  // namespace truetype
