// The built-in face's file, compiled in so that every game, shipped or not, has it.
#include "font_face.h"

// NIMBREL_DEFAULT_FONT is the font file's path, set by the build. Windows' object files name
// their read-only section .rdata and know no .previous; the compiler names its own section
// before everything it emits after this, so leaving in .text is safe.
#if defined(_WIN32)
#define NIMBREL_FONT_SECTION ".section .rdata,\"dr\"\n"
#define NIMBREL_FONT_SECTION_END ".text\n"
#else
#define NIMBREL_FONT_SECTION ".section .rodata\n"
#define NIMBREL_FONT_SECTION_END ".previous\n"
#endif
asm(NIMBREL_FONT_SECTION
    ".globl nimbrel_default_font_start\n"
    ".globl nimbrel_default_font_end\n"
    ".balign 16\n"
    "nimbrel_default_font_start:\n"
    ".incbin \"" NIMBREL_DEFAULT_FONT "\"\n"
    "nimbrel_default_font_end:\n"
    ".balign 16\n"
    NIMBREL_FONT_SECTION_END);

extern "C" const unsigned char nimbrel_default_font_start[], nimbrel_default_font_end[];

namespace truetype {

const unsigned char *default_font_data() { return nimbrel_default_font_start; }
size_t default_font_size() { return static_cast<size_t>(nimbrel_default_font_end - nimbrel_default_font_start); }

}  // namespace truetype
