// Native help for the kit's outline fonts: the script module `NimbrelTrueType`, registered
// after the kit's `NimbrelKit`. The core is font_face (plain C++ on FreeType); this is its glue.
#pragma once

#include <ruby.h>

// Defines `NimbrelTrueType`:
//   NimbrelTrueType::Face.new(path, size)  a TrueType or OpenType face at size pixels; path nil
//       is the built-in face. Raises ArgumentError for a size out of 1..1024, RuntimeError for a
//       file that cannot be opened or is not such a font (a directory, a named pipe, a device or
//       a file over 64 MiB among them: refused at once, with its name and the reason). The file
//       is read whole: the face does not depend on it afterwards. A face is opened once:
//       initialize on an open face raises RuntimeError.
//   face.dup, face.clone  another face of the same font and size
//   face.metrics  [ascender, descender, line_height] in pixels
//   face.glyph(code_point)  [alpha bytes (rows bottom first), width, height, left, top,
//       advance, found], or nil when the glyph cannot be rendered
//   face.kerning(left_code_point, right_code_point)  pixels
void Init_truetype();
