// The built-in face's file for builds whose assembler cannot include it (the browser's): the
// build writes its bytes as an array (cmake/embed-file.cmake).
#include <cstddef>

#include "font_face.h"

extern const unsigned char nimbrel_default_font[];
extern const std::size_t nimbrel_default_font_length;

namespace truetype {

const unsigned char *default_font_data() { return nimbrel_default_font; }
size_t default_font_size() { return nimbrel_default_font_length; }

}  // namespace truetype
