// The outline-font core on damaged font files: a face opened from the input at a size its first
// byte gives, then glyphs rendered (bottom row first, within their own size), kerning read and
// the face copied, as the kit does with every font file a game ships.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "font_face.h"

namespace {

void check_glyph(const truetype::Face &face, uint32_t code_point) {
  truetype::Glyph glyph;
  if (!face.glyph(code_point, &glyph)) return;
  if (glyph.width < 0 || glyph.height < 0) std::abort();
  if (glyph.alpha.size() != static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int pixels = 1 + data[0] % 64;
  std::string error;
  auto face = truetype::Face::open_memory(data + 1, size - 1, pixels, &error);
  if (!face) {
    if (error.empty()) std::abort();
    return 0;
  }
  const uint32_t picked = (static_cast<uint32_t>(data[size - 1]) << 8 | data[size / 2]) % 0x110000;
  for (uint32_t code_point : {0x41u, 0x67u, 0xE9u, 0x263Au, 0xFFFFu, picked}) check_glyph(*face, code_point);
  face->kerning('A', 'V');
  face->kerning(picked, 'o');
  auto copy = face->copy(&error);
  face.reset();
  if (copy) check_glyph(*copy, 'W');
  return 0;
}
